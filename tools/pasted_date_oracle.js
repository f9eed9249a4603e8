// Writes tests/fixtures/views/pasted_dates.json: pasted date cells read the way the web
// application reads them, with V8's own Date in America/New_York on a fixed clock: the cell
// alone, then the cell, a blank and the current year; the local day of the result.
// Run: node tools/pasted_date_oracle.js > tests/fixtures/views/pasted_dates.json
'use strict';
process.env.TZ = 'America/New_York';

const NOW = Date.UTC(2025, 2, 9, 17, 0);  // 9 March 2025, 13:00 in New York
const pad = (n, w = 2) => String(n).padStart(w, '0');
const dayKey = (d) => `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const pasted = (text) => {
  let d = new Date(text);
  if (isNaN(d)) d = new Date(`${text} ${new Date(NOW).getFullYear()}`);
  return isNaN(d) ? null : dayKey(d);
};

const cells = ['2025-02-03', '3/4', 'March 3', '3 March', 'Mar 3', '03-Mar', 'foo', 'TBD', '13/45', 'March 3rd',
  '2025-02-30', '', ' ', '12/25/2026', 'Mar 3, 2023 10:00', 'Tuesday', 'Mar 3 10pm', '2025-03-09T23:30:00Z',
  '2024-12-25', 'Sept 5', 'next week', '5', '1/2/3'];
console.log(JSON.stringify({ now: NOW, cases: cells.map((cell) => ({ cell, day: pasted(cell) })) }, null, 1));
