#!/usr/bin/env node
// What JSON.stringify(JSON.parse(text), null, 2) writes for generated documents of classes and
// assignments (index-like keys, -0, 1e21, control characters, nesting), for the export tests.
//
//   node tools/pretty_json_fixture.js > tests/fixtures/exports/pretty_json.json
// With a file argument it prints the pretty text of each input of that fixture instead, one
// JSON string per line: the live comparison of the tests runs it that way.
'use strict';
const fs = require('fs');
const xorshift32 = require('./xorshift32');

// The export writes the two lists, an absent one as [].
function exported(input) {
  const parsed = JSON.parse(input);
  const list = (key) => (key in parsed ? parsed[key] : []);
  return JSON.stringify({ classes: list('classes'), assignments: list('assignments') }, null, 2);
}

if (process.argv[2]) {
  for (const c of JSON.parse(fs.readFileSync(process.argv[2], 'utf8'))) {
    process.stdout.write(JSON.stringify(exported(c.input)) + '\n');
  }
  process.exit(0);
}

const next = xorshift32(2026);
const pick = (list) => list[next() % list.length];
const numbers = [0, -0, 1.5, 3.0, 1e21, 1e-7, -123456789.125, 2 ** 53, 5e-324];
const texts = ['', 'Chem', 'a"b', 'back\\slash', 'tab\tline\nfeed', '\u0001\u001f\u007f', '\u2028', 'é😀', '</script>'];
const keys = ['id', 'name', '0', '10', '2', '01', '-1', '4294967294', '4294967295', 'é', ''];

function value(depth) {
  const kind = next() % (depth > 3 ? 4 : 7);
  if (kind === 0) return pick(numbers);
  if (kind === 1) return pick(texts);
  if (kind === 2) return pick([true, false, null]);
  if (kind === 3) return pick(numbers) * (next() % 7);
  if (kind === 4) return [];
  if (kind === 5) return Array.from({ length: next() % 4 }, () => value(depth + 1));
  const object = {};
  for (let i = next() % 5; i > 0; i--) object[pick(keys)] = value(depth + 1);
  return object;
}

const cases = [];
for (let i = 0; i < 60; i++) {
  const document = {};
  if (next() % 4) document.classes = Array.from({ length: next() % 3 }, () => value(1));
  if (next() % 4) document.assignments = Array.from({ length: next() % 4 }, () => value(1));
  if (next() % 5 === 0) document.assignments = value(0);
  const input = JSON.stringify(document);
  cases.push({ input, expected: exported(input) });
}
// JSON.stringify writes -0 as 0, so a literal -0 only reaches the printer from a hand-written input.
const handWritten = '{"classes":[-0,{"b":1,"2":[],"1":{}}],"assignments":[1e21,"\\u0000"]}';
cases.push({ input: handWritten, expected: exported(handWritten) });
process.stdout.write(JSON.stringify(cases, null, 1) + '\n');
