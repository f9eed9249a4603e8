#!/usr/bin/env bash
# tools/check-folder-cycles on a planted tree: folders that include one way pass, and main.cpp may
# include every folder; two folders that include each other, directly or around a ring, fail,
# named with the includes that close it, in Platform, Shared and Widget as in App. A folder's
# opening that leaves out one of the folder's files fails, named with the file left out, as does
# a folder with two openings, and a feature folder with none (a file planted in a new one, or an
# opening that lost its folder's name). The browsers' host is checked as the share sheet is, and an
# include that reaches a folder the folder table puts above fails, as does one of a feature from
# App's folders that are not features or the program's wiring, or of a feature by another whose
# row in the README's table of features does not say it runs it; the core includes none of the
# shell, in angle brackets or by a relative path as by the root's, and its internal/ folders are
# their owners'. A passing run says what it checked.
source "$(dirname "$0")/planted_tree.sh"

mkdir -p "$work/tools" "$work/App/Web" "$work/App/Features/Dock" "$work/App/Program"
cp "$root/tools/check-folder-cycles" "$work/tools/"
cat >"$work/README.md" <<'TABLE'
| `App/Features/` | holds | runs |
|---|---|---|
| `Dock` | the badge | |
| `Intents` | the actions | `Widgets` (the gallery's entries) |
| `Widgets` | the gallery | |
TABLE
printf '#pragma once\n' >"$work/App/Web/WebController.h"
printf '#pragma once\n\n// Dock/: the badge.\n\n#include "App/Web/WebController.h"\n' >"$work/App/Features/Dock/DockFeatures.h"
printf '#include "App/Features/Dock/DockFeatures.h"\n' >"$work/App/Program/Panel.cpp"
printf '#include "App/Program/Panel.h"\n#include "App/Features/Dock/DockFeatures.h"\n' >"$work/App/main.cpp"
printf '#pragma once\n' >"$work/App/Program/Panel.h"
git -C "$work" init -q

"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "a one-way graph is reported: $(cat "$work/out")"
grep -qx "folder cycles: 3 folders of .* include one way and downwards, each opening naming its folder's parts" \
  "$work/out" || fail "a passing run does not say what it checked: $(cat "$work/out")"

printf '#include "App/Program/Panel.h"\n' >"$work/App/Web/WebController.cpp"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "a ring of three folders passes"
fi
grep -qxF "folders include each other: App/Features/Dock, App/Program, App/Web" "$work/out" ||
  fail "the ring is not named: $(cat "$work/out")"
grep -qxF "  App/Web/WebController.cpp includes App/Program/Panel.h" "$work/out" ||
  fail "the include that closes the ring is not named: $(cat "$work/out")"

rm "$work/App/Web/WebController.cpp"
"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "the ring once broken is still reported: $(cat "$work/out")"

# The libraries beside App: Shared may include Platform, not the other way round.
mkdir -p "$work/Platform/Linux" "$work/Shared" "$work/Widget"
printf '#pragma once\n' >"$work/Platform/Color.h"
printf '#include "Platform/Color.h"\n' >"$work/Platform/Linux/GtkWindows.cpp"
printf '#include "Platform/Color.h"\n' >"$work/Shared/HexColor.h"
printf '#include "Shared/HexColor.h"\n#include "Platform/Linux/GtkWindows.h"\n' >"$work/Widget/main.cpp"
"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "one-way libraries are reported: $(cat "$work/out")"
printf '#include "Shared/HexColor.h"\n' >"$work/Platform/Color.cpp"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "Platform and Shared including each other pass"
fi
grep -qxF "folders include each other: Platform, Shared" "$work/out" ||
  fail "the ring of Platform and Shared is not named: $(cat "$work/out")"
grep -qxF "  Platform/Color.cpp includes Shared/HexColor.h" "$work/out" ||
  fail "the include from Platform is not named: $(cat "$work/out")"
rm "$work/Platform/Color.cpp"

# An opening names each of its folder's files, by name without the extension.
cat >"$work/App/Features/Dock/DockFeatures.h" <<'CODE'
#pragma once

// Dock/: the badge (this header), its count (BadgeCount), its menu (DockMenu) and what only
// mentions the folder further down (Later).

#include "App/Web/WebController.h"
CODE
for part in BadgeCount DockMenu; do printf '#pragma once\n' >"$work/App/Features/Dock/$part.h"; done
printf '#include "App/Features/Dock/DockMenu.h"\n' >"$work/App/Features/Dock/DockMenu.cpp"
printf '#include "App/Features/Dock/DockFeatures.h"\n' >"$work/App/Features/Dock/DockFeatures.cpp"
# A header that only mentions the folder further down opens nothing.
printf '#pragma once\n\nint x;\n// Dock/: not an opening\n' >"$work/App/Features/Dock/Later.h"
"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "a complete opening is reported: $(cat "$work/out")"

printf '#pragma once\n' >"$work/App/Features/Dock/DockMenuItems.h"
printf '#include "App/Features/Dock/DockMenuItems.h"\n' >"$work/App/Features/Dock/DockMenuItems.cpp"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "an opening that leaves out a file passes"
fi
grep -qxF "App/Features/Dock/DockFeatures.h opens App/Features/Dock/ without naming DockMenuItems" "$work/out" ||
  fail "the file left out is not named: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" = 1 ] || fail "more than the one file left out is named: $(cat "$work/out")"
