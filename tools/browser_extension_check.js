// Runs the browsers' extension in node against the program's answers, or checks its manifests
// (Firefox's and Chromium's copy) against the hosts' manifests.
// Usage: node browser_extension_check.js watch EXTENSION_DIR CASES.json
//        node browser_extension_check.js manifest EXTENSION_DIR HOSTS_DIR CHROMIUM_EXTENSION_DIR
// A watch case: {"name", "tab": {"id", "url", "title"} | null, "answers": {request: answer},
//   "host": true | false (false: the browser finds no host), "silent": [request types the
//   program leaves unanswered the first time], "during": {request type: {"tab": the front tab
//   from then on, "fire": "activated" | "updated" | "focused"}} (done the first time the program
//   is asked it, before it answers), "updates": [[tabId, url]], "asked": [request types in order],
//   "focused": false when the tab's window has not the focus}
// A request is the message the extension sends without its id, as JSON text; the program's
// answer (the host's, without an id) is looked up by it and sent back with the id. The watch's
// timers run on a clock of their own, moved on only while nothing else is under way; a run that
// waits on nothing, or past STALLED_AFTER_MS, stalls.
// Prints "ok N" or the first mismatch.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [mode, extensionDir, third, chromiumDir] = process.argv.slice(2);

function fail(message) {
  console.log(message);
  process.exit(1);
}

function listeners() {
  const list = [];
  return { addListener: (f) => list.push(f), fire: (...args) => list.forEach((f) => f(...args)), list };
}

// What the watch's timers would do, on a clock moved on by hand.
function virtualTimers() {
  const pending = new Map();
  let now = 0;
  let nextHandle = 0;
  const intervals = [];
  return {
    intervals,
    timers: {
      setTimeout: (f, ms) => {
        pending.set(++nextHandle, { at: now + ms, f });
        return nextHandle;
      },
      clearTimeout: (handle) => pending.delete(handle),
      setInterval: (f, ms) => intervals.push(ms),
    },
    // Runs the earliest timer; false when none is set.
    advance() {
      let earliest = null;
      for (const [handle, timer] of pending)
        if (!earliest || timer.at < earliest[1].at) earliest = [handle, timer];
      if (!earliest) return false;
      pending.delete(earliest[0]);
      now = earliest[1].at;
      earliest[1].f();
      return true;
    },
    now: () => now,
  };
}

const STALLED_AFTER_MS = 10000;

function fakeBrowser(watchModule, c, later) {
  const asked = [];
  const updates = [];
  const seen = new Set();
  let tab = c.tab;
  const api = {
    runtime: {
      connectNative(name) {
        if (name !== watchModule.HOST) fail(c.name + ': connected to ' + name);
        const onMessage = listeners();
        const onDisconnect = listeners();
        if (!c.host) later(() => onDisconnect.fire());
        return {
          onMessage,
          onDisconnect,
          postMessage(message) {
            if (!c.host) return;
            const request = Object.assign({}, message);
            delete request.id;
            asked.push(request.type);
            const first = !seen.has(request.type);
            seen.add(request.type);
            const during = first && c.during && c.during[request.type];
            if (during && during.tab) tab = during.tab;
            if (during && during.fire) fire(during.fire);
            if (first && c.silent && c.silent.includes(request.type)) return;
            const answer = c.answers[JSON.stringify(request)];
            if (answer === undefined) fail(c.name + ': the program was not asked ' + JSON.stringify(request));
            later(() => onMessage.fire(Object.assign({}, answer, { id: message.id })));
          },
        };
      },
      getURL: (file) => 'chrome-extension://enknbklelpagicpdlbbcenlhdcppolbk/' + file,
    },
    tabs: {
      onActivated: listeners(),
      onUpdated: listeners(),
      async query(filter) {
        if (!filter.active || !filter.lastFocusedWindow) fail(c.name + ': not the front tab asked for');
        return tab ? [Object.assign({}, tab)] : [];
      },
      async update(id, change) {
        updates.push([id, change.url]);
        tab = Object.assign({}, tab, { url: change.url });
      },
    },
    windows: {
      onFocusChanged: listeners(),
      WINDOW_ID_NONE: -1,
      get: async (id) => ({ id, focused: c.focused !== false }),
    },
  };
  function fire(event) {
    if (event === 'activated') api.tabs.onActivated.fire({ tabId: tab.id });
    else if (event === 'updated') api.tabs.onUpdated.fire(tab.id, { url: tab.url });
    else if (event === 'focused') api.windows.onFocusChanged.fire(1);
    else fail(c.name + ': no such event ' + event);
  }
  return { api, asked, updates };
}

// Starts the watch and waits until its first check, and any it asked for meanwhile, ended.
async function runCase(watchModule, c) {
  const clock = virtualTimers();
  let underWay = 0;
  const later = (f) => {
    ++underWay;
    setImmediate(() => {
      --underWay;
      f();
    });
  };
  const { api, asked, updates } = fakeBrowser(watchModule, c, later);
  let ended = false;
  watchModule.create(api, clock.timers).start().then(() => { ended = true; },
                                                      (e) => fail(c.name + ': ' + String(e && e.stack || e)));
  while (!ended) {
    await new Promise((resolve) => setImmediate(resolve));
    if (ended || underWay > 0) continue;
    if (!clock.advance()) fail('case ' + c.name + ': stalls, waiting on nothing; asked ' + JSON.stringify(asked));
    if (clock.now() > STALLED_AFTER_MS)
      fail('case ' + c.name + ': stalls past ' + STALLED_AFTER_MS + ' ms; asked ' + JSON.stringify(asked));
  }
  const problems = [];
  if (JSON.stringify(clock.intervals) !== JSON.stringify([1500])) problems.push('intervals ' + JSON.stringify(clock.intervals));
  if (api.tabs.onActivated.list.length !== 1 || api.tabs.onUpdated.list.length !== 1 ||
      api.windows.onFocusChanged.list.length !== 1)
    problems.push('not listening to the tabs and windows');
  if (JSON.stringify(updates) !== JSON.stringify(c.updates)) problems.push('updates ' + JSON.stringify(updates));
  if (JSON.stringify(asked) !== JSON.stringify(c.asked)) problems.push('asked ' + JSON.stringify(asked));
  if (problems.length) fail('case ' + c.name + ': ' + problems.join('; '));
}

