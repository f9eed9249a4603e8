/*
 * Checks the static functions of DistractionShield by their exact results, without constructing a
 * shield. The cases follow a blocked site along its path: typed text is reduced to a domain, a
 * tab's address is matched against the listed sites, and a replacement page is built as a data
 * address that the write script puts into the tab. The last test covers how the lists of
 * applications and sites are read back from the defaults. It overwrites the same two keys step by
 * step, so there the order of the statements matters; the other tests share no state.
 */
#include "App/Features/FocusGuard/DistractionShield.h"

#include <gtest/gtest.h>

#include "App/Services/ShellDefaults.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

#include <optional>
#include <string>
#include <vector>

namespace talvor {
namespace {

TEST(DistractionShield, DomainFromTypedText) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"  WWW.Example.org:8080/path?q#f \n", "example.org"},
        {"ftp://example.org", "example.org"},
        {"news.example.org", "news.example.org"},
        {"WWW.EXAMPLE.ORG", "example.org"},
        {"www.www.example.org", "www.example.org"},
        {"example.org:443", "example.org"},
        {"192.168.0.1", "192.168.0.1"},
        {"\u00C9cole.fr", "\u00E9cole.fr"},
        {"\u0662\u0663.example", "\u0662\u0663.example"},  // Arabic-Indic digits are numbers
        {"word", std::nullopt},
        {".example.org", std::nullopt},
        {"example.org.", std::nullopt},
        {"example..org", std::nullopt},
        {"me@example.org", std::nullopt},
        {"ex ample.org", std::nullopt},
        {"exa_mple.org", std::nullopt},
        {"", std::nullopt},
        {"www.", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(DistractionShield::domain(typed), expected) << typed;
}

TEST(DistractionShield, ASiteBlocksItselfAndItsSubdomainsOnly) {
    // The entries overlap on purpose: "news.example.org" also falls under "example.org", which
    // stands before it. The result is the matching entry of this list, not the host of the
    // address, so "m.example.org" gives "example.org".
    const std::vector<std::string> sites{"example.org", "Video.test", "news.example.org", "93.184.216.34"};
    // A subdomain matches only at a dot and at the end of the host, hence the misses for
    // "notexample.org" and "example.org.test". For the mapped addresses, 93, 184, 216 and 34 are
    // 5d, b8, d8 and 22 in hex, so 5db8:d822 is the listed address and 5db8:d823 is 93.184.216.35.
    // The last three IPv6 cases carry the right final 32 bits but lack the ::ffff: prefix directly
    // before them, so they must not match.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://example.org/", "example.org"},
        {"https://www.example.org/a", "example.org"},
        {"http://m.example.org", "example.org"},
        {"https://news.example.org", "example.org"},  // the first site in order
        {"https://EXAMPLE.ORG/x", "example.org"},
        {"https://example.org./", "example.org"},  // browsers load a final dot as the site
        {"https://www.example.org./a", "example.org"},
        {"https://example.org../", std::nullopt},
        {"https://example.org.test/", std::nullopt},
        {"https://notexample.org/", std::nullopt},
        {"https://video.test/", std::nullopt},  // an upper-case entry never matches
        // Every spelling of the site the browser shows: its page's source, and an IPv4 address
        // in IPv6's mapped form, dotted or in hex as the URL standard writes it.
        {"view-source:https://www.example.org/a", "example.org"},
        {"VIEW-SOURCE:http://m.example.org", "example.org"},
        {"view-source:", std::nullopt},
        {"http://93.184.216.34/", "93.184.216.34"},
        {"http://[::ffff:93.184.216.34]/", "93.184.216.34"},
        {"http://[::ffff:5db8:d822]:8080/", "93.184.216.34"},
        {"http://[0:0:0:0:0:FFFF:5DB8:D822]/", "93.184.216.34"},
        {"view-source:http://[::ffff:93.184.216.34]/", "93.184.216.34"},
        {"http://[::ffff:5db8:d823]/", std::nullopt},
        {"http://[::5db8:d822]/", std::nullopt},
        {"http://[64:ff9b::5db8:d822]/", std::nullopt},
        {"http://[::ffff:0:5db8:d822]/", std::nullopt},
        {"data:text/html;base64,AAAA", std::nullopt},
        {"", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(DistractionShield::blockedSite(address, sites), expected) << address;
    EXPECT_EQ(DistractionShield::blockedSite("https://example.org/", {}), std::nullopt);
}

TEST(DistractionShield, ScriptsForSafariAndTheOtherBrowsers) {
    // The tests rely on the order of the browsers table: Safari at 0, which says "current tab",
    // and Chrome at 1, which says "active tab". With no window open, the read script returns an
    // empty text, which blockedSite matches to no site.
    EXPECT_EQ(DistractionShield::readScript(DistractionShield::browsers[0]),
              "tell application id \"com.apple.Safari\"\n  with timeout of 2 seconds\n"
              "    if (count of windows) is 0 then return \"\"\n    return URL of current tab of front window\n"
              "  end timeout\nend tell");
    EXPECT_EQ(DistractionShield::readScript(DistractionShield::browsers[1]),
              "tell application id \"com.google.Chrome\"\n  with timeout of 2 seconds\n"
              "    if (count of windows) is 0 then return \"\"\n    return URL of active tab of front window\n"
              "  end timeout\nend tell");
    // The address is placed between double quotes in the script. Base64 uses neither quotes nor
    // backslashes, so an address such as this one cannot end the string early.
    EXPECT_EQ(DistractionShield::writeScript(DistractionShield::browsers[0], "data:text/html;base64,QQ=="),
              "tell application id \"com.apple.Safari\"\n  with timeout of 2 seconds\n"
              "    set URL of current tab of front window to \"data:text/html;base64,QQ==\"\n"
              "  end timeout\nend tell");
    EXPECT_EQ(DistractionShield::writeScript(DistractionShield::browsers[1], "data:x"),
              "tell application id \"com.google.Chrome\"\n  with timeout of 2 seconds\n"
              "    set URL of active tab of front window to \"data:x\"\n  end timeout\nend tell");
}

// The template comes from the source itself in tools/session_page_oracle.js; node's Buffer gives
// the Base64.
TEST(DistractionShield, TheSessionPageIsNodesBase64OfTheFilledTemplate) {
    const morvane::JSONValue cases =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("session-page.json")));
    // Without the check on the size, an empty fixture would run the loop zero times and the test
    // would pass having compared nothing.
    ASSERT_TRUE(cases.arrayValue() && cases.arrayValue()->size() == 2);
    for (const morvane::JSONValue& c : *cases.arrayValue()) {
        const auto& object = *c.objectValue();
        // The fields are dereferenced unchecked, so each case in the fixture needs a number "secs"
        // and the texts "site" and "page". JSON numbers are read as floating point, hence the
        // cast.
        const auto secs = static_cast<long long>(*(*object["secs"]).numberValue());
        EXPECT_EQ(DistractionShield::sessionPage(*(*object["site"]).stringValue(), secs),
                  *(*object["page"]).stringValue())
            << secs;
    }
    // A negative time left gives the same page as 1 second, so the page never starts from a time
    // below zero.
    EXPECT_EQ(DistractionShield::sessionPage("example.org", -5), DistractionShield::sessionPage("example.org", 1));
    // Some Base64 encoders wrap long output into lines; the address must stay in one piece.
    EXPECT_EQ(DistractionShield::sessionPage("a.b", 100).find('\n'), std::string::npos);
}

