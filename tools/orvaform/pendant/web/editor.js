// The program editor: the program's lines, each inline-form command shown
// as its display line with its fold closed (a button opens the code).
//
// Keyboard on the lines: Up and Down select, Enter opens the form of an
// inline-form line, Insert (or I) inserts the chosen command after the
// line, T touches up the point of a motion line, + opens or closes a fold.

export class ProgramView {
  constructor(list, actions) {
    this.list = list;
    this.actions = actions;  // { open(entry), insert(entry), touchUp(entry) }
    this.entries = [];
    this.selected = 1;
    this.opened = new Set();  // entries whose fold is open
    list.addEventListener('keydown', (event) => this.key(event));
    list.addEventListener('click', (event) => {
      const item = event.target.closest('li');
      if (!item) return;
      if (event.target.classList.contains('fold')) this.toggleFold(Number(item.dataset.entry));
      this.select(Number(item.dataset.entry));
    });
  }

  show(program) {
    if (program.program !== this.program) {
      this.opened.clear();
      this.selected = 1;
    }
    this.program = program.program;
    this.entries = program.entries;
    this.selected = Math.min(Math.max(this.selected, 1), this.entries.length);
    this.draw();
  }

  draw() {
    const items = this.entries.map((entry, i) => {
      const n = i + 1;
      const item = document.createElement('li');
      item.dataset.entry = String(n);
      item.setAttribute('role', 'option');
      if (entry.motion) item.dataset.motion = entry.motion;
      if (entry.kind === 'form') {
        item.classList.add('form-line');
        const fold = document.createElement('button');
        fold.type = 'button';
        fold.tabIndex = -1;
        fold.className = 'fold';
        fold.textContent = this.opened.has(n) ? '−' : '+';
        fold.title = 'Show or hide the code';
        const display = document.createElement('span');
        display.className = 'display';
        display.textContent = entry.display;
        if (entry.readFinding) Object.assign(display, { title: entry.readFinding, className: 'display unread' });
        item.append(fold, display);
        if (this.opened.has(n)) {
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
    });
    this.list.replaceChildren(...items);
  }

  select(n) {
    if (n < 1 || n > this.entries.length) return;
    this.selected = n;
    this.draw();
    this.list.querySelector('li.selected')?.scrollIntoView({ block: 'nearest' });
  }

  toggleFold(n) {
    if (this.opened.has(n)) this.opened.delete(n); else this.opened.add(n);
    this.draw();
  }

  key(event) {
    const keys = {
      ArrowDown: () => this.select(this.selected + 1),
      ArrowUp: () => this.select(this.selected - 1),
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
