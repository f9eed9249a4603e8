#!/usr/bin/env node
// x.toFixed(1) and Number(x.toFixed(1)) for generated doubles below 2^63 / 10: random bit
// patterns, multiples of 1/20 and their neighbours one unit in the last place away, and the
// classic cases. One line per double: its bits in hex, the text, the number's bits in hex.
//
//   node tools/tofixed1_oracle.js 2000 > tests/fixtures/calendar/tofixed1.tsv
// The tests also run it live with a larger count when node is installed.
'use strict';
const xorshift32 = require('./xorshift32');

const count = Number(process.argv[2] || 4000);
const next = xorshift32(7);
const buffer = new DataView(new ArrayBuffer(8));
const bits = (x) => { buffer.setFloat64(0, x); return buffer.getBigUint64(0).toString(16).padStart(16, '0'); };
const fromBits = (hi, lo) => { buffer.setUint32(0, hi); buffer.setUint32(4, lo); return buffer.getFloat64(0); };
const nextUp = (x, up) => { buffer.setFloat64(0, x); const b = buffer.getBigUint64(0); buffer.setBigUint64(0, up ? b + 1n : b - 1n); return buffer.getFloat64(0); };
const limit = 2 ** 63 / 10;

const values = [0.15, 0.25, 1.45, 2.25, -0.04, -0, 0, 0.05, 0.03, 0.03125, 3, -2.25, 1e17, 9e17];
while (values.length < count) {
  const kind = next() % 3;
  let x;
  if (kind === 0) {
    // Random sign and significand with an exponent spread over the range that matters.
    x = fromBits(((next() & 0x800fffff) | ((1003 + (next() % 80)) << 20)) >>> 0, next());
  } else {
    const k = (next() % 2000000) - 1000000;
    x = k / 20;
    if (kind === 2) x = nextUp(x, next() % 2 === 0);
  }
  if (Number.isFinite(x) && Math.abs(x) < limit) values.push(x);
}
const lines = values.map((x) => [bits(x), x.toFixed(1), bits(Number(x.toFixed(1)))].join('\t'));
process.stdout.write(lines.join('\n') + '\n');