rm "$work/App/Features/Dock/DockMenuItems.h" "$work/App/Features/Dock/DockMenuItems.cpp"

printf '#pragma once\n\n// Dock/: a second opening.\n' >"$work/App/Features/Dock/BadgeCount.h"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "a folder with two openings passes"
fi
grep -qxF "App/Features/Dock opens twice: App/Features/Dock/BadgeCount.h, App/Features/Dock/DockFeatures.h" \
  "$work/out" || fail "the two openings are not named: $(cat "$work/out")"

rm "$work/App/Features/Dock/BadgeCount.h"

# Every feature folder opens: a file planted in a feature folder that has no opening fails,
# and so does an opening that lost its folder's name.
mkdir -p "$work/App/Features/Focus"
printf '#pragma once\n\n// Focus and Do Not Disturb.\n' >"$work/App/Features/Focus/Planted.h"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "a feature folder without an opening passes"
fi
grep -qF "App/Features/Focus has no opening" "$work/out" || fail "the folder without an opening is not named: $(cat "$work/out")"
printf '#pragma once\n\n// Focus/: the one part.\n' >"$work/App/Features/Focus/Planted.h"
"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "a folder that opens is reported: $(cat "$work/out")"
sed -i 's|// Dock/: |// |' "$work/App/Features/Dock/DockFeatures.h"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "an opening without its folder's name passes"
fi
grep -qF "App/Features/Dock has no opening" "$work/out" || fail "the folder that lost its opening is not named: $(cat "$work/out")"

sed -i 's|^// the badge|// Dock/: the badge|' "$work/App/Features/Dock/DockFeatures.h"

# The browsers' host opens like the share sheet: a part its opening leaves out fails.
mkdir -p "$work/BrowserExtension" "$work/ShareExtension"
printf '#pragma once\n\n// ShareExtension/: the sheet.\n' >"$work/ShareExtension/Sheet.h"
printf '#pragma once\n\n// BrowserExtension/: the framing (this header) and the answers (BrowserHost).\n' \
  >"$work/BrowserExtension/NativeMessages.h"
printf '#pragma once\n#include "Platform/Color.h"\n#include "Shared/HexColor.h"\n' >"$work/BrowserExtension/BrowserHost.h"
printf '#include "App/Web/WebController.h"\n' >"$work/BrowserExtension/main.cpp"
"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "the host's folder as it should be is reported: $(cat "$work/out")"
printf '#pragma once\n' >"$work/BrowserExtension/Planted.h"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "a part of the host's folder left out of its opening passes"
fi
grep -qxF "BrowserExtension/NativeMessages.h opens BrowserExtension/ without naming Planted" "$work/out" ||
  fail "the host's part left out is not named: $(cat "$work/out")"
rm "$work/BrowserExtension/Planted.h"

