// The page's side of its messages to the desktop program, in the main frame only:
// window.webkit.messageHandlers.<name>.postMessage(object) resolves to the program's reply or
// rejects with its error. The program listens in a script world of its own, which the page's
// embedded frames never reach; a message crosses as JSON text in a document event, one
// request and one reply, matched by number.
(() => {
  'use strict';
  const pending = new Map();
  let last = 0;

  document.addEventListener('talvor-bridge-reply', (event) => {
    let reply;
    try {
      reply = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if ('error' in reply) waiting.reject(new Error(reply.error));
    else waiting.resolve(reply.text === null ? null : JSON.parse(reply.text));
  });

  function handler(name) {
    return Object.freeze({
      postMessage(message) {
        return new Promise((resolve, reject) => {
          const id = ++last;
          pending.set(id, { resolve, reject });
          // A message that JSON cannot hold (a cycle) arrives as none, which the program refuses.
          // The number comes first: the program's side reads it alone from a request too long to read.
          let text = null;
          try {
            text = JSON.stringify(message) ?? null;
          } catch (e) {
            text = null;
          }
          document.dispatchEvent(new CustomEvent('talvor-bridge-request', { detail: JSON.stringify({ id, name, text }) }));
        });
      },
    });
  }

  const messageHandlers = new Proxy({}, { get: (target, name) => (typeof name === 'string' ? handler(name) : undefined) });
  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers }), enumerable: false });
})();
