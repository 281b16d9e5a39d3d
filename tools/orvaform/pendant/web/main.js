// The virtual pendant's page: wires the editor, the open form and the
// operator's side to the server.
import { get, post, listen, RequestFailed } from './api.js';
import { drawFormFindings, drawJournal, drawPackages } from './findings.js';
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
// onConflict, when given, is told of a 409 refusal.
async function attempt(work, onConflict) {
  try {
    return await work();
  } catch (e) {
    say(e.message, true);
    if (onConflict && e instanceof RequestFailed && e.status === 409) onConflict(e.message);
    return null;
  }
}

// The open form is no longer this page's (another page opened one, or it
// was closed): it is put away and the page says why.
function formGone(message) {
  if (!form.open) return;
  form.hide();
  say(message, true);
  $('#lines').focus();
}

// A request for the open form; a refusal because it is no longer open
// puts it away.
const formRequest = (path, body = {}) =>
  attempt(() => post(path, { formId: form.view?.formId, ...body }), (message) => {
    if (message.startsWith('the form ')) formGone(message);
  });

const lines = new ProgramView($('#lines'), {
  open: (entry) => openForm(entry),
  insert: (entry) => insertForm(entry),
  touchUp: (entry) => touchUp(entry),
});

const userMode = () => Number($('#user-mode').value);
// Shows mode in the selector, with an entry of its own when it has none.
function showUserMode(mode) {
  if (mode === undefined || mode === null) return;
  const select = $('#user-mode');
  if (![...select.options].some((o) => Number(o.value) === mode)) select.add(new Option(String(mode), String(mode)));
  select.value = String(mode);
}

let confirmWrite = false;  // the operator saw that the line does not read back
let closing = false;       // this page's own accept or cancel is under way
const form = new FormView($('#form-panel'), {
  change: (list) => formRequest('/api/v1/form/set', { list }),
  tell: (text) => say(text),
  accept: async () => {
    const opened = form.view;
    if (!opened) return;
    const body = confirmWrite ? { confirm: true } : {};
    closing = true;
    const program = await attempt(() => post('/api/v1/form/accept', { formId: opened.formId, ...body }), (message) => {
      if (message.startsWith('the form ')) formGone(message);
      else if (message.includes('"confirm"')) {
        confirmWrite = true;
        say(`${message}. Press OK again to write it.`, true);
      }
    });
    closing = false;
    if (!program) return;
    const { entry, isNew } = opened;
    form.hide();
    lines.selected = isNew ? entry + 1 : entry;  // the command just written
    showProgram(program);
    say(program.unchanged ? `unchanged: ${program.programLine}` : `written: ${program.programLine}`);
    $('#lines').focus();
  },
  cancel: async () => {
    closing = true;
    await formRequest('/api/v1/form/cancel');
    closing = false;
    form.hide();
    say('cancelled');
    $('#lines').focus();
  },
});

// Every drawing of the form shows its findings at their fields and in the
// status line.
const drawForm = form.show.bind(form);
form.show = (view, focusOn) => {
  drawForm(view, focusOn);
  const texts = drawFormFindings($('#inlineform'), $('#form-findings'), view);
  if (texts.length) say(texts.join('  |  '), true);
};
const hideForm = form.hide.bind(form);
form.hide = () => {
  hideForm();
  confirmWrite = false;
  $('#form-findings').replaceChildren();
  $('#form-findings').hidden = true;
};

async function loadProgram(name) {
  const program = await attempt(() => get('/api/v1/program', { name }));
  // An answer for a program chosen before the current one is dropped.
  if (program && program.program === $('#programs').value) showProgram(program);
}

function showProgram(program) {
  lines.show(program);
  arm.showPoints(program.points);
}

async function openForm(entry) {
  if (lines.entries[entry - 1]?.kind !== 'form') return say('the selected line has no inline form', true);
  const text = lines.entries[entry - 1].text;
  const view = await attempt(() => post('/api/v1/form/open', { program: lines.program, entry, text,
                                                                  userMode: userMode() }),
                             () => loadProgram(lines.program));
  if (view) showOpened(view);
}

