// The page of veltra serve: loads the reference sets and the schema, builds the record form,
// groups and explains through the API, and puts every message where it belongs.
import { ApiError, call, hasToken } from './api.js';
import { element } from './fields.js';
import { RecordForm } from './form.js';
import { errorText, renderResults, summary } from './results.js';
import { renderTrace, setAllOpen } from './trace.js';

const $ = (id) => document.getElementById(id);

const state = { sets: [], methods: [], form: null };

function say(text, kind = '') {
  const status = $('status');
  status.textContent = text;
  status.className = `status ${kind}`;
}

function fillSelect(select, options) {
  select.replaceChildren(...options.map(({ value, text }) => element('option', { value, text })));
}

function currentMethod() {
  return state.methods.find((method) => method.Name === $('method').value);
}

function chosenSets() {
  const primary = Number($('set').value || 0);
  const compare = $('compare').value;
  return compare === '' || Number(compare) === primary ? [primary] : [primary, Number(compare)];
}

// Puts the errors of `reply` beside the fields they name; returns how many found no field.
function placeErrors(reply) {
  let unplaced = 0;
  for (const error of reply.Errors ?? []) {
    if (!state.form.showMessage('spell', error.Field, error.Index, errorText(error))) unplaced += 1;
  }
  (reply.Episodes ?? []).forEach((episode, index) => {
    for (const error of episode.Errors ?? []) {
      if (!state.form.showMessage(index, error.Field, error.Index, errorText(error))) unplaced += 1;
    }
  });
  return unplaced;
}

// Checks the required fields; false (with the first blank one focused) when any is blank.
function readyToSend() {
  state.form.clearMessages();
  const missing = state.form.checkRequired();
  if (missing.length === 0) return true;
  say(`${missing.length} required value${missing.length === 1 ? ' is' : 's are'} blank: fill ${missing.length === 1 ? 'it' : 'them'} in before grouping.`, 'bad');
  missing[0].focus();
  return false;
}

async function group({ explain = false } = {}) {
  if (!readyToSend()) return;
  const method = currentMethod();
  const body = JSON.stringify(state.form.read());
  const sets = chosenSets();
  say(explain ? 'Explaining…' : 'Grouping…');
  try {
    const answers = [];
    for (const set of sets) {
      const { document, text } = await call('/api/group', { method: 'POST', body, params: { set } });
      answers.push({ setName: state.sets[set].Name, reply: document, replyText: text });
    }
    renderResults($('results-body'), method, answers);
    const unplaced = placeErrors(answers[0].reply);
    const compared = answers.length > 1 ? `; with ${answers[1].setName}: ${summary(method, answers[1].reply)}` : '';
    say(`Grouped with ${answers[0].setName}: ${summary(method, answers[0].reply)}${compared}` +
      (unplaced > 0 ? ` (${unplaced} not about a field of the form: see the results)` : '') + '.',
      answers[0].reply.Success ? 'good' : 'bad');
    if (explain) {
      const { document } = await call('/api/explain', { method: 'POST', body, params: { set: sets[0] } });
      renderTrace($('trace-body'), document.Trace);
      $('trace').hidden = false;
      $('trace-title').textContent = `Trace with ${state.sets[sets[0]].Name}`;
      $('trace').scrollIntoView({ block: 'start' });
    }
  } catch (error) {
    say(error instanceof ApiError ? `The server refused: ${error.message}.` : String(error), 'bad');
  }
}

function download() {
  const request = state.form.read();
  const text = `${JSON.stringify(request)}\n`;
  const link = element('a', {
    href: URL.createObjectURL(new Blob([text], { type: 'application/json' })),
    download: `${request.Spell.Id || 'request'}.json`,
  });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  say(`The request is saved as ${link.download} (one line, as veltra process reads it).`);
}

async function fillFromPaste() {
  const text = $('paste').value;
  const notesList = $('paste-notes');
  let notes = [];
  try {
    if (text.trim().startsWith('{')) {
      let request;
      try {
        request = JSON.parse(text);
      } catch (error) {
        notes = [`The text is not JSON: ${error.message}.`];
      }
      if (request !== undefined) notes = state.form.fill(request, state.methods);
    } else {
      const { document } = await call('/api/csv', {
        method: 'POST', body: text, type: 'text/csv',
        params: { method: currentMethod().Name, set: chosenSets()[0] },
      });
      notes = [...document.Notes, ...state.form.fill(document.Request, state.methods)];
    }
  } catch (error) {
    notes = [error instanceof ApiError ? `The rows cannot be read: ${error.message}.` : String(error)];
  }
  $('method').value = state.form.method.Name;
  notesList.replaceChildren(...notes.map((note) => element('li', { text: note })));
  say(notes.length === 0 ? 'The form is filled from the pasted text.' : `The form is filled; ${notes.length} note${notes.length === 1 ? '' : 's'} under the pasted text.`);
}

function showSets() {
  const names = state.sets.map((set) => set.Name);
  $('sets-line').textContent = `Reference data: ${names.join(', ')}`;
  if (state.sets.length < 2) return;
  fillSelect($('set'), state.sets.map((set, index) => ({ value: index, text: set.Name })));
  fillSelect($('compare'), [{ value: '', text: 'no other set' },
    ...state.sets.map((set, index) => ({ value: index, text: set.Name }))]);
  $('set-choice').hidden = false;
  $('compare-choice').hidden = false;
}

async function start() {
  if (!hasToken()) {
    say('This page needs the address that veltra serve printed, with its #token=… part.', 'bad');
    return;
  }
  try {
    state.sets = (await call('/api/sets')).document.Sets;
    state.methods = (await call('/api/schema', { params: { set: 0 } })).document.SpellEpisode.Modes;
  } catch (error) {
    say(`The page cannot start: ${error.message}.`, 'bad');
    return;
  }
  showSets();
  fillSelect($('method'), state.methods.map((method) => ({ value: method.Name, text: `${method.Name}: ${method.Description}` })));
  state.form = new RecordForm({
    spell: $('spell'), episodes: $('episodes'), addButton: $('add-episode'), methodNote: $('method-note'),
  });
  state.form.setMethod(state.methods[0]);
  $('method').addEventListener('change', () => {
    state.form.setMethod(currentMethod());
    $('results-body').replaceChildren(element('p', { class: 'note', text: 'Group the record to see its HRGs here.' }));
    $('trace').hidden = true;
  });
  $('record').addEventListener('submit', (event) => {
    event.preventDefault();
    group();
  });
  $('explain').addEventListener('click', () => group({ explain: true }));
  $('add-episode').addEventListener('click', () => {
    const card = state.form.addEpisode();
    card?.inputs[0]?.entries()[0]?.input.focus();
  });
  $('download').addEventListener('click', download);
  $('fill').addEventListener('click', fillFromPaste);
  $('expand-all').addEventListener('click', () => setAllOpen($('trace-body'), true));
  $('collapse-all').addEventListener('click', () => setAllOpen($('trace-body'), false));
  say(`Ready: ${state.methods.length} methods. Choose one and fill in the record.`);
}

start();
