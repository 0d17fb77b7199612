// The input items of a method as the schema describes them, and the inputs that collect them.
// Every property the page honours comes from the schema's field objects: "Type" ("stringarray":
// a list that grows), "required" and "requiredLimit", "default", "uppercase", "date" (entered as
// a date, sent as YYYYMMDD), "persistOnCopy", "persistOnCopyLimit" and "incrementOnCopy".

let nextId = 0;

export function uniqueId(stem) {
  nextId += 1;
  return `${stem}-${nextId}`;
}

export function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === false || value === undefined || value === null) continue;
    if (name === 'class') node.className = value;
    else if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children) {
    if (child !== null && child !== undefined) node.append(child);
  }
  return node;
}

function wholeNumber(text) {
  return /^\s*[+-]?\d+\s*$/.test(text ?? '') ? Number.parseInt(text, 10) : null;
}

// The page's view of one field object of the schema.
export function describeField(field) {
  const limit = wholeNumber(field.persistOnCopyLimit);
  return {
    name: field.Name,
    multi: field.Type === 'stringarray',
    required: field.required === 'true',
    requiredLimit: wholeNumber(field.requiredLimit) ?? 0,
    defaultValue: typeof field.default === 'string' ? field.default : '',
    uppercase: field.uppercase === 'true',
    date: field.date === 'true',
    persist: field.persistOnCopy === 'true',
    persistLimit: limit === null ? Infinity : limit,
    increment: wholeNumber(field.incrementOnCopy) ?? 0,
  };
}

// How many leading values of a field must be filled: "requiredLimit" when given, else one for a
// required field.
export function requiredCount(field) {
  if (!field.required) return 0;
  if (!field.multi) return 1;
  return field.requiredLimit > 0 ? field.requiredLimit : 1;
}

// YYYYMMDD as a date input holds it (YYYY-MM-DD), or null when the text is no such date.
export function toDateInput(text) {
  const match = /^(\d{4})(\d{2})(\d{2})$/.exec(text ?? '');
  if (!match) return null;
  const [year, month, day] = match.slice(1).map(Number);
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 ||
      date.getUTCDate() !== day) return null;
  return `${match[1]}-${match[2]}-${match[3]}`;
}

export function fromDateInput(text) {
  return text.replaceAll('-', '');
}

// A YYYYMMDD text `days` days later (or the text itself when it is not a date).
export function addDays(text, days) {
  if (toDateInput(text) === null) return text;
  const date = new Date(Date.UTC(Number(text.slice(0, 4)), Number(text.slice(4, 6)) - 1,
    Number(text.slice(6, 8))));
  date.setUTCDate(date.getUTCDate() + days);
  const pad = (number, width) => String(number).padStart(width, '0');
  return `${pad(date.getUTCFullYear(), 4)}${pad(date.getUTCMonth() + 1, 2)}${pad(date.getUTCDate(), 2)}`;
}

// The value a copied episode starts with: kept ("persistOnCopy", a list cut at
// "persistOnCopyLimit"), advanced ("incrementOnCopy": a date by days, a number by its amount) or
// the default.
export function copiedValue(field, value) {
  if (field.increment !== 0 && !field.multi) {
    if (field.date && toDateInput(value) !== null) return addDays(value, field.increment);
    const number = wholeNumber(value);
    return number === null ? value : String(number + field.increment);
  }
  if (field.persist) return field.multi ? value.slice(0, field.persistLimit) : value;
  return field.multi ? [] : field.defaultValue;
}

function upperCaseAsTyped(input) {
  input.addEventListener('input', () => {
    const value = input.value;
    const upper = value.replace(/[a-z]+/g, (letters) => letters.toUpperCase());
    if (upper === value) return;
    const { selectionStart, selectionEnd } = input;
    input.value = upper;
    input.setSelectionRange(selectionStart, selectionEnd);
  });
}

