// The three-way merge of document keys and its orderings, transcribed into plain
// JavaScript, where String(), localeCompare, Object.assign, Math.round/max, `+`, `===` and
// property order are the language's own. A seeded generator derives base, local and remote
// documents from one planner-shaped document by random edits.
//   node tools/sync_merge_oracle.js fixture > tests/fixtures/sync/merge_cases.jsonl
//   node tools/sync_merge_oracle.js live COUNT SEED     (cases on standard output)
// Each output line: {"key","base","local","remote","expected"}; an absent side is left out.
'use strict';

const xorshift32 = require('./xorshift32');

// ---- Orderings ----
const textKey = (x, m) => (x && typeof x === 'object' && x[m] ? String(x[m]) : '');
const startNumber = (x) => (x && typeof x === 'object' && x.start ? Number(x.start) : 0);
const activityCompare = (a, b) => Math.sign(textKey(a, 't').localeCompare(textKey(b, 't'), 'en-US'));
function sessionCompare(a, b) {
  const byDay = Math.sign(textKey(a, 'dayKey').localeCompare(textKey(b, 'dayKey'), 'en-US'));
  return byDay !== 0 ? byDay : startNumber(a) - startNumber(b);
}
// The merge sorts with the value layer's stable sort: a bottom-up merge sort of widths
// 1, 2, 4, … that moves a later element first only when the comparator answers below 0, so
// NaN and 0 keep the order (Array.prototype.sort would order inconsistent answers otherwise).
function sorted(list, cmp) {
  let result = list.slice();
  const n = result.length;
  for (let width = 1; width < n; width *= 2) {
    const next = [];
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(lo + width, n); const hi = Math.min(lo + 2 * width, n);
      let i = lo; let j = mid;
      while (i < mid && j < hi) next.push(cmp(result[j], result[i]) < 0 ? result[j++] : result[i++]);
      while (i < mid) next.push(result[i++]);
      while (j < hi) next.push(result[j++]);
    }
    result = next;
  }
  return result;
}

// ---- Values ----
function equal(a, b) {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) return a.length === b.length && a.every((x, i) => equal(x, b[i]));
  const ka = Object.keys(a);
  return ka.length === Object.keys(b).length && ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && equal(a[k], b[k]));
}
function stable(v) {
  if (Array.isArray(v)) return '[' + v.map(stable).join(',') + ']';
  if (v && typeof v === 'object') {
    return '{' + Object.keys(v).sort().map((k) => JSON.stringify(k) + ':' + stable(v[k])).join(',') + '}';
  }
  return JSON.stringify(v);
}
const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const has = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

// ---- Merge ----
const setLists = new Set(['activity', 'timerPresets']);
const recordLists = new Set(['assignments', 'classes', 'reminders', 'quickLinks', 'commitments', 'calFeeds', 'archived',
                             'pushSubscriptions', 'trash']);
const bookkeeping = { calFeeds: ['lastSync', 'eventCount', 'error', 'syncing'] };

