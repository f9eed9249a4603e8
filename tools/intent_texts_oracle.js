#!/usr/bin/env node
// The texts the intents show that the locale decides, as node's Intl writes them for en-US in
// New York: due lists joined for 2 to 8 entries, and the short "Due" dates of assignments.
//
//   node tools/intent_texts_oracle.js > tests/fixtures/intents/texts.json
'use strict';

const titles = ['Lab report', 'Essay, draft 2', 'Read ch. 3 and 4', 'Caf\u00e9 \u201cnotes\u201d', 'Quiz',
  'Problem set #4', '\u6f22\u5b57', '2 more'];
const lists = [];
for (let n = 2; n <= 8; n++) {
  const entries = titles.slice(0, n);
  lists.push({ entries, joined: new Intl.ListFormat('en-US').format(entries) });
}

// Instants around midnight, a clock change and the year's end.
const instants = [
  Date.UTC(2025, 2, 4, 15, 0), Date.UTC(2025, 2, 5, 4, 59, 59), Date.UTC(2025, 2, 5, 5, 0),
  Date.UTC(2025, 2, 9, 6, 59), Date.UTC(2025, 2, 9, 7, 0), Date.UTC(2025, 11, 31, 23, 0), Date.UTC(2026, 0, 1, 5, 0),
];
const format = new Intl.DateTimeFormat('en-US', { timeZone: 'America/New_York', weekday: 'short', month: 'short',
  day: 'numeric' });
const dates = instants.map((ms) => ({ ms, text: format.format(new Date(ms)) }));

process.stdout.write(JSON.stringify({ lists, dates }, null, 1) + '\n');
