// Writes tests/fixtures/quickadd/clock_cases.json: JavaScript Date's local-time answers around
// the offset changes of a few zones, for the clock tests that run without node. Each case sets
// hours and minutes on a local day (new Date(y, m, d).setHours(h, min)) and reads the result back.
//
//   node tools/js_clock_oracle.js
'use strict';

const fs = require('fs');
const path = require('path');

const zones = ['UTC', 'America/New_York', 'Europe/Berlin'];
const days = [[2026, 2, 8], [2026, 10, 1], [2026, 2, 29], [2026, 9, 25], [2026, 5, 10], [2024, 1, 29]];
const times = [[0, 0], [1, 30], [2, 30], [3, 0], [25, 0], [-1, 59], [23, 59], [0, 1500]];

const pad = n => (n < 10 ? '0' : '') + n;
const out = [];
for (const zone of zones) {
  process.env.TZ = zone;
  for (const [y, m, d] of days) {
    const base = new Date(2000, 0, 1);
    base.setFullYear(y, m, d);
    base.setHours(0, 0, 0, 0);
    const day = Math.floor((base.getTime() - base.getTimezoneOffset() * 60000) / 86400000);
    for (const [h, min] of times) {
      const t = new Date(base.getTime());
      t.setHours(h, min);
      const local = t.getTime() - t.getTimezoneOffset() * 60000;
      const stamp = `${t.getFullYear()}-${pad(t.getMonth() + 1)}-${pad(t.getDate())}T${pad(t.getHours())}:` +
                    `${pad(t.getMinutes())}:${pad(t.getSeconds())}`;
      out.push({ zone, day, h, min, utc: t.getTime(), wall: [Math.floor(local / 86400000), t.getHours(), t.getMinutes()],
                 stamp, weekday: t.getDay() });
    }
  }
}
const file = path.join(__dirname, '..', 'tests', 'fixtures', 'quickadd', 'clock_cases.json');
fs.writeFileSync(file, JSON.stringify(out) + '\n');
