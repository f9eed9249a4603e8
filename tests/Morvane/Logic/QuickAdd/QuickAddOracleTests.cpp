// The parser against a second reading of it written in JavaScript on node's own RegExp and Date
// (tools/quickadd_oracle.js): typed lines at fixed nows in New York, whole results compared.
#include <gtest/gtest.h>

#include <filesystem>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"
#include "tests/Morvane/Logic/QuickAdd/QuickAddTestSupport.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace morvane {
namespace {

// Keeps the parsed fixture and the New York zone that each parser is built from. Rows may come
// from another JSON value, as the live ones do, but their scenario numbers index the fixture's own
// list, so both must hold the scenarios in the same order.
struct Scenarios {
    JSONValue file;
    std::unique_ptr<icu::TimeZone> zone = testsupport::newYork();

    QuickAdd::Parser parser(const JSONValue& s, const JSONValue& timetable) const {
        // The shared lists are written once and named in each scenario.
        const auto list = [this](const JSONValue& v) {
            // An inline array is used as it stands. A string is a name: "CLASSES" picks the
            // fixture's classes, and every other string picks its history.
            if (!v.stringValue()) return *v.arrayValue();
            return *(*file[*v.stringValue() == "CLASSES" ? "classes" : "history"]).arrayValue();
        };
        QuickAdd::PeriodsFor periods;
        if (*(*s["periods"]).boolValue()) periods = testsupport::weeklyPeriods(timetable, *zone);
        // The week start goes in as looked up, so a scenario without that key gives the parser an
        // absent value rather than a null.
        return QuickAdd::Parser(*(*s["now"]).numberValue(), list(*s["classes"]), list(*s["assignments"]),
                                s["weekStart"], *zone, periods);
    }

    // Compares every row; returns the number compared.
    std::size_t check(const JSONValue& rows) const {
        std::vector<QuickAdd::Parser> parsers;
        // Parsers are built once, in file order, so a row's scenario number is also its index
        // here.
        for (const JSONValue& s : *(*file["scenarios"]).arrayValue()) parsers.push_back(parser(s, *file["timetable"]));
        std::size_t count = 0;
        for (const JSONValue& row : *rows.arrayValue()) {
            // The checked access throws on a scenario number the fixture lacks, which also covers
            // the unchecked index into the equally long scenario list below.
            const auto& p = parsers.at(std::size_t(*(*row["scenario"]).numberValue()));
            const std::string line = *(*row["text"]).stringValue();
            const QuickAdd::Result got = p.parse(line);
            const JSONValue& scenario =
                (*(*file["scenarios"]).arrayValue())[std::size_t(*(*row["scenario"]).numberValue())];
            EXPECT_EQ(testsupport::resultDiff(got), *row["result"]) << "\"" << line << "\" " << scenario.description();
            ++count;
        }
        return count;
    }
};

JSONValue fixture() {
    const auto path = testsupport::fixture("quickadd/parse_cases.json");
    // A missing fixture gives a default value, so the tests stop at their isObject check and print
    // the command that writes it.
    if (!std::filesystem::exists(path)) return JSONValue();
    return JSONParser::parse(testsupport::readFile(path));
}

TEST(QuickAddOracle, MatchesNodeOnFixedLines) {
    Scenarios s{fixture()};
    ASSERT_TRUE(s.file.isObject()) << "run node tools/quickadd_oracle.js";
    // The floor keeps a cut or empty fixture from passing with nothing compared.
    EXPECT_GT(s.check(*s.file["rows"]), 2000u);
}

TEST(QuickAddOracle, MatchesNodeLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    Scenarios s{fixture()};
    ASSERT_TRUE(s.file.isObject()) << "run node tools/quickadd_oracle.js";
    const auto out = testsupport::runCommand("node " + testsupport::toolsDir() + "/quickadd_oracle.js --live 5000");
    ASSERT_TRUE(out.has_value());
    const JSONValue live = JSONParser::parse(*out);
    EXPECT_EQ(s.check(*live["rows"]), 5000u);
}

}  // namespace
}  // namespace morvane
