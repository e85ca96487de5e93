// The browser's keys as key-script words. Tab and Shift-Tab are left to the browser, which
// moves the focus with them: the program has no use for them, and a keyboard user must be
// able to reach the page's buttons.

// The browser's key names for the keys that have key-script words of their own.
const namedcodes = {
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  PageUp: 'PgUp', PageDown: 'PgDn', Home: 'Home', End: 'End', Insert: 'Ins', Delete: 'Del',
  Escape: 'Esc', Enter: 'Enter', NumpadEnter: 'Enter', Backspace: 'Backspace', Space: 'Space',
};

// The key-script word of a key press, or null for a key the program is not given. Alt
// before Ctrl before Shift, as the PC keyboard gives a function key one code only.
export function keyword(event) {
  const fn = /^F([1-9]|10)$/.exec(event.code);
  if (fn) {
    const modifier = event.altKey ? 'Alt-' : event.ctrlKey ? 'Ctrl-' : event.shiftKey ? 'Shift-' : '';
    return modifier + 'F' + fn[1];
  }
  if (event.ctrlKey || event.altKey || event.metaKey || event.key === 'Tab') {
    return null;
  }
  // By the key's place, or by what it does: the keypad with Num Lock off gives the arrows.
  if (namedcodes[event.code] || namedcodes[event.key]) {
    return namedcodes[event.code] || namedcodes[event.key];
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
    const word = keyword(event);
    if (word !== null && page.type(word)) {
      event.preventDefault();
    }
  });
}
