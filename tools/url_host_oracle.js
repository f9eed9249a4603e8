// Writes tests/fixtures/views/url_hosts.json: the host shown beside a link, as the web
// application takes it from new URL(address).hostname without a leading "www.", over
// generated plain ASCII http(s) addresses (user information, ports, upper case, paths,
// queries and fragments; no international, numeric or percent-encoded hosts).
// Run: node tools/url_host_oracle.js > tests/fixtures/views/url_hosts.json
'use strict';

const xorshift32 = require('./xorshift32');

const next = xorshift32(4242);
const pick = (list) => list[next() % list.length];
const labels = ['www', 'WWW', 'docs', 'Example', 'my-site', 'a', 'x1', 'school', 'CDN', 'wwwx'];
const tlds = ['org', 'COM', 'edu', 'io'];
const out = [];
for (let i = 0; i < 300; ++i) {
  const host = Array.from({ length: 1 + (next() % 3) }, () => pick(labels)).join('.') + '.' + pick(tlds);
  const scheme = pick(['http', 'https', 'HTTPS', 'Http']);
  const user = pick(['', '', 'me@', 'me:pw@', 'a@b@']);
  const port = pick(['', '', ':8080', ':443', ':']);
  const rest = pick(['', '/', '/path/to', '?q=1', '#frag', '/a?b#c', '\\back']);
  const slashes = pick(['//', '//', '/', '///']);
  const address = `${scheme}:${slashes}${user}${host}${port}${rest}`;
  let hostname;
  try {
    hostname = new URL(address).hostname;
  } catch {
    continue;
  }
  out.push({ address, host: hostname.startsWith('www.') ? hostname.slice(4) : hostname });
}
console.log(`[\n${out.map((c) => JSON.stringify(c)).join(',\n')}\n]`);
