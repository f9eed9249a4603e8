// The quick-add patterns on generated lines, as node's RegExp runs them: every pattern text the
// parser uses, and word patterns built from generated class names with the parser's escaping,
// each with and without ignore-case. Writes tests/fixtures/quickadd/pattern_matches.json; with
// --live N prints the same for N lines (seeded by N) to stdout.
//
//   node tools/quickadd_regex_oracle.js
//   node tools/quickadd_regex_oracle.js --live 10000
'use strict';

const fs = require('fs');
const path = require('path');
const xorshift32 = require('./xorshift32');

const days = 'wednesday|thursday|saturday|tuesday|sunday|monday|friday|thurs|tues|weds|thur|sun|mon|tue|wed|thu|fri|sat';
const months = 'january|jan|february|feb|march|mar|april|apr|may|may|june|jun|july|jul|august|aug|september|sep|' +
  'october|oct|november|nov|december|dec|sept';
const fillers = 'due|on|by|for|at|in|next|this|of|to|from|before|my';
const FIXED = [
  '(?:\\b(?:due|for|by)\\s+)?(?:\\bthe\\s+)?\\bnext\\s+$',
  '(?:\\b(?:due|for|by)\\s+)?(?:\\bthe\\s+)?\\bnext\\s+(?:class|period|block|meeting)\\b',
  '^(?:assignment|test|exam|quiz|essay|paper|project|presentation|homework|hw|reading|lab|midterm|final)s?$',
  '^(?:' + fillers + ')\\b', '\\b(?:' + fillers + ')$',
  '\\b(?:p|pg|pgs|page|pages|ch|chapter|chapters|problem|problems|q|qs|no|number|#)\\.?\\s*$',
  '^\\s*(?:page|pages|pg|of|sheet|sheets)\\b',
  '(?:\\b(?:at|by)\\s+|@\\s*)?\\b(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm)\\b', '\\bnoon\\b', '\\bmidnight\\b',
  '(?:\\b(?:at|by)\\s+|@\\s*)(\\d{1,2}):(\\d{2})\\b',
  '\\bday after tomorrow\\b', '\\b(?:today|tonight|tonite|eod)\\b', '\\b(?:tomorrow|tomorow|tmrw|tmr)\\b',
  '\\b(\\d{4})-(\\d{1,2})-(\\d{1,2})\\b',
  '\\b(' + months + ')\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?(?:,?\\s*(\\d{4}))?\\b',
  '\\b(\\d{1,2})(?:st|nd|rd|th)?\\s+(?:of\\s+)?(' + months + ')\\b\\.?(?:,?\\s*(\\d{4}))?',
  '(^|[^\\d/\\-])(\\d{1,2})[/\\-](\\d{1,2})(?:[/\\-](\\d{2,4}))?(?![\\d/])',
  '\\bin\\s+(a|an|\\d{1,3})\\s*(day|days|week|weeks)\\b',
  '\\b(next|this)\\s+(?:coming\\s+)?(' + days + ')\\b', '\\b(' + days + ')\\b',
  '\\b(?:end of (?:the )?week|eow)\\b', '\\bnext week\\b',
  '\\b(?:due|on|by)\\s+(?:the\\s+)?(\\d{1,2})(?:st|nd|rd|th)\\b',
  '[#!]\\s*(high|medium|med|low)\\b', '\\b(high|medium|med|low)[\\s-]priority\\b', '(?:^|\\s)(!{2,3})(?=\\s|$)',
  '\\b(?:urgent|asap)\\b',
  '\\b(\\d+)\\s*h(?:rs?|ours?)?\\s*(?:and\\s+)?(\\d{1,2})\\s*(?:m|mins?|minutes?)\\b', '\\b(\\d+)h(\\d{1,2})\\b',
  '\\bhalf (?:an )?hour\\b', '\\b(?:an|one) hour\\b', '\\b(\\d+(?:\\.\\d+)?)\\s*(?:h|hrs?|hours?)\\b',
  '\\b(\\d+)\\s*(?:m|mins?|minutes?)\\b',
];
const WORDS = ['next', 'class', 'due', 'the', 'at', 'by', '@', '3pm', '12', ':', '30', 'am', 'noon', 'may', 'Sept',
  '5th', '2026', '-', '/', '12/25', '1/2/26', 'p.', 'of', 'in', 'a', '2', 'weeks', 'fri', 'SAT', 'mon', 'eow', '!!',
  '!!!', '#', 'high', 'med', 'priority', 'urgent', 'h', 'hr', 'min', '1.5', 'half', 'an', 'hour', 'essay', 'lab', 'hw',
  'C++', '[x]', '|', '\\', '.', '*', '(', ')', '$', '^', '{', '}', '?', '+',
  '\u03c3', '\u03c2', '\u03a3', '\u00e9', '\u00c9', '\u00b5', '\u017f', '\u00df', '\u212a', '\u0130', 'k', 's', 'K',
  'S', 'ss', '\t', '\u00a0', '\ufeff', '\u0085', '\u2028', ' ', ' ', ' '];
const esc = s => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function generate(seed, count) {
  const next = xorshift32(seed);
  const word = () => WORDS[next() % WORDS.length];
  const lines = [];
  for (let i = 0; i < count; i++) {
    let line = '';
    const n = 1 + (next() % 9);
    for (let j = 0; j < n; j++) line += word() + (next() % 3 ? ' ' : '');
    lines.push(line);
  }
  // Class names from the same words, escaped as the parser escapes them.
  const names = [];
  for (let i = 0; i < 12; i++) names.push('\\b' + esc((word() + ' ' + word()).trim()) + '\\b');
  return { lines, patterns: FIXED.concat(names) };
}

function run(seed, count) {
  const { lines, patterns } = generate(seed, count);
  const matches = [];
  patterns.forEach((p, pi) => {
    for (const ignoreCase of [false, true]) {
      let re = null;
      try { re = new RegExp(p, ignoreCase ? 'i' : ''); } catch (e) { re = null; }
      if (!re) continue;
      lines.forEach((line, li) => {
        const m = re.exec(line);
        if (m) matches.push([li, pi, ignoreCase ? 1 : 0, m.index, Array.from(m, g => (g === undefined ? null : g))]);
      });
    }
  });
  return { lines, patterns, matches };
}

if (process.argv[2] === '--live') {
  const count = Number(process.argv[3]) || 1000;
  process.stdout.write(JSON.stringify(run(count * 31 + 7, count)) + '\n');
} else {
  const out = run(20260505, 250);
  const file = path.join(__dirname, '..', 'tests', 'fixtures', 'quickadd', 'pattern_matches.json');
  fs.writeFileSync(file, '{"lines":' + JSON.stringify(out.lines) + ',\n"patterns":' + JSON.stringify(out.patterns) +
    ',\n"matches":[\n' + out.matches.map(m => JSON.stringify(m)).join(',\n') + '\n]}\n');
  console.log(out.matches.length + ' matches');
}
