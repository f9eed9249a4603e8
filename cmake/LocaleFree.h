#pragma once

// Included before each of the product's sources in the g++ builds (cmake/LocaleFree.cmake): the
// calls that follow the process's locale, which a desktop program sets from the student's
// language, are marked deprecated here, so that such a call fails the build (-Werror) at its
// place as the compiler sees it: a std::to_string of an `auto` or of a function's double result,
// a ::tolower handed to an algorithm. tools/check-locale-free reads the rest (printf's float
// conversions, strftime, a locale set for the whole process) from the text. A redeclaration may
// add the attribute; the system headers' own calls are not warned of.

#include <strings.h>
#include <wchar.h>
#include <cctype>
#include <cstdlib>
#include <cwctype>
#include <string>

#define TALVOR_LOCALE_FOLLOWING                                                                     \
    [[deprecated(                                                                                   \
        "follows the locale: write numbers through morvane::decimal (Morvane/JSON/DecimalText.h), " \
        "ASCII cases through morvane::ascii (Morvane/JSON/ASCII.h)")]]

namespace std {
_GLIBCXX_BEGIN_NAMESPACE_CXX11
TALVOR_LOCALE_FOLLOWING string to_string(float);
TALVOR_LOCALE_FOLLOWING string to_string(double);
TALVOR_LOCALE_FOLLOWING string to_string(long double);
TALVOR_LOCALE_FOLLOWING wstring to_wstring(float);
TALVOR_LOCALE_FOLLOWING wstring to_wstring(double);
TALVOR_LOCALE_FOLLOWING wstring to_wstring(long double);
TALVOR_LOCALE_FOLLOWING float stof(const string&, size_t*);
TALVOR_LOCALE_FOLLOWING double stod(const string&, size_t*);
TALVOR_LOCALE_FOLLOWING long double stold(const string&, size_t*);
_GLIBCXX_END_NAMESPACE_CXX11
}  // namespace std

extern "C" {
TALVOR_LOCALE_FOLLOWING double strtod(const char*, char**) noexcept;
TALVOR_LOCALE_FOLLOWING float strtof(const char*, char**) noexcept;
TALVOR_LOCALE_FOLLOWING long double strtold(const char*, char**) noexcept;
TALVOR_LOCALE_FOLLOWING double atof(const char*) noexcept;
TALVOR_LOCALE_FOLLOWING int strcasecmp(const char*, const char*) noexcept;
TALVOR_LOCALE_FOLLOWING int strncasecmp(const char*, const char*, size_t) noexcept;
TALVOR_LOCALE_FOLLOWING int wcscasecmp(const wchar_t*, const wchar_t*) noexcept;
TALVOR_LOCALE_FOLLOWING int wcsncasecmp(const wchar_t*, const wchar_t*, size_t) noexcept;
#define TALVOR_LOCALE_FOLLOWING_TEST(name) TALVOR_LOCALE_FOLLOWING int name(int) noexcept;
#define TALVOR_LOCALE_FOLLOWING_WIDE_TEST(name) TALVOR_LOCALE_FOLLOWING int name(wint_t) noexcept;
TALVOR_LOCALE_FOLLOWING_TEST(isalnum)
TALVOR_LOCALE_FOLLOWING_TEST(isalpha)
TALVOR_LOCALE_FOLLOWING_TEST(isblank)
TALVOR_LOCALE_FOLLOWING_TEST(iscntrl)
TALVOR_LOCALE_FOLLOWING_TEST(isdigit)
TALVOR_LOCALE_FOLLOWING_TEST(isgraph)
TALVOR_LOCALE_FOLLOWING_TEST(islower)
TALVOR_LOCALE_FOLLOWING_TEST(isprint)
TALVOR_LOCALE_FOLLOWING_TEST(ispunct)
TALVOR_LOCALE_FOLLOWING_TEST(isspace)
TALVOR_LOCALE_FOLLOWING_TEST(isupper)
TALVOR_LOCALE_FOLLOWING_TEST(isxdigit)
TALVOR_LOCALE_FOLLOWING_TEST(tolower)
TALVOR_LOCALE_FOLLOWING_TEST(toupper)
TALVOR_LOCALE_FOLLOWING_WIDE_TEST(iswalnum)
TALVOR_LOCALE_FOLLOWING_WIDE_TEST(iswalpha)
TALVOR_LOCALE_FOLLOWING_WIDE_TEST(iswdigit)
TALVOR_LOCALE_FOLLOWING_WIDE_TEST(iswlower)
TALVOR_LOCALE_FOLLOWING_WIDE_TEST(iswprint)
TALVOR_LOCALE_FOLLOWING_WIDE_TEST(iswpunct)
TALVOR_LOCALE_FOLLOWING_WIDE_TEST(iswspace)
TALVOR_LOCALE_FOLLOWING_WIDE_TEST(iswupper)
#undef TALVOR_LOCALE_FOLLOWING_TEST
#undef TALVOR_LOCALE_FOLLOWING_WIDE_TEST
TALVOR_LOCALE_FOLLOWING wint_t towlower(wint_t) noexcept;
TALVOR_LOCALE_FOLLOWING wint_t towupper(wint_t) noexcept;
}
