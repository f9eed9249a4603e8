// Runs the scripts the desktop program sends to the page against the stub page, with a
// minimal document, and checks which stub functions each one called.
// Usage: node page_script_check.js STUB CASES.json
// CASES: [{"kind": "evaluate" | "call", "script": text, "setup": text?, "calls": [[name, ...args]],
//          "result": value?, "check": text?, "checkValue": value?, "arguments": object?, "throws": bool?}]
// A "call" runs its script as the body of an async function whose parameters are the members of
// "arguments"; "throws" expects the script to fail.
// Prints "ok N" or the first mismatch.
'use strict';
const fs = require('fs');
const vm = require('vm');

const [stubPath, casesPath] = process.argv.slice(2);
const stub = fs.readFileSync(stubPath, 'utf8');
const cases = JSON.parse(fs.readFileSync(casesPath, 'utf8'));

function element() {
  return { textContent: '', appendChild() {} };
}

async function run() {
  let index = 0;
  for (const c of cases) {
    const context = { document: { createElement: element, getElementById: element } };
    context.window = context;
    vm.createContext(context);
    vm.runInContext(stub, context);
    if (c.setup) vm.runInContext(c.setup, context);
    let result;
    let error = null;
    try {
      if (c.kind === 'call') {
        const names = Object.keys(c.arguments || {});
        context.__checkArguments = names.map((name) => c.arguments[name]);
        result = await vm.runInContext(
          '(async function (' + names.join(', ') + ') {' + c.script + '\n}).apply(undefined, __checkArguments)', context);
      } else {
        result = vm.runInContext(c.script, context);
      }
    } catch (e) {
      error = String(e);
    }
    const expectedLog = c.calls.map(([name, ...args]) => name + '(' + args.map((a) => JSON.stringify(a)).join(', ') + ')');
    const log = Array.from(context.stubLog);
    const problems = [];
    if (error !== null && !c.throws) problems.push('threw ' + error);
    if (error === null && c.throws) problems.push('did not throw');
    if (JSON.stringify(log) !== JSON.stringify(expectedLog)) problems.push('calls ' + JSON.stringify(log));
    if ('result' in c && result !== c.result) problems.push('result ' + JSON.stringify(result));
    if (c.check !== undefined) {
      const value = vm.runInContext(c.check, context);
      if (value !== c.checkValue) problems.push('check ' + JSON.stringify(value));
    }
    if (problems.length) {
      console.log('case ' + index + ': ' + problems.join('; ') + ' in ' + JSON.stringify(c.script));
      process.exit(1);
    }
    index++;
  }
  console.log('ok ' + index);
}
run();
