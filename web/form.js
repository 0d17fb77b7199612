// The record form of one method, built from its schema alone: the spell's input items, one card
// per episode (at most "MaxEpisodes"), defaults filled in, "copy episode" as the field properties
// say, the check of required fields before sending, reading the form into a request document and
// filling it from one. Messages are shown beside the field (and the position) they are about.
import {
  clearMessage, copiedValue, describeField, element, makeField, requiredCount, showMessage,
} from './fields.js';

// The members of a request's "Spell" that carry episodes (the protocol reads every member whose
// name begins with "Episodes", in order).
function episodesOf(spell) {
  const episodes = [];
  for (const [name, value] of Object.entries(spell)) {
    if (name.startsWith('Episodes') && Array.isArray(value)) {
      episodes.push(...value.filter((episode) => episode && typeof episode === 'object' &&
        !Array.isArray(episode)));
    }
  }
  return episodes;
}

function wholeNumberText(text) {
  return /^\d+$/.test(text) ? Number.parseInt(text, 10) : null;
}

export class RecordForm {
  constructor({ spell, episodes, addButton, methodNote }) {
    this.spellRoot = spell;
    this.episodesRoot = episodes;
    this.addButton = addButton;
    this.methodNote = methodNote;
    this.cards = [];
    this.method = null;
  }

  setMethod(method) {
    this.method = method;
    this.spellFields = method.InputSpellFields.map(describeField);
    this.episodeFields = method.InputEpisodeFields.map(describeField);
    this.maxEpisodes = Math.max(1, method.MaxEpisodes);
    this.spellRoot.replaceChildren();
    this.spellInputs = this.spellFields.map((field) => makeField(field, 'spell'));
    const grid = element('div', { class: 'fields' }, ...this.spellInputs.map((input) => input.node));
    this.spellRoot.append(element('fieldset', { class: 'card spell' },
      element('legend', { text: 'Spell' }), grid));
    this.episodesRoot.replaceChildren();
    this.cards = [];
    this.addEpisode();
    const limit = this.maxEpisodes === 1 ? 'one episode' : `up to ${this.maxEpisodes} episodes`;
    this.methodNote.textContent = `${method.Description}: ${limit}` +
      (method.HideSpellOutput ? '; the results are per episode.' : '; results per episode and for the spell.');
  }

  // A new card after `after` (or at the end), with `values` by item name or the defaults.
  addEpisode(values = null, after = null) {
    if (this.cards.length >= this.maxEpisodes) return null;
    const inputs = this.episodeFields.map((field) => makeField(field, 'episode'));
    const legend = element('legend');
    const copy = element('button', { type: 'button', class: 'small' });
    const remove = element('button', { type: 'button', class: 'small' });
    const node = element('fieldset', { class: 'card episode' }, legend,
      element('div', { class: 'fields' }, ...inputs.map((input) => input.node)),
      element('div', { class: 'card-actions' }, copy, remove));
    const card = { node, legend, inputs, copy, remove };
    copy.addEventListener('click', () => {
      const added = this.copyEpisode(card);
      added?.inputs[0]?.entries()[0]?.input.focus();
    });
    remove.addEventListener('click', () => this.removeEpisode(card));
    const place = after === null ? this.cards.length : this.cards.indexOf(after) + 1;
    this.cards.splice(place, 0, card);
    if (place >= this.episodesRoot.children.length) this.episodesRoot.append(node);
    else this.episodesRoot.insertBefore(node, this.episodesRoot.children[place]);
    for (const input of inputs) {
      const given = values ? values[input.field.name] : undefined;
      if (values) input.set(given ?? (input.field.multi ? [] : ''));
      else input.set(input.field.multi ? [] : input.field.defaultValue);
    }
    if (!values) this.inputOf(card, 'Id')?.set(this.nextEpisodeId());
    this.renumber();
    return card;
  }

  // The next number after the highest whole-number episode "Id" (1 when there is none).
  nextEpisodeId() {
    let highest = 0;
    for (const card of this.cards) {
      const id = wholeNumberText(this.inputOf(card, 'Id')?.get() ?? '');
      if (id !== null && id > highest) highest = id;
    }
    return String(highest + 1);
  }

  copyEpisode(card) {
    const values = {};
    for (const input of card.inputs) values[input.field.name] = copiedValue(input.field, input.get());
    if (card.inputs.some((input) => input.field.name === 'Id')) values.Id = this.nextEpisodeId();
    return this.addEpisode(values, card);
  }

  removeEpisode(card) {
    if (this.cards.length <= 1) return;
    const place = this.cards.indexOf(card);
    this.cards.splice(place, 1);
    card.node.remove();
    this.renumber();
    const next = this.cards[Math.min(place, this.cards.length - 1)];
    next.copy.disabled ? next.remove.focus() : next.copy.focus();
  }

