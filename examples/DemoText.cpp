/*
 * Turns due dates and document text into short strings for the console. dueText builds on dayText
 * and both depend on the zone held by JSDate, while printable and padded work byte by byte. Run
 * printable before padded, so that the width counts the escapes it adds.
 */
#include "examples/DemoText.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/Assignment.h"

using namespace morvane;

namespace demo {

constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Thu 5 Mar"; no value for an invalid time.
std::optional<std::string> dayText(double t, const JSDate& dates) {
    const auto local = dates.fields(t);
    if (!local) return std::nullopt;
    char text[64];
    // weekday counts from 0 for Sunday and month from 1, so weekday 4, day 5, month 3 gives "Thu 5
    // Mar".
    std::snprintf(text, sizeof text, "%s %d %s", kWeekdays[local->weekday], static_cast<int>(local->day),
                  kMonths[local->month - 1]);
    return text;
}

// "Thu 5 Mar", with the time when the due date carries one: "Thu 5 Mar 09:00".
std::string dueText(const Assignment& assignment, const JSDate& dates) {
    const double due = assignment.dueTime(dates);
    const auto day = dayText(due, dates);
    if (!day) return "no due date";
    if (!assignment.hasSpecificTime(dates)) return *day;
    // Has a value here, since dayText has already found fields for the same time.
    const auto local = dates.fields(due);
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d", static_cast<int>(local->hour), static_cast<int>(local->minute));
    return *day + time;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of a multi-byte UTF-8 letter are 0x80 or more and pass unchanged. Compared as a
        // signed char they would be negative and end up escaped.
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
            out += escape;
        }
    }
    return out;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(text);
    // Without the test the unsigned subtraction would wrap round for a longer text.
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

}  // namespace demo
