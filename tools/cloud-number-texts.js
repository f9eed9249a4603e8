// Writes tests/fixtures/cloud/number-texts.json: how JavaScript's Number() reads the integer and
// double texts that the document service sends, so that decoding can be checked against it.
// Run: node tools/cloud-number-texts.js
const fs = require('fs');
const path = require('path');
const texts = ['0', '-7', '42', '9007199254740991', '9007199254740992', '9007199254740993', '9007199254740995',
  '-9007199254740993', '18446744073709551615', '123456789012345678901234567890', '1e21', '0.1', '-0',
  '2.5e-3', '1.7976931348623157e308', '5e-324', '1e400', '-1e400',
  // Signs: one at most. Out of range: the nearest double, whichever way the exponent points.
  '+1.5', '+-1', '-+1', '+-0', '--1', '2e-324', '1e-400', '-1e-400', '0.' + '0'.repeat(400) + '1',
  '-0.' + '0'.repeat(400) + '1', '1' + '0'.repeat(500) + 'e-10', '-1' + '0'.repeat(500) + 'e-10',
  '1' + '0'.repeat(400), '0.' + '0'.repeat(400) + '1e500', '0.' + '0'.repeat(300) + '1e-30',
  '1' + '0'.repeat(320) + 'e-12', '1e' + '9'.repeat(30), '1e-' + '9'.repeat(30)];
// Infinity, -Infinity and NaN do not survive JSON: they are written as texts and read back by the test.
const show = (n) => (Number.isFinite(n) ? n : String(n));
const cases = texts.map((text) => ({ text, number: show(Number(text)), negativeZero: Object.is(Number(text), -0) }));
fs.writeFileSync(path.join(__dirname, '..', 'tests', 'fixtures', 'cloud', 'number-texts.json'),
  JSON.stringify(cases, null, 1) + '\n');
