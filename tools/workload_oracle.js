// Writes tests/fixtures/views/workload.json: the daily load and the week summary as the web
// application computes them, with JavaScript's own Date (America/New_York), + and String,
// over generated documents whose assignments carry explicit estimates: sessions before the
// start, text and numeric "minutes", shared and missing ids, "inClass" and study plans.
// Run: node tools/workload_oracle.js > tests/fixtures/views/workload.json
'use strict';
process.env.TZ = 'America/New_York';

const xorshift32 = require('./xorshift32');

const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const m = (v, k) => (isObj(v) ? v[k] : undefined);
const pad = (n, w = 2) => String(n).padStart(w, '0');
const dayKey = (t) => {
  const d = new Date(t);
  return isNaN(d) ? 'NaN-NaN-NaN' : `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const startOfDay = (t) => { const d = new Date(t); d.setHours(0, 0, 0, 0); return d.getTime(); };
const addDays = (t, n) => { const d = new Date(t); d.setDate(d.getDate() + n); return d.getTime(); };
const sameDay = (a, b) => {
  const x = new Date(a); const y = new Date(b);
  return !isNaN(x) && !isNaN(y) && x.getFullYear() === y.getFullYear() && x.getMonth() === y.getMonth() && x.getDate() === y.getDate();
};
const dueTime = (a) => new Date(m(a, 'dueDate')).getTime();

function stableSorted(array, cmp) {
  let a = array.slice();
  for (let width = 1; width < a.length; width *= 2) {
    const out = [];
    for (let lo = 0; lo < a.length; lo += 2 * width) {
      let i = lo; const mid = Math.min(lo + width, a.length); let j = mid; const hi = Math.min(lo + 2 * width, a.length);
      while (i < mid && j < hi) out.push(cmp(a[j], a[i]) < 0 ? a[j++] : a[i++]);
      while (i < mid) out.push(a[i++]);
      while (j < hi) out.push(a[j++]);
    }
    a = out;
  }
  return a;
}
function visible(list) {
  const out = []; const series = {};
  for (const a of list) {
    if (!(isObj(a) && ((a.recurrence && a.recurrence !== 'none') || a.parentId))) { out.push(a); continue; }
    const key = String(a.parentId ? a.parentId : a.id);
    (series[key] = series[key] || []).push(a);
  }
  for (const key of Object.keys(series)) {
    const sorted = stableSorted(series[key], (x, y) => dueTime(x) - dueTime(y));
    out.push(sorted.find((x) => !isObj(x) || !x.completed) || sorted[sorted.length - 1]);
  }
  return out;
}

// Estimates for records with an explicit positive estimate.
function remaining(a, doc) {
  const all = doc.assignments;
  if (all.some((r) => m(r, 'studyFor') === m(a, 'id')) || m(a, 'inClass')) return 0;
  const minutes = Math.round(a.estMinutes);
  const done = a.doneMinutes > 0 ? Math.round(a.doneMinutes) : 0;
  const ids = new Set(all.filter(isObj).map((r) => r.id));
  const sessions = (doc.plan.sessions || []).filter((s) => ids.has(s.assignmentId));
  const sessionDone = Number(sessions.reduce((t, s) => t + (isObj(s) && s.done && s.assignmentId === a.id ? (s.minutes || 0) : 0), 0));
  const r = minutes - (sessionDone + done);
  return r >= 0 ? r : 0;
}

function byDay(start, days, doc) {
  const open = doc.assignments.filter((a) => !m(a, 'completed'));
  const vis = visible(open);
  const ids = new Set(doc.assignments.filter(isObj).map((r) => r.id));
  const sessions = doc.plan.sessions.filter((s) => ids.has(s.assignmentId) && !s.done);
  const planned = new Set(sessions.map((s) => String(s.assignmentId)));
  const firstKey = dayKey(start);
  const sums = {}; const lists = {};
  for (const s of sessions) {
    let k = String(s.dayKey);
    if (k < firstKey) k = firstKey;
    if (!(k in sums)) { sums[k] = 0; lists[k] = []; }
    sums[k] = sums[k] + (s.minutes === undefined ? null : s.minutes);
    const id = String(s.assignmentId);
    if (!lists[k].includes(id)) lists[k].push(id);
  }
  const out = [];
  if (!(days > 0)) return out;
  for (let i = 0; i < days; i++) {
    const date = startOfDay(addDays(start, i));
    const key = dayKey(date);
    const due = vis.filter((a) => !planned.has(String(m(a, 'id'))) && sameDay(dueTime(a), date));
    const extra = (lists[key] || []).map((id) => doc.assignments.find((r) => isObj(r) && r.id === id)).filter(Boolean);
    const plannedMins = key in sums ? Number(sums[key]) : 0;
    const minutes = due.reduce((t, a) => t + remaining(a, doc), 0) + plannedMins;
    out.push({ key, date, ids: [...due, ...extra].map((a) => String(m(a, 'id'))), minutes, plannedMins });
  }
  return out;
}

const next = xorshift32(3401);
const pick = (list) => list[next() % list.length];
const NOW = new Date(2025, 2, 7, 15, 0).getTime();  // Friday 7 March 2025, before the clock change
const docs = [];
for (let n = 0; n < 4; ++n) {
  const assignments = [];
  for (let i = 0; i < 14; ++i) {
    const a = { id: `a${i}`, estMinutes: 10 + (next() % 120), dueDate: `2025-03-${pad(5 + (next() % 14))}T${pad(next() % 24)}:30:00` };
    if (next() % 5 === 0) a.completed = true;
    if (next() % 6 === 0) a.inClass = true;
    if (next() % 4 === 0) a.doneMinutes = next() % 50;
    if (next() % 7 === 0) a.type = pick(['test', 'quiz']);
    assignments.push(a);
  }
  assignments.push({ id: 'r', recurrence: 'weekly', estMinutes: 30, dueDate: '2025-03-08T10:00:00' });
  assignments.push({ id: 'r2', parentId: 'r', estMinutes: 30, dueDate: '2025-03-15T10:00:00' });
  assignments.push({ id: 'sp', studyFor: 'a3', estMinutes: 25, dueDate: '2025-03-09T09:00:00', completed: true });
  const sessions = [];
  for (let i = 0; i < 10; ++i) {
    const s = { id: `s${i}`, assignmentId: `a${next() % 16}`, dayKey: `2025-03-${pad(1 + (next() % 20))}`,
      minutes: pick([15, 30, '30', 45, undefined, 20]) };
    if (s.minutes === undefined) delete s.minutes;
    if (next() % 5 === 0) s.done = true;
    sessions.push(s);
  }
  const doc = { assignments, plan: { sessions } };
  const cases = [0, -1, NaN, 1, 2.5, 7, 14].map((days) => ({ days: Number.isNaN(days) ? 'NaN' : days, result: byDay(NOW, days, doc) }));
  docs.push({ doc, now: NOW, cases });
}
console.log(`[\n${docs.map((c) => JSON.stringify(c)).join(',\n')}\n]`);
