// Node as the oracle of the field envelope, the key record and recovery-code reading.
//   node tools/crypto_oracle.js > tests/fixtures/crypto/interop.json
//     writes sealed fields with fixed nonces, envelopes to open (re-spaced, unpadded),
//     key records made with WebCrypto, atob answers and upper-cased codes.
//   node tools/crypto_oracle.js open < record.json
//     reads {"record", "passphrase", "code"} and prints the master key each secret unlocks,
//     through pbkdf2Sync and through WebCrypto, as {"node": {...}, "webcrypto": {...}}.
'use strict';

const crypto = require('crypto');
const xorshift32 = require('./xorshift32');
const { subtle } = crypto.webcrypto;

const hex = (bytes) => Buffer.from(bytes).toString('hex');
const b64 = (bytes) => Buffer.from(bytes).toString('base64');
const fromB64 = (text) => Buffer.from(atob(text), 'latin1');

function seal(keyHex, ivHex, plaintext) {
  const cipher = crypto.createCipheriv('aes-256-gcm', Buffer.from(keyHex, 'hex'), Buffer.from(ivHex, 'hex'));
  const ct = Buffer.concat([cipher.update(Buffer.from(plaintext, 'utf8')), cipher.final(), cipher.getAuthTag()]);
  return 'ENC1:' + b64(Buffer.from(ivHex, 'hex')) + ':' + b64(ct);
}

// Plaintexts long enough to be left out of the fixture are rebuilt from a unit and a count.
const expand = (c) => (c.repeat ? c.unit.repeat(c.repeat) : c.plaintext);

function sealedCases(next) {
  const byte = () => next() & 0xff;
  const bytesHex = (n) => hex(Array.from({ length: n }, byte));
  const cases = [
    { plaintext: '' },
    { plaintext: '[]' },
    { plaintext: '{"title":"Chapter 5 quiz","minutes":30}' },
    { plaintext: 'Caf\u00e9 \u00fcber \u0441\u043b\u043e\u0432\u043e \u65e5\u672c' },
    { plaintext: 'astral \u{1F600}\u{1D11E} end' },
    { unit: '{"id":"a1","title":"Essay \u00e9"},', repeat: 3300 },
  ];
  return cases.map((c) => {
    const keyHex = bytesHex(32);
    const ivHex = bytesHex(12);
    const envelope = seal(keyHex, ivHex, expand(c));
    const out = { ...c, key: keyHex, iv: ivHex };
    if (c.repeat) out.sha256 = crypto.createHash('sha256').update(envelope).digest('hex');
    else out.envelope = envelope;
    return out;
  });
}

// Node's own envelopes, then the same written the way a lenient reader must still take them.
function openCases(next) {
  const keyHex = hex(Array.from({ length: 32 }, () => next() & 0xff));
  const texts = ['', 'x', 'plain \u00e9\u{1F600}', '{"a":[1,2,3]}'];
  const out = [];
  for (const text of texts) {
    const env = seal(keyHex, hex(Array.from({ length: 12 }, () => next() & 0xff)), text);
    const [, iv, ct] = env.split(':');
    const spaced = (s) => s.replace(/(.{4})/g, '$1 \n\t').trim();
    out.push({ key: keyHex, plaintext: text, envelope: env });
    out.push({ key: keyHex, plaintext: text, envelope: 'ENC1:' + iv.replace(/=+$/, '') + ':' + ct.replace(/=+$/, '') });
    out.push({ key: keyHex, plaintext: text, envelope: 'ENC1: ' + spaced(iv) + ' :\r\n' + spaced(ct) });
  }
  return out;
}

async function webCryptoRecord(passphrase, code, iterations, next) {
  const bytes = (n) => Uint8Array.from({ length: n }, () => next() & 0xff);
  const master = bytes(32);
  const salt = bytes(16);
  const normalized = code.toUpperCase().replace(/[^A-Z0-9]/g, '');
  const wrapWith = async (secret) => {
    const base = await subtle.importKey('raw', new TextEncoder().encode(secret), 'PBKDF2', false, ['deriveKey']);
    const key = await subtle.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, base,
                                       { name: 'AES-GCM', length: 256 }, false, ['encrypt']);
    const iv = bytes(12);
    const ct = new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv }, key, master));
    return { iv: b64(iv), ct: b64(ct) };
  };
  const record = {
    v: 1,
    kdf: { name: 'PBKDF2', hash: 'SHA-256', iters: iterations, salt: b64(salt) },
    wrapped: { passphrase: await wrapWith(passphrase), recovery: await wrapWith(normalized) },
  };
  return { record, passphrase, code, masterKey: hex(master) };
}

