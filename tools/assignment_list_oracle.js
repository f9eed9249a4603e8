// Writes tests/fixtures/views/assignment_list.json: generated planner documents listed the
// way the web application lists assignments, with JavaScript's own toLowerCase, includes,
// Date (America/New_York) and stable sort, under every filter name and a table of searches.
// Run: node tools/assignment_list_oracle.js > tests/fixtures/views/assignment_list.json
'use strict';
process.env.TZ = 'America/New_York';

const xorshift32 = require('./xorshift32');
const { isObj, dueTime, stableSorted, visible } = require('./planner_lists');

const member = (v, k) => (isObj(v) ? v[k] : undefined);
const startOfDay = (t) => { const d = new Date(t); d.setHours(0, 0, 0, 0); return d.getTime(); };
const sameDay = (a, b) => {
  const x = new Date(a); const y = new Date(b);
  return x.getFullYear() === y.getFullYear() && x.getMonth() === y.getMonth() && x.getDate() === y.getDate();
};
const done = (a) => !!member(a, 'completed');
const overdue = (a, now) => !done(a) && startOfDay(dueTime(a)) < startOfDay(now);
const tomorrowOf = (now) => { const d = new Date(now); d.setDate(d.getDate() + 1); return d.getTime(); };


function filtered(doc, filter, search, now) {
  const all = Array.isArray(doc.assignments) ? doc.assignments : [];
  let list = ['pending', 'overdue', 'today', 'tomorrow'].includes(filter) ? visible(all) : all.slice();
  if (filter === 'pending') list = list.filter((a) => !done(a));
  else if (filter === 'completed') list = list.filter(done);
  else if (filter === 'overdue') list = list.filter((a) => overdue(a, now));
  else if (filter === 'today') list = list.filter((a) => sameDay(dueTime(a), now));
  else if (filter === 'tomorrow') list = list.filter((a) => sameDay(dueTime(a), tomorrowOf(now)));
  if (search.length) {
    const q = search.toLowerCase();
    const classes = Array.isArray(doc.classes) ? doc.classes : [];
    list = list.filter((a) => {
      const title = member(a, 'title');
      if ((title === undefined ? '' : String(title)).toLowerCase().includes(q)) return true;
      const classId = member(a, 'classId');
      if (classId !== undefined && classId !== null) {
        const c = classes.find((x) => isObj(x) && typeof x.id === 'string' && x.id === String(classId));
        if (c && (c.name === undefined ? '' : String(c.name)).toLowerCase().includes(q)) return true;
      }
      const description = member(a, 'description');
      if ((description ? String(description) : '').toLowerCase().includes(q)) return true;
      if (isObj(doc.notes)) {
        const n = doc.notes[String(classId)];
        if ((n ? String(n) : '').toLowerCase().includes(q)) return true;
      }
      return false;
    });
  }
  return stableSorted(list, (a, b) => (done(a) && !done(b) ? 1 : done(b) && !done(a) ? -1 : dueTime(a) - dueTime(b)));
}

function counts(doc, now) {
  const all = Array.isArray(doc.assignments) ? doc.assignments : [];
  const tomorrow = tomorrowOf(now);
  return {
    total: all.length,
    pending: all.filter((a) => !done(a)).length,
    overdue: all.filter((a) => overdue(a, now)).length,
    today: all.filter((a) => sameDay(dueTime(a), now)).length,
    tomorrow: all.filter((a) => sameDay(dueTime(a), tomorrow)).length,
    completed: all.filter(done).length,
  };
}

const next = xorshift32(3001);
const pick = (list) => list[next() % list.length];
const titles = ['Math worksheet', ' math quiz', 'Essay on É', 'Essay on E\u0301', 'İstanbul report', 'null', null, 42,
  'Lab: cells', 'read ch. 4', '', 'MATH final', ['a', 'b']];
const dues = ['2025-03-08T23:59:00', '2025-03-09T00:00:00', '2025-03-09T23:59:00', '2025-03-10T08:00:00',
  '2025-03-07T23:59:00', '2025-11-02T01:30:00', '2025-11-01T23:59:00', 'not a date', undefined, 1741500000000];
const searches = ['', 'math', ' math', 'null', 'biology', 'lab notes', 'É', 'e\u0301', 'İ', 'i̇stanbul', '4', 'zzz'];
const filters = ['pending', 'overdue', 'today', 'tomorrow', 'completed', 'all', 'Pending', 'bogus'];

const docs = [];
for (let n = 0; n < 3; ++n) {
  const classes = [{ id: 'c1', name: 'Biology' }, { id: '7', name: 'Math & Art' }, { id: 'c3' }, 5, null];
  const assignments = [];
  for (let i = 0; i < 10; ++i) {
    const a = { id: `a${n}-${i}`, title: pick(titles), dueDate: pick(dues), completed: next() % 4 === 0 };
    const cls = next() % 5;
    if (cls === 1) a.classId = 'c1'; else if (cls === 2) a.classId = 7; else if (cls === 3) a.classId = null;
    else if (cls === 4) a.classId = 'c3';
    if (next() % 3 === 0) a.description = pick(['Lab notes due', '', 0, 'bring MATH book']);
    if (a.dueDate === undefined) delete a.dueDate;
    if (next() % 7 === 0) a.completed = pick([1, 'yes', 0, '']);
    assignments.push(a);
  }
  // A three-occurrence series, and odd entries.
  assignments.push({ id: `r${n}`, title: 'Weekly lab', recurrence: 'weekly', dueDate: '2025-03-09T10:00:00', classId: 'c1' });
  assignments.push({ id: `r${n}-2`, parentId: `r${n}`, title: 'Weekly lab', recurrence: 'none', dueDate: '2025-03-16T10:00:00' });
  assignments.push({ id: `r${n}-3`, parentId: `r${n}`, title: 'Weekly lab', dueDate: '2025-03-02T10:00:00', completed: n % 2 === 0 });
  assignments.push('text entry', null, 17);
  const doc = { classes, assignments, notes: n % 2 ? { c1: 'Bring lab notes', 7: 'mathematics' } : [] };
  for (const now of [Date.UTC(2025, 2, 9, 17, 0), Date.UTC(2025, 1, 1, 3, 0), Date.UTC(2025, 10, 2, 4, 30)]) {
    const cases = [];
    for (const filter of filters) {
      for (const search of searches) {
        cases.push({ filter, search, ids: filtered(doc, filter, search, now).map((a) => (isObj(a) ? a.id : JSON.stringify(a))) });
      }
    }
    docs.push({ doc, now, counts: counts(doc, now), cases });
  }
}
console.log(`[\n${docs.map((c) => JSON.stringify(c)).join(',\n')}\n]`);
