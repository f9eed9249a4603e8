/*
 * Exercises the ICU helpers: objects kept per thread, the wording of failures, and the wrappers
 * that compare, search and convert UTF-8 text. Failures arrive as exceptions, and messageOf turns
 * them into strings, so one comparison checks both that something was thrown and what it says.
 */
#include <unicode/coll.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Morvane/ICUSupport.h"

namespace morvane {
namespace {

using icusupport::Failure;

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    // No expected message equals this text, so an action that wrongly succeeds shows up as a
    // mismatch.
    return "no failure";
}

TEST(ICUSupport, PerThreadInstancesAreMadeOncePerThread) {
    int made = 0;
    const auto instance = [&made]() -> int& {
        return icusupport::perThread("a counter", [&made](UErrorCode&) {
            ++made;
            return std::make_unique<int>(made);
        });
    };
    int* const first = &instance();
    EXPECT_EQ(&instance(), first);
    int* other = nullptr;
    // join() finishes the second thread before `other` and `made` are read, so neither needs a
    // lock. `other` is only compared, never dereferenced, since its object may have ended with the
    // thread.
    std::thread([&] { other = &instance(); }).join();
    EXPECT_NE(other, first);
    // Three calls made two objects: the main thread's second call reused its first.
    EXPECT_EQ(made, 2);
}

TEST(ICUSupport, MissingDataNamesTheObjectAndIsTriedAgain) {
    int attempts = 0;
    const auto instance = [&attempts]() -> int& {
        return icusupport::perThread("the test collator", [&attempts](UErrorCode& status) {
            if (++attempts == 1) status = U_MISSING_RESOURCE_ERROR;
            return std::make_unique<int>(attempts);
        });
    };
    EXPECT_EQ(messageOf([&] { (void)instance(); }),
              "ICU data for the test collator is missing: U_MISSING_RESOURCE_ERROR");
    // Only the first attempt sets an error. The value 2 shows that the failure was not remembered
    // and the factory ran again.
    EXPECT_EQ(instance(), 2);
    const auto empty = [] {
        return icusupport::perThread("an empty object", [](UErrorCode&) { return std::unique_ptr<int>(); });
    };
    // A null object counts as missing data even under a successful status, hence U_ZERO_ERROR in
    // the message.
    EXPECT_EQ(messageOf([&] { (void)empty(); }), "ICU data for an empty object is missing: U_ZERO_ERROR");
}

TEST(ICUSupport, FailedStatusThrowsAndWarningsPass) {
    EXPECT_NO_THROW(icusupport::check(U_ZERO_ERROR, "do nothing"));
    // ICU warnings are negative codes and errors positive ones, so a warning must not throw.
    EXPECT_NO_THROW(icusupport::check(U_USING_DEFAULT_WARNING, "fall back to the root locale"));
    EXPECT_EQ(messageOf([] { icusupport::check(U_ILLEGAL_ARGUMENT_ERROR, "read a zone offset"); }),
              "ICU could not read a zone offset: U_ILLEGAL_ARGUMENT_ERROR");
    const std::string compileFailure =
        messageOf([] { (void)icusupport::compiledPattern(icu::UnicodeString(u"(unclosed"), 0, "a test pattern"); });
    // The position between these two parts is left open.
    EXPECT_TRUE(compileFailure.starts_with("ICU could not compile a test pattern at ")) << compileFailure;
    EXPECT_TRUE(compileFailure.ends_with(": U_REGEX_MISMATCHED_PAREN")) << compileFailure;
}

TEST(ICUSupport, ComparesFindsAndConvertsUTF8) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("en_US"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(icusupport::compare(*collator, "a", "B"), -1);
    EXPECT_EQ(icusupport::compare(*collator, "b", "A"), 1);
    EXPECT_EQ(icusupport::compare(*collator, "\u00E9", "\u00E9"), 0);

    const auto pattern = icusupport::compiledPattern(icu::UnicodeString(u"\\d+"), 0, "digits");
    // ICU's \d matches decimal digits of any script, not only 0 to 9.
    EXPECT_TRUE(icusupport::finds(*pattern, icusupport::unicodeString("week \u0663")));  // Arabic-Indic three
    EXPECT_FALSE(icusupport::finds(*pattern, icusupport::unicodeString("week")));
    // Length counts UTF-16 units: five bytes of UTF-8 become three units.
    EXPECT_EQ(icusupport::unicodeString("\u00E9t\u00E9").length(), 3);
}

}  // namespace
}  // namespace morvane
