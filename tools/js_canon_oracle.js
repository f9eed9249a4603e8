// Writes tests/fixtures/quickadd/canon.json: every BMP code point from U+0080 (surrogates left out)
// whose ignore-case canonical value differs from itself, as [code point, canonical value] pairs.
// The canonical value is the one-unit toUpperCase unless that maps a non-ASCII character to ASCII,
// and each pair is checked against a real /i match so the rule and the engine agree.
//
//   node tools/js_canon_oracle.js
'use strict';

const fs = require('fs');
const path = require('path');

function canon(c) {
  const u = String.fromCharCode(c).toUpperCase();
  if (u.length !== 1) return c;
  const v = u.charCodeAt(0);
  return c >= 128 && v < 128 ? c : v;
}

const pairs = [];
for (let c = 0x80; c <= 0xffff; c++) {
  if (c >= 0xd800 && c <= 0xdfff) continue;
  const k = canon(c);
  if (k === c) continue;
  const re = new RegExp('^\\u' + c.toString(16).padStart(4, '0') + '$', 'i');
  if (!re.test(String.fromCharCode(k))) throw new Error('rule and engine differ at ' + c.toString(16));
  pairs.push([c, k]);
}
const file = path.join(__dirname, '..', 'tests', 'fixtures', 'quickadd', 'canon.json');
fs.writeFileSync(file, '[\n' + pairs.map(p => JSON.stringify(p)).join(',\n') + '\n]\n');
console.log(pairs.length + ' pairs');
