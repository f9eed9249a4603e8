// Turns an extension's "Allow in Incognito" on or off in a running Chromium as its details page
// does, over the browser's DevTools port (started with --remote-debugging-port=0 on PROFILE):
// the page's own call, on the page itself, so the browser reloads the extension as it does for
// the student's click. The details page stays open, as the student's does.
// Usage: node --experimental-websocket chromium_extension_switch.js PROFILE EXTENSION_ID on|off
// Prints "ok" once the browser has taken the switch, or what went wrong.
'use strict';
const fs = require('fs');
const path = require('path');

const [profile, extensionId, state] = process.argv.slice(2);

function fail(message) {
  console.log(message);
  process.exit(1);
}

function devtools() {
  const lines = fs.readFileSync(path.join(profile, 'DevToolsActivePort'), 'utf8').split('\n');
  return new Promise((resolve, reject) => {
    const socket = new WebSocket('ws://127.0.0.1:' + lines[0].trim() + lines[1].trim());
    let next = 0;
    const waiting = new Map();
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      const settle = waiting.get(message.id);
      if (!settle) return;
      waiting.delete(message.id);
      if (message.error) settle.reject(new Error(JSON.stringify(message.error)));
      else settle.resolve(message.result);
    };
    socket.onerror = () => reject(new Error('no DevTools port'));
    socket.onopen = () =>
      resolve({
        send(method, params, sessionId) {
          const id = ++next;
          socket.send(JSON.stringify({ id, method, params: params || {}, sessionId }));
          return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
        },
        close: () => socket.close(),
      });
  });
}

async function main() {
  if (!profile || !/^[a-p]{32}$/.test(extensionId || '') || (state !== 'on' && state !== 'off'))
    fail('usage: chromium_extension_switch.js PROFILE EXTENSION_ID on|off');
  const browser = await devtools();
  const { targetId } = await browser.send('Target.createTarget', { url: 'chrome://extensions/?id=' + extensionId });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const call =
    'new Promise((resolve) => { const tryNow = () => chrome.developerPrivate ? ' +
    'chrome.developerPrivate.updateExtensionConfiguration({extensionId: ' + JSON.stringify(extensionId) +
    ', incognitoAccess: ' + (state === 'on') + '}).then(() => resolve("ok"), (e) => resolve(String(e))) : ' +
    'setTimeout(tryNow, 50); tryNow(); })';
  const { result, exceptionDetails } = await browser.send(
    'Runtime.evaluate', { expression: call, awaitPromise: true, returnByValue: true }, sessionId);
  browser.close();
  if (exceptionDetails) fail(JSON.stringify(exceptionDetails));
  console.log(result.value);
  process.exit(result.value === 'ok' ? 0 : 1);
}

main().catch((e) => fail(String(e && e.message ? e.message : e)));
