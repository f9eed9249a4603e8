#!/usr/bin/env node
// Script string literals for 10,000 generated texts, checked by node: each case is the text
// (or, when it is not well-formed UTF-8, its bytes in hex) and the literal the shell must
// write for it. Every literal is evaluated here and must give back the text as decoded
// (TextDecoder's replacement of ill-formed bytes), and must hold "\/" for every "/".
//
//   node tools/js_string_fixture.js > tests/fixtures/web/js_strings.json
'use strict';
const xorshift32 = require('./xorshift32');

const next = xorshift32(20240519);
const pick = (list) => list[next() % list.length];

// Pieces a text is made of, weighted by repetition: what a literal must escape, what it must
// pass through, and what could end a script or a line early.
const pieces = [
  'a', 'Z', '7', ' ', 'x', 'assignment-1', 'q',
  '/', '/', '//', '</script>', '<!--', 'http://a.b/c?d=e&f#g',
  '"', '"', '\\', '\\', '\\"', '\'', '`', '${x}',
  '\n', '\r', '\t', '\b', '\f', '\v', '\0', '\x01', '\x1f', '\x7f', '\u0085',
  '\u2028', '\u2029', '\u2027', '\u202a',
  'é', 'ü', 'ß', '中', 'ش', '\u0301', '\ufeff', '\ufffd', '\ue000', '\uffff',
  '😀', '\u{1d11e}', '\u{10ffff}', '\u{1f469}\u200d\u{1f4bb}',
];
// Byte runs that are not UTF-8: a lone continuation byte, bytes that never occur, an overlong
// form, an encoded surrogate, a cut sequence, a code point past U+10FFFF.
const illFormed = [[0x80], [0xff], [0xc0, 0xaf], [0xed, 0xa0, 0x80], [0xe2, 0x82], [0xf4, 0x90, 0x80, 0x80], [0xf0, 0x9f, 0x98]];

const literalOf = (text) =>
  JSON.stringify([text]).slice(1, -1).replace(/\//g, '\\/').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');

const cases = [];
// A leading U+FEFF is text like any other, not a byte-order mark to drop.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
for (let n = 0; n < 10000; ++n) {
  const parts = [];
  const length = next() % 9;
  for (let i = 0; i < length; ++i) {
    parts.push(Buffer.from(pick(pieces), 'utf8'));
    if (n % 10 === 9 && next() % 3 === 0) parts.push(Buffer.from(pick(illFormed)));
  }
  const bytes = Buffer.concat(parts);
  const text = decoder.decode(bytes);
  const literal = literalOf(text);
  if (eval(literal) !== text || literal.replace(/\\\//g, '').includes('/')) throw new Error(`bad literal ${literal}`);
  const wellFormed = Buffer.from(text, 'utf8').equals(bytes);
  cases.push([wellFormed ? text : { hex: bytes.toString('hex') }, literal]);
}
process.stdout.write('[\n' + cases.map((c) => JSON.stringify(c)).join(',\n') + '\n]\n');
