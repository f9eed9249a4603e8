// Chromium runs this as the service worker, which loads the watch itself; Firefox runs both
// files as the background page's scripts.
'use strict';
if (typeof importScripts === 'function') importScripts('watch.js');

(function () {
  const api = typeof browser !== 'undefined' ? browser : chrome;
  // The worker's own timers, called as its functions: detached, they refuse to run.
  const timers = {
    setTimeout: (f, ms) => setTimeout(f, ms),
    clearTimeout: (id) => clearTimeout(id),
    setInterval: (f, ms) => setInterval(f, ms),
  };
  TalvorWatch.create(api, timers).start();
})();
