// The date operations against JavaScript: the committed fixture of node's answers always runs;
// the large generated comparisons run node live, one process per zone, and skip without it.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/basictz.h>
#include <unicode/tztrans.h>

#include "Morvane/Logic/Dates/JSDate.h"
#include "tests/Morvane/Logic/Dates/DateCorpus.h"
#include "tests/Morvane/Logic/Dates/DateOracle.h"
#include "tests/support/fixtures/TestData.h"

namespace {

using datecorpus::Generator;
using datecorpus::TextGenerator;
using dateoracle::number;
using dateoracle::textArgument;

constexpr double kMsPerDay = 86400000;
constexpr double kMaxTime = 8.64e15;

// Whether a legacy text holds a UTC offset "+h:m" of 2^30 seconds or more (after the wrap of
// 32-bit arithmetic) but below 2^31. V8 keeps such a total in a small integer: 31 bits in the
// browser engine this parser follows, which rejects the text, but 32 bits in node's build.
bool hasOffsetNodeAcceptsAlone(const std::string& line) {
    const std::string text = dateoracle::decodeTextArgument(line.substr(line.find('\t') + 1));
    auto digitsAt = [&](std::size_t& i) {  // the first nine significant digits, as the parser reads them
        std::uint32_t value = 0;
        int significant = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            if ((value != 0 || text[i] != '0') && significant++ < 9) value = value * 10 + std::uint32_t(text[i] - '0');
        }
        return value;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '+' && text[i] != '-') continue;
        std::size_t j = i + 1;
        const std::uint32_t hour = digitsAt(j);
        if (j == i + 1 || j >= text.size() || text[j] != ':') continue;
        const std::size_t minuteStart = ++j;
        const std::uint32_t minute = digitsAt(j);
        const std::uint32_t total = hour * 3600U + (j > minuteStart && minute <= 59 ? minute : 0) * 60U;
        if (total > 1073741823U && total <= 2147483647U) return true;
    }
    return false;
}

// Compares this library's answers with the expected ones, reporting the first few differences.
void expectSameAnswers(const morvane::JSDate& dates, const std::string& zone, const std::vector<std::string>& lines,
                       const std::vector<std::string>& expected) {
    ASSERT_EQ(lines.size(), expected.size());
    int failures = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string ours = dateoracle::evaluate(dates, lines[i]);
        if (ours == expected[i]) continue;
        if (ours == "NaN" && lines[i].starts_with("parse\t") && hasOffsetNodeAcceptsAlone(lines[i])) continue;
        if (++failures <= 20) {
            ADD_FAILURE() << zone << " | " << lines[i] << "\n  ours: " << ours << "\n  node: " << expected[i];
        }
    }
    EXPECT_EQ(failures, 0) << zone << ": " << failures << " of " << lines.size() << " answers differ";
}

TEST(DateFixture, MatchesRecordedJavaScriptAnswers) {
    std::istringstream in(testsupport::readFile(testsupport::fixture("dates/oracle_cases.tsv")));
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> byZone;
    for (std::string row; std::getline(in, row);) {
        const std::size_t first = row.find('\t'), second = row.find('\t', first + 1);
        auto& [lines, expected] = byZone[row.substr(0, first)];
        expected.push_back(row.substr(first + 1, second - first - 1));
        lines.push_back(row.substr(second + 1));
    }
    EXPECT_EQ(byZone.size(), dateoracle::zones().size());
    for (const auto& [zone, cases] : byZone) {
        expectSameAnswers(dateoracle::datesIn(zone), zone, cases.first, cases.second);
    }
}

// ---------------------------------------------------------------------------------------------
// Live comparisons.

// Runs the lines of each zone through node and through this library.
template <typename Generate>
void compareWithNode(Generate generate) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    std::size_t total = 0;
    for (const std::string& zone : dateoracle::zones()) {
        const std::vector<std::string> lines = generate(zone);
        const auto answers = dateoracle::askNode(zone, lines);
        ASSERT_TRUE(answers) << "node failed in " << zone;
        expectSameAnswers(dateoracle::datesIn(zone), zone, lines, *answers);
        total += lines.size();
    }
    ::testing::Test::RecordProperty("cases", static_cast<int>(total));
    std::printf("compared %zu cases with node\n", total);
}

