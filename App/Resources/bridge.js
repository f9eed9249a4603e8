// The page's side of its messages to the desktop program, in the main frame only:
// window.webkit.messageHandlers.<name>.postMessage(object) resolves to the program's reply or
// rejects with its error. The program listens in a script world of its own, which the page's
// embedded frames never reach; a message crosses as its JSON text in a document event, one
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
    else waiting.resolve(answer === '' ? null : JSON.parse(answer));
  });

  function handler(name) {
    return Object.freeze({
      postMessage(message) {
        return new Promise((resolve, reject) => {
          const id = ++last;
          pending.set(id, { resolve, reject });
          // A message that JSON cannot hold (a cycle) arrives as none, which the program refuses.
          // The number comes first: the program's side reads it alone from a request too long to read.
          let text = '';
          try {
            text = JSON.stringify(message) ?? '';
          } catch (e) {
            text = '';
          }
          document.dispatchEvent(new CustomEvent('talvor-bridge-request', { detail: id + ':' + JSON.stringify(name) + '\n' + text }));
        });
      },
    });
  }

  const messageHandlers = new Proxy({}, { get: (target, name) => (typeof name === 'string' ? handler(name) : undefined) });
  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers }), enumerable: false });
})();
