#!/usr/bin/env node
// Node's side of bench/bench_quickadd.cpp: the JavaScript reading of the quick-add parser
// (tools/quickadd_oracle.js) and RegExp.prototype.exec of the built-in patterns, on the same
// lines, timed on request so that node's runs fall between the benchmark's own.
//   node tools/bench_quickadd.js
// prints "ready", then answers each request line:
//   "<lines> <batch ms>"  lines one of typed, words10, words100, words1000 or patterns: the elapsed
//                         milliseconds of one line (parsed, or run through the seven patterns)
//                         over a batch of at least <batch ms>
//   "digest <lines>"      a digest of every parse result of those lines, to check both sides agree
// and "error" for a request it cannot run.
'use strict';

process.env.TZ = 'America/New_York';
const readline = require('readline');
const xorshift32 = require('./xorshift32');
const { makeParser } = require('./quickadd_oracle');

const WORDS = ['apush', 'essay', 'due', 'next', 'class', '!!', 'read', 'ch', '5', 'tomorrow', '30m', 'chem', 'lab',
  'friday', 'at', '3pm', '12/25', 'may', '9th', 'quiz', 'bio', '#high', '1h30m', 'worksheet', 'for', 'the', 'notes',
  'in', '2', 'weeks', 'history', 'p.'];

// count lines of `words` words each, or of 2 to 7 words for typed lines.
function generate(seed, count, words) {
  const rng = xorshift32(seed);
  const lines = [];
  for (let i = 0; i < count; i++) {
    const n = words || 2 + (rng() % 6);
    const line = [];
    for (let j = 0; j < n; j++) line.push(WORDS[rng() % WORDS.length]);
    lines.push(line.join(' '));
  }
  return lines;
}
const LINES = {
  typed: generate(20260504, 1000, 0),
  words10: generate(10, 1000, 10),
  words100: generate(100, 100, 100),
  words1000: generate(1000, 10, 1000),
};

const NAMES = ['AP U.S. History', 'Chemistry', 'AP Chemistry', 'Biology', 'English 10', 'Spanish III', 'Calculus',
  'Art', 'Music', 'Physical Education'];
const classes = NAMES.map((name, i) => ({ id: 'c' + i, name }));
const assignments = Array.from({ length: 200 }, (_, i) => ({ classId: 'c' + (i % 10), title: 'Worksheet on chapter ' + i }));
const periodsFor = () => [{ classId: 'c0', start: 480 }, { classId: 'c1', start: 600 }];
const parse = makeParser(1777899600000, classes, assignments, 0, periodsFor);

const PATTERNS = [/(?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+$/i,
  /(?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+(?:class|period|block|meeting)\b/i,
  /^(?:assignment|test|exam|quiz|essay|paper|project|presentation|homework|hw|reading|lab|midterm|final)s?$/i,
  /^(?:due|on|by|for|at|in|next|this|of|to|from|before|my)\b/i, /\b(?:due|on|by|for|at|in|next|this|of|to|from|before|my)$/i,
  /\b(?:p|pg|pgs|page|pages|ch|chapter|chapters|problem|problems|q|qs|no|number|#)\.?\s*$/,
  /^\s*(?:page|pages|pg|of|sheet|sheets)\b/];

let sink = 0;
const work = {
  patterns: (line) => { for (const p of PATTERNS) sink += p.exec(line) ? 1 : 0; },
  parse: (line) => { sink += parse(line).title.length; },
};

// One batch: whole passes over the lines until at least batchMs went by. Elapsed time, as node's
// CPU time would count its collector's and compiler's threads too.
function time(lines, run, batchMs) {
  let n = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do {
    for (const line of lines) run(line);
    n += lines.length;
    elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  } while (elapsed < batchMs);
  return elapsed / n;
}

// FNV-1a over the UTF-16 units of each result's fields, as the benchmark hashes its own.
function digest(lines) {
  let h = 0x811c9dc5;
  const add = (s) => {
    for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193) >>> 0;
    h = Math.imul(h ^ 0x1f, 0x01000193) >>> 0;
  };
  for (const line of lines) {
    const r = parse(line);
    add(r.ok ? r.title : r.error);
    add(r.dueDate || '');
    add(r.type);
    add(r.priority);
    add(String(r.classId));
    add(r.estMinutes === undefined ? '' : String(r.estMinutes));
  }
  return h;
}

// JIT warm-up before the first request.
for (const name of Object.keys(LINES)) time(LINES[name], work.parse, 100);
time(LINES.typed, work.patterns, 100);

readline.createInterface({ input: process.stdin, terminal: false }).on('line', (request) => {
  const [what, argument] = request.trim().split(' ');
  if (what === 'digest' && Object.hasOwn(LINES, argument)) {
    process.stdout.write(`${digest(LINES[argument])}\n`);
    return;
  }
  const ms = Number(argument);
  if (!(ms >= 0) || !(what === 'patterns' || Object.hasOwn(LINES, what))) {
    process.stdout.write('error\n');
    return;
  }
  const perLine = what === 'patterns' ? time(LINES.typed, work.patterns, ms) : time(LINES[what], work.parse, ms);
  process.stdout.write(`${perLine}\n`);
}).on('close', () => { if (sink < 0) console.log(sink); });
process.stdout.write('ready\n');
