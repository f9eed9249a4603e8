#!/usr/bin/env node
// The snapshot text the page posts for a planner of COUNT items (default 10,000), built as the
// display benchmark's page builds it (bench/display/display-bench.js) from the sample planner:
//   node tools/planner_snapshot_text.js [COUNT]
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const window = {};
vm.runInNewContext(fs.readFileSync(path.join(__dirname, '../tests/fixtures/web/sample-planner.js'), 'utf8'), { window });
// A fixed moment, so that every run reads the same text.
const state = window.samplePlanner(new Date(2025, 2, 10, 9, 46, 40));
const count = Number(process.argv[2] || 10000);
const items = [];
for (let i = 0; i < count; i++) {
  const base = state.items[i % state.items.length];
  items.push(Object.assign({}, base, { id: base.id + '-' + i, title: base.title + ' ' + i }));
}
const snapshot = {
  signedIn: true, locked: false, booting: false, classes: state.classes, dueToday: 2, next: [],
  focusMins: 50, presets: [], items, schedule: state.schedule,
  timer: {
    state: 'ready', running: false, secs: 1500, total: 1500, endAt: 0, classId: '', sessionTitle: '',
    kind: 'focus', ringing: false,
  },
};
process.stdout.write(JSON.stringify(snapshot));