function recordKey(x) {
  if (!isObj(x)) return undefined;
  if (has(x, 'id') && x.id !== null && x.id !== '') return 'id:' + String(x.id);
  if (x.endpoint) return 'ep:' + String(x.endpoint);
  if (x.archivedAt) return 'ar:' + String(x.archivedAt);
  return undefined;
}
const isSet = (ctx) => ctx.depth === 0 && setLists.has(ctx.key);
function keyed(list, ctx) {
  const keys = []; const map = new Map(); const seen = new Map();
  for (const item of list) {
    let k = isSet(ctx) ? 'js:' + stable(item) : recordKey(item) ?? 'js:' + stable(item);
    const n = (seen.get(k) || 0) + 1; seen.set(k, n);
    if (n > 1) k += '#' + n;
    if (!map.has(k)) keys.push(k);
    map.set(k, item);
  }
  return { keys, map };
}
const listIsKeyed = (list, ctx) => isSet(ctx) || list.every((x) => recordKey(x) !== undefined);
function edited(item, base, ctx) {
  if (base === undefined) return true;
  const bk = bookkeeping[ctx.key];
  if (ctx.depth === 0 && bk && isObj(item) && isObj(base)) {
    const a = { ...item }; const b = { ...base };
    for (const m of bk) { delete a[m]; delete b[m]; }
    return !equal(a, b);
  }
  return !equal(item, base);
}
function sameOrder(a, b) {
  const sa = new Set(a); const sb = new Set(b);
  const fa = a.filter((k) => sb.has(k)); const fb = b.filter((k) => sa.has(k));
  return fa.length === fb.length && fa.every((k, i) => k === fb[i]);
}
function nested(b, l, r, child) {
  if (isObj(l) && isObj(r)) return mergeObject(isObj(b) ? b : undefined, l, r, child);
  if (Array.isArray(l) && Array.isArray(r)) {
    const bl = Array.isArray(b) ? b : undefined;
    if (listIsKeyed(l, child) && listIsKeyed(r, child) && (!bl || listIsKeyed(bl, child))) return mergeArray(bl, l, r, child);
    return l;
  }
  return l;
}
function both(b, l, r, child) {
  if (equal(l, r)) return l;
  if (b !== undefined) { if (equal(l, b)) return r; if (equal(r, b)) return l; }
  return nested(b, l, r, child);
}
function mergeObject(base, local, remote, ctx) {
  const child = { key: ctx.key, depth: ctx.depth + 1 };
  const out = {};
  const keys = Object.keys(local).concat(Object.keys(remote).filter((k) => !has(local, k)));
  for (const k of keys) {
    const b = base && has(base, k) ? base[k] : undefined;
    const inL = has(local, k); const inR = has(remote, k);
    if (inL && !inR) { if (!(b !== undefined && equal(local[k], b))) out[k] = local[k]; continue; }
    if (inR && !inL) { if (!(b !== undefined && equal(remote[k], b))) out[k] = remote[k]; continue; }
    out[k] = both(b, local[k], remote[k], child);
  }
  return out;
}
function mergeArray(base, local, remote, ctx) {
  const L = keyed(local, ctx); const R = keyed(remote, ctx); const B = base ? keyed(base, ctx) : undefined;
  let primary = L.keys; let secondary = R.keys;
  if (B && !sameOrder(R.keys, B.keys) && sameOrder(L.keys, B.keys)) { primary = R.keys; secondary = L.keys; }
  const order = primary.slice();
  const inOrder = new Set(order);
  for (let i = 0; i < secondary.length; i++) {
    const k = secondary[i];
    if (inOrder.has(k)) continue;
    let at = -1;
    for (let j = i + 1; j < secondary.length; j++) if (inOrder.has(secondary[j])) { at = order.indexOf(secondary[j]); break; }
    if (at < 0) order.push(k); else order.splice(at, 0, k);
    inOrder.add(k);
  }
  const child = { key: ctx.key, depth: ctx.depth + 1 };
  const out = [];
  for (const k of order) {
    const hl = L.map.has(k); const hr = R.map.has(k);
    const b = B && B.map.has(k) ? B.map.get(k) : undefined;
    if (hl && hr) { out.push(both(b, L.map.get(k), R.map.get(k), child)); continue; }
    const only = hl ? L.map.get(k) : R.map.get(k);
    if (b !== undefined && !edited(only, b, ctx)) continue;
    out.push(only);
  }
  return out;
}