  renumber() {
    const full = this.cards.length >= this.maxEpisodes;
    this.cards.forEach((card, index) => {
      const number = index + 1;
      card.legend.textContent = `Episode ${number}`;
      card.copy.replaceChildren('Copy episode', element('span', { class: 'visually-hidden', text: ` ${number}` }));
      card.remove.replaceChildren('Remove episode', element('span', { class: 'visually-hidden', text: ` ${number}` }));
      card.copy.disabled = full;
      card.remove.disabled = this.cards.length === 1;
    });
    this.addButton.disabled = full;
    this.addButton.title = full ? `${this.method.Name} takes at most ${this.maxEpisodes} episode${this.maxEpisodes === 1 ? '' : 's'}` : '';
  }

  inputOf(card, name) {
    return card.inputs.find((input) => input.field.name === name);
  }

  // The request document of the form: every input item of the method, a blank one as "" and a
  // list without its trailing empty values, as the batch sends its columns.
  read() {
    const spell = {};
    for (const input of this.spellInputs) spell[input.field.name] = input.get();
    spell.Episodes = this.cards.map((card) => {
      const episode = {};
      for (const input of card.inputs) episode[input.field.name] = input.get();
      return episode;
    });
    return { Group: this.method.Name, Spell: spell };
  }

  // Fills the form from a request document; returns notes about what it could not take.
  fill(request, methods) {
    const notes = [];
    if (!request || typeof request !== 'object' || Array.isArray(request)) {
      return ['The text is not a JSON object: a request has "Group" and "Spell".'];
    }
    const method = methods.find((candidate) => candidate.Name === request.Group);
    if (!method) {
      return [`"Group" ${JSON.stringify(request.Group ?? null)} is none of this schema's methods (${methods.map((m) => m.Name).join(', ')}).`];
    }
    const spell = request.Spell && typeof request.Spell === 'object' ? request.Spell : {};
    this.setMethod(method);
    for (const input of this.spellInputs) input.set(spell[input.field.name] ?? '');
    const skipped = new Set(Object.keys(request).filter((name) => name !== 'Group' && name !== 'Spell'));
    const spellNames = new Set(this.spellFields.map((field) => field.name));
    for (const name of Object.keys(spell)) {
      if (!spellNames.has(name) && !name.startsWith('Episodes')) skipped.add(`Spell.${name}`);
    }
    let episodes = episodesOf(spell);
    if (episodes.length > this.maxEpisodes) {
      notes.push(`The request has ${episodes.length} episodes; ${method.Name} takes ${this.maxEpisodes}, so the first ${this.maxEpisodes} are kept.`);
      episodes = episodes.slice(0, this.maxEpisodes);
    }
    if (episodes.length > 0) {
      this.episodesRoot.replaceChildren();
      this.cards = [];
    }
    const names = new Set(this.episodeFields.map((field) => field.name));
    const absent = new Set();
    for (const episode of episodes) {
      for (const name of Object.keys(episode)) if (!names.has(name)) skipped.add(name);
      for (const name of names) if (!(name in episode)) absent.add(name);
      this.addEpisode(episode);
    }
    if (skipped.size > 0) notes.push(`Left out (not input items of ${method.Name}): ${[...skipped].join(', ')}.`);
    if (absent.size > 0) notes.push(`Not in the request, so left blank: ${[...absent].join(', ')}.`);
    return notes;
  }

  // Every place a message can go, for `record` ("spell" or an episode index).
  fieldsOf(record) {
    if (record === 'spell') return this.spellInputs;
    return this.cards[record]?.inputs ?? [];
  }

  clearMessages() {
    for (const input of [...this.spellInputs, ...this.cards.flatMap((card) => card.inputs)]) {
      for (const entry of input.entries()) clearMessage(entry);
    }
  }

  // Puts `text` beside item `name` of `record` (at `index` of a list); false when the form has
  // no such item.
  showMessage(record, name, index, text) {
    const input = this.fieldsOf(record).find((candidate) => candidate.field.name === name);
    if (!input) return false;
    const position = input.field.multi && /^\d+$/.test(index ?? '') ? Number(index) : 0;
    const entry = input.entry(position);
    const earlier = entry.message.hidden ? '' : `${entry.message.textContent}; `;
    showMessage(entry, earlier + text);
    return true;
  }

  // Marks every required value that is blank; returns the inputs marked, in form order.
  checkRequired() {
    const missing = [];
    const check = (record, inputs) => {
      for (const input of inputs) {
        const must = requiredCount(input.field);
        for (let index = 0; index < must; index += 1) {
          const entry = input.entry(index);
          if (entry.input.value.trim() !== '') continue;
          const what = input.field.multi ? `${input.field.name} ${index + 1}` : input.field.name;
          this.showMessage(record, input.field.name, String(index), `${what} is required`);
          missing.push(entry.input);
        }
      }
    };
    check('spell', this.spellInputs);
    this.cards.forEach((card, index) => check(index, card.inputs));
    return missing;
  }
}