// Every instant of 2020 to 2030 at which the zone's offset changes.
std::vector<double> transitions2020To2030(const std::string& zone) {
    const std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(tz.get());
    std::vector<double> out;
    icu::TimeZoneTransition transition;
    for (double t = 1577836800000.0; basic->getNextTransition(t, false, transition);) {
        t = transition.getTime();
        if (t >= 1924992000000.0) break;
        out.push_back(t);
    }
    return out;
}

std::string line(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "\t") + part;
    return out;
}

std::string n(double x) {
    return number(x);
}

std::vector<std::string> timeOperationLines(const std::string& zone) {
    Generator g(zone);
    std::vector<std::string> lines;
    auto timeOperations = [&](double t) {
        const std::vector<std::int64_t> steps = {0, 1, -1, 7, -7, 30, -30, 365, -365};
        const std::int64_t days = g.chance(0.5) ? g.pick(steps) : g.between(-1000, 1000);
        lines.push_back(line({"fields", n(t)}));
        lines.push_back(line({"addDays", n(t), n(double(days))}));
        lines.push_back(line({"startOfDay", n(t)}));
        lines.push_back(line({"iso", n(t)}));
        lines.push_back(line({"setDate", n(t), n(double(g.between(-40, 70)))}));
        lines.push_back(line({"startOfWeek", n(t), n(double(g.between(0, 6)))}));
    };
    auto fieldOperations = [&](std::int64_t y, std::int64_t m, std::int64_t d, std::int64_t h, std::int64_t mi,
                               std::int64_t s, std::int64_t ms) {
        lines.push_back(line({"local", n(y), n(m), n(d), n(h), n(mi), n(s), n(ms)}));
        lines.push_back(line({"makeLocal", n(y), n(m - 1), n(d), n(h), n(mi), n(s), n(ms)}));
        lines.push_back(line({"utc", n(y), n(m), n(d), n(h), n(mi), n(s), n(ms)}));
        lines.push_back(line({"makeUTC", n(y), n(m - 1), n(d), n(h), n(mi), n(s), n(ms)}));
    };

    const morvane::JSDate dates = dateoracle::datesIn(zone);
    for (const double change : transitions2020To2030(zone)) {
        for (const double delta : {-kMsPerDay, -10800000.0, -5400000.0, -3600000.0, -1800000.0, -1.0, 0.0, 1.0,
                                   1800000.0, 3600000.0, 5400000.0, 10800000.0, kMsPerDay}) {
            timeOperations(change + delta);
        }
        // Wall times from an hour before the change to two hours after it, read as they were
        // before it: some fall into its gap or its overlap.
        const auto f = *dates.fields(change - 1);
        for (std::int64_t minutes = -60; minutes <= 120; minutes += 15) {
            fieldOperations(f.year, f.month, f.day, f.hour, f.minute + 1 + minutes, g.between(0, 59),
                            g.between(0, 999));
        }
    }
    while (lines.size() < 20000) timeOperations(g.time());
    while (lines.size() < 27000) {
        const std::int64_t y =
            g.chance(0.9) ? g.between(1900, 2100) : g.between(100, 200000) * (g.chance(0.5) ? 1 : -1);
        fieldOperations(y, g.between(1, 12), g.between(-40, 70), g.between(-30, 50), g.between(-100, 200),
                        g.between(-100, 200), g.between(-2000, 3000));
    }
    // The operations of ECMAScript take any numbers: fractions, two-digit years, NaN.
    const std::vector<double> odd = {0.5, -0.5, 1.9, -1.9, 99, 0, 49, 50, std::nan(""), INFINITY, 1e300};
    while (lines.size() < 28000) {
        auto value = [&](double usual) { return g.chance(0.2) ? g.pick(odd) : usual; };
        const double y = value(double(g.between(-100, 2100))), m = value(double(g.between(-13, 25)));
        const double d = value(double(g.between(-40, 70)) + 0.25), h = value(double(g.between(0, 23)));
        for (const char* op : {"makeUTC", "makeLocal"}) {
            lines.push_back(line({op, n(y), n(m), n(d), n(h), n(value(30)), n(value(15)), n(value(250.75))}));
        }
    }
    return lines;
}

