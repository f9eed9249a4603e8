/*
 * Tests how typed keys read and write the shell's defaults store. A helper turns each key into a
 * table of stored values and the texts they should read as, and the first test runs that table
 * over the shell's key list, putting raw values straight into the fake store and reading them back
 * through the key. The other two tests store raw values the same way and compare named readings
 * that answer differently depending on a mode passed in.
 */
#include "App/Services/ShellDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "App/Services/MacSettings.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using ::testing::PrintToString;

// Members are built in declared order and each later one takes the one before it, so the loop
// comes first, then the log, then the defaults. The virtual clock is not advanced in these tests,
// which is why a logged call carries the time @0.
struct DefaultsFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
};

// The key's reading, whatever its type, as gtest prints it.
std::string read(const ShellDefaults::Key& key, const Defaults& d) {
    // The variant holds pointers to keys of different types, and calling a key with the defaults
    // reads it. Printing the result gives the types one comparable form, and still tells an absent
    // optional text from an empty one.
    return std::visit([&](const auto* declared) { return PrintToString((*declared)(d)); }, key);
}

// What a key of each type reads as stored, what reads as its default, and a value written
// through the key with what it then reads as.
struct Readings {
    std::string_view name;
    std::string fallback;
    // Each pair is a raw stored value and the printed reading expected of it.
    std::vector<std::pair<Defaults::Value, std::string>> kept;
    std::vector<Defaults::Value> refused;
    std::function<void(Defaults&)> write;
    std::string written;
};

Readings readings(const ShellDefaults::Key& key) {
    return std::visit(
        [](const auto* declared) {
            using Declared = std::remove_cvref_t<decltype(*declared)>;
            Readings r{declared->name, {}, {}, {}, {}, {}};
            if constexpr (std::is_same_v<Declared, BoolKey>) {
                // The opposite of the default, so that a stored value which was really read cannot
                // be mistaken for the fallback.
                const bool other = !declared->fallback;
                r.fallback = PrintToString(declared->fallback);
                r.kept = {{other, PrintToString(other)}, {declared->fallback, r.fallback}};
                // Numbers do not count as booleans here. With a default of true, other is stored
                // as 0, and a reading by truth would give false and fail; with a default of false,
                // the stored 1 would give true.
                r.refused = {std::int64_t{other}, 0.0, std::string("true"), JSONValue::Array{}};
                // The closure copies the pointer to the key and not the variant, so it can still
                // be called after this function has returned.
                r.write = [declared, other](Defaults& d) { declared->set(d, other); };
                r.written = PrintToString(other);
            } else if constexpr (std::is_same_v<Declared, TextKey>) {
                r.fallback = PrintToString(std::string(declared->fallback));
                // Stored texts read unchecked: the bridge checks what it stores.
                r.kept = {{std::string("calendar"), PrintToString(std::string("calendar"))},
                          {std::string("no pane"), PrintToString(std::string("no pane"))},
                          {std::string(), PrintToString(std::string())}};
                r.refused = {true, std::int64_t{3}};
                r.write = [declared](Defaults& d) { declared->set(d, "shield"); };
                r.written = PrintToString(std::string("shield"));
            } else if constexpr (std::is_same_v<Declared, OptionalTextKey>) {
                using Text = std::optional<std::string>;
                r.fallback = PrintToString(Text());
                // An empty stored text is present, and prints differently from the absent reading
                // in the fallback.
                r.kept = {{std::string("http://127.0.0.1:8000/"), PrintToString(Text("http://127.0.0.1:8000/"))},
                          {std::string(), PrintToString(Text(""))}};
                r.refused = {true, std::int64_t{1}, Defaults::Data{'a'}};
                // A text that is itself JSON must come back as the same text, not parsed.
                r.write = [declared](Defaults& d) { declared->set(d, R"({"x":1,"y":2})"); };
                r.written = PrintToString(Text(R"({"x":1,"y":2})"));
            } else if constexpr (std::is_same_v<Declared, TextListKey>) {
                using Texts = std::vector<std::string>;
                r.fallback = PrintToString(Texts());
                // Stored order is kept: b.org stays ahead of a.org.
                r.kept = {{JSONValue::Array{"b.org", "a.org"}, PrintToString(Texts{"b.org", "a.org"})},
                          {JSONValue::Array{}, r.fallback}};
                // One element that is not a text refuses the whole list: "a.org" beside 3.0 reads
                // as the empty default, not as a list of "a.org" alone. A lone text is not taken
                // as a list of one.
                r.refused = {JSONValue::Array{"a.org", 3.0}, std::string("a.org"), Defaults::Data{'a'}};
                r.write = [declared](Defaults& d) { declared->set(d, {"news.test", "a.org"}); };
                r.written = PrintToString(Texts{"news.test", "a.org"});
            } else {
                // Takes whichever key type the branches above do not name and expects it to hold
                // bytes, so a key type with another kind of value needs its own branch before this
                // one.
                r.fallback = PrintToString(Defaults::Data());
                r.kept = {{Defaults::Data{'[', ']'}, PrintToString(Defaults::Data{'[', ']'})}};
                // The text "[]" has the same characters as the bytes kept above and is still
                // refused: the stored type decides, not the content.
                r.refused = {std::string("[]"), JSONValue::Array{}, true};
                r.write = [declared](Defaults& d) { declared->set(d, Defaults::Data{1, 2, 3}); };
                r.written = PrintToString(Defaults::Data{1, 2, 3});
            }
            return r;
        },
        key);
}

