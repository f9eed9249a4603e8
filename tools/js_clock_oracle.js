// Writes tests/fixtures/quickadd/clock_cases.json: JavaScript Date's local-time answers around
// the offset changes of a few zones, for the clock tests that run without node. Each case sets
// hours and minutes on a local day (new Date(y, m, d).setHours(h, min)) and reads the result back.
//
//   node tools/js_clock_oracle.js
'use strict';

const fs = require('fs');
const path = require('path');

const zones = ['UTC', 'America/New_York', 'Europe/Berlin', 'Asia/Kolkata', 'Australia/Lord_Howe', 'Pacific/Apia'];
const common = [[2026, 2, 8], [2026, 10, 1], [2026, 2, 29], [2026, 9, 25], [2026, 5, 10], [2024, 1, 29]];

// The local days of 2020 to 2030 on which the zone's offset changes, and around Samoa's skipped
// 30 December 2011.
function changeDays(zone) {
  process.env.TZ = zone;
  const found = zone === 'Pacific/Apia' ? [[2011, 11, 29], [2011, 11, 30], [2011, 11, 31]] : [];
  for (let t = Date.UTC(2020, 0, 1); t < Date.UTC(2031, 0, 1); t += 86400000) {
    const a = new Date(t), b = new Date(t + 86400000);
    if (a.getTimezoneOffset() !== b.getTimezoneOffset()) found.push([a.getFullYear(), a.getMonth(), a.getDate()]);
  }
  return found;
}
const times = [[0, 0], [1, 30], [2, 30], [3, 0], [25, 0], [-1, 59], [23, 59], [0, 1500]];

const pad = n => (n < 10 ? '0' : '') + n;
const out = [];
for (const zone of zones) {
  const days = common.concat(changeDays(zone));
  process.env.TZ = zone;
  for (const [y, m, d] of days) {
    const day = Date.UTC(y, m, d) / 86400000;
    for (const [h, min] of times) {
      // MakeDate(MakeDay(y, m, d), MakeTime(h, min)) through the zone: the clock's setHours.
      const t = new Date(y, m, d, h, min);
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
