// Writes tests/fixtures/quickadd/regex_matches.json: JavaScript's first match (index and groups,
// null for a group that took no part, null for no match) of each pattern on each text, with and
// without ignore-case, for the regex tests that run without node.
//
//   node tools/js_regex_oracle.js
'use strict';

const fs = require('fs');
const path = require('path');

const cases = [
  ['a.b$', ['a\nb', 'axb', 'a\u2028b', 'axb\n', 'AXB']],
  ['(a)|(b)', ['xb', 'ab', 'B']],
  ['\\bin\\s+(a|an|\\d{1,3})\\s*(day|days|week|weeks)\\b', ['due in 3 days', 'in\u00a0a week!', 'within 2 days', 'IN 12 WEEKS']],
  ['\\bon\\b', ['online', 'on\u00e9', 'caf\u00e9 on', 'x_on y', 'ON']],
  ['\\Bq\\B', ['aqb', 'q', ' q ']],
  ['[\\d\\s]+', ['ab 12 3c', '\u3000\u00a0x', '\ufeff7']],
  ['[\\b]', ['a\bb']],
  ['[&[]', ['x[y', 'x&']],
  ['[\\B]', ['B', 'b', '\\', 'x']],
  ['x[\\B\\d]', ['xB', 'x5', 'xb']],
  ['\\w+\\W\\w', ['\u00e9t\u00e9 ok', 'a-b']],
  ['\\S+$', ['one two', 'tail\u2029']],
  ['^\\s*$', ['\u2000\u200a', '', 'x']],
  ['\\q\\.\\d', ['q.1', 'Q.1', 'qx1']],
  ['(a)\\1', ['xaa']],
  ['\u03c3', ['\u03a3', '\u03c2', 's']],
  ['\u00e9t\u00e9', ['\u00c9T\u00c9', '\u00e9t\u00e9']],
  ['k', ['\u212a', 'K', '\u212ak']],
  ['\u00df', ['SS', '\u1e9e', '\u00df']],
  ['s', ['\u017f', 'S']],
  ['[ab]+', ['xBaAb', 'c']],
  ['b', ['\ud83d\ude00b', '\ud83d\ude00\ud83d\ude00B']],
  ['x\\u0041\\x42', ['xAB', 'xA']],
  ['\\d+(?:\\.\\d+)?\\s*(?:h|hr|hrs|hours?)\\b', ['1.5 hours', '2hrs!', '3 HR']],
  ['(', ['(']],
  ['a\\', ['a\\']],
];

const out = [];
for (const [pattern, texts] of cases) {
  for (const ignoreCase of [false, true]) {
    let re = null;
    try { re = new RegExp(pattern, ignoreCase ? 'i' : ''); } catch (e) { re = null; }
    for (const text of texts) {
      let match = null;
      if (re) {
        const m = re.exec(text);
        if (m) match = { index: m.index, groups: Array.from(m, g => (g === undefined ? null : g)) };
      }
      out.push({ pattern, ignoreCase, text, match });
    }
  }
}
const file = path.join(__dirname, '..', 'tests', 'fixtures', 'quickadd', 'regex_matches.json');
fs.writeFileSync(file, JSON.stringify(out, null, 1) + '\n');
