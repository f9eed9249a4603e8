#!/usr/bin/env node
// Runs the scripts the intents send to the page on the stub page, each in a fresh page, and
// prints what each did: the stub functions it called (in order), its result or what it threw,
// and the page's timer class afterwards.
// Usage: node intent_scripts_check.js STUB CASES.json
// CASES: [{"kind": "evaluate" | "call", "script": text, "args": {name: value}?, "setup": text?}]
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
  const out = [];
  for (const c of cases) {
    const context = { document: { createElement: element, getElementById: element } };
    context.window = context;
    vm.createContext(context);
    vm.runInContext(stub, context);
    if (c.setup) vm.runInContext(c.setup, context);
    const answer = {};
    try {
      if (c.kind === 'call') {
        const names = Object.keys(c.args || {});
        const fn = vm.runInContext('(async function (' + names.join(', ') + ') {' + c.script + '\n})', context);
        answer.result = await fn(...names.map((name) => c.args[name]));
      } else {
        answer.result = vm.runInContext(c.script, context);
      }
    } catch (e) {
      answer.error = String(e);
    }
    answer.calls = Array.from(context.stubLog);
    answer.timerClassId = context._timerClassId;
    out.push(answer);
  }
  process.stdout.write(JSON.stringify(out) + '\n');
}
run();
