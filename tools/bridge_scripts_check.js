#!/usr/bin/env node
// Runs the page's side of the bridge (bridge.js) and the program's relay (bridge-relay.js) in two
// script worlds over one document, as the web view does, with a stand-in for the program's
// handler, and checks what each message becomes on the way there and back.
// Prints "ok <count>" when every case holds, else each failure.
// With --texts, prints instead one line per message of `texts` below: the JSON text of
// [JSON.stringify(message), the text the program's handler received], for the program's reader.
// Usage: node bridge_scripts_check.js RESOURCES [--texts]
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const resources = process.argv[2];
const pageScript = fs.readFileSync(path.join(resources, 'bridge.js'), 'utf8');
const relayScript = fs.readFileSync(path.join(resources, 'bridge-relay.js'), 'utf8');

// The DOM's CustomEvent, with the one method node's lacks: initCustomEvent fills an event that is
// not on its way again (the bridge sends each request, and the relay each reply, in one event).
// Node's own phase reads "none" for the listeners after one that dispatched another event; the
// DOM's stays "at target" until the last listener has run, which the page's document keeps here.
class PageEvent extends CustomEvent {
  #detail;
  #onItsWay = false;
  constructor(type, init) {
    super(type, init);
    this.#detail = init && init.detail !== undefined ? init.detail : null;
  }
  get detail() {
    return this.#detail;
  }
  get eventPhase() {
    return this.#onItsWay ? Event.AT_TARGET : Event.NONE;
  }
  initCustomEvent(type, bubbles, cancelable, detail) {
    if (this.eventPhase === Event.NONE && type === this.type) this.#detail = detail;
  }
  dispatchFrom(target) {
    this.#onItsWay = true;
    try {
      return EventTarget.prototype.dispatchEvent.call(target, this);
    } finally {
      this.#onItsWay = false;
    }
  }
}

class PageDocument extends EventTarget {
  dispatchEvent(event) {
    return event instanceof PageEvent ? event.dispatchFrom(this) : super.dispatchEvent(event);
  }
}

// One page: the page's world and the relay's, sharing the document. `answer(text)` is the
// program's handler "planner": it gets the message's JSON text (or null) and returns a promise;
// a long message's pair is joined back into its text, as the program reads it, and kept in `pairs`.
function page(answer) {
  const document = new PageDocument();
  const received = [];
  const pairs = [];
  const planner = {
    postMessage(posted) {
      if (Array.isArray(posted)) pairs.push(posted);
      const text = Array.isArray(posted) ? posted[0] + posted[1] : posted;
      received.push(text);
      return answer(text);
    },
  };
  const relay = { document, CustomEvent: PageEvent, window: { webkit: { messageHandlers: { planner } } } };
  vm.createContext(relay);
  vm.runInContext(relayScript, relay);
  const world = { document, CustomEvent: PageEvent, JSON, Promise, Proxy, Object, Map, Error };
  world.window = world;
  vm.createContext(world);
  vm.runInContext(pageScript, world);
  return { handlers: world.webkit.messageHandlers, received, pairs, document };
}

const outcome = (promise) =>
  promise.then((value) => ({ value }), (error) => ({ error: error.message }));