# An include reaching a folder the folder table puts above fails, with no ring needed: a
# library below the programs, or one program reaching into another.
for planted in "BrowserExtension/BrowserHost.cpp|App/Web/WebController.h|App" \
               "Shared/HexColor.cpp|Widget/Card.h|Widget" \
               "Platform/Linux/GtkWindows.cpp|ShareExtension/Sheet.h|ShareExtension" \
               "ShareExtension/Sheet.cpp|BrowserExtension/BrowserHost.h|BrowserExtension" \
               "Morvane/JSON/Text.cpp|Platform/Color.h|Platform" \
               "Morvane/Model/internal/Rows.h|App/Web/WebController.h|App" \
               'Morvane/JSON/Text.cpp|Platform/Color.h|Platform|<Platform/Color.h>' \
               'Morvane/JSON/Text.h|Platform/Color.h|Platform|"../../Platform/Color.h"' \
               'Morvane/Model/internal/Rows.cpp|Platform/Color.h|Platform|"../../../Platform/Color.h"'; do
  # The include as written, where it is not the root's path in quotes: in angle brackets, or by a
  # path relative to the including file, which the compiler resolves to the same header.
  IFS='|' read -r source header tree spelled <<<"$planted"
  mkdir -p "$work/$(dirname "$source")" "$work/$(dirname "$header")"
  [ -e "$work/$header" ] || printf '#pragma once\n' >"$work/$header"
  printf '#include <string>\n#include %s\n' "${spelled:-\"$header\"}" >"$work/$source"
  if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
    fail "$source including ${spelled:-$header} passes"
  fi
  folder=$(dirname "$source")
  grep -qxF "${folder%/internal} reaches above itself to $tree: $source includes $header" "$work/out" ||
    fail "the include reaching above is not named: $(cat "$work/out")"
  rm "$work/$source"
done

# Within App only another feature and the program's wiring include a feature: the menus at the
# top of App, the top bar's panel or the page including one fails.
mkdir -p "$work/App/Features/Widgets" "$work/App/Features/Intents" "$work/App/MenuBar"
printf '#pragma once\n\n// Widgets/: the gallery.\n' >"$work/App/Features/Widgets/WidgetGallery.h"
printf '#pragma once\n\n// Intents/: the actions.\n#include "App/Features/Widgets/WidgetGallery.h"\n' \
  >"$work/App/Features/Intents/IntentFeatures.h"
printf '#include "App/Features/Widgets/WidgetGallery.h"\n' >"$work/App/Program/ProgramFeatures.cpp"
"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "a feature and the wiring including a feature are reported: $(cat "$work/out")"
for source in App/PlannerCommands.h App/MenuBar/Panel.h App/Web/WebController.h; do
  cp "$work/$source" "$work/kept" 2>/dev/null || : >"$work/kept"
  printf '#pragma once\n#include "App/Features/Widgets/WidgetGallery.h"\n' >"$work/$source"
  if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
    fail "$source including a feature passes"
  fi
  grep -qxF "$(dirname "$source") reaches above itself to a feature: $source includes App/Features/Widgets/WidgetGallery.h" \
    "$work/out" || fail "the include of a feature is not named: $(cat "$work/out")"
  mv "$work/kept" "$work/$source"
done
"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "the tree put back is reported: $(cat "$work/out")"

# A feature includes another only where the README's table says it runs it: a sideways include
# its row leaves out fails, named with its include, and passes once the row names it.
printf '#include "App/Features/Widgets/WidgetGallery.h"\n' >"$work/App/Features/Dock/DockFeatures.cpp"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "a sideways include the README leaves out passes"
fi
grep -qxF "App/Features/Dock includes a feature the README's table of features does not say it runs: App/Features/Dock/DockFeatures.cpp includes App/Features/Widgets/WidgetGallery.h" \
  "$work/out" || fail "the sideways include is not named: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" = 1 ] || fail "more than the sideways include is named: $(cat "$work/out")"
sed -i 's/^| `Dock` | the badge | |$/| `Dock` | the badge | `Widgets` (its count) |/' "$work/README.md"
"$work/tools/check-folder-cycles" >"$work/out" 2>&1 || fail "a sideways include the README names is reported: $(cat "$work/out")"
# Without the table there is no list to check against: the check says so rather than passing.
printf '# Notes\n' >"$work/README.md"
if "$work/tools/check-folder-cycles" >"$work/out" 2>&1; then
  fail "a README without the table of features passes"
fi
grep -qF 'README.md has no table of App/Features/ with a "runs" column' "$work/out" ||
  fail "the missing table is not named: $(cat "$work/out")"

finish "folder cycle check cases"