TEST(DateDifferential, TimeOperationsMatchJavaScript) {
    compareWithNode(timeOperationLines);
}

std::vector<std::string> parserLines(const std::string& zone) {
    Generator g(zone + "/parse");
    std::vector<std::string> lines;
    while (lines.size() < 20000) lines.push_back(line({"parse", textArgument(datecorpus::legacyParserText(g))}));
    return lines;
}

TEST(DateDifferential, V8DateParserMatchesDateParse) {
    compareWithNode(parserLines);
}

// The ISO and loose forms, within the ranges where JSDate.parse means to agree with Date.parse:
// ASCII digits, years from 100 in the loose form, hours up to 23 there, no zone after a bare
// date other than "Z", years that stay in the range of time values.
std::vector<std::string> jsDateParseLines(const std::string& zone) {
    Generator g(zone + "/jsDateParse");
    TextGenerator texts(g);
    std::vector<std::string> lines;
    auto year = [&](std::int64_t low) {
        std::string text = std::to_string(g.between(low, 9999));
        return text.insert(0, 4 - text.size(), '0');
    };
    while (lines.size() < 6000) {
        std::string text;
        if (g.chance(0.5)) {
            const bool withTime = g.chance(0.7);
            // V8 hands a bare date with "Z", or one with a month or day out of range, to its legacy
            // reading, which takes years below 100 for other dates.
            const bool withZone = g.chance(0.5);
            const bool smallYear = g.chance(0.1) && (withTime || !withZone);
            text = g.chance(0.05) ? "+0" + texts.numberText(5, 5)
                   : smallYear    ? "00" + texts.twoDigits(0, 99)
                                  : year(100);
            if (g.chance(0.9)) {
                text += "-" + (smallYear ? texts.twoDigits(1, 12) : texts.twoDigits(0, 13));
                if (g.chance(0.9)) text += "-" + (smallYear ? texts.twoDigits(1, 31) : texts.twoDigits(0, 32));
            }
            if (withTime) {
                text += "T" + texts.twoDigits(0, 25) + ":" + texts.twoDigits(0, 60);
                if (g.chance(0.6)) {
                    text += ":" + texts.twoDigits(0, 60);
                    if (g.chance(0.3)) text += "." + texts.numberText(1, 9);
                }
            }
            if (withZone) {
                const std::string sign = g.chance(0.5) ? "+" : "-";
                const std::vector<std::string> designators = {
                    "Z", sign + texts.twoDigits(0, 24) + ":" + texts.twoDigits(0, 60),
                    sign + texts.twoDigits(0, 24) + texts.twoDigits(0, 60)};
                text += withTime ? g.pick(designators) : "Z";
            }
        } else {
            auto oneOrTwo = [&](std::int64_t low, std::int64_t high) {
                return g.chance(0.5) ? std::to_string(g.between(low, high)) : texts.twoDigits(low, high);
            };
            text = year(100) + "-" + oneOrTwo(0, 13) + "-" + oneOrTwo(0, 32);
            if (g.chance(0.8)) {
                text += " " + oneOrTwo(0, 23) + ":" + texts.twoDigits(0, 60);
                if (g.chance(0.5)) {
                    text += ":" + texts.twoDigits(0, 60);
                    if (g.chance(0.3)) text += "." + texts.numberText(1, 9);
                }
            }
            if (g.chance(0.2)) text = "  " + text;
            if (g.chance(0.2)) text += " \t";
        }
        lines.push_back(line({"jsDateParse", textArgument(text)}));
    }
    return lines;
}

TEST(DateDifferential, JSDateParseMatchesDateParseOnItsForms) {
    compareWithNode(jsDateParseLines);
}

}  // namespace
