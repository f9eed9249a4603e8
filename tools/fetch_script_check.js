// Runs the shell's page fetch script on cases as the page would: reads
// [{"script", "url"} | {"script", "blob": base64, "type"}] from the file named first and writes
// the script's answers, in order, as a JSON array on standard output.
'use strict';
const fs = require('fs');

const AsyncFunction = (async () => {}).constructor;

(async () => {
    const cases = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
    const answers = [];
    for (const c of cases) {
        let url = c.url;
        if (c.blob !== undefined) {
            const options = c.type === undefined ? {} : {type: c.type};
            url = URL.createObjectURL(new Blob([Buffer.from(c.blob, 'base64')], options));
        }
        try {
            answers.push(await new AsyncFunction('u', c.script)(url));
        } catch (error) {
            answers.push({error: String(error)});
        }
    }
    process.stdout.write(JSON.stringify(answers));
})();
