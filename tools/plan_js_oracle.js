// Writes tests/fixtures/plan/plan_js.json: what the planner page's own expressions give for
// integer parsing, clock texts, Math.max/min, the session order's localeCompare, iCalendar
// date texts (Date.UTC and new Date(y, m, d, h, mi, s) per zone) and the date styles of Intl.
// Numbers are written as text so that -0, NaN and the infinities survive JSON.
// Run: node tools/plan_js_oracle.js > tests/fixtures/plan/plan_js.json
'use strict';

const num = (x) => (Object.is(x, -0) ? '-0' : String(x));

const intTexts = ['', 'abc', ' -12abc ', '007', '0x1F', '1e3', '  42px', '+-3', '-0', '+5', '-', '12.7',
  '\u0663', '\u00A0 8', '99999999999999999999999', '3 4', '\t-7\n', '+0', ' +'];
const parseInts = intTexts.map((t) => [t, num(parseInt(t, 10))]);

const toMin = (t) => { const [h, m] = String(t).split(':').map(Number); return (h || 0) * 60 + (m || 0); };
const clockTexts = ['9', '09:30', '7:5', '', 'abc', '10:30:15', '24:00', ':30', '1:', ' 8 : 15 ', '-1:30',
  '0x10:1e1', '1.5:0.5', 'Infinity:0', '12:abc'];
const toMins = clockTexts.map((t) => [t, num(toMin(t))]);

const hhmm = (m) => String(Math.floor(m / 60)).padStart(2, '0') + ':' + String(m % 60).padStart(2, '0');
const minuteValues = [545, 1440, 90.5, 0, 5, 59, 600, -30, 1e21, NaN, 0.1];
const minToHHMMs = minuteValues.map((m) => [num(m), hhmm(m)]);

const lists = [[], [3, NaN, 1], [-0, 0], [0, -0], [1, 2, 3], [NaN], [-Infinity, 5], [2, NaN, NaN]];
const maxMin = lists.map((l) => [l.map(num), num(Math.max(...l)), num(Math.min(...l))]);

const keys = ['2025-10-02', '2025-9-30', '2025-09-30', '2025-10-2', '2026-01-01', '2025-1-1', 'undefined',
  '', 'NaN-NaN-NaN', '2025-12-31', '2025-02-28', 'null', '2025-10-02a', 'A', 'a'];
const compares = [];
for (const a of keys) for (const b of keys) compares.push([a, b, Math.sign(a.localeCompare(b, 'en-US'))]);

const icsTexts = ['20250110T120000Z', '20250110', '20250309T023000', '20251102T013000', '20250110T120000',
  '20251332T256161Z', '10000101T000000', '20240229', '20250229T120000', '00000101T000000Z'];
const zones = ['America/New_York', 'Europe/Berlin', 'UTC'];
const icsDates = [];
for (const zone of zones) {
  process.env.TZ = zone;
  for (const t of icsTexts) {
    const [y, mo, d, h = 0, mi = 0, s = 0] = [t.slice(0, 4), t.slice(4, 6), t.slice(6, 8), t.slice(9, 11), t.slice(11, 13),
      t.slice(13, 15)].map((x) => Number(x || 0));
    const local = new Date(y, mo - 1, d, h, mi, s);
    if (y < 100) local.setFullYear(y);
    const utc = Date.UTC(y, mo - 1, d, h, mi, s);
    icsDates.push([zone, t, num(t.endsWith('Z') ? (y < 100 ? new Date(utc).setUTCFullYear(y) : utc) : local.getTime())]);
  }
}

const styles = [];
for (const zone of zones) {
  for (const ms of [0, 1741000000000, 1762000000000, 1709164800000, -30610224000000]) {
    const part = (o) => new Intl.DateTimeFormat('en-US', Object.assign({ timeZone: zone }, o)).format(ms);
    styles.push([zone, num(ms), part({ weekday: 'long' }), part({ weekday: 'short' }),
      part({ month: 'short', day: 'numeric' })]);
  }
}

// new Date(y, m - 1, d, 0, minutes): the spring gap, the fall overlap, minutes past a day.
const dateAts = [];
for (const zone of ['America/New_York', 'Europe/Berlin']) {
  process.env.TZ = zone;
  for (const [y, m, d] of [[2025, 3, 9], [2025, 3, 30], [2025, 11, 2], [2025, 10, 26], [2025, 6, 1]]) {
    for (const minutes of [0, 90.9, 150, 125, 1500, 1439, -30, 2.5e6]) {
      dateAts.push([zone, y, m, d, minutes, num(new Date(y, m - 1, d, 0, Math.trunc(minutes)).getTime())]);
    }
  }
}

process.stdout.write(JSON.stringify({ parseInts, toMins, minToHHMMs, maxMin, compares, icsDates, styles, dateAts }, null, 0) + '\n');