// Derivations and single wraps with everything given, for byte-exact checks.
function derivations(next) {
  const out = [];
  for (const [secret, iterations] of [['correct horse', 1000], ['', 1], ['p\u00e4ss \u{1F511}', 3], ['ABCDEFGHJKLMNPQRSTUV', 1000]]) {
    const salt = Buffer.from(Array.from({ length: 16 }, () => next() & 0xff));
    const derived = crypto.pbkdf2Sync(Buffer.from(secret, 'utf8'), salt, iterations, 32, 'sha256');
    const master = Buffer.from(Array.from({ length: 32 }, () => next() & 0xff));
    const iv = Buffer.from(Array.from({ length: 12 }, () => next() & 0xff));
    const cipher = crypto.createCipheriv('aes-256-gcm', derived, iv);
    const ct = Buffer.concat([cipher.update(master), cipher.final(), cipher.getAuthTag()]);
    out.push({ secret, salt: hex(salt), iterations, derived: hex(derived), masterKey: hex(master), iv: hex(iv),
               wrapped: { iv: b64(iv), ct: b64(ct) } });
  }
  return out;
}

function atobCases(next) {
  const pieces = ['Y', 'Q', 'a', 'Zm9v', 'YmFy', '=', '==', '===', ' ', '\t', '\n', '\f', '\r', '\v', '-', '_',
                  '+', '/', '0', '9', 'z', '\u00a0', '\u00e9', '.', 'A'];
  const texts = new Set(['', 'YQ', 'YQ=', 'YQ==', 'YQ===', 'YR==', 'Y Q = =', 'YQ=a', '-_', 'Zg', 'Zm8', 'Zm9v',
                         '=', 'A', 'AB=C', 'ab\u00a0cd', 'ab\vcd', '\fZm9v\r\n', 'Z===', 'ZZ==', 'ZZZ=']);
  while (texts.size < 600) {
    let text = '';
    const length = next() % 12;
    for (let i = 0; i < length; i++) text += pieces[next() % pieces.length];
    texts.add(text);
  }
  return [...texts].map((text) => {
    try {
      return { text, bytes: hex(Buffer.from(atob(text), 'latin1')) };
    } catch {
      return { text, bytes: null };
    }
  });
}

function upperCases() {
  const texts = ['abcde-fghjk-lmnpq-rstuv', ' ab cd ef ', 'stra\u00dfe', '\ufb01x', '\u0131i\u0130', '\u00e9t\u00e9',
                 'k7q2m_x', 'a1-b2\u00a0c3', '\u03c3\u03c2\u0391', '\u043a\u043e\u0434', '\u0149n', '\u1e9e', 'o0i1l',
                 '\u{1F600}abc', '\u01c6\u01c5', '\u1f80'];
  return texts.map((text) => ({ text, normalized: text.toUpperCase().replace(/[^A-Z0-9]/g, '') }));
}

async function fixture() {
  const next = xorshift32(20240914);
  const records = [
    await webCryptoRecord('correct horse battery', 'ABCDE-FGHJK-LMNPQ-RSTUV', 1000, next),
    await webCryptoRecord('p\u00e4ss w\u00f6rd \u{1F511}', 'Z2345-6789A-BCDEF-GHJKL', 1200, next),
  ];
  // One record at the default round count, for the single full-strength derivation.
  const defaultRecord = await webCryptoRecord('default rounds', 'QQQQQ-22222-ZZZZZ-99999', 600000, next);
  const out = {
    defaultRecord,
    sealed: sealedCases(next),
    open: openCases(next),
    derivations: derivations(next),
    records,
    atob: atobCases(next),
    upper: upperCases(),
  };
  process.stdout.write(JSON.stringify(out, null, 1) + '\n');
}

async function unlockAll(input) {
  const { record, passphrase, code } = input;
  const salt = fromB64(record.kdf.salt);
  const iterations = record.kdf.iters;
  const open = (key, copy) => {
    const sealed = fromB64(copy.ct);
    const decipher = crypto.createDecipheriv('aes-256-gcm', key, fromB64(copy.iv));
    decipher.setAuthTag(sealed.subarray(sealed.length - 16));
    return hex(Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]));
  };
  const normalized = code.toUpperCase().replace(/[^A-Z0-9]/g, '');
  const viaNode = (secret, copy) => open(crypto.pbkdf2Sync(Buffer.from(secret, 'utf8'), salt, iterations, 32, 'sha256'), copy);
  const viaWebCrypto = async (secret, copy) => {
    const base = await subtle.importKey('raw', new TextEncoder().encode(secret), 'PBKDF2', false, ['deriveKey']);
    const key = await subtle.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, base,
                                       { name: 'AES-GCM', length: 256 }, false, ['decrypt']);
    const sealed = fromB64(copy.ct);
    return hex(new Uint8Array(await subtle.decrypt({ name: 'AES-GCM', iv: fromB64(copy.iv) }, key, sealed)));
  };
  return {
    node: { passphrase: viaNode(passphrase, record.wrapped.passphrase), recovery: viaNode(normalized, record.wrapped.recovery) },
    webcrypto: {
      passphrase: await viaWebCrypto(passphrase, record.wrapped.passphrase),
      recovery: await viaWebCrypto(normalized, record.wrapped.recovery),
    },
  };
}

if (process.argv[2] === 'open') {
  let text = '';
  process.stdin.on('data', (chunk) => { text += chunk; });
  process.stdin.on('end', async () => process.stdout.write(JSON.stringify(await unlockAll(JSON.parse(text))) + '\n'));
} else {
  fixture();
}