const cases = {
  async aSnapshotCrossesAsItsTextAndTheAnswerComesBack() {
    const { handlers, received } = page(async () => '{"saved":true,"note":"a\\nb"}');
    const message = { type: 'snapshot', data: JSON.stringify({ items: [{ title: 'Say "hi"\n\u2028\\' }] }) };
    const got = await outcome(handlers.planner.postMessage(message));
    return [[received, got], [[JSON.stringify(message)], { value: { saved: true, note: 'a\nb' } }]];
  },
  // A long text crosses apart from what comes before it, which ends at the second line break; a
  // long message without a long text, and a shorter one, cross whole.
  async aLongTextCrossesApartFromItsMessage() {
    const { handlers, pairs } = page(async () => 'true');
    const state = JSON.stringify({ items: ['x\ny'.repeat(30000)] });
    await handlers.planner.postMessage({ type: 'snapshot', data: state, n: 1 });
    await handlers.planner.postMessage({ type: 'snapshot', data: state.slice(0, 60000) });
    await handlers.planner.postMessage({ type: 'many', list: Array(20000).fill('abcd') });
    const got = pairs.map(([head, text]) => [head, text === state]);
    return [got, [['{"type":"snapshot","data":0,"n":1}\n"data"\n', true]]];
  },
  // Even the type, when it is the longest text: the program reads the message whole for it.
  async aLongTypeCrossesApartAsAnyLongText() {
    const { handlers, received } = page(async () => 'true');
    await handlers.planner.postMessage({ type: 'q'.repeat(1024), on: true });
    await handlers.planner.postMessage({ type: 'q'.repeat(1023) });
    return [received, ['{"type":0,"on":true}\n"type"\n' + 'q'.repeat(1024), JSON.stringify({ type: 'q'.repeat(1023) })]];
  },
  async noAnswerIsNull() {
    const { handlers } = page(async () => null);
    return [await outcome(handlers.planner.postMessage({ type: 'chrome' })), { value: null }];
  },
  async theProgramsErrorRejects() {
    const { handlers } = page(async () => {
      throw new Error('Unknown message "x:y"');
    });
    return [await outcome(handlers.planner.postMessage({ type: 'x:y' })), { error: 'Unknown message "x:y"' }];
  },
  async aMessageJSONCannotHoldArrivesAsNone() {
    const { handlers, received } = page(async () => 'true');
    const cycle = {};
    cycle.self = cycle;
    await handlers.planner.postMessage(cycle);
    await handlers.planner.postMessage(undefined);
    return [received, [null, null]];
  },
  async anUnknownNameIsNamedBackWhateverItHolds() {
    const { handlers, received } = page(async () => 'true');
    const name = 'a:1\n{"b"}';
    const got = await outcome(handlers[name].postMessage({}));
    return [[got, received], [{ error: 'No handler for messages named ' + name }, []]];
  },
  async aRequestTooLongIsRefusedUnread() {
    const { handlers, received } = page(async () => 'true');
    const got = await outcome(handlers.planner.postMessage({ data: 'x'.repeat(16 * 1024 * 1024) }));
    return [[got, received], [{ error: 'Bad message' }, []]];
  },
  // The cap counts the UTF-8 bytes the program receives: two-, three- and four-byte characters
  // whose UTF-16 units stay far below it, and requests just within it.
  async aRequestTooLongInBytesIsRefusedUnread() {
    const mega = 1024 * 1024;
    const cases = [
      ['\u00e9'.repeat(8 * mega), 'Bad message'],
      ['\u00e9'.repeat(8 * mega - 64), 'crossed'],
      ['\u4e00'.repeat(6 * mega), 'Bad message'],
      ['\u{1F600}'.repeat(4 * mega + 16), 'Bad message'],
      ['\u{1F600}'.repeat(4 * mega - 16), 'crossed'],
    ];
    const got = [];
    for (const [data] of cases) {
      const { handlers, received } = page(async () => 'true');
      const answer = await outcome(handlers.planner.postMessage({ data }));
      got.push(answer.error || (received.length === 1 && received[0].length > data.length ? 'crossed' : 'lost'));
    }
    return [got, cases.map(([, wanted]) => wanted)];
  },
  async repliesOutOfOrderReachTheirOwnMessages() {
    const { handlers } = page((text) => {
      const { wait, n } = JSON.parse(text);
      return new Promise((resolve) => setTimeout(() => resolve(String(n)), wait));
    });
    const answers = await Promise.all([30, 0, 15].map((wait, n) => handlers.planner.postMessage({ wait, n })));
    return [answers, [0, 1, 2]];
  },
  // Messages posted while a request or a reply is still on its way, from the page's own listeners
  // of them, and errors the relay gives at once: each reaches its own answer.
  async messagesPostedFromListenersOfTheCrossingReachTheirAnswers() {
    const { handlers, received, document } = page(async (text) => JSON.stringify(JSON.parse(text).n));
    const nested = {};
    const post = (name, n) => {
      nested[name + n] = outcome(handlers[name].postMessage({ n }));
    };
    let requests = 0;
    document.addEventListener('talvor-bridge-request', () => {
      if (++requests > 1) return;
      post('planner', 2);
      post('none', 2);
    });
    let replies = 0;
    document.addEventListener('talvor-bridge-reply', () => {
      if (++replies > 1) return;
      post('planner', 3);
      post('none', 3);
    });
    const first = await outcome(handlers.planner.postMessage({ n: 1 }));
    const answers = {};
    for (const key of Object.keys(nested).sort()) answers[key] = await nested[key];
    const last = await outcome(handlers.planner.postMessage({ n: 4 }));
    const refused = { error: 'No handler for messages named none' };
    return [
      [first, answers, last, received.length],
      [{ value: 1 }, { none2: refused, none3: refused, planner2: { value: 2 }, planner3: { value: 3 } }, { value: 4 }, 4],
    ];
  },
  async garbledRequestsAndRepliesAreIgnored() {
    const { handlers, received, document } = page(async () => 'true');
    const send = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail }));
    for (const detail of [42, '', ':"planner"\n{}', '1:planner\n{}', '1:"planner"', '1:3\n{}', 'x:"planner"\n{}'])
      send('talvor-bridge-request', detail);
    for (const detail of [42, '', '7:=true', 'x:=1', ':=1']) send('talvor-bridge-reply', detail);
    const got = await outcome(handlers.planner.postMessage({ after: true }));
    return [[received, got], [['{"after":true}'], { value: true }]];
  },
};

