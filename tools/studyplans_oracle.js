// Writes tests/fixtures/studyplans/oracle.json: JavaScript's answers for the study-plan number
// helpers (parseInt, Math.min and Math.max, the done-minutes expressions), the duration text,
// and the order Array.prototype.sort gives study sessions and plan sessions.
// Run: TZ=America/New_York node tools/studyplans_oracle.js [seed] > tests/fixtures/studyplans/oracle.json
'use strict';
const xorshift32 = require('./xorshift32');

if (process.env.TZ !== 'America/New_York') throw new Error('run with TZ=America/New_York');
const random = xorshift32(Number(process.argv[2] || 20260506));
const pick = (list) => list[random() % list.length];
// Numbers travel as their String() text, with "-0" for negative zero: equal texts mean Object.is.
const num = (x) => (Object.is(x, -0) ? '-0' : String(x));

// parseInt over white space, signs and digit runs.
const spaces = ['\t', '\n', '\v', '\f', '\r', ' ', '\u00A0', '\u1680', '\u2000', '\u2001', '\u2002', '\u2003',
  '\u2004', '\u2005', '\u2006', '\u2007', '\u2008', '\u2009', '\u200A', '\u202F', '\u205F', '\u3000', '\uFEFF',
  '\u2028', '\u2029', '\u0085', '\u180E', '\u200B'];
const bodies = ['42abc', '-0', '+0', '0x1A', '1e3', '3.9', '', '-', '+', '+7', '--5', '- 5', '007', '١٢', '１２',
  '12١', '9007199254740993', '18446744073709551616', 'abc', '.5', 'Infinity'];
const digits = (n) => Array.from({ length: n }, (_, i) => String(i === 0 ? 1 + (random() % 9) : random() % 10)).join('');
const texts = [];
for (const s of spaces) texts.push(s + '12', s + s + '-7x');
for (const b of bodies) texts.push(b, ' ' + b);
for (const n of [15, 16, 17, 18, 19, 20, 22, 23, 25, 40, 100, 308, 309, 310, 400]) {
  texts.push(digits(n), '-' + digits(n) + 'z', '0000' + digits(n));
}
for (let i = 0; i < 40; i++) texts.push(pick(['', '-', '+']) + digits(1 + (random() % 400)) + pick(['', '.5', 'e9', ' 1']));
const parseIntCases = texts.map((t) => [t, num(parseInt(t, 10))]);

// Math.min and Math.max.
const specials = [0, -0, NaN, Infinity, -Infinity, 1, -1, 2.5];
const minMaxCases = [[]];
for (const a of specials) minMaxCases.push([a]);
for (const a of specials) for (const b of specials) minMaxCases.push([a, b]);
for (let i = 0; i < 30; i++) minMaxCases.push(Array.from({ length: 3 + (random() % 3) }, () => pick(specials)));
const minMax = minMaxCases.map((xs) => [xs.map(num), num(Math.min(...xs)), num(Math.max(...xs))]);

// The duration text in its number and stored-value forms.
const fmtDurCore = (m) => {
  if (m <= 0) return '0m';
  if (m < 60) return m + 'm';
  const h = Math.floor(m / 60);
  const r = m % 60;
  return r === 0 || Number.isNaN(r) ? h + 'h' : h + 'h ' + r + 'm';
};
const fmtDurNumber = (x) => fmtDurCore(Math.round(Number.isNaN(x) ? 0 : x));
const fmtDurValue = (v) => fmtDurCore(Math.round(v || 0));
const durations = [0, -0, -5, NaN, 59.4, 59.5, 60, 61, 150, 1500, 89.5, -0.5, 0.4, 0.5, 119.5, 3599.5, 1e21, 1e-7,
  Infinity, -Infinity, 7.25, 12345.678];
