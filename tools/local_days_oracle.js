#!/usr/bin/env node
// The local days of instants as JavaScript's Date forms them, in zones west and east of UTC and
// on their daylight-saving days (Santiago skips its midnight of 7 September 2025): for each
// moment, its date, hour, minute and weekday, the start of its day, the next two midnights,
// 21:00 today and tomorrow, its day key and that of the same wall time a day before and after.
// A wall time a day away that falls in a clock change's gap is left out: there the shell takes
// the first valid time and JavaScript moves on by the gap.
//
//   node tools/local_days_oracle.js > tests/fixtures/dates/local_days.json
'use strict';

const days = {
  'America/New_York': [[2025, 3, 7], [2025, 3, 8], [2025, 3, 9], [2025, 11, 1], [2025, 11, 2], [2025, 12, 31]],
  'America/Santiago': [[2025, 9, 6], [2025, 9, 7], [2025, 4, 5], [2025, 4, 6], [2025, 3, 10]],
  'Europe/London': [[2025, 3, 29], [2025, 3, 30], [2025, 10, 25], [2025, 10, 26], [2024, 2, 29]],
  'Pacific/Auckland': [[2025, 4, 5], [2025, 4, 6], [2025, 9, 27], [2025, 9, 28], [2025, 1, 1]],
};
const times = [[0, 0], [0, 30], [1, 30], [10, 0], [21, 0], [23, 30], [23, 59]];
const pad = (n, width) => String(n).padStart(width, '0');
const key = (date) => `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
const seconds = (date) => date.getTime() / 1000;
// The moment of a wall time, or null where the zone skips it.
const existing = (y, m, d, h, min) => {
  const made = new Date(y, m, d, h, min);
  return made.getHours() === h && made.getMinutes() === min ? made : null;
};

const rows = [];
for (const [zone, list] of Object.entries(days)) {
  process.env.TZ = zone;
  for (const [y, m, d] of list) {
    for (const [h, min] of times) {
      const now = new Date(y, m - 1, d, h, min);
      const [ny, nm, nd] = [now.getFullYear(), now.getMonth(), now.getDate()];
      const before = existing(ny, nm, nd - 1, now.getHours(), now.getMinutes());
      const after = existing(ny, nm, nd + 1, now.getHours(), now.getMinutes());
      rows.push(JSON.stringify({
        zone,
        now: seconds(now),
        date: [ny, nm + 1, nd],
        hour: now.getHours(),
        minute: now.getMinutes(),
        weekday: now.getDay(),
        start: seconds(new Date(ny, nm, nd)),
        midnight1: seconds(new Date(ny, nm, nd + 1)),
        midnight2: seconds(new Date(ny, nm, nd + 2)),
        change1: seconds(new Date(ny, nm, nd, 21)),
        change2: seconds(new Date(ny, nm, nd + 1, 21)),
        key: key(now),
        keyBefore: before && key(before),
        dayBefore: before && seconds(before),
        dayAfter: after && seconds(after),
      }));
    }
  }
}
process.stdout.write('[\n' + rows.join(',\n') + '\n]\n');