// ---- Focus, ticks, done marks ----
const daysOf = (v) => (isObj(v) && isObj(v.days) ? v.days : {});
const withEmptyDays = (v) => { const c = Object.assign({}, v); c.days = {}; return c; };
const cls = (rec) => (isObj(rec) && isObj(rec.c) ? rec.c : {});
const fin = (x) => (typeof x === 'number' && Number.isFinite(x) ? x : 0);
function mergeFocus(base, local, remote) {
  const haveBase = base !== undefined;
  const add = (b, l, r) => {
    if (!haveBase) return Math.max(fin(l), fin(r));
    const sum = fin(l) + fin(r) - fin(b);
    return sum < 0 ? 0 : sum;
  };
  const ld = daysOf(local); const rd = daysOf(remote); const bd = daysOf(base);
  const merged = mergeObject(isObj(base) ? withEmptyDays(base) : undefined, withEmptyDays(local), withEmptyDays(remote), { key: 'focus', depth: 0 });
  const dayKeys = [...new Set([...Object.keys(ld), ...Object.keys(rd), ...Object.keys(bd)])];
  const days = {};
  const kept = [];
  for (const d of dayKeys) {
    const l = ld[d] || {}; const r = rd[d] || {}; const b = bd[d] || {};
    const m = (rec) => (isObj(rec) ? rec.m : undefined);
    const total = add(m(b), m(l), m(r));
    if (total === 0 || Number.isNaN(total)) continue;
    const c = {};
    for (const k of [...new Set([...Object.keys(cls(l)), ...Object.keys(cls(r)), ...Object.keys(cls(b))])]) {
      const v = add(cls(b)[k], cls(l)[k], cls(r)[k]);
      if (v !== 0) c[k] = v;
    }
    const rec = Object.assign({}, r, l);
    rec.m = total;
    if ((isObj(l) && has(l, 'c')) || (isObj(r) && has(r, 'c')) || Object.keys(c).length) rec.c = c; else delete rec.c;
    kept.push([d, rec]);
  }
  kept.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  for (const [d, rec] of kept) days[d] = rec;
  merged.days = days;
  return merged;
}
function byId(plan) {
  const m = new Map();
  const list = isObj(plan) && Array.isArray(plan.sessions) ? plan.sessions : [];
  for (const s of list) if (isObj(s) && has(s, 'id') && s.id !== null) m.set(typeof s.id === 'object' ? {} : s.id, s);
  return m;
}
function fixTicks(basePlan, localPlan, remotePlan, focus) {
  if (!isObj(focus) || !isObj(focus.days)) return focus;
  const days = Object.assign({}, focus.days);
  const B = byId(basePlan); const R = byId(remotePlan); const L = byId(localPlan);
  const mins = (s) => Number(s.loggedMins ? s.loggedMins : s.minutes);
  const adjust = (day, minutes, classId) => {
    const n = typeof minutes === 'number' && !Number.isNaN(minutes) ? Math.round(minutes) : 0;
    if (!day || n === 0) return;
    const dk = String(day);
    const cur = days[dk];
    const rec = isObj(cur) ? Object.assign({}, cur) : cur ? {} : { m: 0, c: {} };
    rec.m = Math.max(0, Number((rec.m ? rec.m : 0) + n));
    if (classId) {
      const ck = String(classId);
      const c = isObj(rec.c) ? Object.assign({}, rec.c) : {};
      const v = Math.max(0, Number((c[ck] ? c[ck] : 0) + n));
      if (v === 0 || Number.isNaN(v)) delete c[ck]; else c[ck] = v;
      rec.c = c;
    }
    if (!rec.m) delete days[dk]; else days[dk] = rec;
  };
  for (const [k, l] of L) {
    if (!R.has(k)) continue;
    const r = R.get(k); const b = B.get(k);
    const baseDone = isObj(b) && !!b.done;
    if (!baseDone && l.done && r.done) { if (r.loggedOn) adjust(r.loggedOn, -mins(r), r.classId); }
    else if (baseDone && !l.done && !r.done) { if (b.loggedOn) adjust(b.loggedOn, mins(b), b.classId); }
  }
  return Object.assign({}, focus, { days });
}
function carryDone(keep, old, base) {
  if (!isObj(keep) || !Array.isArray(keep.sessions) || !isObj(old) || !Array.isArray(old.sessions)) return keep;
  const idOf = (s) => (s.id !== null && typeof s.id === 'object' ? {} : s.id);
  const baseDone = new Set((isObj(base) && Array.isArray(base.sessions) ? base.sessions : []).filter((s) => isObj(s) && s.done).map(idOf));
  const keptIds = new Set(keep.sessions.map((s) => (!s ? s : isObj(s) ? idOf(s) : undefined)));
  const carried = old.sessions.filter((s) => isObj(s) && s.done && !baseDone.has(idOf(s)) && !keptIds.has(idOf(s)));
  if (!carried.length) return keep;
  const copy = Object.assign({}, keep);
  copy.sessions = sorted(carried.concat(keep.sessions), sessionCompare);
  return copy;
}