// One text or date input with its label and the place for its message.
function makeInput(field, id, labelContent, required) {
  const input = element('input', {
    id, name: field.name, type: field.date ? 'date' : 'text', autocomplete: 'off',
    spellcheck: 'false', required,
  });
  if (field.uppercase) upperCaseAsTyped(input);
  const label = element('label', { for: id }, ...labelContent);
  const message = element('p', { class: 'field-message', id: `${id}-message`, hidden: true });
  return { input, label, message };
}

function setInputValue(input, field, value) {
  if (field.date) {
    const shown = toDateInput(value);
    // A value that is no date stays as it is, in a text input, so that it is sent unchanged.
    input.type = shown === null && value !== '' ? 'text' : 'date';
    input.value = shown === null ? value : shown;
  } else {
    input.value = value;
  }
}

function inputValue(input, field) {
  return field.date && input.type === 'date' ? fromDateInput(input.value) : input.value;
}

export function showMessage(entry, text) {
  entry.message.textContent = text;
  entry.message.hidden = false;
  entry.input.setAttribute('aria-invalid', 'true');
  entry.input.setAttribute('aria-describedby', entry.message.id);
  entry.input.closest('.field')?.classList.add('has-message');
}

export function clearMessage(entry) {
  entry.message.textContent = '';
  entry.message.hidden = true;
  entry.input.removeAttribute('aria-invalid');
  entry.input.removeAttribute('aria-describedby');
  entry.input.closest('.field')?.classList.remove('has-message');
}

// A single-valued item: one input.
export function singleField(field, stem) {
  const parts = makeInput(field, uniqueId(stem), [field.name], field.required);
  // The mark stands beside the label, not in it, so that the label is the item's name alone.
  const labelLine = element('span', { class: 'label-line' }, parts.label,
    field.required ? element('span', { class: 'required-mark', 'aria-hidden': 'true', text: '*' }) : null);
  const node = element('div', { class: 'field' }, labelLine, parts.input, parts.message);
  return {
    field,
    node,
    entries: () => [parts],
    get: () => inputValue(parts.input, field),
    set: (value) => setInputValue(parts.input, field, typeof value === 'string' ? value : ''),
    entry: () => parts,
  };
}

// A multi-valued item: a numbered list of inputs that grows as its last one is filled. Values
// keep their positions; trailing empty ones are not sent.
export function listField(field, stem) {
  const id = uniqueId(stem);
  const list = element('ol', { class: 'entries' });
  const group = element('fieldset', { class: 'field list' },
    element('legend', {}, field.name, field.required
      ? element('span', { class: 'required-mark', 'aria-hidden': 'true', text: '*' }) : null),
    list);
  const entries = [];
  const must = requiredCount(field);

  function addEntry() {
    const position = entries.length + 1;
    const parts = makeInput(field, `${id}-${position}`,
      [element('span', { class: 'visually-hidden', text: `${field.name} ` }), String(position)],
      position <= must);
    parts.input.addEventListener('input', () => {
      if (parts === entries.at(-1) && parts.input.value !== '') addEntry();
    });
    entries.push(parts);
    list.append(element('li', { class: 'entry' }, parts.label, parts.input, parts.message));
    return parts;
  }

  function set(values) {
    const texts = Array.isArray(values) ? values.filter((value) => typeof value === 'string') : [];
    entries.length = 0;
    list.replaceChildren();
    const count = Math.max(texts.length + 1, must, 1);
    for (let index = 0; index < count; index += 1) {
      setInputValue(addEntry().input, field, texts[index] ?? '');
    }
  }

  function get() {
    const values = entries.map((parts) => inputValue(parts.input, field));
    while (values.length > 0 && values.at(-1) === '') values.pop();
    return values;
  }

  set([]);
  return {
    field,
    node: group,
    entries: () => entries,
    get,
    set,
    // The input at `index` (counted from 0), added when the list is shorter.
    entry: (index) => {
      while (entries.length <= index) addEntry();
      return entries[index];
    },
  };
}

export function makeField(field, stem) {
  return field.multi ? listField(field, stem) : singleField(field, stem);
}
