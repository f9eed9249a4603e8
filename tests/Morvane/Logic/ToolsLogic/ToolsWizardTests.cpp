/*
 * Checks the setup steps for classes and school platforms: guessing icons, adding and removing
 * classes, turning typed addresses into origins, and linking platforms. Address handling is the
 * base of the platform part, since a platform that needs an address counts as linked only when its
 * stored address normalises to something non-empty. Links are kept in the settings, and older
 * documents without a platform list are read through other keys and through marks on the
 * assignments. Settings are compared as text, so the order of keys counts.
 */
#include "Morvane/Logic/ToolsLogic/ToolsWizard.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane::ToolsWizard {
namespace {

using testsupport::json;
using testsupport::keyText;

TEST(ToolsWizard, IconsAreGuessedFromTheName) {
    const struct {
        const char* name;
        const char* icon;
    } cases[] = {{"AP Calculus BC", "calculator"},
                 {"Mathematics", "calculator"},
                 {"Aftermath", "book"},
                 {"Art History", "landmark"},
                 {"Lit", "book-open"},
                 {"Little League", "book"},
                 {"Biochemistry", "dna"},
                 {"", "book"},
                 {"ORGANIC CHEM", "flask-conical"},
                 {"Studio art", "palette"},
                 {"PE", "dumbbell"},
                 {"Intro to CS", "code"},
                 {"Robotics Club", "cog"},
                 {"Éthics", "book"},
                 {"Stats_math", "book"}};
    // Short keywords need word boundaries: "Lit" is found but "Little" is not, and "Aftermath"
    // does not count as math. An underscore is no boundary, so "Stats_math" gets the default book.
    // Biochemistry takes the biology icon although "chem" alone gives the flask.
    for (const auto& c : cases) EXPECT_EQ(guessIcon(c.name), c.icon) << c.name;
}

TEST(ToolsWizard, ClassesTakePaletteColoursAndKeepTheirOrder) {
    testsupport::TestContext context(0);
    PlannerData data;
    // With the key gone, addClass has to create the list itself.
    data.values.erase("classes");
    addClass("Biology", data, context);
    EXPECT_EQ(keyText(data, "classes"), R"([{"id":"id1","name":"Biology","color":"#4F46E5","icon":"dna","order":0}])");
    for (int k = 0; k < 9; ++k) addClass("Class", data, context);
    // Ten classes exist by now, so this one gets order 10 and the first colour again. The name is
    // stored with its spaces, which do not disturb the icon guess.
    addClass("  Spanish ", data, context);
    const JSONValue eleventh = data["classes"]->arrayValue()->back();
    EXPECT_EQ(eleventh.description(),
              R"({"id":"id11","name":"  Spanish ","color":"#4F46E5","icon":"languages","order":10})");

    // After a removal, order is rewritten from the position in the list: the string "x" stays
    // untouched but still takes up position 1, so c gets 2 and the last class 3. An order that is
    // missing or no number is replaced too.
    data.set("classes", json(R"([{"id":"a","order":5},{"id":"b"},"x",{"id":"c","order":"z","n":1},{"id":7}])"));
    removeClass("b", data);
    EXPECT_EQ(keyText(data, "classes"), R"([{"id":"a","order":0},"x",{"id":"c","order":2,"n":1},{"id":7,"order":3}])");
    // Ids are compared with their type, so the string "7" does not remove the class whose id is
    // the number 7.
    removeClass("7", data);
    EXPECT_EQ(keyText(data, "classes"), R"([{"id":"a","order":0},"x",{"id":"c","order":2,"n":1},{"id":7,"order":3}])");
}

TEST(ToolsWizard, TypedAddressesBecomeOrigins) {
    // The result is https except where http was typed for localhost or 127.0.0.1. Port 443 is
    // dropped, and so is 80 when http was typed, but https with 80 keeps it. Ports lose leading
    // zeros, so 00080 becomes 80, and end at 65535. What stands before the last @ is removed. Tabs
    // and line breaks vanish even inside the text, while an inner space makes the address invalid,
    // as does a host without a dot other than localhost.
    const struct {
        const char* typed;
        const char* origin;
    } cases[] = {
        {"School.Instructure.COM/courses/1?x=1#top", "https://school.instructure.com"},
        {"http://school.instructure.com", "https://school.instructure.com"},
        {"http://127.0.0.1:3000/app", "http://127.0.0.1:3000"},
        {"http://localhost:8080", "http://localhost:8080"},
        {"https://localhost", "https://localhost"},
        {"localhost", "https://localhost"},
        {"http://127.0.0.2", "https://127.0.0.2"},
        {"https://a.edu:443", "https://a.edu"},
        {"http://a.edu:443", "https://a.edu"},
        {"http://a.edu:80", "https://a.edu"},
        {"https://a.edu:80", "https://a.edu:80"},
        {"http://localhost:80", "http://localhost"},
        {"a.edu:00080", "https://a.edu:80"},
        {"a.edu:0", "https://a.edu:0"},
        {"a.edu:65535", "https://a.edu:65535"},
        {"a.edu:65536", ""},
        {"a.edu:8a", ""},
        {"a.edu:\u0668\u0660", ""},
        {"a.edu:", "https://a.edu"},
        {"ftp://a.edu", ""},
        {"HTTPS://A.EDU", "https://a.edu"},
        {"mailto:kim@school.edu", "https://school.edu"},
        {"https://user:pw@evil.com@school.edu/x", "https://school.edu"},
        {"https:///\\\\school.edu", "https://school.edu"},
        {"intranet", ""},
        {"[::1]", ""},
        {"https://[::1]:80", ""},
        {"a b.edu", ""},
        {"a%20.edu", ""},
        {"a^.edu", ""},
        {"a|b.edu", ""},
        {"", ""},
        {" \u3000\t", ""},
        {"  sch\tool.\nedu\r ", "https://school.edu"},
        {"\u00DCBER.Schule.DE", "https://\u00FCber.schule.de"},
        {"https://@school.edu", "https://school.edu"},
        {"https://school.edu@", ""},
        {"h\x01ost.edu", ""},
        {"https:school.edu", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string origin = normalizeURL(c.typed);
        EXPECT_EQ(origin, c.origin);
        // A stored origin is normalised again when it is read, so a second pass must change
        // nothing; this includes the empty string that marks an invalid address.
        EXPECT_EQ(normalizeURL(origin), origin);
    }
}

TEST(ToolsWizard, NormalizingTwiceChangesNothing) {
    const char* parts[] = {"https://", "http://",   "HTTP:",     "//",   "\\",  "user@", "a:b@", "School", ".EDU",
                           ".com",     "localhost", "127.0.0.1", ":443", ":80", ":3000", ":",    "/path",  "?q=1",
                           "#f",       "\u00C4",    "\u0130",    " ",    "\t",  "%",     "[",    "]",      "x"};
    // The fixed start value makes each run produce the same 3000 inputs, so a failure can be
    // repeated. It must not be zero, because the shifts and xors below would then yield zero
    // forever.
    std::uint32_t x = 20260506;
    for (int n = 0; n < 3000; ++n) {
        std::string typed;
        // The length is 1 to 7 parts. The start value is divisible by 7, so the first input has a
        // single part.
        const int length = 1 + static_cast<int>(x % 7);
        for (int k = 0; k < length; ++k) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            typed += parts[x % std::size(parts)];
        }
        const std::string origin = normalizeURL(typed);
        SCOPED_TRACE(typed);
        EXPECT_TRUE(origin.empty() || origin.starts_with("https://") || origin.starts_with("http://"));
        EXPECT_EQ(normalizeURL(origin), origin);
    }
}

TEST(ToolsWizard, PlatformsAndMessages) {
    EXPECT_EQ(label("canvas"), "Canvas");
    EXPECT_EQ(label("moodle"), "your school");
    EXPECT_FALSE(platform("moodle"));
    EXPECT_TRUE(needsURL("schoology"));
    EXPECT_FALSE(needsURL("classroom"));
    EXPECT_TRUE(usesExt("classroom"));
    EXPECT_FALSE(usesExt("blackbaud"));
    const std::string webMessage =
        "That doesn\u2019t look like a web address. Try something like " + platform("canvas")->example + ".";
    // Schoology has a message of its own; the others, even an unknown id, share the general one
    // with the Canvas example.
    EXPECT_EQ(urlError("schoology", "nope"),
              "That doesn\u2019t look like a valid Schoology address. Check your school\u2019s Schoology URL and try "
              "again.");
    for (const char* id : {"canvas", "blackbaud", "moodle"}) EXPECT_EQ(urlError(id, "nope"), webMessage) << id;
    for (const char* id : {"canvas", "schoology", "moodle"}) EXPECT_EQ(urlError(id, "a.edu"), "") << id;

    PlannerData data;
    // Classroom needs no address, so in an empty document it is already waiting for the extension,
    // while Canvas stays at none until a usable address is stored.
    EXPECT_EQ(connState("classroom", data), "install");
    EXPECT_EQ(connState("blackbaud", data), "none");
    EXPECT_EQ(connState("canvas", data), "none");
    // The stored address is deliberately not an origin yet: reading has to normalise it, and
    // "bad", which has no dot, counts as no address.
    data.set("settings", json(R"({"canvasUrl":"School.Instructure.com/x","schoologyUrl":"bad"})"));
    EXPECT_EQ(connState("canvas", data), "install");
    EXPECT_EQ(origin("canvas", data), "https://school.instructure.com");
    EXPECT_EQ(connState("schoology", data), "none");
}

std::string connectedText(const PlannerData& data) {
    std::string out;
    for (const std::string& id : connected(data)) out += id + " ";
    return out;
}

TEST(ToolsWizard, LinkingPlatformsStepByStep) {
    PlannerData data;
    data.set("settings", json(R"({"theme":"dark"})"));
    const std::string start = testsupport::documentText(data);
    // Blackbaud is refused here without a message, unlike Canvas with an unusable address, where
    // the reason is returned as text.
    EXPECT_EQ(connectURL("blackbaud", std::nullopt, data), (ConnectResult{false, std::nullopt}));
    EXPECT_EQ(connectURL("canvas", "intranet", data),
              (ConnectResult{false, "That doesn\u2019t look like a Canvas address"}));
    // Canvas has no stored address yet, so connect must leave the document exactly as it was, as
    // must the two refused calls before it.
    connect("canvas", data);
    EXPECT_EQ(testsupport::documentText(data), start);

    EXPECT_EQ(connectURL("classroom", std::nullopt, data), (ConnectResult{true, std::nullopt}));
    // The address is stored as its origin. Classroom was linked first and therefore remains the
    // schoolPlatform; later links only extend the list.
    EXPECT_EQ(connectURL("canvas", "http://School.instructure.com:443/", data), (ConnectResult{true, std::nullopt}));
    EXPECT_EQ(keyText(data, "settings"),
              R"({"theme":"dark","schoolPlatforms":["classroom","canvas"],"schoolPlatform":"classroom",)"
              R"("canvasUrl":"https://school.instructure.com"})");
    connect("blackbaud", data);
    // An unknown id is written to the list all the same, but connected() leaves it out when
    // reading, as the last check shows.
    connect("moodle", data);
    EXPECT_EQ(keyText(data, "settings"),
              R"({"theme":"dark","schoolPlatforms":["classroom","canvas","blackbaud","moodle"],)"
              R"("schoolPlatform":"classroom","canvasUrl":"https://school.instructure.com"})");
    EXPECT_EQ(connectedText(data), "classroom canvas blackbaud ");
}

TEST(ToolsWizard, ConnectedReadsNewAndOlderDocuments) {
    const struct {
        const char* settings;
        const char* assignments;
        const char* connected;
        const char* effective;
    } cases[] = {
        {R"({"schoolPlatforms":["canvas","canvas",7,"unknown","blackbaud"],"canvasUrl":"a.edu"})", "[]",
         "canvas blackbaud ", "none"},
        {R"({"schoolPlatforms":["canvas","canvas",7,"unknown","blackbaud"],"canvasUrl":"bad"})", "[]", "blackbaud ",
         "none"},
        {R"({"schoolPlatforms":[],"schoolPlatform":"blackbaud","canvasUrl":"a.edu"})", "[]", "", "blackbaud"},
        {R"({"schoolPlatform":"none","canvasUrl":"a.edu"})", R"([{"bbSig":"x"}])", "", "none"},
        {R"({"canvasUrl":"a.edu"})", R"([{"bbSig":"x"}])", "blackbaud canvas ", "blackbaud"},
        {R"({"canvasUrl":"a.edu","schoologyUrl":"b.edu"})", R"([5,{"sourcePlatform":"blackbaud"}])",
         "blackbaud canvas schoology ", "blackbaud"},
        {R"({"schoolPlatform":"canvas"})", "[]", "", "canvas"},
        {R"({"schoolPlatform":"canvas","canvasUrl":"a.edu"})", "[]", "canvas ", "canvas"},
        {R"({"schoolPlatform":"schoology","schoologyUrl":"b.edu"})", R"([{"sourcePlatform":"Blackbaud"}])", "", "none"},
        {R"("settings of the wrong kind")", R"({"bbSig":1})", "", "none"},
    };
    // A schoolPlatforms list decides alone what is connected, even when empty; repeated, unknown
    // and non-string entries are skipped. Without it a schoolPlatform value is used, and "none"
    // there stops any guessing. Only when both are missing do the addresses and the bbSig or
    // sourcePlatform marks count, with blackbaud first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        PlannerData data;
        data.set("settings", json(c.settings));
        data.set("assignments", json(c.assignments));
        EXPECT_EQ(connectedText(data), c.connected);
        // The effective platform does not follow the connected list: with schoolPlatform set to
        // canvas and no address, nothing is connected, yet canvas is still the effective one.
        EXPECT_EQ(effectivePlatform(data), c.effective);
    }
}

}  // namespace
}  // namespace morvane::ToolsWizard
