// The program editor: the program's lines, each inline-form command shown
// as its display line with its fold closed (a button opens the code).
//
// Keyboard on the lines: Up and Down select, Page Up and Page Down move by
// a screen, Home and End go to the first and the last line, Enter opens the
// form of an inline-form line, Insert (or I) inserts the chosen command
// after the line, T touches up the point of a motion line, + opens or
// closes a fold.
//
// Only the rows in sight are in the page: a program of 100,000 lines is
// drawn as the few dozen rows that fit, and a key press changes two rows
// and at most a screenful, whatever the program's length.

// The height of one row in pixels; .lines li in pendant.css has the same.
const ROW = 20;
// Rows drawn beyond each edge of the view, so a scroll shows no gap.
const SPARE = 8;

export class ProgramView {
  // viewport: the scrolling element that takes the keyboard focus.
  constructor(viewport, actions) {
    this.viewport = viewport;
    this.actions = actions;  // { open(entry), insert(entry), touchUp(entry) }
    this.rows = document.createElement('ol');
    this.rows.className = 'rows';
    this.rows.setAttribute('role', 'presentation');  // the options belong to the listbox around it
    viewport.append(this.rows);
    this.entries = [];
    this.selected = 1;
    this.opened = new Set();  // entries whose fold is open
    this.starts = new Int32Array(1);  // starts[i]: the first row of entry i + 1; starts[n]: all rows
    this.drawn = new Map();  // entry -> its row element
    this.pending = 0;
    viewport.addEventListener('keydown', (event) => this.key(event));
    viewport.addEventListener('click', (event) => {
      const item = event.target.closest('li[data-entry]');
      if (!item) return;
      if (event.target.classList.contains('fold')) this.toggleFold(Number(item.dataset.entry));
      this.select(Number(item.dataset.entry));
    });
    viewport.addEventListener('scroll', () => this.later());
    if (typeof ResizeObserver === 'function') new ResizeObserver(() => this.later()).observe(viewport);
  }

  show(program) {
    if (program.program !== this.program) {
      this.opened.clear();
      this.selected = 1;
      this.viewport.scrollTop = 0;
    }
    this.program = program.program;
    this.entries = program.entries;
    for (const n of this.opened) if (n > this.entries.length || this.entries[n - 1].kind !== 'form') this.opened.delete(n);
    this.selected = Math.min(Math.max(this.selected, 1), this.entries.length);
    this.viewport.setAttribute('aria-label', `Program ${program.program}: ${this.entries.length} lines`);
    this.layout();
    this.forget();
    this.draw();
  }

  // Rows of entry n: its display line, and its code while its fold is open.
  height(n) {
    return this.opened.has(n) ? 1 + this.entries[n - 1].code.length : 1;
  }

  layout() {
    const count = this.entries.length;
    const starts = new Int32Array(count + 1);
    let row = 0;
    for (let n = 1; n <= count; n++) {
      starts[n - 1] = row;
      row += this.opened.size ? this.height(n) : 1;
    }
    starts[count] = row;
    this.starts = starts;
    this.rows.style.height = `${row * ROW}px`;
  }

