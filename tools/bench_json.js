// Node's JSON.parse and JSON.stringify on the documents bench/bench_json.cpp measures, one
// "operation/node/document ms" line each: the minimum over interleaved rounds, in milliseconds.
//   node tools/bench_json.js <folder of canada.json, citm_catalog.json, twitter.json>
'use strict';

const fs = require('fs');
const path = require('path');

const folder = process.argv[2];
const texts = {};
for (const name of ['canada.json', 'citm_catalog.json', 'twitter.json']) {
  texts[name] = fs.readFileSync(path.join(folder, name), 'utf8');
}
const twitter = JSON.parse(texts['twitter.json']);
const values = {};
for (const name of Object.keys(texts)) values[name] = JSON.parse(texts[name]);
values['twitter.json x10'] = new Array(10).fill(twitter);
texts['twitter.json x10'] = JSON.stringify(values['twitter.json x10']);

// The mean of a batch of runs long enough for the clock; the least of several batches.
function time(run, batchMs = 40, batches = 15) {
  let best = Infinity;
  for (let b = 0; b < batches; b++) {
    let n = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0;
    do { run(); n++; elapsed = Number(process.hrtime.bigint() - start) / 1e6; } while (elapsed < batchMs);
    best = Math.min(best, elapsed / n);
  }
  return best;
}

let sink = 0;
for (const name of Object.keys(texts)) {
  const parse = time(() => { sink += JSON.parse(texts[name]) ? 1 : 0; });
  const write = time(() => { sink += JSON.stringify(values[name]).length; });
  console.log(`parse/node/${name.replace(' ', '')} ${parse}`);
  console.log(`write/node/${name.replace(' ', '')} ${write}`);
}
if (sink < 0) console.log(sink);
