#!/usr/bin/env bash
# tools/check-locale-free on a planted tree: ASCII helpers, GLib's and the "C" locale's calls, an
# integer's printf and look-alikes in comments and strings pass; each locale-following float
# conversion, read and case rule fails, named with its file and line.
source "$(dirname "$0")/planted_tree.sh"

mkdir -p "$work/tools" "$work/Morvane" "$work/Platform" "$work/Widget" "$work/tests"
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
    const char* look = "std::isalpha(c)";
    return g_unichar_tolower(c) + text::toLower(look).size();
}
CODE
printf 'void planted() { std::snprintf(out, 8, "%%.3f", 1.5); }\n' >"$work/tests/Planted.cpp"
git -C "$work" init -q

"$work/tools/check-locale-free" >"$work/out" 2>&1 || fail "clean code is reported: $(cat "$work/out")"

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
if "$work/tools/check-locale-free" >"$work/out" 2>&1; then
  fail "locale-following calls pass"
fi
for expected in 'Platform/Colour.cpp:3: snprintf with "%.3f"' 'Platform/Colour.cpp:5: std::tolower' \
                'Platform/Colour.cpp:6: std::isalpha' 'Platform/Colour.cpp:6: std::strtod' 'Platform/Colour.cpp:6: atof' \
                'Widget/main.cpp:1: printf with "%g"' 'Widget/main.cpp:1: g_strdup_printf with "%5.1lf"'; do
  grep -qF "$expected follows the locale" "$work/out" || fail "not named: $expected in $(cat "$work/out")"
done
[ "$(wc -l <"$work/out")" = 7 ] || fail "more than the planted calls are named: $(cat "$work/out")"

finish "locale-free check cases"
