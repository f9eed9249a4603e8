#include "Morvane/Model/ToolsContent.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <algorithm>
#include <memory>
#include <set>
#include <type_traits>

#include "Morvane/Logic/WebURL/WebURL.h"

using namespace morvane;

namespace {

// The icon of the first hint whose pattern is found in the name, or "book", as the set-up wizard picks it.
std::string iconFor(const std::string& lowerCasedName) {
    for (const auto& hint : ToolsContent::wizardIconHints()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> pattern(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(hint.pattern), 0, status));
        EXPECT_TRUE(U_SUCCESS(status)) << hint.pattern;
        if (U_FAILURE(status)) continue;
        const icu::UnicodeString name = icu::UnicodeString::fromUTF8(lowerCasedName);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(name, status));
        if (matcher->find(status)) return hint.icon;
    }
    return "book";
}

}  // namespace

TEST(ToolsContent, TableSizes) {
    EXPECT_EQ(ToolsContent::commands().size(), 6u);
    EXPECT_EQ(ToolsContent::defaultShortcuts().size(), 7u);
    EXPECT_EQ(ToolsContent::whatsNew().size(), 14u);
    std::size_t items = 0;
    for (const auto& entry : ToolsContent::whatsNew()) items += entry.items.size();
    EXPECT_EQ(items, 29u);
    EXPECT_EQ(ToolsContent::tipPages().size(), 6u);
    EXPECT_EQ(ToolsContent::tips().size(), 11u);
    EXPECT_EQ(ToolsContent::wizardIconHints().size(), 15u);
    EXPECT_EQ(ToolsContent::wizardPalette().size(), 10u);
    EXPECT_EQ(ToolsContent::platforms().size(), 4u);
    EXPECT_EQ(ToolsContent::linkIcons().size(), 25u);
    EXPECT_EQ(ToolsContent::linkColors().size(), 10u);
    EXPECT_EQ(ToolsContent::tourSteps().size(), 17u);
    static_assert(std::is_same_v<decltype(ToolsContent::reviewFromHour), const int>);
    EXPECT_EQ(ToolsContent::reviewFromHour, 10);
}

TEST(ToolsContent, SpotValues) {
    EXPECT_EQ(ToolsContent::commands()[4], (ToolsContent::Command{"plan-week", "Plan My Week", "pw", "wand-sparkles"}));
    EXPECT_EQ(ToolsContent::defaultShortcuts()[0],
              (ToolsContent::Shortcut{"search", "Search", true, false, false, false, "KeyK"}));
    // Rows 3 to 7 hold all four modifiers, not only meta.
    EXPECT_EQ(ToolsContent::defaultShortcuts()[6],
              (ToolsContent::Shortcut{"navGrades", "Go to Grades", true, true, true, true, "KeyG"}));
    EXPECT_EQ(ToolsContent::wizardPalette().front(), "#4F46E5");
    EXPECT_EQ(ToolsContent::wizardPalette().back(), "#EA580C");
    EXPECT_EQ(ToolsContent::linkIcons()[8], "graduation-cap");
    EXPECT_EQ(ToolsContent::linkIcons().back(), "calendar");
    EXPECT_EQ(ToolsContent::linkColors()[6], "#16A34A");

    const auto& entry = ToolsContent::whatsNew()[7];
    EXPECT_EQ(entry.id, "2026-09-25");
    ASSERT_EQ(entry.items.size(), 8u);
    EXPECT_TRUE(entry.items[0].title.starts_with("A new address: "));
    EXPECT_EQ(entry.items[6].title, "\"Finished?\" after the last session");
    EXPECT_EQ(ToolsContent::whatsNew()[10].items[1].title, "\"Next class\" in Quick Add");
    EXPECT_EQ(ToolsContent::whatsNew()[1].items[0].title, "Steps left out of tomorrow's count");

    const auto& tour = ToolsContent::tourSteps();
    EXPECT_EQ(tour[0].title, "Welcome to Planner!");
    EXPECT_EQ(tour[0].section, std::nullopt);
    EXPECT_EQ(tour[6].action, "gpa");
    EXPECT_EQ(tour[13].iconBg, "#52525B");
    EXPECT_EQ(tour[15].action, "extension");
    EXPECT_EQ(tour[16].title, "You're all set!");
    EXPECT_EQ(tour[16].iconBg, "var(--success)");
    EXPECT_EQ(tour[16].action, "addclass");
    EXPECT_EQ(std::count_if(tour.begin(), tour.end(), [](const auto& s) { return s.isLast; }), 1);
    EXPECT_TRUE(tour.back().isLast);
    // Which steps carry the optional texts.
    const std::set<std::size_t> withMore = {2, 3, 5, 6, 8, 10, 11, 13, 14, 15, 16};
    const std::set<std::size_t> withExample = {4, 9, 15};
    for (std::size_t i = 0; i < tour.size(); ++i) {
        SCOPED_TRACE(tour[i].title);
        EXPECT_EQ(tour[i].more.has_value(), withMore.contains(i + 1));
        EXPECT_EQ(tour[i].example.has_value(), withExample.contains(i + 1));
        EXPECT_FALSE(tour[i].body.empty());
    }
    EXPECT_NE(tour[3].example->find(" | "), std::string::npos);
}

