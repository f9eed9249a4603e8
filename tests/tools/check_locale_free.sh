#!/usr/bin/env bash
# tools/check-locale-free on a planted tree: ASCII helpers, GLib's and the "C" locale's calls, an
# integer's printf and to_string, literal formats with their conversion macros, the program's
# start taking the session's locale and look-alikes in comments and strings pass; each
# locale-following float conversion, read, case rule, caseless comparison, date text, to_string of
# a floating value, format that is not a literal and locale set for the whole process fails,
# named with its file and line, and a passing run says in one line what it checked. A second copy
# of ASCII's rules fails too.
source "$(dirname "$0")/planted_tree.sh"

mkdir -p "$work/tools" "$work/Morvane" "$work/Platform/Linux" "$work/Widget" "$work/tests"
cp "$root/tools/check-locale-free" "$work/tools/"
cat >"$work/Morvane/Clean.cpp" <<'CODE'
// std::tolower(c) and snprintf("%.3f") in a comment
/* strtod(text) */
int clean(char c, const char* text, char* out) {
    snprintf(out, 8, "%d%%f", 5);
    g_ascii_tolower(c);
    g_ascii_strtod(text, nullptr);
    strtod_l(text, nullptr, cLocale);
    morvane::ascii::toLower(c);
    equalsCaseless(text, "%2e");
    const char* look = "std::isalpha(c) strftime(";
    return g_unichar_tolower(c) + text::toLower(look).size() + g_ascii_strcasecmp(text, "x");
}
std::string counts(int count, double minutes, std::int64_t n) {
    std::fprintf(stderr, "%s: %" PRId64 " of %" G_GSIZE_FORMAT "\n", "x", n, gsize(2));
    return std::to_string(count) + std::to_string(static_cast<std::int64_t>(minutes)) +
           std::to_string(std::lround(minutes * 2.5)) + std::to_string(n / 10);
}
CODE
printf 'void take() {\n    if (!std::setlocale(LC_ALL, "")) ::setenv("LC_ALL", "C", 1);\n}\n' >"$work/Platform/Linux/SessionLocale.cpp"
printf 'void planted() { std::snprintf(out, 8, "%%.3f", 1.5); }\n' >"$work/tests/Planted.cpp"
git -C "$work" init -q

"$work/tools/check-locale-free" >"$work/out" 2>&1 || fail "clean code is reported: $(cat "$work/out")"
grep -qx "locale-free: 2 files of .* follow no locale where machines read and write no ASCII rule outside morvane::ascii" "$work/out" ||
  fail "a passing run does not say what it checked: $(cat "$work/out")"

cat >"$work/Platform/Colour.cpp" <<'CODE'
std::string colour(double a, const std::string& name) {
    char text[32];
    std::snprintf(text, sizeof text,
                  "rgba(0, 0, 0, %.3f)", a);
    if (std::tolower(static_cast<unsigned char>(name[0])) == 'i') return text;
    return std::isalpha(name[1]) ? "" : std::to_string(std::strtod(name.c_str(), nullptr) + atof("1"));
}
CODE
printf 'void list(double x) { printf("%%s %%g\\n", "x", x); g_strdup_printf("%%5.1lf", x); }\n' >"$work/Widget/main.cpp"
# The hot-key display's font sizes, one of several members declared together in the header.
printf 'struct HUDView {\n    double iconPoints = 17, titlePoints = 14;\n    int lines = 2;\n};\n' >"$work/Platform/HUDPanel.h"
cat >"$work/Platform/HUDPanel.cpp" <<'CODE'
std::string css(const HUDView& view, double scale, const char* pattern, const char* a, const char* b) {
    std::string text = std::to_string(view.titlePoints) + std::to_string(view.lines) + std::to_string(scale);
    text += std::to_string(view.lines * 1.5);
    char out[64];
    std::snprintf(out, sizeof out, pattern, 2);
    g_strdup_printf(pattern);
    if (strcasecmp(a, b) == 0 || ::strncasecmp(a, b, 3) == 0) return text;
    strftime(out, sizeof out, "%A", nullptr);
    std::locale::global(std::locale(""));
    setlocale(LC_NUMERIC, "");
    return text;
}
CODE
if "$work/tools/check-locale-free" >"$work/out" 2>&1; then
  fail "locale-following calls pass"
