// The on-screen keys, for a touch screen or a browser that keeps the function keys: the
// function and page keys in a row, the arrows as a D-pad, and the nine control points as a
// 3 x 3 grid of raise and lower pairs. Beside each key, in grey, the plain character that
// has the same code: typing it does the same (the note under the keys says so once).
import {keycode} from './program.js';

const functionkeys = [
  ['F1', 'F1', 'F1: mostra eixos'], ['F2', 'F2', 'F2: mostra números dos pontos'],
  ['F3', 'F3', 'F3: muda a cor do gráfico'], ['F4', 'F4', 'F4: muda a cor dos pontos'],
  ['PgUp', 'PgUp', 'PgUp: aproxima'], ['PgDn', 'PgDn', 'PgDn: afasta'],
  ['Esc', 'Esc', 'Esc: encerra'],
];

// The D-pad's cells, row by row; null for an empty cell.
const arrowkeys = [
  null, ['Up', '\u2191', 'Para cima'], null,
  ['Left', '\u2190', 'Para a esquerda'], null, ['Right', '\u2192', 'Para a direita'],
  null, ['Down', '\u2193', 'Para baixo'], null,
];

// The plain character whose code is the key's (second) code, or '' when none is printable.
function plaincharacter(program, word) {
  const code = keycode(program, word);
  const second = code >= 256 ? code - 256 : -1;
  return second > 32 && second < 127 ? String.fromCharCode(second) : '';
}

// A key's button, and over its corner the plain character, which is a hint about the
// keyboard rather than a part of the button's name.
function keybutton(page, word, label, name) {
  const button = document.createElement('button');
  button.type = 'button';
  button.dataset.key = word;
  button.title = name;
  button.setAttribute('aria-label', name);
  button.textContent = label;
  button.addEventListener('click', () => page.type(word));
  const plain = document.createElement('span');
  plain.className = 'plain';
  plain.setAttribute('aria-hidden', 'true');
  plain.textContent = plaincharacter(page.program, word);
  const key = document.createElement('span');
  key.className = 'key';
  key.append(button, plain);
  return key;
}

function pointcell(page, n) {
  const cell = document.createElement('div');
  cell.className = 'point';
  cell.setAttribute('role', 'group');
  cell.setAttribute('aria-label', 'Ponto ' + n);
  const name = document.createElement('span');
  name.className = 'pointname';
  name.setAttribute('aria-hidden', 'true');
  name.textContent = 'P' + n;
  cell.append(name,
              keybutton(page, 'Alt-F' + n, '\u25b2', `Alt-F${n}: sobe o ponto ${n}`),
              keybutton(page, 'Ctrl-F' + n, '\u25bc', `Ctrl-F${n}: desce o ponto ${n}`));
  return cell;
}

export function makebuttons(page) {
  const keys = document.getElementById('keys');
  if (keys.hasChildNodes()) {
    return;
  }
  for (const [word, label, name] of functionkeys) {
    keys.append(keybutton(page, word, label, name));
  }
  const arrows = document.getElementById('arrows');
  for (const cell of arrowkeys) {
    arrows.append(cell ? keybutton(page, ...cell) : document.createElement('span'));
  }
  const points = document.getElementById('points');
  for (let n = 1; n <= 9; n++) {
    points.append(pointcell(page, n));
  }
}
