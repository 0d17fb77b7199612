// The trace document as a tree a person can fold: each event is one line (its step, what it
// looked at, the values it saw, the reference entries it used, its outcome); an event with
// deeper events after it opens onto them. Built with <details>, so keyboard and screen readers
// work as with any disclosure.
import { element } from './fields.js';

const kGood = ['held', 'valid', 'matched', 'grouped', 'set', 'chosen', 'kept'];
const kBad = ['failed', 'invalid', 'blank', 'no ', 'code not', 'refused', 'unknown', 'error',
  'blanked', 'UZ01Z'];

function outcomeClass(outcome) {
  if (kGood.some((word) => outcome.startsWith(word))) return 'good';
  if (kBad.some((word) => outcome.startsWith(word))) return 'bad';
  return '';
}

function valueText(value) {
  return Array.isArray(value) ? `[${value.map((text) => `"${text}"`).join(', ')}]` : `"${value}"`;
}

function eventLine(event) {
  const line = element('span', { class: 'event-line' }, element('strong', { text: event.Step }));
  if (event.What) line.append(' ', element('span', { class: 'what', text: event.What }));
  for (const [name, value] of Object.entries(event.Values ?? {})) {
    line.append(' ', element('span', { class: 'value' }, `${name}=`, element('code', { text: valueText(value) })));
  }
  if (Array.isArray(event.Refs) && event.Refs.length > 0) {
    line.append(' ', element('span', { class: 'refs', text: `(${event.Refs.map((ref) => `${ref.File} line ${ref.Line}`).join(', ')})` }));
  }
  if (event.Outcome) {
    line.append(' ', element('span', { class: `outcome ${outcomeClass(event.Outcome)}`, text: `→ ${event.Outcome}` }));
  }
  return line;
}

// Renders the "Trace" object of /api/explain into `container`.
export function renderTrace(container, trace) {
  const events = Array.isArray(trace?.Events) ? trace.Events : [];
  const tree = element('div', { class: 'trace-tree' });
  const stack = [{ depth: -1, children: tree }];
  events.forEach((event, index) => {
    const depth = Number(event.Depth) || 0;
    while (stack.at(-1).depth >= depth) stack.pop();
    const parent = stack.at(-1).children;
    const next = events[index + 1];
    if (next && (Number(next.Depth) || 0) > depth) {
      const children = element('div', { class: 'children' });
      parent.append(element('details', { class: 'event' }, element('summary', {}, eventLine(event)), children));
      stack.push({ depth, children });
    } else {
      parent.append(element('div', { class: 'event leaf' }, eventLine(event)));
    }
  });
  const about = `${trace?.EventCount ?? events.length} events` +
    (trace?.Truncated ? `, cut at the limit of ${trace.Limit}` : '');
  container.replaceChildren(element('p', { class: 'note', text: about }), tree);
}

export function setAllOpen(container, open) {
  for (const details of container.querySelectorAll('details')) details.open = open;
}
