// The planner's list rules shared by the node oracles of the views: its stable sort and the
// visible assignments (one per recurring series).
'use strict';

const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const dueTime = (a) => new Date(isObj(a) ? a.dueDate : undefined).getTime();

// Bottom-up merges of widths 1, 2, 4, …, the later element first only when cmp(later,
// earlier) < 0. Unlike Array.prototype.sort, its result with a comparator that answers NaN
// (entries without a due date) is fixed by this order of comparisons.
function stableSorted(array, cmp) {
  let a = array.slice();
  for (let width = 1; width < a.length; width *= 2) {
    const out = [];
    for (let lo = 0; lo < a.length; lo += 2 * width) {
      let i = lo; const mid = Math.min(lo + width, a.length); let j = mid; const hi = Math.min(lo + 2 * width, a.length);
      while (i < mid && j < hi) out.push(cmp(a[j], a[i]) < 0 ? a[j++] : a[i++]);
      while (i < mid) out.push(a[i++]);
      while (j < hi) out.push(a[j++]);
    }
    a = out;
  }
  return a;
}

// Every entry outside a series in order, then per series its first open entry by due time.
function visible(list) {
  const out = []; const series = {};
  for (const a of list) {
    if (!(isObj(a) && ((a.recurrence && a.recurrence !== 'none') || a.parentId))) { out.push(a); continue; }
    const key = String(a.parentId ? a.parentId : a.id);
    (series[key] = series[key] || []).push(a);
  }
  for (const key of Object.keys(series)) {
    const sorted = stableSorted(series[key], (x, y) => dueTime(x) - dueTime(y));
    out.push(sorted.find((x) => !isObj(x) || !x.completed) || sorted[sorted.length - 1]);
  }
  return out;
}

module.exports = { isObj, dueTime, stableSorted, visible };
