// Writes tests/fixtures/views/dash_cards.json: the dashboard's card states as the web
// application merges them, Object.assign({}, defaults, stored) for a truthy stored value,
// with JavaScript's own property order (index names first, ascending).
// Run: node tools/dash_cards_oracle.js > tests/fixtures/views/dash_cards.json
'use strict';

const keys = ['quickAdd', 'todayPlan', 'weekWorkload', 'overdueTriage', 'weeklyReview', 'tests', 'classes',
  'streakStats', 'reminders', 'upNext', 'dueTomorrow'];
const defaults = Object.fromEntries(keys.map((k) => [k, !['streakStats', 'reminders'].includes(k)]));
const stored = [
  null, 0, '', false, true, 7, {}, [], 'ab', [true, 0], { tests: 0, streakStats: 1 }, { tests: 'no' },
  { 10: true, 2: false, z: null, quickAdd: [], reminders: {} }, { 4294967294: 1, 4294967295: 2, '01': 3 },
  ['x', 'y', 'z'], { upNext: '', classes: null, dueTomorrow: 'false' },
];
const out = stored.map((s) => ({ stored: s, cards: s ? Object.assign({}, defaults, s) : defaults }));
console.log(`[\n${out.map((c) => JSON.stringify(c)).join(',\n')}\n]`);
