#pragma once

// The date operations as lines of text, answered by this library and by node running
// tools/date_oracle.js (whose header lists the operations), so that the committed fixture and
// the live comparisons check the same things the same way.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <unicode/timezone.h>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Logic/Dates/V8DateParser.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace dateoracle {

// The zones of the comparisons: their rules have not changed since this machine's zone data.
inline const std::vector<std::string>& zones() {
    static const std::vector<std::string> list = {"UTC",           "America/New_York", "America/Los_Angeles",
                                                  "Europe/Berlin", "Asia/Kolkata",     "Australia/Lord_Howe"};
    return list;
}

inline morvane::JSDate datesIn(const std::string& zone) {
    const std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    return morvane::JSDate(*tz);
}

// JavaScript's String(x) for the values these operations give: whole numbers, NaN, -0.
inline std::string number(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    if (x == 0) return std::signbit(x) ? "-0" : "0";
    char buffer[64];
    if (x == std::trunc(x) && std::fabs(x) < 1e21) {
        std::snprintf(buffer, sizeof buffer, "%.0f", x);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.17g", x);
    }
    return buffer;
}

// A text argument: as is when it holds no tab, line break or control character, else in hex.
inline std::string textArgument(std::string_view text) {
    bool plain = !text.starts_with("hex:");
    for (const unsigned char c : text) plain = plain && c >= 0x20 && c != 0x7F;
    if (plain) return std::string(text);
    static const char* digits = "0123456789abcdef";
    std::string out = "hex:";
    for (const unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string decodeTextArgument(std::string_view arg) {
    if (!arg.starts_with("hex:")) return std::string(arg);
    std::string out;
    for (std::size_t i = 4; i + 1 < arg.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(arg.substr(i, 2)), nullptr, 16));
    }
    return out;
}

inline std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1) {
        parts.emplace_back(text.substr(start, end - start));
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// This library's answer to one operation line.
inline std::string evaluate(const morvane::JSDate& dates, std::string_view line) {
    using morvane::JSDate;
    namespace JSTime = morvane::JSTime;
    const std::vector<std::string> parts = split(line, '\t');
    const std::string& op = parts[0];
    auto d = [&](std::size_t i) { return std::strtod(parts[i].c_str(), nullptr); };
    auto i64 = [&](std::size_t i) { return static_cast<std::int64_t>(std::strtoll(parts[i].c_str(), nullptr, 10)); };
    if (op == "fields") {
        const auto f = dates.fields(d(1));
        if (!f) return "none";
        std::ostringstream out;
        out << f->year << ' ' << f->month << ' ' << f->day << ' ' << f->hour << ' ' << f->minute << ' ' << f->second
            << ' ' << f->millisecond << ' ' << f->weekday;
        return out.str();
    }
    if (op == "addDays") return number(dates.addDays(d(1), i64(2)));
    if (op == "startOfDay") return number(dates.startOfDay(d(1)));
    if (op == "iso") return JSDate::isoString(d(1));
    if (op == "local") return number(dates.local(i64(1), i64(2), i64(3), i64(4), i64(5), i64(6), i64(7)));
    if (op == "utc") return number(JSDate::utc(i64(1), i64(2), i64(3), i64(4), i64(5), i64(6), i64(7)));
    if (op == "makeUTC") return number(JSTime::makeUTC(d(1), d(2), d(3), d(4), d(5), d(6), d(7)));
    if (op == "makeLocal") return number(JSTime::makeLocal(dates, d(1), d(2), d(3), d(4), d(5), d(6), d(7)));
    if (op == "setDate") return number(JSTime::setDate(dates, d(1), d(2)));
    if (op == "startOfWeek") return number(JSTime::startOfWeek(d(1), d(2), dates));
    if (op == "parse") return number(morvane::V8DateParser::parse(decodeTextArgument(parts[1]), dates));
    if (op == "jsDateParse") return number(dates.parse(decodeTextArgument(parts[1])));
    return "unknown operation " + op;
}

// node's answers to the lines in `zone`, from one node process; no value when node fails.
inline std::optional<std::vector<std::string>> askNode(const std::string& zone, const std::vector<std::string>& lines) {
    static std::atomic<int> counter = 0;
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() /
        ("date_oracle_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".txt");
    {
        std::ofstream out(input, std::ios::binary);
        for (const std::string& line : lines) out << line << '\n';
    }
    const auto output = testsupport::runCommand("TZ='" + zone + "' node '" + testsupport::toolsDir() +
                                                "/date_oracle.js' < '" + input.string() + "'");
    std::filesystem::remove(input);
    if (!output) return std::nullopt;
    std::vector<std::string> answers = split(*output, '\n');
    if (!answers.empty() && answers.back().empty()) answers.pop_back();
    if (answers.size() != lines.size()) return std::nullopt;
    return answers;
}

}  // namespace dateoracle
