#!/usr/bin/env node
// The live half of the script-literal test: evaluates each line of LITERALS (one literal per
// line) and compares it with the text at the same place in EXPECTED (a JSON array of texts).
// Prints "ok N", or the first few differences and exits 1.
//
//   node tools/js_string_check.js LITERALS EXPECTED
'use strict';
const fs = require('fs');

const literals = fs.readFileSync(process.argv[2], 'utf8').split('\n').slice(0, -1);
const expected = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const faults = [];
if (literals.length !== expected.length) faults.push(`${literals.length} literals for ${expected.length} texts`);
literals.forEach((literal, i) => {
  let value;
  try {
    value = (0, eval)(literal);
  } catch (error) {
    value = error;
  }
  if (value !== expected[i]) faults.push(`#${i}: ${literal} gives ${JSON.stringify(String(value))}, not ${JSON.stringify(expected[i])}`);
});
if (faults.length) {
  console.log(faults.slice(0, 10).join('\n'));
  process.exit(1);
}
console.log(`ok ${literals.length}`);
