// The desktop program's side of the page's messages, in the program's own script world of the
// main frame (bridge.js is the page's side): hands each request's JSON text to the handler
// registered under its name and sends back the reply's JSON text or the error.
//
// A request longer than the largest planner state by far (a few megabytes) is refused here, unread:
// reading it, and the program decoding it, would hold the window for seconds.
(() => {
  'use strict';
  const maxRequestLength = 16 * 1024 * 1024;
  const maxQuoted = 64;

  function reply(answer) {
    document.dispatchEvent(new CustomEvent('talvor-bridge-reply', { detail: JSON.stringify(answer) }));
  }

  // What an error quotes of the page's text.
  function quoted(text) {
    return text.length <= maxQuoted ? text : text.slice(0, maxQuoted) + '\u2026';
  }

  document.addEventListener('talvor-bridge-request', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    if (detail.length > maxRequestLength) {
      // The page's side writes the number first: {"id":12,...
      const id = /^\{"id":(\d{1,15}),/.exec(detail.slice(0, 32));
      if (id) reply({ id: Number(id[1]), error: 'Bad message' });
      return;
    }
    let request;
    try {
      request = JSON.parse(detail);
    } catch (e) {
      return;
    }
    if (typeof request !== 'object' || request === null || typeof request.name !== 'string') return;
    const { id, name, text } = request;
    const handler = window.webkit && window.webkit.messageHandlers[name];
    if (!handler || typeof handler.postMessage !== 'function') {
      reply({ id, error: 'No handler for messages named ' + quoted(name) });
      return;
    }
    handler.postMessage(typeof text === 'string' ? text : null).then(
      (answer) => reply({ id, text: typeof answer === 'string' ? answer : null }),
      (error) => reply({ id, error: error && error.message !== undefined ? String(error.message) : String(error) }));
  });
})();
