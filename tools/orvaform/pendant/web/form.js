// The open inline form, drawn from the fields the server read from the form
// description (the reader of the form preview), with the markup and classes
// of the preview; every text goes in as text, never as markup.
//
// Keyboard: Left and Right move between the value fields (in a text box once
// the caret is at its edge), Up and Down change a list field, Enter accepts
// the form and Escape cancels it.

function element(tag, attributes = {}, text) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

function renderField(f, focus) {
  const attributes = { id: `field-${f.number}`, 'data-field': String(f.number), 'data-type': f.type };
  let cls = `field ${f.type === 'STATIC' ? 'static' : 'value'}`;
  if (!f.enabled) cls += ' disabled';
  if (focus) cls += ' focus';
  attributes.class = cls;
  if (focus) attributes['data-focus'] = 'true';
  if (f.shortCut) attributes['data-shortcut'] = f.shortCut;
  if (f.type === 'STATIC') return element('span', attributes, f.value);
  if (f.type === 'LIST') {
    const select = element('select', attributes);
    f.items.forEach((item, i) => {
      const option = element('option', { value: item.value }, item.display);
      if (i + 1 === f.chosen) option.selected = true;
      select.append(option);
    });
    if (!f.chosen) select.selectedIndex = -1;
    select.disabled = !f.enabled;
    return select;
  }
  for (const name of ['min', 'max', 'step']) if (f[name] !== undefined) attributes[`data-${name}`] = f[name];
  attributes.type = 'text';
  attributes.size = String(f.value.length < 4 ? 4 : f.value.length + 1);
  const input = element('input', attributes);
  input.value = f.value;
  input.disabled = !f.enabled;
  return input;
}

export class FormView {
  // panel: the form's panel; actions: { change(list), accept(), cancel() },
  // each answering a promise.
  constructor(panel, actions) {
    this.panel = panel;
    this.actions = actions;
    this.form = panel.querySelector('#inlineform');
    this.caption = panel.querySelector('#form-caption');
    this.programLine = panel.querySelector('#program-line');
    this.answer = panel.querySelector('#form-answer');
    this.sent = new Map();  // field number -> value last sent or drawn
    this.busy = Promise.resolve();
    this.form.addEventListener('change', (event) => this.changed(event.target));
    this.form.addEventListener('keydown', (event) => this.key(event));
    panel.querySelector('#form-ok').addEventListener('click', () => this.accept());
    panel.querySelector('#form-cancel').addEventListener('click', () => this.cancel());
  }

  get open() { return !this.panel.hidden; }

  // Draws view (the server's answer for the open form) and puts the focus
  // on field focusOn, or on the form's default focus.
  show(view, focusOn) {
    // A redraw must not take the field the operator is in, nor what they
    // typed there since the last change was sent.
    const active = document.activeElement;
    const inForm = active && this.form.contains(active) && active.dataset.field;
    const typing = inForm && active.tagName === 'INPUT' && active.value !== this.sent.get(Number(active.dataset.field))
      ? { value: active.value, start: active.selectionStart, end: active.selectionEnd } : null;
    if (inForm) focusOn = Number(active.dataset.field);
    this.view = view;
    this.panel.hidden = false;
    this.caption.textContent = `Inline form ${view.form}${view.isNew ? ' (new)' : ''}`;
    this.form.dataset.deffield = String(view.defaultFocus);
    this.form.replaceChildren(...view.fields.map((f) => renderField(f, f.number === view.defaultFocus)));
    this.programLine.textContent = view.programLine;
    this.answer.textContent = view.result ? `field answer ${view.result}, callback flags ${view.callbackFlags}` : '';
    this.sent = new Map(view.fields.map((f) => [f.number, f.value]));
    const target = this.form.querySelector(`#field-${focusOn ?? view.defaultFocus}`) || this.valueFields()[0];
    if (target && typing && target.tagName === 'INPUT') {
      target.value = typing.value;
      target.setSelectionRange(typing.start, typing.end);
    }
    if (target && !target.disabled && target.focus) target.focus();
  }

  hide() {
    this.panel.hidden = true;
    this.view = null;
    this.form.replaceChildren();
  }

  valueFields() {
    return [...this.form.querySelectorAll('.field.value')].filter((f) => !f.disabled);
  }

  // Sends a changed field as the editor's value list "%P n:value".
  changed(field) {
    const number = Number(field.dataset.field);
    const value = field.value;
    if (this.sent.get(number) === value) return this.busy;
    this.sent.set(number, value);
    this.busy = this.busy
      .then(() => this.actions.change(`%P ${number}:${value}`))
      .then((view) => { if (view) this.show(view, number); })
      .catch(() => {});
    return this.busy;
  }

  async accept() {
    const active = document.activeElement;
    if (active && this.form.contains(active) && active.classList.contains('value')) await this.changed(active);
    await this.busy;
    await this.actions.accept();
  }

  async cancel() {
    await this.busy;
    await this.actions.cancel();
  }

  move(field, step) {
    const fields = this.valueFields();
    const next = fields[fields.indexOf(field) + step];
    if (next) next.focus();
  }

  key(event) {
    const field = event.target;
    if (event.key === 'Enter') {
      event.preventDefault();
      this.accept();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      this.cancel();
    } else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
      const step = event.key === 'ArrowRight' ? 1 : -1;
      if (field.tagName === 'INPUT') {
        const atEdge = step > 0 ? field.selectionStart === field.value.length : field.selectionEnd === 0;
        if (!atEdge) return;
      }
      event.preventDefault();
      if (field.tagName === 'INPUT') this.changed(field);
      this.move(field, step);
    }
  }
}
