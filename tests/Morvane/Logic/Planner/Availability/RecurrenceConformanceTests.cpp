// The daily and weekly cases of libical's recurrence tests that use only the rule parts the
// planner reads, replayed day by day against both occurrence tests. The cases where the
// planner's deliberately small rule reader answers otherwise are listed below with reasons;
// a listed case that starts to agree fails too, so the list stays true.
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/CalendarLogic/FeedRecurrence.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

struct Case {
    std::string comment, rule, start;
    std::vector<std::string> instances;
};

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, separator);) pieces.push_back(piece);
    return pieces;
}

std::vector<Case> readCases(const std::string& text) {
    std::vector<Case> cases;
    Case current;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto value = [&](std::string_view prefix) { return line.substr(prefix.size()); };
        if (line.starts_with("#")) {
            current = Case{value("#"), "", "", {}};
        } else if (line.starts_with("RRULE:")) {
            current.rule = value("RRULE:");
        } else if (line.starts_with("DTSTART:")) {
            current.start = value("DTSTART:");
        } else if (line.starts_with("INSTANCES:")) {
            current.instances = split(value("INSTANCES:"), ',');
            cases.push_back(current);
        }
    }
    return cases;
}

// Daily and weekly rules made only of the parts the planner reads (WKST is read by nobody but
// decides libical's answer).
bool inSubset(const std::string& rule) {
    if (!rule.starts_with("FREQ=DAILY") && !rule.starts_with("FREQ=WEEKLY")) return false;
    for (const std::string& part : split(rule, ';')) {
        const std::string name = part.substr(0, part.find('='));
        if (name != "FREQ" && name != "INTERVAL" && name != "COUNT" && name != "UNTIL" && name != "BYDAY" &&
            name != "WKST")
            return false;
    }
    return true;
}

// Where the planner answers otherwise, on purpose.
const struct Difference {
    const char* rule;
    const char* reason;
} kDifferences[] = {
    {"FREQ=DAILY;UNTIL=19971224T000000Z",
     "UNTIL is compared by local day: midnight of 24 December still lets that day's 09:00 occur"},
    {"FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR",
     "UNTIL is compared by local day, as above"},
    {"FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH", "UNTIL is compared by local day, as above"},
    {"FREQ=WEEKLY;INTERVAL=2;WKST=WE;BYDAY=MO,WE,FR;COUNT=10",
     "weeks always run from Sunday; WKST is not read, and with INTERVAL > 1 it moves the active weeks"},
    {"FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO", "weeks always run from Sunday, as above"},
    {"FREQ=WEEKLY;UNTIL=20170127T000000Z;WKST=MO;BYDAY=SU,TU,TH;INTERVAL=2", "weeks always run from Sunday, as above"},
};

const Difference* listedDifference(const std::string& rule) {
    for (const Difference& d : kDifferences) {
        if (rule == d.rule) return &d;
    }
    return nullptr;
}

TEST(RecurrenceConformance, DailyAndWeeklyRulesAgreeDayByDay) {
    const std::vector<Case> all =
        readCases(testsupport::readFile(testsupport::testdata("ics/libical/icalrecur_test.txt")));
    const JSDate dates = testsupport::datesIn("UTC");
    int agreeing = 0, differing = 0;
    std::set<std::string> differingRules;
    for (const Case& c : all) {
        if (!inSubset(c.rule) || c.instances.empty()) continue;
        SCOPED_TRACE(c.comment + ": " + c.rule + " from " + c.start);
        const auto start = PlanAvailability::parseICSDate(c.start, false, dates);
        ASSERT_TRUE(start);
        std::set<std::string> expected;
        double lastInstance = *start;
        for (const std::string& instance : c.instances) {
            const auto at = PlanAvailability::parseICSDate(instance, false, dates);
            ASSERT_TRUE(at) << instance;
            expected.insert(dates.dayKey(*at));
            lastInstance = std::max(lastInstance, *at);
        }
        // Past the last instance by more than one period, unless the rule never ends and the
        // list is merely cut off.
        const bool ends = c.rule.find("COUNT=") != std::string::npos || c.rule.find("UNTIL=") != std::string::npos;
        const double through = ends ? dates.addDays(lastInstance, 120) : lastInstance;

        const PlanAvailability::Event plan(*start, *start + 3600000, JSONValue(c.rule));
        const CalendarLogic::CalEvent calendar(
            JSONParser::parse(R"({"start":)" + std::to_string(*start) + R"(,"rrule":")" + c.rule + "\"}"), dates);
        std::set<std::string> planDays, calendarDays;
        for (double day = dates.startOfDay(*start); day <= through; day = dates.addDays(day, 1)) {
            if (PlanAvailability::eventOccursOn(plan, day, dates)) planDays.insert(dates.dayKey(day));
            if (CalendarLogic::eventOccursOn(calendar, day, dates)) calendarDays.insert(dates.dayKey(day));
        }
        EXPECT_EQ(planDays, calendarDays) << "the two occurrence tests share one rule reader";
        const Difference* listed = listedDifference(c.rule);
        if (listed) {
            EXPECT_NE(planDays, expected) << "listed as different (" << listed->reason << ") but agrees";
            ++differing;
            differingRules.insert(c.rule);
        } else {
            EXPECT_EQ(planDays, expected);
            ++agreeing;
        }
    }
    // Every listed case was met: a renamed or lost case in the data is noticed.
    EXPECT_EQ(differingRules.size(), std::size(kDifferences));
    EXPECT_GE(agreeing, 10);
    EXPECT_GE(differing, 1);
}

}  // namespace
}  // namespace morvane
