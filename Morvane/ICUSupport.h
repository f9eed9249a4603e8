#pragma once

// What every ICU user in the library repeats, in one place: per-thread instances of the objects
// ICU lets no two threads share, UTF-8 views, and one rule for failures. Include it from sources
// only: a public header that did would bring ICU into every file that includes it.

#include <unicode/stringpiece.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class Collator;
class RegexPattern;
class UnicodeString;
U_NAMESPACE_END

namespace morvane::icusupport {

// What ICU could not do or could not find. Never a consequence of input: data missing from
// the ICU installation, or a fault in this library.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws Failure when `status` holds an error: "ICU could not <action>: U_..." (warnings pass).
// A failed call is never read as "equal", "no match" or an offset of 0.
void check(UErrorCode status, std::string_view action);

// ICU's view of a UTF-8 text. ICU counts in 32 bits, so a text of 2 GiB or more throws Failure
// instead of being cut short.
[[nodiscard]] icu::StringPiece piece(std::string_view text);

// The same text as ICU's UTF-16 string, by the same rule.
[[nodiscard]] icu::UnicodeString unicodeString(std::string_view text);

// The object `make(status)` returns as a std::unique_ptr, built on the calling thread's first
// use and kept for the thread's life: collators, matchers and break iterators hold state and
// must not be shared between threads. Each lambda passed is its own instance. When ICU fails
// or gives nothing (its data is missing), Failure names the object and the next use tries again:
//   icu::Collator& c = perThread("the en-US collator", [](UErrorCode& status) {
//       return std::unique_ptr<icu::Collator>(icu::Collator::createInstance("en_US", status));
//   });
template <typename Make>
[[nodiscard]] auto& perThread(std::string_view name, Make make);

// A pattern the library itself writes (never user input), compiled once; one that does not
// compile is a fault here and throws Failure naming it.
[[nodiscard]] std::unique_ptr<icu::RegexPattern> compiledPattern(const icu::UnicodeString& pattern, std::uint32_t flags,
                                                                 std::string_view name);

// Whether `pattern` matches somewhere in `text`. A failed match throws Failure; it is never
// read as "no match".
[[nodiscard]] bool finds(const icu::RegexPattern& pattern, const icu::UnicodeString& text);

// The sign of `collator`'s order of two UTF-8 texts: -1, 0 or 1.
[[nodiscard]] int compare(const icu::Collator& collator, std::string_view a, std::string_view b);

// Throws Failure: "ICU data for <name> is missing: U_...".
[[noreturn]] void missingData(std::string_view name, UErrorCode status);

template <typename Make>
auto& perThread(std::string_view name, Make make) {
    thread_local const auto instance = [&] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = make(status);
        if (U_FAILURE(status) || !made) missingData(name, status);
        return made;
    }();
    return *instance;
}

}  // namespace morvane::icusupport
