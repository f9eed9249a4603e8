#!/usr/bin/env node
// Times the JavaScript reading of the quick-add parser and RegExp exec of the built-in patterns
// on the lines of bench/bench_quickadd.cpp, for reference.
//   node tools/bench_quickadd.js
'use strict';

process.env.TZ = 'America/New_York';
const xorshift32 = require('./xorshift32');
const { makeParser } = require('./quickadd_oracle');

const WORDS = ['apush', 'essay', 'due', 'next', 'class', '!!', 'read', 'ch', '5', 'tomorrow', '30m', 'chem', 'lab',
  'friday', 'at', '3pm', '12/25', 'may', '9th', 'quiz', 'bio', '#high', '1h30m', 'worksheet', 'for', 'the', 'notes',
  'in', '2', 'weeks', 'history', 'p.'];
const rng = xorshift32(20260504);
const lines = [];
for (let i = 0; i < 1000; i++) {
  const n = 2 + (rng() % 6);
  const words = [];
  for (let j = 0; j < n; j++) words.push(WORDS[rng() % WORDS.length]);
  lines.push(words.join(' '));
}
const NAMES = ['AP U.S. History', 'Chemistry', 'AP Chemistry', 'Biology', 'English 10', 'Spanish III', 'Calculus',
  'Art', 'Music', 'Physical Education'];
const classes = NAMES.map((name, i) => ({ id: 'c' + i, name }));
const assignments = Array.from({ length: 200 }, (_, i) => ({ classId: 'c' + (i % 10), title: 'Worksheet on chapter ' + i }));
const periodsFor = () => [{ classId: 'c0', start: 480 }, { classId: 'c1', start: 600 }];
const parse = makeParser(1777899600000, classes, assignments, 0, periodsFor);

function time(name, fn, per) {
  for (let i = 0; i < 3; i++) fn();
  const start = process.hrtime.bigint();
  fn();
  const us = Number(process.hrtime.bigint() - start) / 1e3 / per;
  console.log(`${name}: ${us.toFixed(2)} us`);
}
time('parse (10 classes, 200 assignments), per line', () => { for (const l of lines) parse(l); }, lines.length);
const patterns = [/(?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+$/i,
  /(?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+(?:class|period|block|meeting)\b/i,
  /^(?:assignment|test|exam|quiz|essay|paper|project|presentation|homework|hw|reading|lab|midterm|final)s?$/i,
  /^(?:due|on|by|for|at|in|next|this|of|to|from|before|my)\b/i, /\b(?:due|on|by|for|at|in|next|this|of|to|from|before|my)$/i,
  /\b(?:p|pg|pgs|page|pages|ch|chapter|chapters|problem|problems|q|qs|no|number|#)\.?\s*$/,
  /^\s*(?:page|pages|pg|of|sheet|sheets)\b/];
time('built-in patterns, per match', () => { for (const l of lines) for (const p of patterns) p.exec(l); },
  lines.length * patterns.length);
