#!/usr/bin/env bash
# cmake/LocaleFree.h, included first as the g++ builds include it in each of the product's
# sources: integer to_string, the ASCII helpers and GLib's and the "C" locale's calls compile;
# each locale-following call the compiler sees fails the compile, named with its line, where a
# reading of the text cannot tell: a to_string of an `auto` and of a function's double result, a
# float's, a <cctype> test and mapping called or handed to an algorithm, a caseless comparison, a
# strtod and a std::stod.
#   locale_free_compile.sh CXX
source "$(dirname "$0")/planted_tree.sh"
compiler=${1:-g++}

compile() {
  "$compiler" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I "$root" -include cmake/LocaleFree.h \
    $(pkg-config --cflags glib-2.0) -x c++ "$work/planted.cpp" >"$work/out" 2>&1
}

prelude='#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <glib.h>
#include "Morvane/JSON/ASCII.h"
double minutes() { return 2.5; }'
{
  echo "$prelude"
  cat <<'CODE'
std::string clean(char c, std::int64_t n, std::size_t size, const char* text) {
    const auto count = n / 10;
    return std::to_string(count) + std::to_string(size) + std::to_string(static_cast<int>(minutes())) +
           std::to_string(morvane::ascii::isDigit(c)) + std::to_string(g_ascii_tolower(c)) +
           std::to_string(g_ascii_strcasecmp(text, "x")) + std::to_string(std::strtol(text, nullptr, 10));
}
CODE
} >"$work/planted.cpp"
compile || fail "clean code does not compile: $(cat "$work/out")"

# Each planted line: the code, and the call the compile names.
while IFS='|' read -r code call; do
  printf '%s\nstd::string planted(char c, std::string s, const char* t) {\n    %s\n}\n' "$prelude" "$code" \
    >"$work/planted.cpp"
  if compile; then
    fail "$code compiles"
  elif ! grep -qE "planted.cpp:[0-9]+:[0-9]+: error: .*$call.* is deprecated: follows the locale" "$work/out"; then
    fail "$code is not named as $call: $(cat "$work/out")"
  fi
done <<'CASES'
auto per = minutes() / 60; (void)c, (void)t; return s + std::to_string(per);|to_string\(double\)
(void)c, (void)t; return s + std::to_string(minutes());|to_string\(double\)
(void)c, (void)t; return std::to_string(1.5f);|to_string\(float\)
(void)t; return std::string(1, char(std::tolower(c)));|tolower\(int\)
(void)c, (void)t; std::transform(s.begin(), s.end(), s.begin(), ::toupper); return s;|toupper\(int\)
(void)t; return std::isdigit(c) ? s : "";|isdigit\(int\)
(void)c; return strcasecmp(s.c_str(), t) ? s : "";|strcasecmp
(void)c; return ::strncasecmp(s.c_str(), t, 2) ? s : "";|strncasecmp
(void)c; return std::strtod(t, nullptr) > 1 ? s : "";|strtod
(void)c, (void)t; return std::stod(s) > 1 ? s : "";|stod
CASES

finish "locale-free compile cases"
