// Node's JSON.parse and JSON.stringify on the documents bench/bench_json.cpp measures, timed on
// request so that node's runs fall between the benchmark's own, under the same load.
//   node tools/bench_json.js <folder of canada.json, citm_catalog.json, twitter.json>
// prints "ready", then answers each request line "<parse|write> <batch ms> <document>" (document
// one of the three names or "twitter.json x10") with the mean elapsed milliseconds of one
// operation over a batch of at least <batch ms>, or "error" for a request it cannot run.
'use strict';

const fs = require('fs');
const path = require('path');
const readline = require('readline');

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

// One batch, as long as one run of the benchmark: the mean of its operations.
function time(run, batchMs) {
  let n = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do { run(); n++; elapsed = Number(process.hrtime.bigint() - start) / 1e6; } while (elapsed < batchMs);
  return elapsed / n;
}

let sink = 0;
const operations = {
  parse: (name) => () => { sink += JSON.parse(texts[name]) ? 1 : 0; },
  write: (name) => () => { sink += JSON.stringify(values[name]).length; },
};

readline.createInterface({ input: process.stdin, terminal: false }).on('line', (line) => {
  const [operation, batchMs, ...words] = line.trim().split(' ');
  const name = words.join(' ');
  const ms = Number(batchMs);
  if (!Object.hasOwn(operations, operation) || !Object.hasOwn(texts, name) || !(ms >= 0)) {
    process.stdout.write('error\n');
    return;
  }
  process.stdout.write(`${time(operations[operation](name), ms)}\n`);
}).on('close', () => { if (sink < 0) console.log(sink); });
process.stdout.write('ready\n');