fi
for expected in 'Platform/Colour.cpp:3: snprintf with "%.3f"' 'Platform/Colour.cpp:5: std::tolower' \
                'Platform/Colour.cpp:6: std::isalpha' 'Platform/Colour.cpp:6: std::strtod' 'Platform/Colour.cpp:6: atof' \
                'Platform/Colour.cpp:6: std::to_string of a floating value' \
                'Widget/main.cpp:1: printf with "%g"' 'Widget/main.cpp:1: g_strdup_printf with "%5.1lf"' \
                'Platform/HUDPanel.cpp:2: std::to_string of a floating value' \
                'Platform/HUDPanel.cpp:3: std::to_string of a floating value' \
                'Platform/HUDPanel.cpp:5: snprintf with a format that is not a literal' \
                'Platform/HUDPanel.cpp:6: g_strdup_printf with a format that is not a literal' \
                'Platform/HUDPanel.cpp:7: strcasecmp' 'Platform/HUDPanel.cpp:7: ::strncasecmp' \
                'Platform/HUDPanel.cpp:8: strftime'; do
  grep -qF "$expected follows the locale" "$work/out" || fail "not named: $expected in $(cat "$work/out")"
done
for expected in 'Platform/HUDPanel.cpp:9: std::locale::global' 'Platform/HUDPanel.cpp:10: setlocale'; do
  grep -qF "$expected sets the whole process's locale: only Platform/Linux/SessionLocale.cpp does" "$work/out" ||
    fail "not named: $expected in $(cat "$work/out")"
done
# Of line 2 only the floating members: the count of lines and the parameter are one each.
[ "$(grep -c '^Platform/HUDPanel.cpp:2: ' "$work/out")" = 2 ] || fail "line 2 is not named twice: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" = 18 ] || fail "more than the planted calls are named: $(cat "$work/out")"

# ASCII's rules have one home: there, and outside Morvane, App and Platform, they pass, as do a
# digit's value, a loop over the digits, a bound alone and HTTP's space or tab; a second copy of a
# range test, a case rule or JSON's white space fails in each of those trees, named with its line.
rm "$work/Platform/Colour.cpp" "$work/Platform/HUDPanel.cpp" "$work/Platform/HUDPanel.h" "$work/Widget/main.cpp"
mkdir -p "$work/Morvane/JSON" "$work/App/Web" "$work/Shared"
copies='bool digit(char c) { return c >= '"'0'"' && c <= '"'9'"'; }
bool hex(const std::string& s, int i) { return '"'a'"' <= s[i] && s[i] <= '"'f'"'; }
char lower(char c) { return c | 0x20; }
char upper(char c) { return c - '"'a'"' + '"'A'"'; }
bool space(char c) { return c == '"' '"' || c == '"'\n'"' ||
                            c == '"'\t'"' || c == '"'\r'"'; }'
printf '%s\n' "$copies" >"$work/Morvane/JSON/ASCII.h"
printf '%s\n' "$copies" >"$work/Shared/Letters.cpp"
cat >"$work/Morvane/JSON/Clean.cpp" <<'CODE'
int value(char c) { return c - '0'; }
void table(bool* keep) { for (int c = '0'; c <= '9'; ++c) keep[c] = true; }
bool wordChar(int c) { return c >= 'A' && c != 0x7F; }
bool folded(char c) { return c == ' ' || c == '\t'; }  // a folded line goes on after a space or tab
bool planted() { return morvane::ascii::isDigit('7') && text == "c >= '0' && c <= '9'"; }
CODE
"$work/tools/check-locale-free" >"$work/out" 2>&1 ||
  fail "ASCII's rules in their home, outside the three trees or in look-alikes are reported: $(cat "$work/out")"
grep -qx "locale-free: .* follow no locale where machines read and write no ASCII rule outside morvane::ascii" \
  "$work/out" || fail "a passing run does not say what it checked: $(cat "$work/out")"
printf '%s\n' "$copies" >"$work/Platform/Digits.cpp"
printf '\n%s\n' "$copies" >"$work/App/Web/Keys.h"
if "$work/tools/check-locale-free" >"$work/out" 2>&1; then
  fail "second copies of ASCII's rules pass"
fi
for file in Platform/Digits.cpp:0 App/Web/Keys.h:1; do
  at=${file#*:}
  file=${file%:*}
  for expected in "$((at + 1)): an ASCII range test" "$((at + 2)): an ASCII range test" "$((at + 3)): an ASCII case rule" \
                  "$((at + 4)): an ASCII case rule" "$((at + 5)): JSON's white space"; do
    grep -qF "$file:$expected written again: call morvane::ascii" "$work/out" ||
      fail "not named: $file:$expected in $(cat "$work/out")"
  done
done
[ "$(wc -l <"$work/out")" = 10 ] || fail "more than the planted copies are named: $(cat "$work/out")"

finish "locale-free check cases"
