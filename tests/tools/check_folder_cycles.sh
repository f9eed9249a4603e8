#!/usr/bin/env bash
# tools/check-folder-cycles on a planted tree: folders that include one way pass, and main.cpp may
# include every folder; two folders that include each other, directly or around a ring, fail,
# named with the includes that close it.
set -uo pipefail
root=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

mkdir -p "$work/tools" "$work/App/Web" "$work/App/Features/Dock" "$work/App/MenuBar"
cp "$root/tools/check-folder-cycles" "$work/tools/"
printf '#pragma once\n' >"$work/App/Web/WebController.h"
printf '#include "App/Web/WebController.h"\n' >"$work/App/Features/Dock/DockFeatures.h"
printf '#include "App/Features/Dock/DockFeatures.h"\n' >"$work/App/MenuBar/Panel.cpp"
printf '#include "App/MenuBar/Panel.h"\n#include "App/Features/Dock/DockFeatures.h"\n' >"$work/App/main.cpp"
printf '#pragma once\n' >"$work/App/MenuBar/Panel.h"
git -C "$work" init -q

"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "a one-way graph is reported: $(cat "$work/out")"

printf '#include "App/MenuBar/Panel.h"\n' >"$work/App/Web/WebController.cpp"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "a ring of three folders passes"
fi
grep -qxF "folders include each other: App/Features/Dock, App/MenuBar, App/Web" "$work/out" ||
  fail "the ring is not named: $(cat "$work/out")"
grep -qxF "  App/Web/WebController.cpp includes App/MenuBar/Panel.h" "$work/out" ||
  fail "the include that closes the ring is not named: $(cat "$work/out")"

[ "$failures" = 0 ] && echo "folder cycle check cases passed"
exit $((failures > 0))