// ---- The entry ----
function gen(p) { return (p && p.generatedAt) || ''; }
function group(v) {
  const order = []; const map = new Map();
  for (const item of Array.isArray(v) ? v : []) {
    const f = isObj(item) && item.feedId ? String(item.feedId) : '';
    if (!map.has(f)) { map.set(f, []); order.push(f); }
    map.get(f).push(item);
  }
  return { order, map };
}
const noIds = (g) => g.map((x) => { const c = Object.assign({}, x); delete c.id; return c; });
function merge(key, base, local, remote) {
  if (remote === undefined) return local;
  if (local === undefined) return remote;
  if (key !== 'focus' && equal(local, remote)) return local;
  if (base !== undefined) { if (equal(local, base)) return remote; if (equal(remote, base)) return local; }
  if (key === 'focus' && (isObj(local) || isObj(remote))) return mergeFocus(base, local, remote);
  if (key === 'plan') {
    const gl = gen(local); const gr = gen(remote);
    if (gl !== gr) {
      let keepRemote;
      if (base === undefined) keepRemote = gr > gl;
      else { const gb = gen(base); keepRemote = gr !== gb && gl === gb; }
      return keepRemote ? carryDone(remote, local, base) : carryDone(local, remote, base);
    }
  }
  if (key === 'calEvents' && Array.isArray(local) && Array.isArray(remote)) {
    const Lg = group(local); const Rg = group(remote); const Bg = group(base);
    const feeds = Rg.order.concat(Lg.order.filter((f) => !Rg.map.has(f)));
    const out = [];
    for (const f of feeds) {
      const l = Lg.map.get(f) || []; const r = Rg.map.get(f) || [];
      let take;
      if (equal(noIds(l), noIds(r))) take = r;
      else if (Bg.map.has(f)) take = !Lg.map.has(f) || !Rg.map.has(f) ? [] : equal(l, Bg.map.get(f)) ? r : l;
      else take = Lg.map.has(f) ? l : r;
      out.push(...take);
    }
    return out;
  }
  let result;
  const ctx = { key, depth: 0 };
  if (equal(local, remote)) result = local;
  else if (base !== undefined && equal(local, base)) result = remote;
  else if (base !== undefined && equal(remote, base)) result = local;
  else if (isObj(local)) result = isObj(remote) ? mergeObject(isObj(base) ? base : undefined, local, remote, ctx) : local;
  else if (Array.isArray(local) && Array.isArray(remote)) {
    const bl = Array.isArray(base) ? base : undefined;
    const listKey = recordLists.has(key) || setLists.has(key);
    if (!listKey && !(listIsKeyed(local, ctx) && listIsKeyed(remote, ctx) && (!bl || listIsKeyed(bl, ctx)))) result = local;
    else result = mergeArray(bl, local, remote, ctx);
  } else result = local;
  if (key === 'activity' && Array.isArray(result) && !equal(result, local) && !equal(result, remote)) {
    result = sorted(result, activityCompare);
    if (result.length > 400) result = result.slice(result.length - 400);
  }
  return result;
}

module.exports = { merge, fixTicks };