// Messages whose text the program reads back as JSON.stringify has it.
function texts() {
  const long = (n) => 'x'.repeat(n);
  const state = JSON.stringify({
    items: Array.from({ length: 40 }, (_, n) => ({ id: 'i' + n, title: 'Say "hi"\n\u2028\\ \u00e9\u{1F600}\u0000 ' + n })),
  });
  class Shape {
    constructor() {
      this.data = long(2000);
    }
  }
  const withToJSON = { data: long(2000), toJSON: () => ({ other: 1 }) };
  const bare = Object.create(null);
  bare.data = long(1500);
  bare.n = -0;
  return [
    { type: 'snapshot', data: state },
    { a: long(2000), b: long(3000), c: [1, { d: 2 }], u: undefined, f() {}, z: 'last' },
    JSON.parse('{"__proto__": "' + long(1200) + '", "k": true}'),
    { ['a\n"b']: long(1100), at: 0 },
    { data: long(1100) + '\ud800' + long(10) },
    [long(2000)],
    new Shape(),
    withToJSON,
    bare,
    { data: long(1023) },
    { type: 'chrome', dark: true },
  ];
}

async function printTexts() {
  const lines = [];
  for (const message of texts()) {
    let text;
    const { handlers } = page(async (received) => {
      text = received;
      return 'true';
    });
    await handlers.planner.postMessage(message);
    lines.push(JSON.stringify([JSON.stringify(message), text]));
  }
  console.log(lines.join('\n'));
}

async function main() {
  const failures = [];
  let running = null;
  // A message whose answer never comes leaves nothing to wait for: node would end quietly.
  process.on('beforeExit', () => {
    if (running) console.log(running + ': never settled');
    running = null;
  });
  for (const [name, run] of Object.entries(cases)) {
    running = name;
    try {
      const [got, wanted] = await run();
      if (JSON.stringify(got) !== JSON.stringify(wanted))
        failures.push(name + ': got ' + JSON.stringify(got) + ', wanted ' + JSON.stringify(wanted));
    } catch (error) {
      failures.push(name + ': threw ' + error.stack);
    }
  }
  running = null;
  console.log(failures.length ? failures.join('\n') : 'ok ' + Object.keys(cases).length);
}

if (process.argv[3] === '--texts') printTexts();
else main();
