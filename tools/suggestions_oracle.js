// Writes tests/fixtures/studyplans/suggestions.json: the study-plan offer, the suggested
// sessions and the day for one more session, transcribed into JavaScript and run on
// generated parents at nows around the 2026 daylight-saving changes of New York and Berlin.
// Estimates are the parent's own "estMinutes", or the base figure of its type when unset.
// Run: node tools/suggestions_oracle.js [seed] > tests/fixtures/studyplans/suggestions.json
'use strict';
const xorshift32 = require('./xorshift32');

const random = xorshift32(Number(process.argv[2] || 20260308));
const pick = (list) => list[random() % list.length];

const labels = {
  test: ['Review notes', 'Practice problems', 'Weak spots', 'Final review', 'Last recap'],
  quiz: ['Review notes', 'Practice problems', 'Final review'],
  project: ['Outline & plan', 'First pass', 'Build it out', 'Revise', 'Finish & check'],
  essay: ['Outline', 'First draft', 'Revise', 'Proofread'],
};
const base = { test: 120, quiz: 45, essay: 150, project: 180, homework: 40, assignment: 45, other: 30 };
const DAY = 86400000;
const startOfDay = (t) => { const d = new Date(t); d.setHours(0, 0, 0, 0); return d.getTime(); };
const addDays = (t, n) => { const d = new Date(t); d.setDate(d.getDate() + n); return d.getTime(); };
const pad = (n, w) => String(n).padStart(w, '0');
const dayKey = (t) => { const d = new Date(t); return `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1, 2)}-${pad(d.getDate(), 2)}`; };
const dueDay = (a) => startOfDay(new Date(a.dueDate).getTime());
const minutes = (a) => (a.estMinutes > 0 ? Math.round(a.estMinutes) : (base[a.type] || 45));
const done = (a) => (a.doneMinutes > 0 ? Math.round(a.doneMinutes) : 0);

const shouldOffer = (a, now) => {
  if (!a || a.studyFor || a.inClass) return false;
  if (!Object.keys(labels).includes(a.type)) return false;
  return !(Math.floor((dueDay(a) - startOfDay(now)) / DAY) < 2);
};
const suggest = (p, now) => {
  if (!p || p.inClass) return [];
  const today = startOfDay(now);
  const dayBefore = addDays(dueDay(p), -1);
  const last = today > dayBefore ? today : dayBefore;
  const span = Math.floor((last - today) / DAY) + 1;
  if (span < 1) return [];
  const remaining = minutes(p) - (0 + done(p));
  if (!(remaining > 0)) return [];
  const count = Math.max(2, Math.min(5, span, Math.ceil(remaining / 45)));
  if (!(Number.isFinite(count) && count > 0)) return [];
  const each = Math.max(15, Math.round(remaining / count / 5) * 5);
  const titles = labels[String(p.type)] || labels.test;
  const gap = Math.max(1, Math.floor(span / count));
  const lastLength = Math.max(15, remaining - (count - 1) * each);
  const out = [];
  for (let i = 0; i < count; i++) {
    const d = addDays(last, -((count - 1 - i) * gap));
    out.push([dayKey(today > d ? today : d), titles[Math.min(i, titles.length - 1)], i === count - 1 ? lastLength : each]);
  }
  return out;
};
const sessionDate = (p, now) => {
  const today = startOfDay(now);
  const due = dueDay(p);
  const days = Math.round((due - today) / DAY);
  const candidate = days > 4 ? addDays(today, Math.max(days - 4, 1)) : today;
  const capped = due < candidate ? due : candidate;
  return dayKey(today > capped ? today : capped);
};

const zones = { 'America/New_York': ['2026-03-07T12:00:00', '2026-03-07T23:30:00', '2026-03-08T01:30:00', '2026-03-08T03:30:00',
  '2026-03-09T09:00:00', '2026-10-31T23:00:00', '2026-11-01T01:30:00', '2026-11-02T08:00:00', '2026-05-06T10:00:00'],
'Europe/Berlin': ['2026-03-28T12:00:00', '2026-03-29T01:30:00', '2026-03-29T03:30:00', '2026-10-24T23:30:00',
  '2026-10-25T02:30:00', '2026-10-26T07:00:00'] };
const types = ['test', 'quiz', 'essay', 'project', 'homework', 'Test', 7];
const cases = [];
for (const [zone, nows] of Object.entries(zones)) {
  process.env.TZ = zone;
  for (const local of nows) {
    const now = new Date(local).getTime();
    for (let k = 0; k < 14; k++) {
      const parent = { id: 'p', type: pick(types) };
      const when = random() % 10;
      if (when === 0) {
        // no due date
      } else if (when === 1) {
        parent.dueDate = 'not a date';
      } else {
        const due = addDays(startOfDay(now), -3 + (random() % 34));
        parent.dueDate = dayKey(due) + pick(['T23:59:00', 'T00:00:00', 'T08:30:00', 'T02:30:00']);
      }
      const est = random() % 13;
      if (est > 0) parent.estMinutes = (est - 1) * 50;
      if (random() % 5 === 0) parent.doneMinutes = (random() % 8) * 25;
      if (random() % 12 === 0) parent.inClass = true;
      cases.push({ zone, now, parent, offer: shouldOffer(parent, now), suggestions: suggest(parent, now),
        date: sessionDate(parent, now) });
    }
  }
}
console.log(JSON.stringify(cases));
