#!/usr/bin/env node
// Instants of widget.json as JavaScript reads and writes them.
//
//   node tools/widget_feed_oracle.js > tests/fixtures/widget/instants.json
//     2,000 generated doubles (times of these decades with fractions, and any finite bits):
//     each as its 16 hex digits and the text JSON.stringify writes for it.
//   node tools/widget_feed_oracle.js check FILE
//     for each line of FILE (one feed), the hex digits of JSON.parse(line).updated.
'use strict';
const fs = require('fs');
const xorshift32 = require('./xorshift32');

const bits = (x) => {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  return view.getBigUint64(0).toString(16).padStart(16, '0');
};

if (process.argv[2] === 'check') {
  const lines = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter((line) => line);
  process.stdout.write(lines.map((line) => bits(JSON.parse(line).updated)).join('\n') + '\n');
} else {
  const next = xorshift32(978307200);
  const values = [1741600000.5, 0.1 + 0.2, 1e21, 5e-324, 2 ** 53 + 2, 1741600000.123456789];
  while (values.length < 2000) {
    if (values.length % 2 === 0) {
      values.push(1.5e9 + next() * 0.1 + next() / 2 ** 32);
    } else {
      const view = new DataView(new ArrayBuffer(8));
      view.setUint32(0, next());
      view.setUint32(4, next());
      const x = view.getFloat64(0);
      if (Number.isFinite(x) && !Object.is(x, -0)) values.push(x);
    }
  }
  process.stdout.write('[\n' + values.map((x) => JSON.stringify([bits(x), JSON.stringify(x)])).join(',\n') + '\n]\n');
}
