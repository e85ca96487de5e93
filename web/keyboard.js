// The browser's keys as key-script words. Tab and Shift-Tab are left to the browser, which
// moves the focus with them: the program has no use for them, and a keyboard user must be
// able to reach the page's buttons.

import {pckeyword} from './program.js';

// The browser's key names for the keys of the PC keyboard's rule, by the names the program
// gives that rule's keys; the program says what each gives with the modifiers held.
const pckeys = {
  F1: 'F1', F2: 'F2', F3: 'F3', F4: 'F4', F5: 'F5', F6: 'F6', F7: 'F7', F8: 'F8', F9: 'F9',
  F10: 'F10', F11: 'F11', F12: 'F12',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  PageUp: 'PgUp', PageDown: 'PgDn', Home: 'Home', End: 'End', Insert: 'Ins', Delete: 'Del',
  Escape: 'Esc', Enter: 'Enter', NumpadEnter: 'Enter', Backspace: 'Backspace',
};

// The key-script word of a key press, or null for a key the program is not given. The
// system's own key (Meta) keeps the keys other than the function keys for the browser.
export function keyword(event, program) {
  if (event.key === 'Tab') {
    return null;
  }
  // By the key's place, or by what it does: the keypad with Num Lock off gives the arrows.
  const name = pckeys[event.code] || pckeys[event.key];
  if (name && (!event.metaKey || /^F\d/.test(name))) {
    return pckeyword(program, name, event.shiftKey, event.ctrlKey, event.altKey);
  }
  if (event.ctrlKey || event.altKey || event.metaKey) {
    return null;
  }
  if (event.code === 'Space') {
    return 'Space';
  }
  if (event.key.length === 1 && event.key > ' ' && event.key <= '~') {
    return event.key;
  }
  return null;
}

// Keys go to the program while it reads them, except Enter and Space on a focused button,
// which press the button.
export function attachkeyboard(page) {
  document.addEventListener('keydown', (event) => {
    if (page.state !== 'help' && page.state !== 'graphics') {
      return;
    }
    const onbutton = event.target instanceof HTMLButtonElement ||
                     event.target instanceof HTMLAnchorElement;
    if (onbutton && (event.code === 'Enter' || event.code === 'Space' ||
                     event.code === 'NumpadEnter')) {
      return;
    }
    const word = keyword(event, page.program);
    if (word !== null && page.type(word)) {
      event.preventDefault();
    }
  });
}
