#!/usr/bin/env node
// Runs JavaScript's radix printing, parseInt, Math.min and % over a generated corpus, and
// builds the timer's identifier texts, for tests/Morvane/Logic/Timer/JSNumbersTests.cpp.
//
//   node tools/timer_numbers_oracle.js fixture        rewrites tests/fixtures/timer/js_numbers.json
//   node tools/timer_numbers_oracle.js large SEED     a larger random corpus, to standard output
//
// Numbers that JSON cannot hold are written as the texts "NaN", "-0", "Infinity" and
// "-Infinity". Radix printing stays below 2^53, where the engine fills in no zeros;
// parseInt texts leave out U+0085, U+FEFF and fullwidth digits, which the library reads
// differently on purpose, and stay below 2^53 so that step-by-step digits are exact.
'use strict';

const fs = require('fs');
const path = require('path');
const xorshift32 = require('./xorshift32');

const num = (v) => (Number.isNaN(v) ? 'NaN' : Object.is(v, -0) ? '-0' : Number.isFinite(v) ? v : String(v));

// A double in [0, 1) with 52 random fraction bits, as Math.random gives them.
function unit(next) {
  return (next() * 2 ** 20 + (next() >>> 12)) / 2 ** 52;
}

const kFixedValues = [0, -0, 1, -1, 2, 7, 35, 36, 255, -255, 1295, 46655, 2 ** 31, 2 ** 32 + 1, 2 ** 53 - 1, -(2 ** 53 - 1),
  0.5, 0.1, -0.1, 0.25, 1 / 3, 2 / 3, 123.456, -123.456, 2.5e-5, 1e-7, 0.000001, 1.5, 35.5, 1e15 + 0.5,
  5e-324, 1e-310, 2.2250738585072014e-308, 1765713600000, 1765713600123, 1765713600000.5, 1000000, 2500000,
  0.9999999999999999, 0.30000000000000004, NaN, Infinity, -Infinity];

function toStringValues(next, count) {
  const values = [...kFixedValues];
  for (let i = 0; i < count; i++) {
    const u = unit(next);
    switch (i % 5) {
      case 0: values.push(u); break;
      case 1: values.push(Math.floor(u * 2 ** 53)); break;
      case 2: values.push(-u * 10 ** ((next() % 16) - 4)); break;
      case 3: values.push(1.7e12 + Math.floor(u * 1e11)); break;
      default: values.push(Math.floor(u * 1e6) / 64); break;
    }
  }
  return values;
}

const kWhitespace = ['\t', '\n', '\v', '\f', '\r', ' ', '\u00A0', '\u1680', '\u2000', '\u2005', '\u200A', '\u2028',
  '\u2029', '\u202F', '\u205F', '\u3000'];
const kSigns = ['', '-', '+', '--', '+-'];
const kPrefixes = ['', '0x', '0X', '0', '00', 'x'];
const kDigits = ['', '0', '7', '42', '1a', 'ff', 'FF', '9007199254740991', '123456789', '0001', 'g', '1e3', '3.9', '.5'];
const kJunk = ['', 'px', ' 1', '.', 'z', '\u200B', '_1', '\u00BD'];

function parseIntTexts(next, count) {
  const texts = ['', ' ', '0x', '-0', '+7', '  42px', '-0x1A', '3.9', 'Infinity', 'NaN', '1e21', '0x0x1', '\u3000\u2029 12'];
  for (let i = 0; i < count; i++) {
    const pick = (list) => list[next() % list.length];
    const w = next() % 3 === 0 ? '' : pick(kWhitespace) + (next() % 2 ? pick(kWhitespace) : '');
    texts.push(w + pick(kSigns) + pick(kPrefixes) + pick(kDigits) + pick(kJunk) + (next() % 4 ? '' : pick(kWhitespace)));
  }
  return texts;
}

const kOperands = [0, -0, 1, -1, 2, 3, -7, 7, 0.5, -0.5, 2.5, 1e300, -1e-300, 5e-324, NaN, Infinity, -Infinity, 1.6, 0.98];

function identifiers(next, count) {
  // The first three are the clock and random readings of the timer's own tests.
  const rows = [[1000000, 0.123456789], [1000000, 0.5], [1000, 0.123456789], [1765713600000, 0.123456789], [1000, 0.5],
    [0, 0], [1765713600000, 0.000001], [1765713600000, 1e-7]];
  for (let i = 0; i < count; i++) rows.push([1.7e12 + Math.floor(unit(next) * 1e11), unit(next)]);
  return rows.map(([now, r]) => {
    const tail = String(r.toString(36));
    return [now, r, 'd' + now.toString(36) + tail.slice(2, 8), tail.slice(2, 6), tail.slice(2, 7)];
  });
}

function results(seed, scale) {
  const next = xorshift32(seed);
  const values = toStringValues(next, 60 * scale);
  const radixes = [];
  for (let r = 2; r <= 36; r++) radixes.push(r);
  return {
    toString: values.map((v) => [num(v), radixes.map((r) => v.toString(r))]),
    parseInt: parseIntTexts(next, 300 * scale).map((t) => [t, num(parseInt(t))]),
    minRem: kOperands.flatMap((a) => kOperands.map((b) => [num(a), num(b), num(Math.min(a, b)), num(a % b)])),
    ids: identifiers(next, 20 * scale),
  };
}

const [mode, seed] = process.argv.slice(2);
if (mode === 'fixture') {
  const file = path.join(__dirname, '..', 'tests', 'fixtures', 'timer', 'js_numbers.json');
  const out = results(20261214, 1);
  const lines = Object.keys(out).map((k) => `${JSON.stringify(k)}:[\n${out[k].map((row) => JSON.stringify(row)).join(',\n')}]`);
  fs.writeFileSync(file, `{"node":${JSON.stringify(process.version)},\n${lines.join(',\n')}}\n`);
} else if (mode === 'large') {
  process.stdout.write(JSON.stringify(results(Number(seed) || 1, 40)) + '\n');
} else {
  process.stderr.write('usage: timer_numbers_oracle.js fixture | large SEED\n');
  process.exit(2);
}
