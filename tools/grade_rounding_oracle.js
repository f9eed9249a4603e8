// Writes tests/fixtures/grades/rounding.json: percentages rounded the four ways a grading
// profile can ask for, and the step to the next letter under a nearest-rounding plus-minus
// scale and a half-point scale without rounding, all with JavaScript's Math.
// Run: node tools/grade_rounding_oracle.js > tests/fixtures/grades/rounding.json
'use strict';

const xorshift32 = require('./xorshift32');

const plusMinus = [['A+', 97], ['A', 93], ['A-', 90], ['B+', 87], ['B', 83], ['B-', 80], ['C+', 77], ['C', 73],
  ['C-', 70], ['D+', 67], ['D', 63], ['D-', 60], ['F', 0]];
const halfPoint = [['A+', 96.5], ['A', 92.5], ['A-', 89.5], ['B+', 86.5], ['B', 82.5], ['B-', 79.5], ['C+', 76.5],
  ['C', 72.5], ['C-', 69.5], ['D+', 66.5], ['D', 62.5], ['D-', 59.5], ['F', 0]];

const roundPct = (pct, rounding) => {
  if (rounding === 'up') return Math.ceil(pct - 0.000000001);
  if (rounding === 'nearest') return Math.round(pct);
  if (rounding === 'down') return Math.floor(pct + 0.000000001);
  return pct;
};
const step = (pct, letters, rounding) => {
  const x = roundPct(pct, rounding);
  let b = letters.findIndex(([, min]) => min <= x);
  if (b < 0) b = letters.length - 1;
  if (b === 0) return null;
  const [label, min] = letters[b - 1];
  const target = rounding === 'up' ? min - 0.9 : rounding === 'nearest' ? min - 0.5 : min;
  const gap = Math.round((target - pct) * 10) / 10;
  return { pts: Math.max(0.1, gap), label };
};

const next = xorshift32(20261214);
const pcts = [0, 0.5, -0.5, -1.5, -2.5, 2.5, 59.5, 92.5, 92.4, 88.7, 89.45, 89.55, 96.49999999999999, 96.5,
  0.49999999999999994, 89.0000000005, 89.01, 89.9999999995, 89.99, -5, 150, 1e-9, 4503599627370495.5];
for (let i = 0; i < 300; ++i) {
  const r = next();
  const kind = r % 4;
  const base = (next() % 24000) / 200 - 10;  // -10 to 110 in steps of 0.005
  pcts.push(kind === 0 ? base : kind === 1 ? Math.trunc(base) + 0.5 : kind === 2 ? base + (next() % 1000) / 1e7 : -base);
}
const out = pcts.map((pct) => ({
  pct,
  up: roundPct(pct, 'up'),
  nearest: roundPct(pct, 'nearest'),
  down: roundPct(pct, 'down'),
  plusMinusStep: step(pct, plusMinus, 'nearest'),
  halfPointStep: step(pct, halfPoint, 'none'),
}));
console.log(`[\n${out.map((c) => JSON.stringify(c)).join(',\n')}\n]`);