for (let i = 0; i < 30; i++) durations.push((random() % 100000) / 100);
const fmtDurNumbers = durations.map((x) => [num(x), fmtDurNumber(x)]);
const values = [null, false, true, 0, 45, 90, 89.5, -30, '90', 'abc', '', ' 45 ', '0x10', '1e3', 'Infinity', [], [90],
  [1, 2], {}, { m: 5 }, [[75]]];
const fmtDurValues = values.map((v) => [v, fmtDurValue(v)]);
fmtDurValues.push([{ absent: true }, fmtDurValue(undefined)]);

// The done-minutes expressions.
const doneTexts = ['', '0', '-0', '30', '  30', '-5', '12.7', 'abc', '1e3', '45 min', '\u00A020', '99999999999999999999'];
const done = [];
for (const t of doneTexts) {
  for (const m of [0, 15, -15, 30, 2.5]) {
    done.push([t, num(m), num(Math.max(0, parseInt(t, 10) || 0)), String(Math.max(0, (parseInt(t, 10) || 0) + m))]);
  }
}

// Sort orders under the same comparators.
const dueDates = [undefined, null, 'garbage', '', '2026-03-08', '2026-03-08T23:59:00', '2026-03-08T01:30:00',
  '2026-03-07T23:59:00', '2026-11-01T01:30:00', '2026-11-01T23:59:00', '2026-05-06', 1772928000000, 0, true,
  '2026-03-09T02:30:00'];
const dayKeys = [undefined, null, '2026-03-08', '2026-03-09', '2026-03-08', '2026-3-8', 7, 'a', 'B', '2026-03-10'];
const starts = [undefined, null, 0, 540, 540, 600, '600', 'x', 1020, -5, true];
const ids = ['s1', 's2', 's3', 7, 7, null, undefined, true, ['s1'], { id: 1 }];
const setOf = (v) => (v === undefined ? undefined : v);
const sortCases = [];
for (let c = 0; c < 16; c++) {
  const n = 1 + (random() % 100);
  const assignments = [{ id: 'p', title: 'parent' }];
  for (let i = 0; i < n; i++) {
    const a = { tag: i };
    const id = pick(ids);
    if (id !== undefined) a.id = id;
    a.studyFor = pick(['p', 'p', 'p', 'q', 5, null]);
    const due = pick(dueDates);
    if (due !== undefined) a.dueDate = due;
    assignments.push(a);
  }
  const sessions = [];
  for (let i = 0; i < 1 + (random() % 100); i++) {
    const s = { tag: i };
    const owner = pick(['p', 's1', 's2', 's3', 7, null, undefined, 'q', 'zz', ['p']]);
    if (owner !== undefined) s.assignmentId = setOf(owner);
    const day = pick(dayKeys);
    if (day !== undefined) s.dayKey = day;
    const start = pick(starts);
    if (start !== undefined) s.start = start;
    sessions.push(s);
  }
  const doc = { assignments, plan: { sessions } };
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const of = doc.assignments.filter((a) => isObject(a) && a.studyFor === 'p')
    .sort((a, b) => new Date(a.dueDate).getTime() - new Date(b.dueDate).getTime());
  const tree = new Set(['p']);
  for (const s of of) if (!(s.id !== null && typeof s.id === 'object')) tree.add(s.id);
  const live = sessions.filter((s) => doc.assignments.some((a) => a.id === s.assignmentId));
  const planned = live.filter((s) => !(s.assignmentId !== null && typeof s.assignmentId === 'object') && tree.has(s.assignmentId))
    .sort((a, b) => {
      const c = String(a.dayKey).localeCompare(String(b.dayKey), 'en-US');
      if (c < 0) return -1;
      if (c > 0) return 1;
      return Number(a.start) - Number(b.start);
    });
  sortCases.push({ doc, sessionsOf: of.map((a) => a.tag), planSessionsOfTree: planned.map((s) => s.tag) });
}

const out = { parseInt: parseIntCases, minMax, fmtDurNumbers, fmtDurValues, done, sortCases };
console.log(JSON.stringify(out));
