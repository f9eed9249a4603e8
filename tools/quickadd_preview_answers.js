// Writes tests/fixtures/quickadd/preview_answers.json: quick-add preview answers as the page's
// JSON.stringify writes them, each with whether the shell must decode it.
'use strict';
const fs = require('fs');
const path = require('path');

const cases = [
  ['only ok', { ok: true }, true],
  ['failed with error', { ok: false, error: 'No title' }, true],
  ['nulls are absent', { ok: true, title: null, hasClass: null, linkCount: null }, true],
  ['no ok', { title: 'x' }, false],
  ['ok as text', { ok: 'true' }, false],
  ['ok as number', { ok: 1 }, false],
  ['ok null', { ok: null }, false],
  ['estMinutes number', { ok: true, estMinutes: 30 }, true],
  ['estMinutes text', { ok: true, estMinutes: '30' }, false],
  ['linkCount 1e2', { ok: true, linkCount: 1e2 }, true],
  ['linkCount 2.5', { ok: true, linkCount: 2.5 }, false],
  ['linkCount past 64 bits', { ok: true, linkCount: 9.3e18 }, false],
  ['hasDate number', { ok: true, hasDate: 1 }, false],
  ['title object', { ok: true, title: {} }, false],
  ['unknown keys ignored', { ok: true, Title: 5, repeat: { every: 'week' }, links: ['a'], notes: 1 }, true],
  ['not an object', [{ ok: true }], false],
];
const out = cases.map(([name, value, decodes]) => ({ name, answer: JSON.stringify(value), decodes }));
const file = path.join(__dirname, '..', 'tests', 'fixtures', 'quickadd', 'preview_answers.json');
fs.writeFileSync(file, JSON.stringify(out, null, 1) + '\n');
