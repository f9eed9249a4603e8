// Writes tests/fixtures/tools/oracle.json: JavaScript's answers for the tools panel where its
// string and object semantics decide: where a query is found in a lower-cased note and the
// passage cut around it, the shortcut bindings merged with Object.assign, and which release
// notes are newer than the one seen under >.
// Run: node tools/tools_panel_oracle.js [seed] > tests/fixtures/tools/oracle.json
'use strict';
const xorshift32 = require('./xorshift32');

const random = xorshift32(Number(process.argv[2] || 20260927));
const pick = (list) => list[random() % list.length];

// Passages around a note hit.
const snippet = (text, i, q) => {
  const start = i - 30 > 0 ? i - 30 : 0;
  const end = i + q.length + 40;
  const body = text.slice(start, end).toWellFormed().replace(/\n/g, ' ');
  return (i - 30 > 0 ? '\u2026' : '') + body + (end < text.length ? '\u2026' : '');
};
const pieces = ['\u0130stanbul', 'STRA\u1E9EE', 'Stra\u00DFe', '\u{1F600}', 'e\u0301t\u00E9', '\u03A3\u039F\u03A6\u039F\u03A3 ',
  'word ', 'Line\nbreak ', 'caf\u00E9 ', '\u0130\u0130\u0130', 'ABC', '\u{1D400}x', 'Hello World ', '\u00C5ngstr\u00F6m '];
const queries = ['stan', '\u00DF', 'strasse', 'e\u0301', '\u00E9', '\u03C3\u03BF\u03C6\u03BF\u03C2', 'world', 'b',
  'i\u0307', 'x', 'abc', '\u{1F600}', 'line break', '\u00E5', 'zzz'];
const snippets = [];
for (let c = 0; c < 60; c++) {
  const length = 1 + (random() % 25);
  const note = Array.from({ length }, () => pick(pieces)).join('');
  const query = pick(queries);
  const q = query.toLowerCase();
  const i = note.toLowerCase().indexOf(q);
  snippets.push({ note, query, index: i, snippet: i < 0 ? null : snippet(note, i, q) });
}

// Bindings in force.
const defaults = [
  ['search', 'Search', true, false, false, false, 'KeyK'], ['quickAdd', 'Quick Add', true, false, false, false, 'KeyU'],
  ['newAssignment', 'New Assignment', true, true, true, true, 'KeyN'],
  ['newClass', 'New Class', true, true, true, true, 'KeyC'],
  ['navDashboard', 'Go to Dashboard', true, true, true, true, 'KeyD'],
  ['navAssignments', 'Go to Assignments', true, true, true, true, 'KeyA'],
  ['navGrades', 'Go to Grades', true, true, true, true, 'KeyG']];
const effective = (settings) => {
  const stored = settings.shortcuts || {};
  return defaults.map(([id, label, meta, ctrl, alt, shift, code]) => {
    const custom = stored !== null && typeof stored === 'object' && Object.prototype.hasOwnProperty.call(stored, id)
      ? stored[id] : undefined;
    return [id, Object.assign({}, { label, meta, ctrl, alt, shift, code }, custom || {})];
  });
};
const overrideValues = [{ code: 'KeyJ' }, { label: 'Find', meta: false }, { 0: 'x', 10: 'y', 2: 'z', shift: null },
  'ab', '', 5, 0, true, false, null, [], ['p', 'q'], { code: 7, extra: { deep: [1] } }, { alt: 1, ctrl: '' },
  { code: 'Digit1', meta: 0 }];
const shortcutSettings = [{}, { shortcuts: 'text' }, { shortcuts: 0 }, { shortcuts: [{ code: 'KeyZ' }] }, { shortcuts: null }];
for (let c = 0; c < 30; c++) {
  const shortcuts = {};
  for (let k = 0; k < 1 + (random() % 4); k++) shortcuts[pick(defaults)[0]] = pick(overrideValues);
  shortcutSettings.push({ shortcuts });
}
const bindings = shortcutSettings.map((settings) => ({ settings, effective: effective(settings) }));

// Release notes newer than the one seen.
const ids = ['2026-09-27e', '2026-09-27d', '2026-09-27c', '2026-09-27b', '2026-09-27', '2026-09-25c', '2026-09-25b',
  '2026-09-25', '2026-09-24d', '2026-09-24c', '2026-09-24b', '2026-09-24', '2026-09-23', '2026-09-22'];
const unseen = (seen) => {
  const list = seen ? ids.filter((id) => id > seen) : [];
  return list.length ? list : ids.slice(0, 1);
};
const seenValues = [{ absent: true }, '', 0, '2026-09-25c', '2026-09-27', '2026-09-27e', 5, true, ['2026-09-24'], {},
  '2026-09-24b', '2026', '2027', '2026-09-22', null, [], 'a', '2026-09-27f', ['2026-09-25', 'x'], -1, '2026-09-2',
  '\u{1F600}', '\uFF10'];
for (let c = 0; c < 10; c++) seenValues.push(pick(ids).slice(0, 1 + (random() % 11)));
const whatsNew = seenValues.map((seen) => ({ seen, unseen: unseen(seen && seen.absent ? undefined : seen) }));

console.log(JSON.stringify({ snippets, bindings, whatsNew }));
