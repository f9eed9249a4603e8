// The desktop program's side of the page's messages, in the program's own script world of the
// main frame (bridge.js is the page's side): hands each request's text to the handler
// registered under its name and sends back the reply's JSON text or the error.
//
// A request longer than the largest planner state by far (a few megabytes) is refused here, unread:
// reading it, and the program decoding it, would hold the window for seconds. Its length is counted
// in the UTF-8 bytes the program receives, not in the page's UTF-16 units, of which each is up to
// three bytes.
//
// A long text of a message (bridge.js sends it after the message's other fields and two line
// breaks) crosses as a pair: what comes before it, and the text, so that the program can answer
// before it reads the text, megabytes of a planner's state that the page would wait for.
(() => {
  'use strict';
  const maxRequestBytes = 16 * 1024 * 1024;
  const maxQuoted = 64;
  const pairFrom = 64 * 1024;

  // The text as the program's handler takes it.
  function posted(text) {
    if (text === null || text.length < pairFrom) return text;
    const first = text.indexOf('\n');
    const second = first < 0 ? -1 : text.indexOf('\n', first + 1);
    return second < 0 ? text : [text.slice(0, second + 1), text.slice(second + 1)];
  }

  // Counts only as far as the cap: a surrogate pair is four bytes, a lone surrogate three (the
  // replacement character it becomes).
  function tooLong(text) {
    if (text.length > maxRequestBytes) return true;
    if (text.length * 3 <= maxRequestBytes) return false;
    let bytes = 0;
    for (let i = 0; i < text.length && bytes <= maxRequestBytes; i++) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) {
        bytes += 1;
      } else if (unit < 0x800) {
        bytes += 2;
      } else if ((unit & 0xfc00) === 0xd800 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
        bytes += 4;
        i++;
      } else {
        bytes += 3;
      }
    }
    return bytes > maxRequestBytes;
  }

  // A reply is "<id>:" and then "=" with the reply's JSON text (none: empty), or "!" with the error.
  // One event carries them all, filled again each time (a new one each time, with its script object
  // in each world, is a good part of the crossing's cost); a reply given while it is still on its
  // way takes a new one.
  let replyEvent = null;
  function reply(id, answer) {
    if (!replyEvent || replyEvent.eventPhase !== 0) replyEvent = new CustomEvent('talvor-bridge-reply');
    replyEvent.initCustomEvent('talvor-bridge-reply', false, false, id + ':' + answer);
    document.dispatchEvent(replyEvent);
  }

  // What an error quotes of the page's text.
  function quoted(text) {
    return text.length <= maxQuoted ? text : text.slice(0, maxQuoted) + '\u2026';
  }

  // A request is "<id>:<the name as JSON>", a line break, and the message's text (none: empty):
  // the text, often a planner's whole state, crosses as it is, never quoted again.
  document.addEventListener('talvor-bridge-request', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const number = /^(\d{1,15}):/.exec(detail.slice(0, 16));
    if (!number) return;
    const id = Number(number[1]);
    if (tooLong(detail)) {
      reply(id, '!Bad message');
      return;
    }
    const end = detail.indexOf('\n', number[0].length);
    if (end < 0) return;
    let name;
    try {
      name = JSON.parse(detail.slice(number[0].length, end));
    } catch (e) {
      return;
    }
    if (typeof name !== 'string') return;
    const text = end + 1 < detail.length ? detail.slice(end + 1) : null;
    const handler = window.webkit && window.webkit.messageHandlers[name];
    if (!handler || typeof handler.postMessage !== 'function') {
      reply(id, '!No handler for messages named ' + quoted(name));
      return;
    }
    handler.postMessage(posted(text)).then(
      (answer) => reply(id, '=' + (typeof answer === 'string' ? answer : '')),
      (error) => reply(id, '!' + (error && error.message !== undefined ? String(error.message) : String(error))));
  });
})();