// Each of the shell's own keys reads a value of its type as stored and any other as its
// default, writes a value its reading gives back, and is none of the keys the settings page
// may write.
TEST(ShellDefaults, EachKeyReadsItsTypeWritesItAndIsNoneOfThePagesKeys) {
    DefaultsFixture f;
    for (const ShellDefaults::Key& key : ShellDefaults::kKeys) {
        const Readings r = readings(key);
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(MacSettings::key(r.name));
        f.defaults.values.clear();
        EXPECT_EQ(read(key, f.defaults), r.fallback);
        for (const auto& [stored, expected] : r.kept) {
            // Goes into the fake's map directly, past the key's own set, so the log stays empty
            // until the write below.
            f.defaults.values.insert_or_assign(std::string(r.name), stored);
            EXPECT_EQ(read(key, f.defaults), expected);
        }
        for (const Defaults::Value& stored : r.refused) {
            f.defaults.values.insert_or_assign(std::string(r.name), stored);
            EXPECT_EQ(read(key, f.defaults), r.fallback) << PrintToString(stored);
        }
        // Drops the last refused value, so the next reading can come only from the write.
        f.defaults.values.clear();
        r.write(f.defaults);
        EXPECT_EQ(read(key, f.defaults), r.written);
        // Exactly one line: the write made a single set under the key's own name, and neither the
        // reads nor the raw stores were logged. Taking the lines also empties the log for the next
        // key.
        EXPECT_EQ(f.log.take(), std::vector<std::string>{"@0 defaults.set " + std::string(r.name)});
    }
}

// The two readings of whether updates are offered differ only in what counts as the site's
// override: a text under "plannerURL" (the updater's start, the settings page), or any value
// (the top bar panel's menu).
TEST(ShellDefaults, UpdatesAreOfferedUnlessTheSiteIsOverriddenOrUpdateTestAsks) {
    struct Case {
        const char* name;
        std::optional<Defaults::Value> url, test;
        bool text, anyValue;
    };
    // A boolean under plannerURL is no text, so the text reading still offers updates while
    // anyValue sees an override and does not. An empty text is an override for both. In updateTest
    // the boolean true brings updates back, but false or the text "yes" does not.
    const Case cases[] = {
        {"nothing stored", {}, {}, true, true},
        {"an override", std::string("http://127.0.0.1:8000/"), {}, false, false},
        {"an empty override", std::string(), {}, false, false},
        {"an override and updateTest", std::string("http://127.0.0.1:8000/"), true, true, true},
        {"an override and updateTest false", std::string("http://127.0.0.1:8000/"), false, false, false},
        {"an override and updateTest as a text", std::string("http://127.0.0.1:8000/"), std::string("yes"), false,
         false},
        {"a boolean under plannerURL", true, {}, true, false},
        {"a number under plannerURL", std::int64_t{1}, {}, true, false},
        {"a number under plannerURL and updateTest", 2.0, true, true, true},
    };
    DefaultsFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.defaults.values.clear();
        // An absent value must leave its key out, since operator[] would create an entry just by
        // being used.
        if (c.url) f.defaults.values["plannerURL"] = *c.url;
        if (c.test) f.defaults.values["updateTest"] = *c.test;
        EXPECT_EQ(ShellDefaults::updatesOffered(f.defaults, ShellDefaults::SiteOverride::text), c.text);
        EXPECT_EQ(ShellDefaults::updatesOffered(f.defaults, ShellDefaults::SiteOverride::anyValue), c.anyValue);
        // Follows the text reading and ignores updateTest: with both an override and updateTest
        // true, the site still counts as overridden although updates are offered.
        EXPECT_EQ(ShellDefaults::siteOverridden(f.defaults), c.url && std::holds_alternative<std::string>(*c.url));
    }
}

// "showInDock" as the launcher reads it (a number for its truth) and as the panel's switch
// does (a boolean alone).
TEST(ShellDefaults, ABooleanKeyReadsANumberAsAsked) {
    struct Case {
        std::optional<Defaults::Value> stored;
        bool none, nonZero;
    };
    // In the second row the first false is a stored boolean; std::nullopt is what stands for
    // absent. The default is true, so 0 reads as true when numbers are not accepted and as false
    // when they count by their truth. -0.5 must not be cut to a whole 0, and NaN is true because
    // it does not equal zero.
    const Case cases[] = {{std::nullopt, true, true},
                          {false, false, false},
                          {true, true, true},
                          {std::int64_t{0}, true, false},
                          {0.0, true, false},
                          {std::int64_t{2}, true, true},
                          {-0.5, true, true},
                          {std::nan(""), true, true},
                          {std::string("no"), true, true},
                          {JSONValue::Array{}, true, true}};
    DefaultsFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? PrintToString(*c.stored) : "absent");
        f.defaults.values.clear();
        if (c.stored) f.defaults.values["showInDock"] = *c.stored;
        EXPECT_EQ(ShellDefaults::showInDock(f.defaults, Numbers::none), c.none);
        EXPECT_EQ(ShellDefaults::showInDock(f.defaults, Numbers::nonZero), c.nonZero);
    }
}

}  // namespace
}  // namespace talvor