// ---- Generator ----
const KEYS = ['classes', 'assignments', 'reminders', 'grades', 'notes', 'archived', 'quickLinks', 'timerPresets', 'settings',
              'plan', 'commitments', 'calFeeds', 'calEvents', 'activity', 'pushSubscriptions', 'focus', 'trash'];

function generator(seed) {
  const next = xorshift32(seed);
  const int = (n) => next() % n;
  const pick = (list) => list[int(list.length)];
  const word = () => pick(['Bio', 'Chem', 'Essay', 'Quiz', 'Lab', 'Read', 'math', 'Zeta', 'alpha', 'Ch 5', 'e\u00e9', '']);
  const id = () => pick([() => 'a' + int(12), () => int(6), () => pick([null, '', 0, false, true]), () => 'a' + int(12),
                         () => 'a' + int(12), () => ({ o: 1 })])();
  const day = () => '2024-03-' + String(1 + int(9)).padStart(2, '0');
  const mins = () => pick([() => int(120), () => String(int(90)), () => 12.5, () => -12.5, () => null, () => int(60)])();
  const record = () => {
    const r = { id: id(), title: word() };
    if (int(3) === 0) r.minutes = mins();
    if (int(4) === 0) r.tags = int(2) ? [word(), word()] : [{ id: 'x' + int(3) }, { id: 'y' + int(3) }];
    if (int(6) === 0) { delete r.id; if (int(2)) r.endpoint = 'e' + int(4); else r.archivedAt = int(5); }
    return r;
  };
  const session = () => ({ id: pick(['s' + int(10), 's' + int(10), int(5), { o: 1 }]), dayKey: day(), start: pick([int(1440), String(int(900)), 0, 'soon']),
                           minutes: mins(), classId: pick(['c1', 'c2', '', undefined]), done: pick([true, false, 1, undefined]),
                           loggedOn: pick([day(), '', undefined]), loggedMins: pick([25, 12.5, undefined, '30']) });
  const focusDay = () => { const d = { m: pick([int(100), int(100), 0, '30', null]) }; if (int(2)) d.c = { c1: int(50), c2: pick([int(50), 0]) }; return d; };
  const stamp = () => '2024-03-0' + (1 + int(9)) + 'T1' + int(10) + ':0' + int(10) + ':00.000Z';
  const doc = () => ({
    classes: Array.from({ length: int(5) }, record),
    assignments: Array.from({ length: int(8) }, record),
    reminders: Array.from({ length: int(3) }, record),
    grades: { g: int(4), list: [1, 2] },
    notes: { n1: word(), n2: word() },
    archived: Array.from({ length: int(3) }, () => ({ archivedAt: int(9), name: word() })),
    quickLinks: Array.from({ length: int(3) }, record),
    timerPresets: Array.from({ length: int(4) }, () => pick([25, 50, 15, { m: 5 }, 'x'])),
    settings: { theme: pick(['dark', 'light']), weekStart: int(2), plainKeys: ['notes'], 9: int(3) },
    plan: int(5) === 0 ? null : { generatedAt: pick(['g1', 'g2', 5, '5', '', 0]), sessions: Array.from({ length: int(6) }, session) },
    commitments: Array.from({ length: int(3) }, record),
    calFeeds: Array.from({ length: int(3) }, () => ({ id: 'f' + int(3), url: 'u' + int(3), lastSync: int(9), eventCount: int(9) })),
    calEvents: Array.from({ length: int(6) }, () => ({ id: 'ev' + int(20), feedId: pick(['f0', 'f1', 'f2', '', 7]), s: int(3) })),
    activity: Array.from({ length: int(6) }, () => ({ t: pick([stamp(), stamp(), '', 0, 5]), what: word() })),
    pushSubscriptions: Array.from({ length: int(2) }, () => ({ endpoint: 'e' + int(3), k: int(3) })),
    focus: { days: Object.fromEntries(Array.from({ length: int(5) }, () => [day(), focusDay()])), streak: { count: int(4), lastDate: day() } },
    trash: Array.from({ length: int(3) }, record),
  });
  const edit = (value, depth = 0) => {
    if (Array.isArray(value)) {
      const out = value.slice();
      const op = int(7);
      if (op === 0 && out.length) out.splice(int(out.length), 1);
      else if (op === 1) out.splice(int(out.length + 1), 0, doc()[pick(['classes', 'assignments', 'calEvents', 'activity', 'plan'])] ?? record());
      else if (op === 2 && out.length > 1) { const [x] = out.splice(int(out.length), 1); out.splice(int(out.length + 1), 0, x); }
      else if (op === 3 && out.length) out.push(JSON.parse(JSON.stringify(out[int(out.length)])));
      else if (out.length) { const i = int(out.length); out[i] = edit(out[i], depth + 1); }
      return out;
    }
    if (isObj(value)) {
      const out = Object.assign({}, value);
      const keys = Object.keys(out);
      const op = int(6);
      if (op === 0 && keys.length) delete out[pick(keys)];
      else if (op === 1) out[pick(['x', 'done', 'm', '3', 'title', 'c'])] = pick([word(), int(9), true, mins()]);
      else if (keys.length) { const k = pick(keys); out[k] = edit(out[k], depth + 1); }
      return out;
    }
    return pick([word(), int(50), mins(), true, null, value]);
  };
  const variant = (base) => {
    const out = Object.assign({}, base);
    for (let n = 2 + int(6); n >= 0; n--) {
      const k = pick(KEYS);
      out[k] = int(8) === 0 ? undefined : edit(out[k] === undefined ? doc()[k] : out[k]);
    }
    if (int(4) === 0 && isObj(out.plan)) out.plan = Object.assign({}, out.plan, { generatedAt: pick(['g3', 'g4', 7, '']) });
    return out;
  };
  return () => {
    const base = JSON.parse(JSON.stringify(doc()));
    const noBase = int(6) === 0;
    return { base: noBase ? {} : base, local: JSON.parse(JSON.stringify(variant(base))), remote: JSON.parse(JSON.stringify(variant(base))) };
  };
}

