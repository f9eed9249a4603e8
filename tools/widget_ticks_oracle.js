#!/usr/bin/env node
// Tick file names as node writes them: for three fixed and 10,000 generated identifiers, the
// identifier and Buffer.from(id).toString('base64url'), which must decode back to it.
//
//   node tools/widget_ticks_oracle.js > tests/fixtures/widget/tick_names.json
'use strict';
const xorshift32 = require('./xorshift32');

const next = xorshift32(20251215);
const pieces = ['a', 'Z', '0', '~', '?', '/', '+', '=', '-', '_', ' ', '.', '"', '\\', '\u00ff', '\u00e9', 'e\u0301',
                '\u4e2d', '\u2028', '\u0000', '\ud83d\ude00'];
const ids = ['~~~', '???', '\u00ff\u00ff'];
while (ids.length < 10003) {
  let id = '';
  for (let n = 1 + next() % 12; n > 0; --n) {
    if (next() % 4 === 0) {
      let code = next() % 0x110000;
      if (code >= 0xd800 && code < 0xe000) code = 0xfffd;  // no lone surrogates: they are no UTF-8
      id += String.fromCodePoint(code);
    } else {
      id += pieces[next() % pieces.length];
    }
  }
  ids.push(id);
}
const rows = ids.map((id) => {
  const name = Buffer.from(id, 'utf8').toString('base64url');
  if (Buffer.from(name, 'base64url').toString('utf8') !== id) throw new Error('no round trip for ' + JSON.stringify(id));
  return JSON.stringify([id, name]);
});
process.stdout.write('[\n' + rows.join(',\n') + '\n]\n');
