// The operator's side: the message window, the status keys, the robot
// panel, the watch list and the logbook, each redrawn from the server's
// live updates. Every text goes in as text.

function make(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Keeps the focus on the element of container the operator was on (found
// again by its id) while draw() replaces the container's children; answers
// false when the focus was there and its element is gone.
function keepingFocus(container, draw) {
  const active = document.activeElement;
  const id = active && container.contains(active) ? active.id : '';
  draw();
  if (!id || container.contains(document.activeElement)) return true;
  const again = document.getElementById(id);
  again?.focus();
  return Boolean(again);
}

// The message window. A new dialog or acknowledge message takes the focus;
// once it is answered or acknowledged the focus goes back where the
// operator was before it came (or to the next one waiting).
export class MessageWindow {
  constructor(list, actions, fallback) {
    this.list = list;
    this.actions = actions;  // { acknowledge(handle), answer(handle, answer) }
    this.fallback = fallback;  // where the focus goes when the element it came from is gone
    this.seen = new Set();
    this.returnTo = null;
  }

  item(m) {
    const item = make('li', m.kind);
    item.id = `message-${m.handle}`;
    item.tabIndex = -1;
    item.dataset.handle = String(m.handle);
    item.dataset.key = m.key;
    const text = make('span', 'text', m.text);
    text.id = `message-${m.handle}-text`;
    if (m.time || m.source) item.append(make('span', 'when', [m.time, m.source].filter(Boolean).join(' ') + ' '));
    item.append(text);
    if (m.kind === 'quit') {
      const ack = make('button', 'ack', 'Acknowledge');
      ack.type = 'button';
      ack.id = `message-${m.handle}-ack`;
      ack.setAttribute('aria-describedby', text.id);
      ack.addEventListener('click', () => this.actions.acknowledge(m.handle));
      item.append(make('br'), ack);
    }
    if (m.kind === 'dialog') {
      item.setAttribute('role', 'alertdialog');
      item.setAttribute('aria-labelledby', text.id);
      item.append(make('br'));
      for (const a of m.answers) {
        const button = make('button', 'answer', a.text);
        button.type = 'button';
        button.id = `message-${m.handle}-answer-${a.answer}`;
        button.dataset.answer = String(a.answer);
        button.addEventListener('click', () => this.actions.answer(m.handle, a.answer));
        item.append(button);
      }
    }
    return item;
  }

  show(items) {
    const active = document.activeElement;
    const inside = active && this.list.contains(active);
    const focusedId = inside ? active.id : '';
    const fresh = items.filter((m) => !this.seen.has(m.handle) && (m.kind === 'dialog' || m.kind === 'quit'));
    this.seen = new Set(items.map((m) => m.handle));
    this.list.replaceChildren(...items.map((m) => this.item(m)));
    const waiting = () => this.list.querySelector('li.dialog button, li.quit button');
    if (fresh.length) {
      if (!inside) this.returnTo = { element: active, id: active?.id };
      const newest = this.list.querySelector(`#message-${fresh[fresh.length - 1].handle}`);
      (newest.querySelector('button') || newest).focus();
    } else if (inside) {
      const same = focusedId && document.getElementById(focusedId);
      if (same) same.focus();
      else if (waiting()) waiting().focus();
      else this.giveBack();
    }
  }

  // The element may have been drawn anew meanwhile: then the one with its id.
  giveBack() {
    const { element, id } = this.returnTo || {};
    this.returnTo = null;
    const back = element?.isConnected ? element : id && document.getElementById(id);
    if (back && !back.disabled && back !== document.body) back.focus();
    else this.fallback?.focus();
  }
}

export function drawKeys(container, bars, actions) {
  keepingFocus(container, () => container.replaceChildren(...bars.map((bar) => {
    const group = make('div', 'keybar');
    group.append(make('span', 'bar-name', bar.bar));
    for (const k of bar.keys) {
      const key = make('button', `statuskey${k.pressed ? ' pressed' : ''}`);
      key.type = 'button';
      key.id = `key-${k.key}`;
      key.dataset.key = k.key;
      key.disabled = !k.enabled;
      if (k.top) key.append(make('span', 'top', k.top));
      if (k.picture) {
        const img = document.createElement('img');
        img.alt = '';
        img.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(k.picture)}`;
        key.append(img);
      }
      key.append(make('span', 'center', k.center), make('span', 'bottom', k.bottom));
      key.addEventListener('click', () => actions.press(k.key));
      group.append(key);
    }
    return group;
  })));
}

export class RobotPanel {
  constructor(root, jog) {
    this.root = root;
    this.jog = jog;
    this.axes = root.querySelector('#axes');
    this.inputs = [];
    for (let i = 0; i < 6; i++) {
      const label = make('label', null, `A${i + 1}`);
      const slider = document.createElement('input');
      slider.type = 'range';
      slider.min = '-180';
      slider.max = '180';
      slider.step = '0.5';
      slider.setAttribute('aria-label', `A${i + 1} slider`);
      const number = document.createElement('input');
      number.type = 'number';
      number.step = '0.5';
      number.id = `axis-${i + 1}`;
      number.setAttribute('aria-label', `A${i + 1}`);
      label.htmlFor = number.id;
      slider.addEventListener('change', () => { number.value = slider.value; this.send(); });
      number.addEventListener('change', () => { slider.value = number.value; this.send(); });
      this.axes.append(label, slider, number);
      this.inputs.push({ slider, number });
    }
  }

  send() {
    const axes = this.inputs.map(({ number }) => Number(number.value));
    if (axes.some((a) => !Number.isFinite(a))) return;
    this.jog(axes);
  }

  show(robot) {
    robot.axes.forEach((a, i) => {
      const { slider, number } = this.inputs[i];
      if (document.activeElement !== number) number.value = String(a);
      if (document.activeElement !== slider) slider.value = String(a);
    });
    this.root.querySelector('#pos-act').textContent = robot.position;
    this.root.querySelector('#tool').textContent = robot.tool;
    this.root.querySelector('#base').textContent = robot.base;
    this.root.querySelector('#ipo-mode').textContent = robot.ipoMode;
  }
}

export function drawWatch(table, items, remove) {
  const body = table.tBodies[0];
  const kept = keepingFocus(body, () => body.replaceChildren(...items.map((w, i) => {
    const row = make('tr');
    row.dataset.name = w.name;
    if (w.program) row.title = `in the data of ${w.program}`;
    const value = make('td', w.error ? 'value error' : 'value', w.error ? `(${w.error})` : w.value);
    const button = make('button', 'remove', 'Remove');
    button.type = 'button';
    button.id = `watch-remove-${i}`;
    button.setAttribute('aria-label', `Stop watching ${w.name}`);
    button.addEventListener('click', () => remove(w.name, w.program));
    const cell = make('td');
    cell.append(button);
    row.append(make('td', 'name', w.name), value, cell);
    return row;
  })));
  // The last row's button was removed with its row: the row above, or the input.
  if (!kept) ([...body.querySelectorAll('button.remove')].pop() || document.getElementById('watch-name'))?.focus();
}

export function drawLogbook(list, entries) {
  list.replaceChildren(...entries.map((e) => make('li', null, `${e.key} (${e.module}): ${e.text}`)));
}

export function drawTouchUp(box, result) {
  const lines = [`Touch-up of ${result.point} in ${result.program}: ${result.touchedUp ? 'touched up' : 'not touched up'}`];
  if (result.touchedUp) lines.push(`  new position: ${result.newPosition}`);
  for (const m of result.messages || []) lines.push(`  ${m.line}`);
  for (const e of result.logbook || []) lines.push(`  logbook: ${e.key} (${e.module}): ${e.text}`);
  for (const change of result.changes) {
    lines.push(change.file);
    for (const l of change.removed) lines.push(`  - ${l}`);
    for (const l of change.added) lines.push(`  + ${l}`);
  }
  box.textContent = lines.join('\n');
  box.hidden = false;
}
