// The extension's watch of the front tab, for Chromium and Firefox alike. Each check takes the
// active tab of the browser's last focused window, tells the program of it while that window has
// the focus (for add highlighted text) and, while the program's shield is focusing with sites
// blocked, asks the program for the page that takes a blocked site's place: the rule of what is
// blocked is the program's alone. A check runs when a tab is activated or navigates, when a window gains the focus, and
// every 1.5 s. The program is reached through the host the browser starts
// (talvor-browser-host), which answers each message with one carrying its id.
'use strict';

(function (root) {
  const HOST = 'com.talvorplanner.browser_host';
  const CHECK_EVERY_MS = 1500;
  // An answer not come by then counts as none: the host asks the program for at most 2 s.
  const ANSWER_WITHIN_MS = 5000;
  // What the host takes of an address or a title; a site's host is far within the first.
  const MAX_ADDRESS = 64 * 1024;
  const MAX_TITLE = 1024;

  function create(api, timers) {
    let port = null;
    let nextId = 0;
    const waiting = new Map();
    let checking = false;
    let again = false;

    function settleAll() {
      for (const [, settle] of waiting) settle(null);
      waiting.clear();
    }

    function connect() {
      const opened = api.runtime.connectNative(HOST);
      opened.onMessage.addListener((answer) => {
        const settle = answer && waiting.get(answer.id);
        if (!settle) return;
        waiting.delete(answer.id);
        settle(answer);
      });
      opened.onDisconnect.addListener(() => {
        if (port === opened) port = null;
        settleAll();
      });
      return opened;
    }

    // The host's answer, or null when there is none (no host, or it refused).
    function ask(message) {
      return new Promise((resolve) => {
        const id = ++nextId;
        let done = false;
        const settle = (answer) => {
          if (done) return;
          done = true;
          timers.clearTimeout(limit);
          resolve(answer);
        };
        const limit = timers.setTimeout(() => {
          waiting.delete(id);
          settle(null);
        }, ANSWER_WITHIN_MS);
        waiting.set(id, settle);
        try {
          if (!port) port = connect();
          port.postMessage(Object.assign({ id }, message));
        } catch (e) {
          port = null;
          waiting.delete(id);
          settle(null);
        }
      });
    }

    // In Chromium each kind of window has an instance of the extension of its own (normal and
    // Incognito), each with its last focused window: only the one whose window has the focus
    // tells the program its tab, or add highlighted text would take the other one's.
    async function hasFocus(tab) {
      try {
        const window = await api.windows.get(tab.windowId);
        return !!window && window.focused === true;
      } catch (e) {
        return false;
      }
    }

    async function frontTab() {
      try {
        const tabs = await api.tabs.query({ active: true, lastFocusedWindow: true });
        return tabs && tabs.length ? tabs[0] : null;
      } catch (e) {
        return null;
      }
    }

    // In place of the tab. Neither browser lets an extension open a data: address at the top
    // level (Chromium drops it, Firefox refuses it), so the program's page comes from the
    // extension's own files with its text, unchanged, in the fragment.
    async function replace(tab, page) {
      const text = page.slice(page.indexOf(',') + 1);
      try {
        await api.tabs.update(tab.id, { url: api.runtime.getURL('blocked.html') + '#' + text });
      } catch (ignored) {
        // The tab closed meanwhile.
      }
    }

    async function checkOnce() {
      const tab = await frontTab();
      if (!tab) return;
      const url = typeof tab.url === 'string' ? tab.url : '';
      const title = typeof tab.title === 'string' ? tab.title : '';
      if (await hasFocus(tab))
        await ask({ type: 'tab', url: url.length > MAX_ADDRESS ? '' : url, title: title.slice(0, MAX_TITLE) });
      const shield = await ask({ type: 'shield' });
      if (!shield || shield.focusing !== true || !Array.isArray(shield.sites) || shield.sites.length === 0) return;
      if (!url) return;
      const answer = await ask({ type: 'page', url: url.slice(0, MAX_ADDRESS) });
      if (!answer || typeof answer.page !== 'string' || !answer.page) return;
      // Only the tab that was asked about, and only while it still shows that address.
      const now = await frontTab();
      if (!now || now.id !== tab.id || now.url !== url) return;
      await replace(tab, answer.page);
    }

    // Checks never overlap: one asked for during a check runs once it ends.
    async function check() {
      if (checking) {
        again = true;
        return;
      }
      checking = true;
      try {
        do {
          again = false;
          await checkOnce();
        } while (again);
      } finally {
        checking = false;
      }
    }

    function start() {
      api.tabs.onActivated.addListener(() => check());
      api.tabs.onUpdated.addListener((tabId, change) => {
        if (change && (change.url !== undefined || change.title !== undefined || change.status === 'complete')) check();
      });
      api.windows.onFocusChanged.addListener((windowId) => {
        if (windowId !== api.windows.WINDOW_ID_NONE) check();
      });
      timers.setInterval(() => check(), CHECK_EVERY_MS);
      return check();
    }

    return { start, check };
  }

  const exported = { create, HOST, CHECK_EVERY_MS };
  root.TalvorWatch = exported;
  if (typeof module !== 'undefined' && module.exports) module.exports = exported;
})(typeof globalThis !== 'undefined' ? globalThis : this);
