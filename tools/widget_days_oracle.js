#!/usr/bin/env node
// The local days the widgets' timelines count, as JavaScript's Date forms them, in two zones
// and on their daylight-saving days: for each moment, the start of its day, the next two
// midnights, 21:00 today and tomorrow, its day key and that of the same wall time a day before.
//
//   node tools/widget_days_oracle.js > tests/fixtures/widget/local_days.json
'use strict';

const days = {
  'America/New_York': [[2025, 3, 7], [2025, 3, 8], [2025, 3, 9], [2025, 11, 1], [2025, 11, 2], [2025, 12, 31]],
  'America/Santiago': [[2025, 9, 6], [2025, 9, 7], [2025, 4, 5], [2025, 4, 6], [2025, 3, 10]],
};
const times = [[0, 30], [1, 30], [10, 0], [21, 0], [23, 30]];
const pad = (n, width) => String(n).padStart(width, '0');
const key = (date) => `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
const seconds = (date) => date.getTime() / 1000;

const rows = [];
for (const [zone, list] of Object.entries(days)) {
  process.env.TZ = zone;
  for (const [y, m, d] of list) {
    for (const [h, min] of times) {
      const now = new Date(y, m - 1, d, h, min);
      const [ny, nm, nd] = [now.getFullYear(), now.getMonth(), now.getDate()];
      rows.push(JSON.stringify({
        zone,
        now: seconds(now),
        start: seconds(new Date(ny, nm, nd)),
        midnight1: seconds(new Date(ny, nm, nd + 1)),
        midnight2: seconds(new Date(ny, nm, nd + 2)),
        change1: seconds(new Date(ny, nm, nd, 21)),
        change2: seconds(new Date(ny, nm, nd + 1, 21)),
        key: key(now),
        keyBefore: key(new Date(ny, nm, nd - 1, now.getHours(), now.getMinutes())),
      }));
    }
  }
}
process.stdout.write('[\n' + rows.join(',\n') + '\n]\n');
