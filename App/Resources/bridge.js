// The page's side of its messages to the desktop program, in the main frame only:
// window.webkit.messageHandlers.<name>.postMessage(object) resolves to the program's reply or
// rejects with its error. The program listens in a script world of its own, which the page's
// embedded frames never reach; a message crosses as its text (below) in a document event, one
// request and one reply, matched by number (bridge-relay.js reads and writes them).
(() => {
  'use strict';
  const pending = new Map();
  let last = 0;

  // "<id>:=<the reply's JSON text, none: empty>" or "<id>:!<the error>".
  document.addEventListener('talvor-bridge-reply', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const colon = detail.indexOf(':');
    const id = Number(detail.slice(0, colon));
    const waiting = pending.get(id);
    if (!waiting) return;
    pending.delete(id);
    const answer = detail.slice(colon + 2);
    if (detail[colon + 1] === '!') waiting.reject(new Error(answer));
    else waiting.resolve(answer === '' ? null : answer === 'true' ? true : JSON.parse(answer));
  });

  // A long text of a message, most often JSON itself (a snapshot's state), crosses as it is,
  // after the rest of the message with 0 in its place and its key: quoting would escape it here
  // and unescape it in the program again. Any other message crosses as its JSON text. JSON text
  // never holds a line break.
  const longText = 1024;
  function encoded(message) {
    if (message === null || typeof message !== 'object') return JSON.stringify(message) ?? '';
    const kind = Object.getPrototypeOf(message);
    if ((kind !== Object.prototype && kind !== null) || 'toJSON' in message) return JSON.stringify(message) ?? '';
    const keys = Object.keys(message);
    const values = new Array(keys.length);
    let longest = -1;
    let longestLength = longText - 1;
    for (let n = 0; n < keys.length; n++) {
      const value = message[keys[n]];
      values[n] = value;
      if (typeof value === 'string' && value.length > longestLength) {
        longest = n;
        longestLength = value.length;
      }
    }
    // A lone surrogate would not survive the program's UTF-8: JSON escapes it.
    if (longest < 0 || typeof values[longest].isWellFormed !== 'function' || !values[longest].isWellFormed())
      return JSON.stringify(message) ?? '';
    const rest = Object.create(null);
    for (let n = 0; n < keys.length; n++) rest[keys[n]] = n === longest ? 0 : values[n];
    return JSON.stringify(rest) + '\n' + JSON.stringify(keys[longest]) + '\n' + values[longest];
  }

  function send(quotedName, message, resolve, reject) {
    const id = ++last;
    pending.set(id, { resolve, reject });
    // A message that JSON cannot hold (a cycle) arrives as none, which the program refuses.
    // The number comes first: the program's side reads it alone from a request too long to read.
    let text = '';
    try {
      text = encoded(message);
    } catch (e) {
      text = '';
    }
    request(id + ':' + quotedName + '\n' + text);
  }

  // One event, filled again for each request: a new one each time, with its script object in each
  // world, is a good part of the crossing's cost. A request made while it is still on its way (from
  // a listener of it) takes a new one.
  let requestEvent = null;
  function request(detail) {
    if (!requestEvent || requestEvent.eventPhase !== 0) requestEvent = new CustomEvent('talvor-bridge-request');
    requestEvent.initCustomEvent('talvor-bridge-request', false, false, detail);
    document.dispatchEvent(requestEvent);
  }

  // One handler a name, as WebKit's own.
  const handlers = new Map();
  function handler(name) {
    let made = handlers.get(name);
    if (made) return made;
    const quoted = JSON.stringify(name);
    made = Object.freeze({
      postMessage(message) {
        return new Promise((resolve, reject) => send(quoted, message, resolve, reject));
      },
    });
    handlers.set(name, made);
    return made;
  }

  const messageHandlers = new Proxy({}, { get: (target, name) => (typeof name === 'string' ? handler(name) : undefined) });
  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers }), enumerable: false });
})();
