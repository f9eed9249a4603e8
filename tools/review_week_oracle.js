// Writes tests/fixtures/views/review_weeks.json: where a week starts, which week is under
// review and whether the review is offered, as the web application computes them with
// JavaScript's own Date, for every weekday, several "weekStart" settings and weeks across
// the clock changes of America/New_York and Europe/Berlin.
// Run: node tools/review_week_oracle.js > tests/fixtures/views/review_weeks.json
'use strict';

const pad = (n, w = 2) => String(n).padStart(w, '0');
const dayKey = (t) => {
  const d = new Date(t);
  return isNaN(d) ? 'NaN-NaN-NaN' : `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const startOfDay = (t) => { const d = new Date(t); d.setHours(0, 0, 0, 0); return d.getTime(); };
const weekStartDate = (offset, ws, now) => {
  const d = new Date(startOfDay(now));
  const w = ws ? Number(ws) : 0;
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - ((d.getDay() - w + 7) % 7) + 7 * offset).getTime();
};
const reviewWeekStart = (ws, now) => {
  const s = weekStartDate(0, ws, now);
  const n = Math.round((startOfDay(now) - s) / 86400000);
  return n <= 1 ? weekStartDate(-1, ws, now) : s;
};
const shouldPrompt = (ws, now, seen) => {
  const d = new Date(now);
  if (!(d.getDay() === 1 || (d.getDay() === 0 && d.getHours() >= 10))) return false;
  return seen !== dayKey(reviewWeekStart(ws, now));
};

const out = [];
for (const zone of ['America/New_York', 'Europe/Berlin']) {
  process.env.TZ = zone;
  const moments = [];
  for (const [y, m, d] of [[2025, 2, 3], [2025, 9, 20], [2025, 2, 24], [2025, 9, 27]]) {
    for (let i = 0; i < 8; ++i) moments.push(new Date(y, m, d + i, 12, 0).getTime());
  }
  moments.push(new Date(2025, 2, 9, 9, 59).getTime(), new Date(2025, 2, 9, 10, 0).getTime(),
    new Date(2025, 2, 30, 9, 59).getTime(), new Date(2025, 2, 30, 10, 0).getTime(), new Date(2025, 10, 2, 0, 30).getTime());
  for (const now of moments) {
    for (const ws of [null, 0, 1, '1', 6]) {
      const seenKey = dayKey(reviewWeekStart(ws, now));
      out.push({
        zone, now, ws,
        starts: [-1, 0, 1].map((o) => weekStartDate(o, ws, now)),
        review: reviewWeekStart(ws, now),
        prompt: shouldPrompt(ws, now, undefined),
        promptSeen: shouldPrompt(ws, now, seenKey),
      });
    }
  }
}
console.log(`[\n${out.map((c) => JSON.stringify(c)).join(',\n')}\n]`);
