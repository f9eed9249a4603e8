// Writes tests/fixtures/session-page.json: node's Base64 of the blocked-site page for 65 s and
// for 0 s (built for 1 s), from the template the shell compiles in.
// Run: node tools/session_page_oracle.js
const fs = require('fs');
const path = require('path');
const source = fs.readFileSync(path.join(__dirname, '../App/Features/FocusGuard/DistractionShield.cpp'), 'utf8');
const block = source.match(/sessionPageHTML =\n([\s\S]*?);\n/)[1];
const template = eval(block.split('\n').map((l) => l.trim()).filter(Boolean).join(' + '));
const page = (site, secs) =>
  'data:text/html;charset=utf-8;base64,' +
  Buffer.from(template.replaceAll('__SITE__', site).replaceAll('__SECS__', String(Math.max(secs, 1))), 'utf8').toString('base64');
const out = [
  { site: 'example.org', secs: 65, page: page('example.org', 65) },
  { site: 'example.org', secs: 0, page: page('example.org', 0) },
];
fs.writeFileSync(path.join(__dirname, '../tests/fixtures/session-page.json'), JSON.stringify(out, null, 1) + '\n');