function* cases(count, seed) {
  const triple = generator(seed);
  let made = 0;
  while (made < count) {
    const { base, local, remote } = triple();
    for (const key of KEYS) {
      if (made >= count) return;
      const c = { key };
      if (base[key] !== undefined) c.base = base[key];
      if (local[key] !== undefined) c.local = local[key];
      if (remote[key] !== undefined) c.remote = remote[key];
      const expected = merge(key, c.base, c.local, c.remote);
      if (expected !== undefined) c.expected = expected;
      if (key === 'focus' && isObj(local.plan) && isObj(remote.plan) && int32(made) % 3 === 0) {
        c.fixTicks = { basePlan: base.plan, localPlan: local.plan, remotePlan: remote.plan,
                       expected: fixTicks(base.plan, local.plan, remote.plan, c.remote) };
      }
      made++;
      yield c;
    }
  }
}
const int32 = (n) => (n * 2654435761) >>> 0;

// Where neither side simply gives way to the other.
const contested = (c) => c.local !== undefined && c.remote !== undefined && !equal(c.local, c.remote) &&
  (c.base === undefined || (!equal(c.base, c.local) && !equal(c.base, c.remote)));

if (require.main === module) {
  const [mode, count, seed] = process.argv.slice(2);
  const out = [];
  if (mode === 'live') {
    for (const c of cases(Number(count), Number(seed))) out.push(JSON.stringify(c));
  } else {
    // The committed fixture keeps contested merges and tick corrections only.
    for (const c of cases(40000, 424242)) {
      if (out.length === 400) break;
      if (contested(c) || c.fixTicks) out.push(JSON.stringify(c));
    }
  }
  process.stdout.write(out.join('\n') + '\n');
}
