// The results of a reply, laid out from the method's schema: for the spell (unless the method
// hides spell output) and for each episode, every output item the schema lists, in its order,
// with the record's errors; and the reply document itself. With two reference sets, one column
// each.
import { element, uniqueId } from './fields.js';

// An error object as a person reads it: "is invalid: XXX9".
export function errorText(error) {
  const value = typeof error.Value === 'string' && error.Value !== '' ? `: ${error.Value}` : '';
  return `${error.Message ?? 'error'}${value}`;
}

// Where an error stands: "Diagnosis 2" (positions counted from 1), or the field alone.
export function errorPlace(error) {
  const field = error.Field ?? '';
  return /^\d+$/.test(error.Index ?? '') ? `${field} ${Number(error.Index) + 1}` : field;
}

function shownValue(value) {
  if (value === undefined) return element('span', { class: 'absent', text: 'not in the reply' });
  if (Array.isArray(value)) {
    if (value.length === 0) return element('span', { class: 'absent', text: 'none' });
    return element('span', { class: 'codes' }, ...value.map((code) => element('code', { text: code })));
  }
  if (typeof value === 'boolean') return value ? 'yes' : 'no';
  return element('code', { text: String(value) });
}

function itemTable(caption, fields, record) {
  const rows = [element('tr', {}, element('th', { scope: 'row', text: 'Success' }),
    element('td', {}, shownValue(record.Success)))];
  for (const field of fields) {
    if (field.Name === 'Id' || field.Name === 'Errors') continue;
    rows.push(element('tr', {}, element('th', { scope: 'row', text: field.Name }),
      element('td', {}, shownValue(record[field.Name]))));
  }
  return element('table', { class: 'items' }, element('caption', { class: 'visually-hidden', text: caption }),
    element('tbody', {}, ...rows));
}

function errorList(errors, label) {
  if (!Array.isArray(errors) || errors.length === 0) return null;
  return element('div', { class: 'errors' },
    element('h4', { text: label }),
    element('ul', {}, ...errors.map((error) => element('li', {},
      element('strong', { text: errorPlace(error) }), ` ${errorText(error)}`,
      error.Section ? element('span', { class: 'section', text: ` (${error.Section})` }) : null))));
}

function recordSection(title, caption, fields, record) {
  const heading = element('h3', { id: uniqueId('result'), text: title });
  const section = element('section', { class: 'result-card', 'aria-labelledby': heading.id }, heading,
    itemTable(caption, fields, record), errorList(record.Errors, 'Errors'));
  if (record.Success === false) section.classList.add('failed');
  return section;
}

// One column of results: the reply of `setName` to the request, for `method`.
function resultColumn(method, reply, replyText, setName, comparing) {
  const column = element('div', { class: 'result-column' });
  if (comparing) column.append(element('h3', { class: 'set-name', text: setName }));
  if (!method.HideSpellOutput) {
    const title = reply.Id ? `Spell ${reply.Id}` : 'Spell';
    column.append(recordSection(title, `Output of the spell with ${setName}`, method.OutputSpellFields, reply));
  } else if (Array.isArray(reply.Errors) && reply.Errors.length > 0) {
    column.append(element('section', { class: 'result-card failed' },
      element('h3', { text: 'Spell' }), errorList(reply.Errors, 'Errors of the spell')));
  }
  (reply.Episodes ?? []).forEach((episode, index) => {
    const title = `Episode ${index + 1}` + (episode.Id ? ` (Id ${episode.Id})` : '');
    column.append(recordSection(title, `Output of episode ${index + 1} with ${setName}`,
      method.OutputEpisodeFields, episode));
  });
  column.append(element('details', { class: 'reply' },
    element('summary', { text: 'Reply document' }), element('pre', { text: replyText })));
  return column;
}

// Shows `answers` ([{setName, reply, replyText}], the first the one the form's messages follow).
export function renderResults(container, method, answers) {
  const comparing = answers.length > 1;
  const columns = element('div', { class: comparing ? 'result-columns comparing' : 'result-columns' },
    ...answers.map((answer) => resultColumn(method, answer.reply, answer.replyText, answer.setName, comparing)));
  container.replaceChildren(columns);
}

// A one-line summary of a reply for the status line.
export function summary(method, reply) {
  const episodes = reply.Episodes ?? [];
  const errors = (reply.Errors?.length ?? 0) +
    episodes.reduce((count, episode) => count + (episode.Errors?.length ?? 0), 0);
  const hrgs = method.HideSpellOutput || reply.HRG === undefined
    ? `episode HRG${episodes.length === 1 ? '' : 's'} ${episodes.map((episode) => episode.HRG ?? '-').join(', ')}`
    : `spell HRG ${reply.HRG}`;
  return `${hrgs}; ${errors === 0 ? 'no errors' : `${errors} error${errors === 1 ? '' : 's'}`}`;
}
