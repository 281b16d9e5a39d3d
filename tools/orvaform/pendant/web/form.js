// The open inline form, drawn from the fields the server read from the form
// description (the reader of the form preview), with the markup and classes
// of the preview; every text goes in as text, never as markup.
//
// Keyboard: Left and Right move between the value fields (in a text box once
// the caret is at its edge), Up and Down change a list field and step a
// number or real field by its STEP within its limits, Enter accepts the
// form and Escape cancels it. The "current field" frame (.focus) is on the
// field that has the keyboard focus.

function element(tag, attributes = {}, text) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

// The field's accessible name, also its tooltip: the parameter's name, its
// unit and, for a number, its limits and step.
export function fieldName(f) {
  let name = f.name || `Field ${f.number}`;
  if (f.unit) name += ` in ${f.unit}`;
  if (f.min !== undefined && f.max !== undefined) name += `, ${f.min} to ${f.max}`;
  else if (f.min !== undefined) name += `, at least ${f.min}`;
  else if (f.max !== undefined) name += `, at most ${f.max}`;
  if (f.step !== undefined) name += `, step ${f.step}`;
  if (!f.enabled) name += ' (not for this user mode)';
  return name;
}

function renderField(f, focus) {
  const attributes = { id: `field-${f.number}`, 'data-field': String(f.number), 'data-type': f.type };
  if (f.type !== 'STATIC') {
    attributes['aria-label'] = fieldName(f);
    attributes.title = attributes['aria-label'];
  }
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

// The number a step away from text in a NUMBER or FLOAT field, kept within
// its limits; null when the text is no number.
export function stepped(text, direction, { type, min, max, step }) {
  const value = Number(String(text).trim());
  if (String(text).trim() === '' || !Number.isFinite(value)) return null;
  const width = Number(step) > 0 ? Number(step) : (type === 'NUMBER' ? 1 : 0.1);
  const decimals = (String(step ?? width).split('.')[1] || '').length;
  let next = value + direction * width;
  if (min !== undefined && Number.isFinite(Number(min))) next = Math.max(next, Number(min));
  if (max !== undefined && Number.isFinite(Number(max))) next = Math.min(next, Number(max));
  return type === 'NUMBER' ? String(Math.round(next)) : next.toFixed(decimals);
}

export class FormView {
  // panel: the form's panel; actions: { change(list), accept(), cancel(),
  // tell(text) }, each answering a promise.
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
    this.form.addEventListener('focusin', (event) => this.frame(event.target));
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
    // The focus stays on the panel's buttons when the operator is there.
    const onButton = active && this.panel.contains(active) && !inForm ? active : null;
    this.view = view;
    this.panel.hidden = false;
    this.caption.textContent = `Inline form ${view.form}${view.isNew ? ' (new)' : ''}`;
    this.form.dataset.deffield = String(view.defaultFocus);
    const wanted = focusOn ?? view.defaultFocus;
    this.form.replaceChildren(...view.fields.map((f) => renderField(f, f.number === wanted)));
    this.programLine.textContent = view.programLine;
    this.answer.textContent = view.result ? `field answer ${view.result}, callback flags ${view.callbackFlags}` : '';
    this.sent = new Map(view.fields.map((f) => [f.number, f.value]));
    let target = this.form.querySelector(`#field-${wanted}`);
    if (!target || target.disabled || !target.classList.contains('value')) target = this.valueFields()[0];
    if (target && typing && target.tagName === 'INPUT') {
      target.value = typing.value;
      target.setSelectionRange(typing.start, typing.end);
    }
    if (onButton) return;
    if (target) target.focus(); else this.panel.querySelector('#form-ok').focus();
  }

  hide() {
    this.panel.hidden = true;
    this.view = null;
    this.form.replaceChildren();
  }

  // Puts the "current field" frame on field.
  frame(field) {
    if (!field.dataset?.field) return;
    for (const old of this.form.querySelectorAll('.focus')) {
      old.classList.remove('focus');
      old.removeAttribute('data-focus');
    }
    field.classList.add('focus');
    field.dataset.focus = 'true';
  }

  valueFields() {
    return [...this.form.querySelectorAll('.field.value')].filter((f) => !f.disabled);
  }

  fieldOf(number) {
    return this.view?.fields.find((f) => f.number === number);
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

  // Up or Down in a number or real field: one STEP, within the limits.
  step(field, direction) {
    const f = this.fieldOf(Number(field.dataset.field));
    if (!f) return;
    const next = stepped(field.value, direction, f);
    if (next === null) {
      this.actions.tell?.(`${f.name || `field ${f.number}`}: "${field.value}" is no number to step from`);
      return;
    }
    if (next === field.value.trim()) {
      const limit = direction > 0 ? f.max : f.min;
      this.actions.tell?.(`${f.name || `field ${f.number}`} is at its ${direction > 0 ? 'maximum' : 'minimum'} ${limit}`);
      this.changed(field);  // what was typed there still counts
      return;
    }
    field.value = next;
    field.setSelectionRange(next.length, next.length);
    this.changed(field);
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
    } else if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && field.tagName === 'INPUT' &&
               (field.dataset.type === 'NUMBER' || field.dataset.type === 'FLOAT')) {
      event.preventDefault();
      this.step(field, event.key === 'ArrowUp' ? 1 : -1);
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
