// The display benchmark's side in the stand-in page (bench/display/run adds it to the page it
// serves): tells the driver the page's load, then times round trips of the "planner" handler
// with the page's own snapshot message, each awaited before the next:
//   unchanged  the same snapshot again (the program decodes and compares it, nothing else)
//   small      a snapshot of the sample planner with one title changed each time
//   items100, items1000, items10000
//              a snapshot of 100, 1,000 or 10,000 items with one title changed each time
//   intl10000  the same with 10,000 titles as a planner in any language holds them: accents,
//              CJK, quotes and backslashes
// Each row also tells its longest round trip and when it ended (the page's clock). "burst=N" in
// the address makes the two 10,000-item rows N trips each (40 by default).
// With "?idle" in the address it starts the timer instead and tells the driver when it runs.
'use strict';

(() => {
  const handler = () => window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.planner;
  const tell = (what, body) => fetch('/bench/' + what, { method: 'POST', body: JSON.stringify(body) }).catch(() => {});

  // The stand-in page's snapshot (planner-stub.js posts the same fields).
  function snapshot(state, items) {
    return {
      signedIn: true, locked: false, booting: false, classes: state.classes, dueToday: 2, next: [],
      focusMins: 50, presets: [], items, schedule: state.schedule,
      timer: {
        state: 'ready', running: false, secs: 1500, total: 1500, endAt: 0, classId: '', sessionTitle: '',
        kind: 'focus', ringing: false,
      },
    };
  }

  function manyItems(state, count) {
    const items = [];
    for (let i = 0; i < count; i++) {
      const base = state.items[i % state.items.length];
      items.push(Object.assign({}, base, { id: base.id + '-' + i, title: base.title + ' ' + i }));
    }
    return items;
  }

  // Titles that are not ASCII, each with characters JSON escapes.
  const worldTitles = [
    'R\u00e9vision d\u2019histoire \u00ab \u00e9t\u00e9 \u00bb',
    '\u6570\u5b66\u306e\u5bbf\u984c \u7b2c',
    'Essay "draft" on C:\\notes\\\u00fcbung',
    '\ud55c\uad6d\uc5b4 \uacfc\uc81c',
    '\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u2014 na\u00efve caf\u00e9',
  ];

  function worldItems(state, count) {
    return manyItems(state, count).map((item, i) =>
      Object.assign(item, { title: worldTitles[i % worldTitles.length] + ' ' + i }));
  }

  // Milliseconds per round trip of `count` messages, the i-th made by message(i); the longest
  // trip goes to `longest[name]` as [milliseconds, when it ended].
  const longest = {};
  async function roundTrips(name, count, message) {
    const post = handler();
    await post.postMessage(message(-1));
    const start = performance.now();
    longest[name] = [0, 0];
    for (let i = 0; i < count; i++) {
      const made = message(i);
      const sent = performance.now();
      await post.postMessage(made);
      const trip = performance.now() - sent;
      if (trip > longest[name][0]) longest[name] = [trip, Date.now()];
    }
    return (performance.now() - start) / count;
  }

  async function measure() {
    const state = window.samplePlanner(new Date());
    const send = (value) => ({ type: 'snapshot', data: JSON.stringify(value) });
    const same = send(snapshot(state, state.items));
    const unchanged = await roundTrips('unchanged', 1000, () => same);
    const small = await roundTrips('small', 1000, (i) => {
      const items = state.items.map((item, n) => (n === 1 ? Object.assign({}, item, { title: 'Essay draft ' + i }) : item));
      return send(snapshot(state, items));
    });
    // Fewer trips the larger the snapshot.
    const changed = async (name, count, trips, make = manyItems) => {
      const many = make(state, count);
      return roundTrips(name, trips, (i) => {
        const items = many.slice();
        items[count / 2] = Object.assign({}, items[count / 2], { title: 'Renamed ' + i });
        return send(snapshot(state, items));
      });
    };
    const burst = Number((/[?&]burst=(\d+)/.exec(location.search) || [])[1] || 40);
    const items100 = await changed('items100', 100, 1000);
    const items1000 = await changed('items1000', 1000, 200);
    const items10000 = await changed('items10000', 10000, burst);
    const intl10000 = await changed('intl10000', 10000, burst, worldItems);
    tell('result', { unchanged, small, items100, items1000, items10000, intl10000, longest });
  }

  window.addEventListener('load', () => {
    tell('load', { at: Date.now() });
    if (!handler()) return tell('result', { error: 'no planner handler' });
    // After the page's own first snapshot has been answered and what follows it has settled.
    setTimeout(() => {
      if (/[?&]idle(&|$)/.test(location.search)) {
        window.timerToggle();
        tell('result', { timer: 'running' });
      } else {
        measure().catch((error) => tell('result', { error: String(error) }));
      }
    }, 1000);
  });
})();