// A hand-edited preferences file may hold any text as a site: none of it may leave its quotes.
TEST(DistractionShield, TheSessionPageEscapesTheSiteForHTML) {
    const std::string address = DistractionShield::sessionPage("x\" onload=alert(1) '<b>&.org", 60);
    // The page is Base64 after the first comma, so it has to be decoded before its markup can be
    // searched; in the encoded address the raw pieces would never be found, escaped or not.
    const auto bytes = morvane::PlannerCrypto::forgivingBase64(address.substr(address.find(',') + 1));
    ASSERT_TRUE(bytes);
    const std::string page(bytes->begin(), bytes->end());
    const std::string site = "x&quot; onload&#61;alert(1) &#39;&lt;b&gt;&amp;.org";
    EXPECT_NE(page.find("<title>" + site + " is blocked</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"https://" + site + "\">Go to " + site + "</a>"), std::string::npos);
    // These pieces cannot occur in the escaped site, where "onload=" has become "onload&#61;" and
    // "&.org" has become "&amp;.org". Searching the whole page also catches a place other than the
    // title and the link where the site went in raw.
    for (const char* raw : {"onload=", "'<b>", "&.org"}) EXPECT_EQ(page.find(raw), std::string::npos) << raw;
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

using App = DistractionShield::BlockedApp;

TEST(DistractionShield, BlockedListsReadEmptyWhenDamaged) {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    EXPECT_EQ(DistractionShield::apps(defaults), std::vector<App>{});
    const std::vector<App> apps{{"com.example.game", "Game"}, {"org.chat", "Chat \u00E9"}};
    // The list is stored as data holding compact JSON, with "bundleId" before "name" and the
    // accented letter written as itself, not as an escape.
    DistractionShield::setApps(defaults, apps);
    EXPECT_EQ(std::get<Defaults::Data>(*defaults.value("shieldApps")),
              (Defaults::Data{std::string_view(R"([{"bundleId":"com.example.game","name":"Game"},)"
                                               "{\"bundleId\":\"org.chat\",\"name\":\"Chat \u00E9\"}]")
                                  .begin(),
                              std::string_view(R"([{"bundleId":"com.example.game","name":"Game"},)"
                                               "{\"bundleId\":\"org.chat\",\"name\":\"Chat \u00E9\"}]")
                                  .end()}));
    EXPECT_EQ(DistractionShield::apps(defaults), apps);

    // In order: a missing name, a name that is a number, an object instead of a list, an entry
    // that is no object, a list never closed, and a byte that is not valid UTF-8.
    for (const std::string damaged : {"[{\"bundleId\":\"a\"}]", "[{\"bundleId\":\"a\",\"name\":3}]", "{}", "[1]",
                                      "[{\"bundleId\":\"a\",\"name\":\"A\"}", "\xff"}) {
        defaults.set("shieldApps", Defaults::Data(damaged.begin(), damaged.end()));
        EXPECT_EQ(DistractionShield::apps(defaults), std::vector<App>{}) << damaged;
    }
    defaults.set("shieldApps", std::string("[]"));  // a text, not data
    EXPECT_EQ(DistractionShield::apps(defaults), std::vector<App>{});

    EXPECT_EQ(ShellDefaults::shieldSites(defaults), std::vector<std::string>{});
    defaults.set("shieldSites", morvane::JSONValue::Array{morvane::JSONValue("a.org"), morvane::JSONValue("b.org")});
    EXPECT_EQ(ShellDefaults::shieldSites(defaults), (std::vector<std::string>{"a.org", "b.org"}));
    // One entry of the wrong type empties the whole list: "a.org" is not kept on its own.
    defaults.set("shieldSites", morvane::JSONValue::Array{morvane::JSONValue("a.org"), morvane::JSONValue(3.0)});
    EXPECT_EQ(ShellDefaults::shieldSites(defaults), std::vector<std::string>{});
    // A single text is not taken as a list of one site.
    defaults.set("shieldSites", std::string("a.org"));
    EXPECT_EQ(ShellDefaults::shieldSites(defaults), std::vector<std::string>{});
}

}  // namespace
}  // namespace talvor
