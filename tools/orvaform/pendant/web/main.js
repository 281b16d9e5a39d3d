// The virtual pendant's page: wires the editor, the open form and the
// operator's side to the server.
import { get, post, listen } from './api.js';
import { FormView } from './form.js';
import { ProgramView } from './editor.js';
import { MessageWindow, RobotPanel, drawKeys, drawLogbook, drawTouchUp, drawWatch } from './operator.js';
import { ArmDrawing } from './robot.js';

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

const userMode = () => Number($('#user-mode').value);

const form = new FormView($('#form-panel'), {
  change: (list) => attempt(() => post('/api/form/set', { list })),
  tell: (text) => say(text),
  accept: async () => {
    const program = await attempt(() => post('/api/form/accept'));
    if (!program) return;
    const { entry, isNew } = form.view;
    form.hide();
    lines.selected = isNew ? entry + 1 : entry;  // the command just written
    showProgram(program);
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
  if (program && program.program === $('#programs').value) showProgram(program);
}

function showProgram(program) {
  lines.show(program);
  arm.showPoints(program.points);
}

async function openForm(entry) {
  if (lines.entries[entry - 1]?.kind !== 'form') return say('the selected line has no inline form', true);
  const view = await attempt(() => post('/api/form/open', { program: lines.program, entry, userMode: userMode() }));
  if (view) form.show(view);
}

async function insertForm(entry) {
  const chosen = $('#commands').value;
  if (!chosen) return say('no package command to insert', true);
  const view = await attempt(() => post('/api/form/insert', { program: lines.program, entry, form: chosen,
                                                               userMode: userMode() }));
  if (view) form.show(view);
}

async function touchUp(entry) {
  if (!lines.entries[entry - 1]?.motion) return say('the selected line is no motion to a point', true);
  const answer = await attempt(() => post('/api/robot/touchup', { program: lines.program, entry }));
  if (!answer) return;
  say(answer.dialogShown ? `touch-up of ${answer.point}: answer the dialog` : `touch-up of ${answer.point} refused`);
  if (answer.dialogShown) arm.showPending(answer.point);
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
const arm = new ArmDrawing($('#arm'));
const operatorActions = {
  acknowledge: (handle) => attempt(() => post('/api/messages/ack', { handle })),
  answer: (handle, answer) => attempt(() => post('/api/dialogs/answer', { handle, answer })),
  press: (key) => attempt(() => post('/api/keys/press', { key })),
};
const messages = new MessageWindow($('#messages'), operatorActions, $('#lines'));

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
$('#user-mode').addEventListener('change', async () => {
  if (!form.open) return say(`forms open as an operator of user mode ${userMode()} sees them`);
  const view = await attempt(() => post('/api/form/usermode', { userMode: userMode() }));
  if (view) {
    form.show(view);
    say(`the form as an operator of user mode ${userMode()} sees it`);
  }
});
// A variable of the open program's data file, or a global one. The list is
// redrawn from the live updates, which carry the first value.
$('#watch-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  const input = $('#watch-name');
  const name = input.value.trim();
  if (!name) return say('type the name of a variable to watch', true);
  const watched = await attempt(() => post('/api/watch', { name, program: lines.program || '' }));
  if (!watched) return;
  input.value = '';
  say(`watching ${name}`);
});
const unwatch = async (name) => {
  if (await attempt(() => post('/api/watch/remove', { name }))) say(`no longer watching ${name}`);
};

async function start() {
  const state = await attempt(() => get('/api/state'));
  if (!state) return;
  $('#commands').replaceChildren(...state.forms.map((f) => new Option(`${f.form} (${f.package})`, f.form)));
  if (state.userMode !== undefined) $('#user-mode').value = String(state.userMode);
  showPrograms(state);
  if (state.form) form.show(state.form);
  listen({
    programs: showPrograms,
    messages: (items) => messages.show(items),
    keys: (bars) => drawKeys($('#keybars'), bars, operatorActions),
    robot: (part) => {
      robot.show(part);
      arm.showRobot(part);
    },
    watch: (items) => drawWatch($('#watch'), items, unwatch),
    logbook: (entries) => drawLogbook($('#logbook'), entries),
    touchup: (result) => {
      drawTouchUp($('#touchup-result'), result);
      arm.showTouchUp(result);
    },
  }, (live) => {
    const c = $('#connection');
    c.textContent = live ? 'live' : 'reconnecting';
    c.classList.toggle('live', live);
  });
  $('#lines').focus();
}

start();