  // The entry shown at row: with every fold closed entry n is row n - 1,
  // else a binary search over the first rows.
  entryAt(row) {
    if (!this.opened.size) return Math.min(Math.max(row + 1, 1), Math.max(this.entries.length, 1));
    let low = 0;
    let high = this.entries.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.starts[mid] <= row) low = mid; else high = mid - 1;
    }
    return low + 1;
  }

  forget() {
    this.drawn.clear();
    this.rows.replaceChildren();
  }

  later() {
    if (this.pending) return;
    this.pending = requestAnimationFrame(() => {
      this.pending = 0;
      this.draw();
    });
  }

  makeRow(n) {
    const entry = this.entries[n - 1];
    const item = document.createElement('li');
    item.id = `line-${n}`;
    item.dataset.entry = String(n);
    item.setAttribute('role', 'option');
    item.setAttribute('aria-posinset', String(n));
    item.setAttribute('aria-setsize', String(this.entries.length));
    item.style.top = `${this.starts[n - 1] * ROW}px`;
    if (entry.motion) item.dataset.motion = entry.motion;
    if (entry.kind === 'form') {
      item.classList.add('form-line');
      const open = this.opened.has(n);
      const fold = document.createElement('button');
      fold.type = 'button';
      fold.tabIndex = -1;
      fold.className = 'fold';
      fold.textContent = open ? '−' : '+';
      fold.title = 'Show or hide the code (+)';
      fold.setAttribute('aria-expanded', String(open));
      const display = document.createElement('span');
      display.className = 'display';
      display.textContent = entry.display;
      if (entry.readFinding) Object.assign(display, { title: entry.readFinding, className: 'display unread' });
      item.append(fold, display);
      if (open) {
        item.style.height = `${this.height(n) * ROW}px`;
        for (const line of entry.code) {
          const code = document.createElement('span');
          code.className = 'code';
          code.textContent = line;
          item.append(code);
        }
      }
    } else {
      item.textContent = entry.text;
    }
    if (n === this.selected) {
      item.classList.add('selected');
      item.setAttribute('aria-selected', 'true');
    }
    return item;
  }

  // Brings the rows in sight (and the selected one) into the page and takes
  // out the others; rows already drawn stay as they are.
  draw() {
    if (!this.entries.length) {
      this.forget();
      this.viewport.removeAttribute('aria-activedescendant');
      return;
    }
    const top = Math.floor(this.viewport.scrollTop / ROW);
    const bottom = Math.ceil((this.viewport.scrollTop + this.viewport.clientHeight) / ROW);
    const first = Math.max(1, this.entryAt(top) - SPARE);
    const last = Math.min(this.entries.length, this.entryAt(bottom) + SPARE);
    const wanted = [];
    for (let n = first; n <= last; n++) wanted.push(n);
    if (this.selected < first) wanted.unshift(this.selected);
    if (this.selected > last) wanted.push(this.selected);
    const keep = new Map();
    for (const n of wanted) keep.set(n, this.drawn.get(n) || this.makeRow(n));
    // Rows that left the view go; new ones go in at their place (the rows
    // stay in the order of their entries), the others are not touched.
    for (const [n, item] of this.drawn) if (!keep.has(n)) item.remove();
    let previous = null;
    for (const item of keep.values()) {
      if (!item.isConnected) {
        if (previous) previous.after(item); else this.rows.prepend(item);
      }
      previous = item;
    }
    this.drawn = keep;
    this.viewport.setAttribute('aria-activedescendant', `line-${this.selected}`);
  }

  // Scrolls as little as needed for entry n to be wholly in sight.
  reveal(n) {
    const top = this.starts[n - 1] * ROW;
    const bottom = top + this.height(n) * ROW;
    const view = this.viewport;
    if (top < view.scrollTop) view.scrollTop = top;
    else if (bottom > view.scrollTop + view.clientHeight) view.scrollTop = bottom - view.clientHeight;
  }

  select(n) {
    if (!this.entries.length) return;
    n = Math.min(Math.max(n, 1), this.entries.length);
    const old = this.drawn.get(this.selected);
    if (old) {
      old.classList.remove('selected');
      old.removeAttribute('aria-selected');
    }
    this.selected = n;
    const item = this.drawn.get(n);
    if (item) {
      item.classList.add('selected');
      item.setAttribute('aria-selected', 'true');
    }
    this.reveal(n);
    this.draw();
  }

  toggleFold(n) {
    if (this.entries[n - 1]?.kind !== 'form') return;
    if (this.opened.has(n)) this.opened.delete(n); else this.opened.add(n);
    this.layout();
    this.forget();
    this.reveal(n);
    this.draw();
  }

  // Entries in one screen, for Page Up and Page Down.
  page() {
    return Math.max(1, Math.floor(this.viewport.clientHeight / ROW) - 1);
  }

  key(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const keys = {
      ArrowDown: () => this.select(this.selected + 1),
      ArrowUp: () => this.select(this.selected - 1),
      PageDown: () => this.select(this.selected + this.page()),
      PageUp: () => this.select(this.selected - this.page()),
      Home: () => this.select(1),
      End: () => this.select(this.entries.length),
      Enter: () => this.actions.open(this.selected),
      Insert: () => this.actions.insert(this.selected),
      i: () => this.actions.insert(this.selected),
      t: () => this.actions.touchUp(this.selected),
      T: () => this.actions.touchUp(this.selected),
      '+': () => this.toggleFold(this.selected),
    };
    const action = keys[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  }
}
