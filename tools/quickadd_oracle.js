// A second, independent reading of the quick-add parser on node's own RegExp and Date, to compare
// the C++ parser with. Writes tests/fixtures/quickadd/parse_cases.json: scenarios (a fixed now in
// America/New_York, the week start, classes, past assignments, whether a timetable is given),
// the timetable, and typed lines with the whole result each gives.
//
//   node tools/quickadd_oracle.js            writes the fixture
//   node tools/quickadd_oracle.js --live N   prints N more generated rows (seeded by N) to stdout
'use strict';

process.env.TZ = 'America/New_York';
const fs = require('fs');
const path = require('path');
const xorshift32 = require('./xorshift32');

// ---- shared text helpers ----
const FILLER = ['due', 'on', 'by', 'for', 'at', 'in', 'next', 'this', 'of', 'to', 'from', 'before', 'my'];
const STOP = ['the', 'and', 'for', 'with', 'his', 'her', 'its', 'our', 'out', 'are', 'was', 'all', 'any', 'one',
  'two', 'new', 'due', 'from', 'that', 'this', 'have', 'into', 'about', 'over', 'read', 'week', 'next', 'page',
  'pages', 'part', 'test', 'quiz', 'exam', 'essay', 'paper', 'notes', 'study', 'final', 'draft', 'review', 'class',
  'period', 'homework', 'assignment', 'project', 'chapter', 'work', 'make', 'finish', 'start', 'write', 'doing'];
const TYPES = [
  ['quiz', ['quiz', 'quizzes', 'pop quiz']],
  ['test', ['test', 'tests', 'exam', 'exams', 'midterm', 'midterms', 'finals', 'final exam', 'final test', 'unit test']],
  ['essay', ['essay', 'essays', 'paper', 'thesis', 'write up', 'writeup', 'rough draft', 'final draft']],
  ['project', ['project', 'presentation', 'poster', 'portfolio', 'slideshow', 'slides']],
  ['homework', ['hw', 'homework', 'worksheet', 'packet', 'problem set', 'pset', 'problems', 'exercises', 'reading',
    'read', 'chapter', 'ch', 'pages', 'pg', 'pgs']],
];
const DAYS = [['sunday', 'sun'], ['monday', 'mon'], ['tuesday', 'tues', 'tue'], ['wednesday', 'weds', 'wed'],
  ['thursday', 'thurs', 'thur', 'thu'], ['friday', 'fri'], ['saturday', 'sat']];
const MONTHS = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october',
  'november', 'december'];
const dayAlt = DAYS.flat().sort((a, b) => b.length - a.length).join('|');
const monthAlt = MONTHS.map(m => m + '|' + m.slice(0, 3)).join('|') + '|sept';

