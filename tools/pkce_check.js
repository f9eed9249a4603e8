// Checks PKCE challenges against node's crypto: reads "verifier challenge" lines from the file
// named first and prints "ok <count>", or the first line whose challenge differs.
'use strict';
const crypto = require('crypto');
const fs = require('fs');

const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean);
for (const line of lines) {
    const [verifier, challenge] = line.split(' ');
    const expected = crypto.createHash('sha256').update(verifier, 'utf8').digest('base64url');
    if (expected !== challenge) {
        console.log(`differs: ${verifier} ${challenge} ${expected}`);
        process.exit(1);
    }
}
console.log(`ok ${lines.length}`);
