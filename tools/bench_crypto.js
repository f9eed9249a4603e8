// Node's timings of the same primitives bench/bench_crypto.cpp measures, one "name ms"
// line per operation, in milliseconds: PBKDF2-HMAC-SHA256 at 600000 rounds, and sealing and
// opening a field envelope (base64 and UTF-8 included) of 1 KB, 64 KB and 1 MB.
'use strict';

const crypto = require('crypto');

function time(run, minMs = 300) {
  let n = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do { run(); n++; elapsed = Number(process.hrtime.bigint() - start) / 1e6; } while (elapsed < minMs);
  return elapsed / n;
}

const key = Buffer.alloc(32, 7);
const seal = (text) => {
  const iv = crypto.randomBytes(12);
  const cipher = crypto.createCipheriv('aes-256-gcm', key, iv);
  const ct = Buffer.concat([cipher.update(text, 'utf8'), cipher.final(), cipher.getAuthTag()]);
  return 'ENC1:' + iv.toString('base64') + ':' + ct.toString('base64');
};
const open = (envelope) => {
  const [, iv, data] = envelope.split(':');
  const sealed = Buffer.from(data, 'base64');
  const decipher = crypto.createDecipheriv('aes-256-gcm', key, Buffer.from(iv, 'base64'));
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  return Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]).toString('utf8');
};

const out = { pbkdf2: time(() => crypto.pbkdf2Sync('correct horse', Buffer.alloc(16, 1), 600000, 32, 'sha256'), 1000) };
for (const size of [1024, 65536, 1048576]) {
  const text = 'x\u00e9'.repeat(size / 3) + 'x'.repeat(size % 3);
  const envelope = seal(text);
  out['seal' + size] = time(() => seal(text));
  out['open' + size] = time(() => open(envelope));
}
for (const [name, ms] of Object.entries(out)) process.stdout.write(name + ' ' + ms + '\n');
