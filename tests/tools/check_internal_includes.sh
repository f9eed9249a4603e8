#!/usr/bin/env bash
# tools/check-internal-includes on a planted tree: includes of an internal/ header from its own
# folder, from that folder's tests and from a benchmark pass; one from a neighbouring folder and
# one from the shell fail, each named with its line; a passing run says what it checked.
source "$(dirname "$0")/planted_tree.sh"

mkdir -p "$work/tools" "$work/Morvane/JSON/internal" "$work/Morvane/Sync" "$work/tests/Morvane/JSON" "$work/bench" \
  "$work/App"
cp "$root/tools/check-internal-includes" "$work/tools/"
printf '#pragma once\n' >"$work/Morvane/JSON/internal/Scan.h"
printf '#include "Morvane/JSON/internal/Scan.h"\n' | tee "$work/Morvane/JSON/Parser.cpp" \
  "$work/tests/Morvane/JSON/ParserTests.cpp" "$work/bench/bench_json.cpp" >/dev/null
git -C "$work" init -q

"$work/tools/check-internal-includes" >"$work/out" 2>&1 || fail "the folder's own includes are reported: $(cat "$work/out")"
grep -qx "internal includes: 3 includes of internal/ headers, each from its own folder, .*" "$work/out" ||
  fail "a passing run does not say what it checked: $(cat "$work/out")"

printf '#include <string>\n  #  include "Morvane/JSON/internal/Scan.h"\n' >"$work/Morvane/Sync/Store.cpp"
printf '#include <Morvane/JSON/internal/Scan.h>\n' >"$work/App/Window.h"
if "$work/tools/check-internal-includes" >"$work/out" 2>&1; then
  fail "includes from outside the folder pass"
fi
grep -qxF "Morvane/Sync/Store.cpp:2: includes Morvane/JSON/internal/Scan.h from outside Morvane/JSON/" "$work/out" ||
  fail "the neighbour's include is not named: $(cat "$work/out")"
grep -qxF "App/Window.h:1: includes Morvane/JSON/internal/Scan.h from outside Morvane/JSON/" "$work/out" ||
  fail "the shell's include is not named: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" = 2 ] || fail "more than the two includes are named: $(cat "$work/out")"

finish "internal include check cases"