async function watchCases() {
  const watchModule = require(path.resolve(extensionDir, 'watch.js'));
  const cases = JSON.parse(fs.readFileSync(third, 'utf8'));
  for (const c of cases) await runCase(watchModule, c);
  console.log('ok ' + cases.length);
}

// Chromium's id of an extension: the first 32 hexadecimal digits of the SHA-256 of its public
// key, written with the letters a to p.
function chromiumId(key) {
  const digest = crypto.createHash('sha256').update(Buffer.from(key, 'base64')).digest('hex').slice(0, 32);
  return digest.replace(/[0-9a-f]/g, (d) => String.fromCharCode(97 + parseInt(d, 16)));
}

function manifestChecks() {
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'manifest.json'), 'utf8'));
  const host = (name) =>
    JSON.parse(fs.readFileSync(path.join(third, name + '.json.in'), 'utf8').replace('@PROGRAM@', '/usr/bin/x'));
  const chromium = host('chromium');
  const firefox = host('firefox');
  const watchModule = require(path.resolve(extensionDir, 'watch.js'));
  const problems = [];
  const expect = (what, ok) => { if (!ok) problems.push(what); };
  expect('manifest version 3', manifest.manifest_version === 3);
  expect('permissions tabs and nativeMessaging alone',
         JSON.stringify(manifest.permissions) === JSON.stringify(['tabs', 'nativeMessaging']));
  expect('no host permissions', manifest.host_permissions === undefined);
  expect('no page can talk to it', manifest.externally_connectable === undefined && manifest.content_scripts === undefined);
  expect('no page can load its files', manifest.web_accessible_resources === undefined);
  expect('Chromium\'s service worker', manifest.background.service_worker === 'background.js');
  expect('Firefox\'s background scripts, the watch first',
         JSON.stringify(manifest.background.scripts) === JSON.stringify(['watch.js', 'background.js']));
  const gecko = manifest.browser_specific_settings && manifest.browser_specific_settings.gecko;
  expect('Firefox\'s id', gecko && /^[a-z0-9-]+@[a-z0-9.-]+$/.test(gecko.id));
  expect('a Firefox ESR that takes Manifest V3 and these background scripts',
         gecko && parseInt(gecko.strict_min_version, 10) >= 128);
  expect('a description Chromium takes', manifest.description.length <= 132);
  for (const [name, hostManifest] of [['chromium', chromium], ['firefox', firefox]]) {
    expect(name + ' host named as the watch connects', hostManifest.name === watchModule.HOST);
    expect(name + ' host name of the allowed characters', /^[a-z0-9_.]+$/.test(hostManifest.name));
    expect(name + ' host over standard input and output', hostManifest.type === 'stdio');
  }
  expect('Chromium lets only this extension start the host',
         JSON.stringify(chromium.allowed_origins) === JSON.stringify(['chrome-extension://' + chromiumId(manifest.key) + '/']) &&
             chromium.allowed_extensions === undefined);
  expect('Firefox lets only this extension start the host',
         gecko && JSON.stringify(firefox.allowed_extensions) === JSON.stringify([gecko.id]) &&
             firefox.allowed_origins === undefined);
  for (const file of ['background.js', 'watch.js', 'blocked.html', 'blocked.js'])
    expect(file + ' is there', fs.existsSync(path.join(extensionDir, file)));
  // Firefox runs it in private windows only as one spanning both kinds ("split" bars it there);
  // Chromium shows its page in an Incognito tab only for one split in two, its copy otherwise
  // the same files.
  expect('Firefox\'s spans private windows', manifest.incognito === undefined);
  const chromiumManifest = JSON.parse(fs.readFileSync(path.join(chromiumDir, 'manifest.json'), 'utf8'));
  expect('Chromium\'s runs apart in Incognito windows', chromiumManifest.incognito === 'split');
  delete chromiumManifest.incognito;
  // Key order aside: CMake writes Chromium's copy with its keys sorted.
  const canonical = (value) => JSON.stringify(value, (key, inner) =>
    inner && typeof inner === 'object' && !Array.isArray(inner) ? Object.fromEntries(Object.entries(inner).sort()) : inner);
  expect('Chromium\'s otherwise the same manifest', canonical(chromiumManifest) === canonical(manifest));
  for (const file of fs.readdirSync(extensionDir).filter((name) => name !== 'manifest.json'))
    expect('Chromium\'s ' + file + ' the same',
           fs.existsSync(path.join(chromiumDir, file)) &&
               fs.readFileSync(path.join(chromiumDir, file)).equals(fs.readFileSync(path.join(extensionDir, file))));
  if (problems.length) fail('manifest: ' + problems.join('; '));
  console.log('ok ' + chromiumId(manifest.key));
}

if (mode === 'watch') watchCases().catch((e) => fail(String(e && e.stack || e)));
else if (mode === 'manifest') manifestChecks();
else fail('usage: browser_extension_check.js watch EXTENSION_DIR CASES | manifest EXTENSION_DIR HOSTS CHROMIUM_EXTENSION_DIR');