TEST(ToolsContent, WhatsNewIdsAreUniqueAndNewestFirst) {
    const auto& entries = ToolsContent::whatsNew();
    EXPECT_EQ(entries.front().id, "2026-09-27e");
    EXPECT_EQ(entries.back().id, "2026-09-22");
    std::set<std::string> ids;
    for (const auto& entry : entries) {
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        for (const auto& item : entry.items) EXPECT_FALSE(item.body.empty()) << item.title;
    }
}

TEST(ToolsContent, TipsCoverTheTipPagesAndFiveMore) {
    const auto& tips = ToolsContent::tips();
    for (const auto& page : ToolsContent::tipPages()) EXPECT_TRUE(tips.contains(page)) << page;
    for (const char* page : {"plan", "cal-week", "cal-plan", "cal-schedule", "timer"}) {
        EXPECT_TRUE(tips.contains(page)) << page;
    }
    EXPECT_FALSE(tips.contains("settings"));
    EXPECT_EQ(tips.at("grades"), (ToolsContent::Tip{"bar-chart-2", "Grades and GPA", tips.at("grades").bodyHTML}));
    EXPECT_EQ(tips.at("cal-schedule").icon, "clock");
}

TEST(ToolsContent, WizardPatternsUseASCIIWordBoundaries) {
    const struct {
        const char* name;
        const char* icon;
    } cases[] = {
        {"ap calculus bc", "calculator"},
        {"mathematics", "calculator"},
        {"aftermath", "book"},
        {"ap bio", "dna"},
        {"ap biology", "dna"},
        {"symbiosis", "book"},  // bio inside a word
        {"biochemistry", "dna"},
        {"art history", "landmark"},
        {"lit", "book-open"},
        {"little league", "book"},
        {"language arts", "languages"},  // lang must end a word for row 6
        {"intro to cs", "code"},
        {"pe", "dumbbell"},
        {"\u00e9pe", "dumbbell"},   // a non-ASCII letter is no word character
        {"tech theatre", "drama"},  // row 10 before row 15
        {"", "book"},
    };
    for (const auto& c : cases) EXPECT_EQ(iconFor(c.name), c.icon) << c.name;
}

TEST(ToolsContent, Platforms) {
    const auto& platforms = ToolsContent::platforms();
    const auto find = [&](std::string_view id) {
        return std::find_if(platforms.begin(), platforms.end(), [&](const auto& p) { return p.id == id; });
    };
    for (const char* id : {"blackbaud", "canvas", "schoology", "classroom"}) EXPECT_NE(find(id), platforms.end());
    EXPECT_EQ(find("canvas")->hint, "Your school\u2019s own Canvas site");
    EXPECT_EQ(find("schoology")->hint, "Your school\u2019s own Schoology site");
    EXPECT_EQ(find("blackbaud")->example, "");
    EXPECT_EQ(find("classroom")->example, "");
    EXPECT_EQ(find("classroom")->origin, find("classroom")->site);
    EXPECT_EQ(find("blackbaud")->origin, std::nullopt);

    std::vector<std::string> withURLKey;
    for (const auto& p : platforms) {
        if (p.urlKey) withURLKey.push_back(p.id);
    }
    EXPECT_EQ(withURLKey, ToolsContent::urlPlatforms());
    EXPECT_EQ(find("canvas")->urlKey, "canvasUrl");
    EXPECT_EQ(find("schoology")->urlKey, "schoologyUrl");
    EXPECT_EQ(ToolsContent::extPlatforms(), (std::vector<std::string>{"canvas", "schoology", "classroom"}));

    // The configured addresses are real https origins and addresses.
    for (const auto& p : platforms) {
        for (const auto& address : {p.site, p.origin, std::optional(p.example)}) {
            if (!address || address->empty()) continue;
            const auto url = WebURL::parse(*address);
            ASSERT_TRUE(url) << *address;
            EXPECT_EQ(url->scheme, "https");
        }
    }
}

TEST(ToolsContent, ExtensionAddresses) {
    EXPECT_EQ(ToolsContent::extStoreURL().size(), 96u);
    EXPECT_EQ(ToolsContent::extZipURL().size(), 39u);
    for (const auto& address : {ToolsContent::extStoreURL(), ToolsContent::extZipURL()}) {
        const auto url = WebURL::parse(address);
        ASSERT_TRUE(url) << address;
        EXPECT_EQ(url->href(), address);
        EXPECT_EQ(url->scheme, "https");
    }
}
