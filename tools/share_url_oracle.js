#!/usr/bin/env node
// The "add" URLs talvor-share writes, as node builds and reads them: the text cut to 300 and
// the label to 120 user-perceived characters (Intl.Segmenter), every byte outside RFC 3986's
// unreserved set written %XX, and each value read back with decodeURIComponent.
//
//   node tools/share_url_oracle.js > tests/fixtures/share/add_urls.json
//   node tools/share_url_oracle.js URL...   (prints each URL's items, decoded, as JSON)
'use strict';

function encode(text) {
  let out = '';
  for (const byte of Buffer.from(text, 'utf8')) {
    const c = String.fromCharCode(byte);
    out += /[A-Za-z0-9\-._~]/.test(c) ? c : '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

function cut(text, count) {
  const segments = Array.from(new Intl.Segmenter('en', { granularity: 'grapheme' }).segment(text), (s) => s.segment);
  return segments.slice(0, count).join('');
}

function items(url) {
  const query = url.slice(url.indexOf('?') + 1);
  return query.split('&').map((item) => {
    const [name, value] = item.split('=');
    return [name, decodeURIComponent(value)];
  });
}

if (process.argv.length > 2) {
  process.stdout.write(JSON.stringify(process.argv.slice(2).map(items)) + '\n');
  process.exit(0);
}

const family = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}';
const cases = [
  { text: 'Essay &=+#\n \u00e9', file: '/home/u/Talvor Planner/Inbox/X/100%.pdf', link: null },
  { text: '100%', file: null, link: 'https://e.org/a?b=c&d=e#f' },
  { text: 'x'.repeat(299) + family + 'tail', file: null, link: 'mailto:q@e.org' },
  { text: '\u00e9'.repeat(301), file: null, link: null },
  { text: '', file: null, link: null },
  { text: "!'()*~ ", file: '/a b/c+d', link: 'https://e.org/' },
];
const out = cases.map((c) => {
  let url = 'talvorplanner://add?text=' + encode(cut(c.text, 300));
  if (c.file !== null) url += '&file=' + encode(c.file);
  if (c.link !== null) url += '&url=' + encode(c.link) + '&label=' + encode(cut(c.text, 120));
  return { ...c, url, items: items(url) };
});
process.stdout.write(JSON.stringify(out, null, 1) + '\n');
