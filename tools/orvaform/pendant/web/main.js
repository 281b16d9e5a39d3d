// The virtual pendant's page: wires the editor, the open form and the
// operator's side to the server.
import { get, post, listen } from './api.js';
import { FormView } from './form.js';
import { ProgramView } from './editor.js';
import { RobotPanel, drawKeys, drawLogbook, drawMessages, drawPackages, drawTouchUp, drawWatch } from './operator.js';

const $ = (selector) => document.querySelector(selector);
const status = $('#status');
let programsVersion = null;

function say(text, error = false) {
  status.textContent = text;
  status.classList.toggle('error', error);
}

// Runs a request; a refusal is shown in the status line, never thrown on.
async function attempt(work) {
  try {
    return await work();
  } catch (e) {
    say(e.message, true);
    return null;
  }
}

const lines = new ProgramView($('#lines'), {
  open: (entry) => openForm(entry),
  insert: (entry) => insertForm(entry),
  touchUp: (entry) => touchUp(entry),
});

const form = new FormView($('#form-panel'), {
  change: (list) => attempt(() => post('/api/form/set', { list })),
  accept: async () => {
    const program = await attempt(() => post('/api/form/accept'));
    if (!program) return;
    const { entry, isNew } = form.view;
    form.hide();
    lines.selected = isNew ? entry + 1 : entry;  // the command just written
    lines.show(program);
    say(`written: ${program.programLine}`);
    $('#lines').focus();
  },
  cancel: async () => {
    await attempt(() => post('/api/form/cancel'));
    form.hide();
    say('cancelled');
    $('#lines').focus();
  },
});

async function loadProgram(name) {
  const program = await attempt(() => get('/api/program', { name }));
  // An answer for a program chosen before the current one is dropped.
  if (program && program.program === $('#programs').value) lines.show(program);
}

async function openForm(entry) {
  if (lines.entries[entry - 1]?.kind !== 'form') return say('the selected line has no inline form', true);
  const view = await attempt(() => post('/api/form/open', { program: lines.program, entry }));
  if (view) form.show(view);
}

async function insertForm(entry) {
  const chosen = $('#commands').value;
  if (!chosen) return say('no package command to insert', true);
  const view = await attempt(() => post('/api/form/insert', { program: lines.program, entry, form: chosen }));
  if (view) form.show(view);
}

async function touchUp(entry) {
  if (!lines.entries[entry - 1]?.motion) return say('the selected line is no motion to a point', true);
  const answer = await attempt(() => post('/api/robot/touchup', { program: lines.program, entry }));
  if (answer) say(answer.dialogShown ? `touch-up of ${answer.point}: answer the dialog` : `touch-up of ${answer.point} refused`);
}

function showPrograms(part) {
  const select = $('#programs');
  const current = select.value;
  select.replaceChildren(...part.programs.map((p) => new Option(p, p)));
  if (part.programs.includes(current)) select.value = current;
  if (programsVersion !== part.version && select.value) loadProgram(select.value);
  programsVersion = part.version;
}

const robot = new RobotPanel($('#robot'), (axes) => attempt(() => post('/api/robot/jog', { axes })));
const operatorActions = {
  acknowledge: (handle) => attempt(() => post('/api/messages/ack', { handle })),
  answer: (handle, answer) => attempt(() => post('/api/dialogs/answer', { handle, answer })),
  press: (key) => attempt(() => post('/api/keys/press', { key })),
};

$('#programs').addEventListener('change', (event) => loadProgram(event.target.value));
$('#insert').addEventListener('click', () => insertForm(lines.selected));
$('#change').addEventListener('click', () => openForm(lines.selected));
$('#touchup').addEventListener('click', () => touchUp(lines.selected));
$('#commands').addEventListener('keydown', (event) => {
  if (event.key === 'Enter') {
    event.preventDefault();
    insertForm(lines.selected);
  }
});
$('#watch-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const name = $('#watch-name').value.trim();
  // The list is redrawn from the live updates, which carry the first value.
  if (name) attempt(() => post('/api/watch', { name }));
});

function showCommands(forms) {
  const select = $('#commands');
  const current = select.value;
  select.replaceChildren(...forms.map((f) => new Option(`${f.form} (${f.package})`, f.form)));
  if (forms.some((f) => f.form === current)) select.value = current;
}

// The host closed the open form (its package was rebuilt or failed).
function showEditor(part) {
  if (!part.open && part.closedBecause && form.view) {
    form.hide();
    say(part.closedBecause, true);
  }
}

async function start() {
  const state = await attempt(() => get('/api/state'));
  if (!state) return;
  showCommands(state.forms);
  showPrograms(state);
  if (state.form) form.show(state.form);
  listen({
    programs: showPrograms,
    messages: (items) => drawMessages($('#messages'), items, operatorActions),
    keys: (bars) => drawKeys($('#keybars'), bars, operatorActions),
    robot: (part) => robot.show(part),
    watch: (items) => drawWatch($('#watch'), items),
    logbook: (entries) => drawLogbook($('#logbook'), entries),
    touchup: (result) => drawTouchUp($('#touchup-result'), result),
    packages: (items) => drawPackages($('#packages'), items),
    forms: showCommands,
    editor: showEditor,
  }, (live) => {
    const c = $('#connection');
    c.textContent = live ? 'live' : 'reconnecting';
    c.classList.toggle('live', live);
  });
  $('#lines').focus();
}

start();
