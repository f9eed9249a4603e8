// Writes tests/fixtures/views/due_moves.json: snoozing, rescheduling and moving due dates
// and the relative "deleted … ago" times, with JavaScript's own Date in America/New_York,
// around 31 January and both 2025 clock changes.
// Run: node tools/due_moves_oracle.js > tests/fixtures/views/due_moves.json
'use strict';
process.env.TZ = 'America/New_York';

const pad = (n, w = 2) => String(n).padStart(w, '0');
const dayKey = (d) => (isNaN(d) ? 'NaN-NaN-NaN' : `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`);
const stamp = (d) => (isNaN(d) ? 'NaN-NaN-NaNTNaN:NaN:NaN'
  : `${dayKey(d)}T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`);
const keyToDate = (k) => { const [y, m, d] = k.split('-').map(Number); return new Date(y, m - 1, d); };
const addDays = (t, n) => { const d = new Date(t); d.setDate(d.getDate() + n); return d; };

const snooze = (now) => [1, 2, 3, 7].map((n) => ({ days: n, date: addDays(now, n).getTime(), due: `${dayKey(addDays(now, n))}T23:59:00` }));
const rescheduled = (due, key) => {
  const cur = new Date(due); const day = keyToDate(key);
  if (isNaN(cur) || isNaN(day)) return { stamp: stamp(new Date(NaN)), target: null };
  const t = new Date(day.getFullYear(), day.getMonth(), day.getDate(), cur.getHours(), cur.getMinutes(), 0);
  return { stamp: stamp(t), target: t.getTime() };
};
const moved = (due, key) => {
  const cur = new Date(due);
  return `${key}T${isNaN(cur) ? '23:59:00' : stamp(cur).split('T')[1]}`;
};
const relTime = (now, at) => {
  if (!at) return 'never';
  const s = Math.max(0, Math.round((now - new Date(at).getTime()) / 1000));
  if (isNaN(s)) return 'NaNd ago';
  if (s < 60) return 'just now';
  if (s < 3600) return `${Math.floor(s / 60)}m ago`;
  if (s < 86400) return `${Math.floor(s / 3600)}h ago`;
  return `${Math.floor(s / 86400)}d ago`;
};

const nows = [new Date(2025, 0, 31, 22, 0, 0).getTime(), new Date(2025, 2, 8, 2, 30, 15, 250).getTime(),
  new Date(2025, 2, 9, 1, 45).getTime(), new Date(2025, 10, 1, 1, 30).getTime(), new Date(2025, 10, 2, 1, 30).getTime(),
  Date.UTC(2025, 10, 2, 6, 30), new Date(2025, 2, 3, 9, 0).getTime()];
const dues = ['2025-03-07T14:35:20', '2025-11-01T01:30:45', '2025-03-09T02:30:00', '2025-01-31T23:59:00', 'garbage', null];
const keys = ['2025-03-09', '2025-11-02', '2025-02-29', '2025-1-5', '2025-03', 'x-y-z'];
const ats = (now) => [new Date(now - 59500).toISOString(), new Date(now - 59400).toISOString(), new Date(now + 5000).toISOString(),
  new Date(now - 3600000).toISOString(), new Date(now - 90000000).toISOString(), '2025-03-01T10:00:00', 'no date', '', null];

const clocks = nows.map((now) => ({
  now,
  snooze: snooze(now),
  rel: ats(now).map((at) => ({ at, text: relTime(now, at) })),
}));
const moves = dues.flatMap((due) => keys.map((key) => ({ due, key, rescheduled: rescheduled(due, key), moved: moved(due, key) })));
const lines = (list) => list.map((c) => JSON.stringify(c)).join(',\n');
console.log(`{"clocks":[\n${lines(clocks)}\n],\n"moves":[\n${lines(moves)}\n]}`);
