// The desktop program's side of the page's messages, in the program's own script world of the
// main frame (bridge.js is the page's side): hands each request's JSON text to the handler
// registered under its name and sends back the reply's JSON text or the error.
(() => {
  'use strict';
  function reply(answer) {
    document.dispatchEvent(new CustomEvent('talvor-bridge-reply', { detail: JSON.stringify(answer) }));
  }

  document.addEventListener('talvor-bridge-request', (event) => {
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (typeof request !== 'object' || request === null || typeof request.name !== 'string') return;
    const { id, name, text } = request;
    const handler = window.webkit && window.webkit.messageHandlers[name];
    if (!handler || typeof handler.postMessage !== 'function') {
      reply({ id, error: 'No handler for messages named ' + name });
      return;
    }
    handler.postMessage(typeof text === 'string' ? text : null).then(
      (answer) => reply({ id, text: typeof answer === 'string' ? answer : null }),
      (error) => reply({ id, error: error && error.message !== undefined ? String(error.message) : String(error) }));
  });
})();