async function insertForm(entry) {
  const chosen = $('#commands').value;
  if (!chosen) return say('no package command to insert', true);
  const text = lines.entries[entry - 1]?.text ?? '';
  const view = await attempt(() => post('/api/v1/form/insert', { program: lines.program, entry, text, form: chosen,
                                                                    userMode: userMode() }),
                             () => loadProgram(lines.program));
  if (view) showOpened(view);
}

function showOpened(view) {
  confirmWrite = false;
  showUserMode(view.userMode);
  say(`line ${view.entry} of ${view.program}: ${view.isNew ? 'new command after it' : view.line}`);
  form.show(view);
}

async function touchUp(entry) {
  if (!lines.entries[entry - 1]?.motion) return say('the selected line is no motion to a point', true);
  const answer = await attempt(() => post('/api/v1/robot/touchup', { program: lines.program, entry }));
  if (!answer) return;
  if (answer.dialogShown) {
    arm.showPending(answer.point);
    return say(`touch-up of ${answer.point}: answer the dialog`);
  }
  const reasons = (answer.messages || []).map((m) => m.line).join('  |  ');
  say(`touch-up of ${answer.point} ${answer.touchedUp ? 'done' : 'refused'}${reasons ? `: ${reasons}` : ''}`, !answer.touchedUp);
}

function showPrograms(part) {
  const select = $('#programs');
  const current = select.value;
  select.replaceChildren(...part.programs.map((p) => new Option(p, p)));
  if (part.programs.includes(current)) select.value = current;
  if (part.problem) say(part.problem, true);
  // The program shown is read again when its own text changed (here, on
  // another page or on disk), or when it was chosen anew.
  const version = `${select.value}@${part.versions?.[select.value] ?? 0}`;
  if (programsVersion !== version && select.value) loadProgram(select.value);
  programsVersion = version;
}

function showCommands(forms) {
  const select = $('#commands');
  const current = select.value;
  select.replaceChildren(...forms.map((f) => new Option(`${f.form} (${f.package})`, f.form)));
  if (forms.some((f) => f.form === current)) select.value = current;
}

function showPackages(part) {
  drawPackages($('#packages'), part);
  showCommands(part.forms);
}

const robot = new RobotPanel($('#robot'), (axes) => attempt(() => post('/api/v1/robot/jog', { axes })));
const arm = new ArmDrawing($('#arm'));
const operatorActions = {
  acknowledge: (handle) => attempt(() => post('/api/v1/messages/ack', { handle })),
  answer: (handle, answer) => attempt(() => post('/api/v1/dialogs/answer', { handle, answer })),
  press: (key) => attempt(() => post('/api/v1/keys/press', { key })),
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
  const view = await formRequest('/api/v1/form/usermode', { userMode: userMode() });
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
  const watched = await attempt(() => post('/api/v1/watch', { name, program: lines.program ?? null }));
  if (!watched) return;
  input.value = '';
  say(`watching ${name}`);
});
const unwatch = async (name, program) => {
  if (await attempt(() => post('/api/v1/watch/remove', { name, program }))) say(`no longer watching ${name}`);
};

async function start() {
  const state = await attempt(() => get('/api/v1/state'));
  if (!state) return;
  showPackages(state.packages);
  drawJournal($('#journal'), state.journal);
  showUserMode(state.userMode);
  showPrograms(state);
  if (state.form) {
    // The form open on the pendant, as it was left: its program and line.
    $('#programs').value = state.form.program;
    await loadProgram(state.form.program);
    lines.select(state.form.entry);
    showOpened(state.form);
  }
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
    journal: (entries) => drawJournal($('#journal'), entries),
    packages: showPackages,
    form: (part) => {
      if (!closing && form.open && form.view && part.formId !== form.view.formId) {
        formGone(part.formId ? `the form ${form.view.formId} is no longer open: another page opened ${part.form}`
                             : `the form ${form.view.formId} is no longer open: ${part.closedBecause || 'it was closed'}`);
      }
    },
  }, (live) => {
    const c = $('#connection');
    c.textContent = live ? 'live' : 'reconnecting';
    c.classList.toggle('live', live);
  });
  if (!form.open) $('#lines').focus();
}

start();