const nextBeforeClassRE = /(?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+$/i;
const nextClassRE = /(?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+(?:class|period|block|meeting)\b/i;
const bareType = /^(?:assignment|test|exam|quiz|essay|paper|project|presentation|homework|hw|reading|lab|midterm|final)s?$/i;
const cleanLead = new RegExp('^(?:' + FILLER.join('|') + ')\\b', 'i');
const cleanTail = new RegExp('\\b(?:' + FILLER.join('|') + ')$', 'i');
const countedRE = /\b(?:p|pg|pgs|page|pages|ch|chapter|chapters|problem|problems|q|qs|no|number|#)\.?\s*$/;
const fractionRE = /^\s*(?:page|pages|pg|of|sheet|sheets)\b/;

const collapse = s => s.replace(/\s{2,}/g, ' ');
const esc = s => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const tokens = (s, min) => (s.match(/[a-z]+/g) || []).filter(t => t.length >= min);
const norm = s => s.toLowerCase().replace(/[^a-z0-9]+/g, ' ');
const num = g => Number(g === undefined ? '' : g);
const isObj = v => v !== null && typeof v === 'object' && !Array.isArray(v);
const cut = (text, m) => collapse(text.slice(0, m.index) + ' ' + text.slice(m.index + (m[0] || '').length)).trim();
const full = y => (Math.trunc(y) >= 0 && Math.trunc(y) <= 99 ? Math.trunc(y) + 1900 : y);
const re = (p, flags = 'i') => { try { return new RegExp(p, flags); } catch (e) { return null; } };
const exec = (p, text) => { const r = re(p); return r ? r.exec(text) : null; };
const pad = n => String(n).padStart(2, '0');
const stamp = d => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:` +
  `${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
const addDays = (d, n) => { const r = new Date(d); r.setDate(r.getDate() + n); return r; };

function guessType(text) {
  const padded = ' ' + collapse(text.toLowerCase().replace(/[^a-z0-9]+/g, ' ')).trim() + ' ';
  for (const [type, words] of TYPES) if (words.some(w => padded.includes(' ' + w + ' '))) return type;
  return 'assignment';
}

function cleanTitle(text) {
  let t = collapse(text).trim();
  for (;;) {
    const prev = t;
    t = t.replace(cleanLead, '').replace(cleanTail, '');
    t = t.replace(/^[\s,;:\-\u2013\u2014]+|[\s,;:\-\u2013\u2014]+$/g, '');
    t = collapse(t).trim();
    if (t === prev) break;
  }
  if (/^[a-z]/.test(t)) t = t[0].toUpperCase() + t.slice(1);
  return t;
}

function classAliases(name) {
  const words = norm(name).trim().split(' ').filter(Boolean);
  if (words.length < 2) return [];
  const out = [];
  const add = c => { if (!out.includes(c)) out.push(c); };
  add(words.map(w => w[0]).join(''));
  add(words.map(w => (w.length <= 2 ? w : w[0])).join(''));
  const long = words.filter(w => w.length >= 3);
  if (long.length >= 1 && long.length < words.length) add(long.join(' '));
  for (const w of words) if (w.length >= 4 && !STOP.includes(w)) add(w);
  return out.filter(c => c.length >= 3);
}

// ---- the parser ----
function makeParser(now, classes, assignments, weekStart, periodsFor) {
  const today = new Date(now); today.setHours(0, 0, 0, 0);
  const dow = today.getDay();
  const year = today.getFullYear();

  function cls(id) {
    return classes.find(c => (isObj(c) ? c.id === id : id === undefined));
  }

  function matchClass(text) {
    const toks = tokens(text.toLowerCase(), 3);
    let best = null;
    for (const c of classes) {
      if (!isObj(c)) continue;
      const name = (c.name ? String(c.name) : '').trim();
      if (!name) continue;
      const found = [];
      const word = w => exec('\\b' + esc(w) + '\\b', text);
      let m = word(name);
      if (m) found.push({ tier: 3, m });
      for (const a of classAliases(name)) { m = word(a); if (m) found.push({ tier: 2, m }); }
      const nameWords = norm(name).split(' ').filter(w => w.length >= 4);
      for (const t of toks) {
        if (STOP.includes(t)) continue;
        const stem = t.endsWith('s') ? t.slice(0, -1) : t;
        if (stem.length < 3) continue;
        if (!nameWords.some(w => w !== stem && w.startsWith(stem))) continue;
        m = word(t);
        if (m) found.push({ tier: 1, m });
      }
      if (!found.length) continue;
      found.sort((a, b) => (b.tier - a.tier) || ((b.m[0] || '').length - (a.m[0] || '').length));
      const top = found[0];
      if (!best || top.tier > best.tier || (top.tier === best.tier && top.m[0].length > best.m[0].length)) {
        best = { cls: c, tier: top.tier, m: top.m };
      }
    }
    return best;
  }

  function guessClassFromHistory(text) {
    const words = tokens(text.toLowerCase(), 4).filter(w => !STOP.includes(w));
    if (!words.length) return undefined;
    const score = {};
    for (const a of assignments) {
      if (!isObj(a) || !a.classId || !a.title) continue;
      const hay = String(a.title).toLowerCase();
      const hits = words.filter(w => hay.includes(w)).length;
      if (!hits) continue;
      const k = String(a.classId);
      score[k] = hits + (Number.isFinite(score[k]) ? score[k] : 0);
    }
    const pairs = Object.keys(score)
      .filter(k => classes.some(c => isObj(c) && typeof c.id === 'string' && c.id === k))
      .map(k => [k, score[k]]);
    pairs.sort((a, b) => b[1] - a[1]);
    if (!pairs.length || pairs[0][1] < 2 || (pairs.length >= 2 && pairs[0][1] < 2 * pairs[1][1])) return undefined;
    return cls(pairs[0][0]);
  }

  function recentClass() {
    for (let i = assignments.length - 1; i >= 0; i--) {
      const a = assignments[i];
      const c = cls(isObj(a) ? a.classId : undefined);
      if (c) return c;
    }
    return classes.length && classes[0] ? classes[0] : undefined;
  }

  function nextClassMeeting(id) {
    if (!id || !periodsFor) return null;
    const n = new Date(now);
    const nowMinute = n.getHours() * 60 + n.getMinutes();
    for (let i = 0; i <= 20; i++) {
      const d = addDays(today, i);
      const list = periodsFor(d.getTime())
        .filter(p => p.classId !== undefined && p.classId === id && (i > 0 || p.start > nowMinute));
      if (!list.length) continue;
      list.sort((a, b) => a.start - b.start);
      const s = list[0].start;
      d.setHours(Math.floor(s / 60), s % 60, 0, 0);
      return d;
    }
    return null;
  }

  function parsePriority(text) {
    const lv = g => (g.toLowerCase() === 'med' ? 'medium' : g.toLowerCase());
    let m = exec('[#!]\\s*(high|medium|med|low)\\b', text);
    if (m) return { level: lv(m[1]), m };
    m = exec('\\b(high|medium|med|low)[\\s-]priority\\b', text);
    if (m) return { level: lv(m[1]), m };
    m = exec('(?:^|\\s)(!{2,3})(?=\\s|$)', text);
    if (m) {
      const marks = { index: m.index + m[0].length - m[1].length, 0: m[1] };
      return { level: m[1].length === 3 ? 'high' : 'medium', m: marks };
    }
    m = exec('\\b(?:urgent|asap)\\b', text);
    if (m) return { level: 'high', m };
    return null;
  }

  function parseDuration(text) {
    let m = exec('\\b(\\d+)\\s*h(?:rs?|ours?)?\\s*(?:and\\s+)?(\\d{1,2})\\s*(?:m|mins?|minutes?)\\b', text);
    if (m) return { mins: num(m[1]) * 60 + num(m[2]), m };
    m = exec('\\b(\\d+)h(\\d{1,2})\\b', text);
    if (m) return { mins: num(m[1]) * 60 + num(m[2]), m };
    m = exec('\\bhalf (?:an )?hour\\b', text);
    if (m) return { mins: 30, m };
    m = exec('\\b(?:an|one) hour\\b', text);
    if (m) return { mins: 60, m };
    m = exec('\\b(\\d+(?:\\.\\d+)?)\\s*(?:h|hrs?|hours?)\\b', text);
    if (m) return { mins: Math.round(num(m[1]) * 60), m };
    m = exec('\\b(\\d+)\\s*(?:m|mins?|minutes?)\\b', text);
    if (m) return { mins: num(m[1]), m };
    return null;
  }

  function parseTime(text) {
    let m = exec('(?:\\b(?:at|by)\\s+|@\\s*)?\\b(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm)\\b', text);
    if (m) return { h: (num(m[1]) % 12) + (m[3].toLowerCase() === 'pm' ? 12 : 0), min: m[2] ? num(m[2]) : 0, m };
    m = exec('\\bnoon\\b', text);
    if (m) return { h: 12, min: 0, m };
    m = exec('\\bmidnight\\b', text);
    if (m) return { h: 23, min: 59, m };
    m = exec('(?:\\b(?:at|by)\\s+|@\\s*)(\\d{1,2}):(\\d{2})\\b', text);
    if (m) { const n = num(m[1]); return { h: (n <= 7 ? n + 12 : n) % 24, min: num(m[2]), m }; }
    return null;
  }

  const dayIndex = name => DAYS.findIndex(list => list.includes(name.toLowerCase()));
  const coming = (d, yearGiven) => { if (!yearGiven && d < today) d.setFullYear(year + 1); return d; };

  function parseDate(text) {
    let m = exec('\\bday after tomorrow\\b', text);
    if (m) return { day: addDays(today, 2), m };
    m = exec('\\b(?:today|tonight|tonite|eod)\\b', text);
    if (m) return { day: addDays(today, 0), m };
    m = exec('\\b(?:tomorrow|tomorow|tmrw|tmr)\\b', text);
    if (m) return { day: addDays(today, 1), m };
    m = exec('\\b(\\d{4})-(\\d{1,2})-(\\d{1,2})\\b', text);
    if (m) return { day: new Date(full(num(m[1])), num(m[2]) - 1, num(m[3])), m };

    m = exec('\\b(' + monthAlt + ')\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?(?:,?\\s*(\\d{4}))?\\b', text) ||
      exec('\\b(\\d{1,2})(?:st|nd|rd|th)?\\s+(?:of\\s+)?(' + monthAlt + ')\\b\\.?(?:,?\\s*(\\d{4}))?', text);
    if (m) {
      const monthFirst = Number.isNaN(num(m[1]));
      const key = (monthFirst ? m[1] : m[2]).toLowerCase().slice(0, 3);
      const index = MONTHS.findIndex(name => name.startsWith(key));
      const d = num(monthFirst ? m[2] : m[1]);
      if (index !== -1 && d >= 1 && d <= 31) {
        const y = m[3] !== undefined ? num(m[3]) : year;
        return { day: coming(new Date(full(y), index, d), m[3] !== undefined), m };
      }
    }

    m = exec('(^|[^\\d/\\-])(\\d{1,2})[/\\-](\\d{1,2})(?:[/\\-](\\d{2,4}))?(?![\\d/])', text);
    if (m) {
      const start = m.index + m[1].length;
      const end = m.index + m[0].length;
      const counted = countedRE.test(text.slice(0, start).toLowerCase());
      const fraction = fractionRE.test(text.slice(end).toLowerCase());
      const mo = num(m[2]);
      const d = num(m[3]);
      if (!counted && !fraction && mo >= 1 && mo <= 12 && d >= 1 && d <= 31) {
        const y = m[4] !== undefined ? num(m[4]) + (m[4].length === 2 ? 2000 : 0) : year;
        return { day: coming(new Date(full(y), mo - 1, d), m[4] !== undefined), m: { index: start, 0: m[0].slice(m[1].length) } };
      }
    }

    m = exec('\\bin\\s+(a|an|\\d{1,3})\\s*(day|days|week|weeks)\\b', text);
    if (m) {
      let n = /^[0-9]+$/.test(m[1]) ? num(m[1]) : 1;
      if (m[2].toLowerCase().startsWith('week')) n *= 7;
      return { day: addDays(today, n), m };
    }
    m = exec('\\b(next|this)\\s+(?:coming\\s+)?(' + dayAlt + ')\\b', text);
    if (m) {
      const target = dayIndex(m[2]);
      if (m[1].toLowerCase() === 'next') {
        const ws = weekStart ? Number(weekStart) : 0;
        const back = (dow - ws + 7) % 7;
        const start = addDays(today, -back);
        const r = new Date(start);
        r.setDate(start.getDate() + 7 + ((target - start.getDay() + 7) % 7));
        return { day: r, m };
      }
      return { day: addDays(today, (target - dow + 7) % 7), m };
    }
    m = exec('\\b(' + dayAlt + ')\\b', text);
    if (m) return { day: addDays(today, (dayIndex(m[1]) - dow + 7) % 7), m };
    m = exec('\\b(?:end of (?:the )?week|eow)\\b', text);
    if (m) return { day: addDays(today, (5 - dow + 7) % 7), m };
    m = exec('\\bnext week\\b', text);
    if (m) return { day: addDays(today, 7), m };
    m = exec('\\b(?:due|on|by)\\s+(?:the\\s+)?(\\d{1,2})(?:st|nd|rd|th)\\b', text);
    if (m) {
      const r = new Date(today.getFullYear(), today.getMonth(), num(m[1]));
      if (r < today) r.setMonth(r.getMonth() + 1);
      return { day: r, m };
    }
    return null;
  }

  return function parse(input) {
    const r = { ok: false, error: undefined, title: '', classId: null, className: null, classSource: undefined,
      type: 'assignment', priority: 'none', estMinutes: undefined, dueDate: undefined, hasDate: false,
      nextClass: undefined };
    const raw = input.trim();
    if (!raw) { r.error = 'Type something to add'; return r; }
    let text = raw;
    let meeting = null;
    const cm = matchClass(raw);
    if (cm) {
      r.classId = cm.cls.id; r.className = cm.cls.name; r.classSource = 'name';
      const before = raw.slice(0, cm.m.index);
      const after = raw.slice(cm.m.index + cm.m[0].length);
      text = cut(raw, cm.m);
      const nb = nextBeforeClassRE.exec(before);
      if (nb) {
        const candidate = collapse(before.slice(0, nb.index) + ' ' + after).trim();
        meeting = nextClassMeeting(r.classId);
        if (meeting) text = candidate;
      } else {
        const nc = nextClassRE.exec(text);
        if (nc) {
          const candidate = cut(text, nc);
          meeting = nextClassMeeting(r.classId);
          if (meeting) text = candidate;
        }
      }
      if (meeting) r.nextClass = true;
    }
    const p = parsePriority(text);
    if (p) { r.priority = p.level; text = cut(text, p.m); }
    const d = parseDuration(text);
    if (d) { r.estMinutes = d.mins; text = cut(text, d.m); }
    const t = parseTime(text);
    if (t) text = cut(text, t.m);
    const dt = parseDate(text);
    if (dt) text = cut(text, dt.m);
    let due;
    if (dt) {
      due = new Date(dt.day); due.setHours(t ? t.h : 23, t ? t.min : 59, 0, 0);
      r.hasDate = true; r.nextClass = false;
    } else if (meeting) {
      due = new Date(meeting); if (t) due.setHours(t.h, t.min);
      r.hasDate = true;
    } else {
      due = new Date(today); due.setHours(t ? t.h : 23, t ? t.min : 59, 0, 0);
    }
    r.dueDate = stamp(due);
    r.type = guessType(text);
    let title = cleanTitle(text);
    if (!r.classId) {
      const h = guessClassFromHistory(title);
      if (h) { r.classId = h.id; r.className = h.name; r.classSource = 'history'; }
    }
    if (!r.classId) {
      const c = recentClass();
      if (c) { r.classId = c.id; r.className = c.name; r.classSource = 'fallback'; }
    }
    const titleCase = s => s.replace(/\b[a-z]/g, c => c.toUpperCase());
    if (bareType.test(title) && r.className) {
      title = String(r.className) + ' ' + titleCase(title.toLowerCase() === 'hw' ? 'homework' : title);
    } else if (!title && r.classSource === 'name') {
      title = String(r.className) + ' ' + titleCase(r.type);
    }
    if (!title) { r.error = 'Add a title too'; } else { r.ok = true; r.title = title; }
    return r;
  };
}

// ---- scenarios ----
const CLASSES = [
  { id: 'c-apush', name: 'AP U.S. History' },
  { id: 'c-chem', name: 'Chemistry' },
  { id: 'c-apchem', name: 'AP Chemistry' },
  { id: 'c-bio', name: 'Biology' },
  { id: 'c-cpp', name: 'C++ [Prog] | A\\B' },
  { id: '12', name: 'Spanish III' },
  { id: 7, name: 'Art' },
  { id: 'c-blank', name: '  ' },
  { id: 'c-zero', name: 0 },
  'not a class',
];
const HISTORY = [
  { classId: 'c-bio', title: 'Cell membrane worksheet' },
  { classId: 'c-bio', title: 'Membrane transport lab' },
  { classId: 'c-chem', title: 'Stoichiometry problems' },
  { classId: '12', title: 'Vocabulario quiz' },
  { classId: '12', title: 'Vocabulario practice' },
  { classId: 'c-apush', title: 'Civil war essay' },
  { classId: 'gone', title: 'Old club form' },
];
// Weekday (0 Sunday) to that day's meetings.
const TIMETABLE = {
  0: [{ classId: 'c-bio', start: 150 }],
  1: [{ classId: 'c-apchem', start: 660 }, { classId: 'c-apush', start: 480 }],
  2: [{ classId: 'c-chem', start: 600 }, { classId: 'c-apush', start: 780 }, { start: 300 }],
  3: [{ classId: 'c-apush', start: 480 }, { classId: 7, start: 900 }, { classId: 'c-apchem', start: 660 }],
  4: [{ classId: 'c-chem', start: 600 }, { classId: 'c-bio', start: 125 }],
  5: [{ classId: 'c-apush', start: 480 }, { classId: 'c-apush', start: 450 }],
  6: [],
};
const periodsFor = t => TIMETABLE[new Date(t).getDay()].map(p => ({ ...p }));
const at = s => new Date(s).getTime();  // local time, as TZ is New York

const SCENARIOS = [
  { name: 'monday', now: at('2026-05-04T09:00:00'), weekStart: 0 },
  { name: 'monday week from monday', now: at('2026-05-04T09:00:00'), weekStart: 1 },
  { name: 'wednesday', now: at('2026-05-06T10:00:00'), weekStart: 0 },
  { name: 'friday', now: at('2026-05-08T12:00:00'), weekStart: 1 },
  { name: 'saturday', now: at('2026-05-09T08:00:00'), weekStart: 0 },
  { name: 'sunday', now: at('2026-05-10T20:00:00'), weekStart: 0 },
  { name: 'sunday week from monday', now: at('2026-05-10T20:00:00'), weekStart: 1 },
  { name: 'before spring forward', now: at('2026-03-07T22:00:00'), weekStart: 0, special: true },
  { name: 'spring forward day', now: at('2026-03-08T01:00:00'), weekStart: '1', special: true },
  { name: 'before fall back', now: at('2026-10-31T23:00:00'), weekStart: 0, special: true },
  { name: 'fall back day', now: at('2026-11-01T00:30:00'), weekStart: 0, special: true },
  { name: 'after christmas', now: at('2026-12-28T09:00:00'), weekStart: 0, special: true },
  { name: 'thirty-day month', now: at('2026-06-15T09:00:00'), weekStart: 0, special: true },
  { name: 'no classes', now: at('2026-05-04T09:00:00'), weekStart: 0, bare: true },
  { name: 'no timetable', now: at('2026-05-04T09:00:00'), weekStart: 0, noPeriods: true },
].map(s => ({
  name: s.name, now: s.now, weekStart: s.weekStart, special: !!s.special,
  classes: s.bare ? [] : CLASSES, assignments: s.bare ? [] : HISTORY, periods: !s.bare && !s.noPeriods,
}));

const CURATED = [
  '', '   ', 'tomorrow', 'read at 5pm', 'hw', 'Essay', 'essay', 'homework', 'Tests', 'APUSH', 'Chemistry',
  'Essay on Gatsby due friday at 3pm !! 45 min', 'apush essay due next class !!', 'read ch 5 tomorrow 30m',
  'essay due next APUSH', 'essay due next C++ [Prog] | A\\B', 'chem lab tomorrow', 'chems lab', 'chemistry lab',
  'AP Chemistry lab', 'APUSH essay due friday', 'apush essay friday', 'bio worksheet next class may 20',
  'bio quiz next class at 9am', 'art project next class', 'next art project', 'Spanish III vocab next class',
  'membrane diagram', 'vocabulario flashcards', 'club form', 'notes', 'class notes',
  '#high', '! low essay', '#Med reading', 'med-priority paper', 'essay !!', 'essay !!!', 'essay !!!!', 'done!! essay',
  'read ch 5 !!', 'ASAP lab report', 'urgent form', 'essay 1h30m', 'essay 1 hr 30 min',
  'essay 2 hours and 15 minutes', 'essay 1h30', 'essay half an hour', 'essay half hour', 'essay an hour',
  'essay one hour', 'essay 1.5 hours', 'essay 1.25h', 'essay 1.51 hours', 'essay 2hrs', 'essay 45 min', 'essay 45m',
  'essay 45 minutes', 'essay 3pm', 'lab 12am', 'lab noon', 'lab midnight', 'lab at 5:30', 'lab @7:00',
  'lab by 13:00', 'lab at 24:00', 'lab at 0:30', 'lab 5:30', 'lab at 8:15', 'lab may 5', 'lab 5 may 2027',
  'lab may 5, 2027', 'lab sept 9th', 'lab may 32', 'lab 12/25', 'lab 1/2/26', 'lab 13/5', 'read p. 3/4',
  '3/4 of the sheet', 'essay due 5/12', 'lab 2026-02-30', 'lab in 2 weeks', 'lab in a day', 'lab in 3 days',
  'lab friday', 'lab this friday', 'lab next friday', 'lab next sunday', 'lab eow', 'lab end of the week',
  'lab next week', 'SAT prep', 'monitor lab', 'lab due the 5th', 'lab due the 31st', 'lab on the 1st',
  'lab tonight', 'lab eod', 'lab day after tomorrow', 'Online quiz', 'Chapter 3 notes', 'due on: my essay -',
  'pop-quiz friday', 'final exam review', 'rough draft — due mon', 'worksheet, due tmrw!', 'apush next class',
  'the next apush', 'due next chemistry', 'for the next chem essay', 'chem essay for the next class 8pm',
  'chem essay next period friday', 'Biology next class', 'bio lab next class', 'bio next class at 4pm',
  'caf\u00e9 r\u00e9sum\u00e9 tomorrow', 'STRASSE stra\u00dfe', '\u03a3\u03c3\u03c2 essay', '\u00a0essay\ufeff',
  'essay\tdue \t friday', 'lab 10/31', 'lab 11/1', 'lab 3/8 at 2:30pm', 'lab mar 8 at 2:30am', 'lab sunday 2:30am',
];

const VOCAB = [
  'apush', 'APUSH', 'AP U.S. History', 'history', 'aush', 'chem', 'chems', 'Chemistry', 'AP Chemistry', 'apc',
  'bio', 'Biology', 'biol', 'art', 'Art', 'spanish', 'Spanish III', 'C++', 'c++ [prog]', 'A\\B',
  'mon', 'monday', 'Tue', 'tues', 'wed', 'weds', 'thu', 'Thurs', 'fri', 'Friday', 'sat', 'SAT', 'sun', 'sunday',
  'next', 'this', 'coming', 'next week', 'eow', 'end of week', 'today', 'tonight', 'tomorrow', 'tmr',
  'may', 'May', 'sept', 'Sep', 'dec', 'january', 'jan', 'mar', 'june', '5', '12', '31', '1st', '2nd', '3rd', '25th',
  '2026', '2027', '12/25', '1/2', '3/4', '13/5', '1/2/26', '4-15', '2026-02-30', '2026-5-7', '10/31/2026',
  'p.', 'pg', 'ch', 'chapter', '#', 'of', 'pages', 'sheet',
  '3pm', '12am', '9:30am', 'at 5:30', 'at', 'by', '@7:00', 'noon', 'midnight', 'at 0:30', 'by 13:00',
  '1h30m', '2 hours', '1.5 hrs', 'half an hour', 'an hour', '45 min', '30m', '90 minutes', '1h30',
  '!!', '!!!', '!!!!', '#high', '! low', 'med-priority', 'urgent', 'asap', 'high priority',
  'due', 'on', 'for', 'in', 'my', 'the', 'to', 'from', 'before', 'in 2 weeks', 'in a day', 'in 3 days',
  'essay', 'quiz', 'pop quiz', 'test', 'final exam', 'hw', 'homework', 'read', 'reading', 'worksheet', 'lab',
  'project', 'slides', 'notes', 'review', 'membrane', 'vocabulario', 'problems', 'war',
  ',', ':', '-', '\u2014', ';', '.', '(draft)', '"quoted"', 'caf\u00e9', '\u00c9T\u00c9', '\u03c3', '\u00df',
  '\u212a', '\u0130', '\u017f', '\u00b5', '\u00a0', '\t', '\ufeff', '\u0085',
];

function generate(seed, count) {
  const next = xorshift32(seed);
  const lines = [];
  for (let i = 0; i < count; i++) {
    const n = 1 + (next() % 7);
    let line = '';
    for (let j = 0; j < n; j++) {
      const gap = next() % 10;
      line += (j ? (gap === 0 ? '  ' : gap === 1 ? '' : ' ') : '') + VOCAB[next() % VOCAB.length];
    }
    lines.push({ scenario: next() % SCENARIOS.length, text: line });
  }
  return lines;
}

// Only what differs from a new result is written; "undef" lists the class fields that are absent
// (rather than null), as JSON has no undefined.
const DEFAULTS = { ok: false, title: '', classId: null, className: null, type: 'assignment', priority: 'none',
  hasDate: false };
function run(s, text) {
  const parse = makeParser(s.now, s.classes, s.assignments, s.weekStart, s.periods ? periodsFor : null);
  const r = parse(text);
  const out = {};
  for (const [k, v] of Object.entries(r)) {
    if (v === undefined) {
      if (k === 'classId' || k === 'className') (out.undef = out.undef || []).push(k);
    } else if (!(k in DEFAULTS) || DEFAULTS[k] !== v) {
      out[k] = v;
    }
  }
  return out;
}

// Lines whose answers turn on the calendar: run at the offset changes and month and year ends too.
const DATED = ['tomorrow', 'lab 12/25', 'lab may 5', 'lab due the 31st', 'lab due the 5th', 'lab next friday',
  'lab friday', 'lab next sunday', 'lab sunday 2:30am', 'Biology next class', 'bio next class at 4pm',
  'lab 3/8 at 2:30pm', 'lab mar 8 at 2:30am', 'lab 10/31', 'lab 11/1', 'apush next class', 'lab in 2 weeks',
  'lab eow', 'lab next week', 'read at 5pm', 'lab at 0:30', 'lab at 24:00', 'lab midnight', 'lab 1/2/26',
  'essay due 5/12', 'lab tonight', 'Essay on Gatsby due friday at 3pm !! 45 min'];

module.exports = { makeParser };

if (require.main !== module) {
  // Used as a library (tools/bench_quickadd.js).
} else if (process.argv[2] === '--live') {
  const count = Number(process.argv[3]) || 1000;
  const rows = generate(count * 7919 + 17, count).map(r => ({ ...r, result: run(SCENARIOS[r.scenario], r.text) }));
  process.stdout.write(JSON.stringify({ rows }) + '\n');
} else {
  const rows = [];
  SCENARIOS.forEach((s, i) => {
    for (const text of (s.special ? DATED : CURATED)) rows.push({ scenario: i, text, result: run(s, text) });
  });
  for (const r of generate(20260504, 800)) rows.push({ ...r, result: run(SCENARIOS[r.scenario], r.text) });
  const scenarios = SCENARIOS.map(s => ({ ...s, classes: s.classes.length ? 'CLASSES' : [],
    assignments: s.assignments.length ? 'HISTORY' : [] }));
  const file = path.join(__dirname, '..', 'tests', 'fixtures', 'quickadd', 'parse_cases.json');
  fs.writeFileSync(file, '{"zone":"America/New_York",\n"timetable":' + JSON.stringify(TIMETABLE) +
    ',\n"classes":' + JSON.stringify(CLASSES) + ',\n"history":' + JSON.stringify(HISTORY) +
    ',\n"scenarios":[\n' + scenarios.map(s => JSON.stringify(s)).join(',\n') + '],\n"rows":[\n' +
    rows.map(r => JSON.stringify(r)).join(',\n') + '\n]}\n');
}
