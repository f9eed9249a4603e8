#!/usr/bin/env node
// Month grids and weekday names as the web application computes them with JavaScript's Date in
// the zone of TZ, for every month of 2024 to 2026 and a set of odd "weekStart" settings.
//
//   for z in America/New_York Europe/Berlin; do TZ=$z node tools/calendar_grid_oracle.js; done \
//     > tests/fixtures/calendar/month_grids.tsv
// Each line: zone, weekStart as JSON, year, month, the first cell's ISO time, cells, leading cells,
// trailing cells, then the seven weekday names joined by ",".
'use strict';

const settings = [0, 1, 2, 6, 7, '1', -1, 8, 'junk', 1.5, -8, null, false, ''];
const names = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

function monthDays(d, ws) {
  const y = d.getFullYear(), m = d.getMonth();
  const first = new Date(y, m, 1), last = new Date(y, m + 1, 0);
  const n = last.getDate();
  const lead = (first.getDay() - ws + 7) % 7;
  const cells = [];
  for (let i = 0; i < lead; i++) cells.push([new Date(y, m, i - lead + 1), true]);
  for (let day = 1; day <= n; day++) cells.push([new Date(y, m, day), false]);
  const rem = (lead + n) % 7;
  if (rem !== 0) {
    const tail = 7 - rem;
    if (tail >= 1 && tail < 7) for (let day = 1; day <= tail; day++) cells.push([new Date(y, m + 1, day), true]);
  }
  return cells;
}

const lines = [];
for (const setting of settings) {
  const ws = setting ? Number(setting) : 0;
  const rotated = names.slice(ws).concat(names.slice(0, ws));
  for (let year = 2024; year <= 2026; year++) {
    for (let month = 0; month < 12; month++) {
      const cells = monthDays(new Date(year, month, 15, 12), ws);
      let lead = 0, trail = 0;
      while (lead < cells.length && cells[lead][1]) lead++;
      while (trail < cells.length - lead && cells[cells.length - 1 - trail][1]) trail++;
      lines.push([process.env.TZ, JSON.stringify(setting), year, month + 1, cells[0][0].toISOString(), cells.length,
        lead, trail, rotated.join(',')].join('\t'));
    }
  }
}
process.stdout.write(lines.join('\n') + '\n');
