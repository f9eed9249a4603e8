#!/usr/bin/env bash
# tools/check-twins on a planted tree: one class per name passes, saying in one line what it
# checked, as do look-alikes that are each file's own or nested apart; a second definition of one
# qualified name fails, in the core's folders as in the shell's, named with both places.
source "$(dirname "$0")/planted_tree.sh"

mkdir -p "$work/tools" "$work/Platform" "$work/Widget" "$work/App"
cp "$root/tools/check-twins" "$work/tools/"
cat >"$work/Platform/Color.h" <<'CODE'
#pragma once
// struct Color { int commented; };
namespace talvor {
struct Color {
    double red = 0;
    enum class Kind { plain };
};
}  // namespace talvor
CODE
cat >"$work/App/Panel.cpp" <<'CODE'
#include "Platform/Color.h"
namespace talvor {
namespace {
struct Row {};
}  // namespace
struct Color;
class Panel final : public Base {
public:
    struct Color { int index; };
    void draw() {
        struct Row { int local; };
        const char* text = "struct Color {";
    }
};
}  // namespace talvor
CODE
printf 'namespace {\nstruct Row {};\n}\n' >"$work/App/Other.cpp"
git -C "$work" init -q

"$work/tools/check-twins" >"$work/out" 2>&1 || fail "distinct classes are reported: $(cat "$work/out")"
grep -qx "twins: 4 classes of 3 files in .*, each defined once" "$work/out" ||
  fail "a passing run does not say what it checked: $(cat "$work/out")"

# A second definition fails wherever it is planted, the browsers' host's folder included; the
# places are named in the files' order.
for planted in "Widget|Platform/Color.h:4, Widget/Color.h:5" \
               "BrowserExtension|BrowserExtension/Color.h:5, Platform/Color.h:4" \
               "Morvane/JSON|Morvane/JSON/Color.h:5, Platform/Color.h:4"; do
  folder=${planted%%|*}
  mkdir -p "$work/$folder"
  cat >"$work/$folder/Color.h" <<'CODE'
#pragma once

namespace talvor {

struct Color {
    double red = 0, green = 0;
};

}  // namespace talvor
CODE
  if "$work/tools/check-twins" >"$work/out" 2>&1; then
    fail "a second talvor::Color in $folder passes"
  fi
  grep -qxF "talvor::Color is defined twice: ${planted#*|}" "$work/out" ||
    fail "the twin in $folder is not named with both places: $(cat "$work/out")"
  [ "$(wc -l <"$work/out")" = 1 ] || fail "more than the one twin is named: $(cat "$work/out")"
  rm "$work/$folder/Color.h"
done

finish "twin check cases"
