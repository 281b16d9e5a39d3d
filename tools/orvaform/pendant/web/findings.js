// What the library and the checker report, where the operator works: the
// findings of a value list at the field they are about, the findings of a
// line read back, the journal of every operator message with its time and
// source, and every loaded package with the checker's findings. Every text
// goes in as text.

function make(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

// The findings of the open form: each value-list finding marks its field
// (a class, its text as the field's description) and all are listed below
// the form. Answers the texts, for the status line.
export function drawFormFindings(form, box, view) {
  for (const field of form.querySelectorAll('.field.finding')) {
    field.classList.remove('finding');
    field.removeAttribute('aria-describedby');
    field.removeAttribute('aria-invalid');
    if (field.dataset.title !== undefined) field.title = field.dataset.title;
  }
  const findings = [...(view.readFindings || []), ...(view.findings || [])];
  box.replaceChildren(...findings.map((f, i) => {
    const item = make('li', `finding ${f.severity}`, f.text);
    item.id = `finding-${i}`;
    item.dataset.code = f.code;
    if (f.field) item.dataset.field = String(f.field);
    return item;
  }));
  box.hidden = findings.length === 0;
  findings.forEach((f, i) => {
    const field = f.field && form.querySelector(`#field-${f.field}`);
    if (!field) return;
    if (field.dataset.title === undefined) field.dataset.title = field.title || '';
    field.classList.add('finding');
    field.setAttribute('aria-invalid', 'true');
    const described = field.getAttribute('aria-describedby');
    field.setAttribute('aria-describedby', described ? `${described} finding-${i}` : `finding-${i}`);
    field.title = f.text;
  });
  return findings.map((f) => f.text);
}

// The journal, newest first: "time  source  KEY (MODULE): text".
export function drawJournal(list, entries) {
  list.replaceChildren(...entries.slice().reverse().map((e) => {
    const item = make('li', e.kind);
    item.dataset.number = String(e.number);
    item.append(make('time', 'time', e.time), make('span', 'source', e.source),
                make('span', 'text', `${e.key} (${e.module}): ${e.text}`));
    return item;
  }));
}

// Every package folder: loaded or not, with all of the checker's findings.
export function drawPackages(list, part) {
  const items = part.packages.map((p) => {
    const item = make('li', p.loaded ? 'loaded' : 'refused');
    item.dataset.package = p.package;
    item.append(make('span', 'name', `${p.package}: ${p.loaded ? 'loaded' : 'not loaded'}`));
    if (p.findings.length) {
      const findings = make('ul', 'package-findings');
      findings.append(...p.findings.map((f) => make('li', `finding ${f.severity}`, f.text)));
      item.append(findings);
    }
    return item;
  });
  if (part.problem) items.unshift(make('li', 'refused', part.problem));
  list.replaceChildren(...items);
}
