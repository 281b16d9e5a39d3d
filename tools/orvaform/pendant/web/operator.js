// The operator's side: the message window, the status keys, the robot
// panel, the watch list and the logbook, each redrawn from the server's
// live updates. Every text goes in as text.

function make(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function drawMessages(list, items, actions) {
  list.replaceChildren(...items.map((m) => {
    const item = make('li', m.kind);
    item.dataset.handle = String(m.handle);
    item.dataset.key = m.key;
    item.append(make('span', 'text', m.text));
    if (m.kind === 'quit') {
      const ack = make('button', 'ack', 'Acknowledge');
      ack.type = 'button';
      ack.addEventListener('click', () => actions.acknowledge(m.handle));
      item.append(make('br'), ack);
    }
    if (m.kind === 'dialog') {
      item.append(make('br'));
      for (const a of m.answers) {
        const button = make('button', 'answer', a.text);
        button.type = 'button';
        button.dataset.answer = String(a.answer);
        button.addEventListener('click', () => actions.answer(m.handle, a.answer));
        item.append(button);
      }
    }
    return item;
  }));
}

export function drawKeys(container, bars, actions) {
  container.replaceChildren(...bars.map((bar) => {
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
  }));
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

export function drawWatch(table, items, actions) {
  table.tBodies[0].replaceChildren(...items.map((w) => {
    const row = make('tr');
    row.dataset.name = w.name;
    const remove = make('button', 'unwatch', '×');
    remove.type = 'button';
    remove.title = `Stop watching ${w.name}`;
    remove.setAttribute('aria-label', `Stop watching ${w.name}`);
    remove.addEventListener('click', () => actions?.unwatch(w.name, w.program));
    row.append(make('td', 'name', w.name), make('td', 'value', w.error ? `(${w.error})` : w.value), make('td', null));
    row.lastChild.append(remove);
    return row;
  }));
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
