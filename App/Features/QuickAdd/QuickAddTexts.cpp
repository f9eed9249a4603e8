/*
 * Turns a parsed line into short texts: one for the duration, one for the due date, and a summary
 * joining these facts behind the title. dueText() and summary() read the date through the same
 * helper, in the struct's zone, and leave it out when it cannot be read.
 */
#include "App/Features/QuickAdd/QuickAddTexts.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "Morvane/Model/RecordReading.h"
#include "Shared/TimeTexts.h"

namespace talvor {
namespace {

// A missing date and an unreadable one both give none. The result is in milliseconds since 1970,
// the form the TimeTexts calls below take.
std::optional<double> dueMillis(const QuickAddPreview& preview, const icu::TimeZone& zone) {
    if (!preview.dueDate) return std::nullopt;
    const auto due = PlannerSnapshot::parseDue(*preview.dueDate, zone);
    if (!due) return std::nullopt;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(due->time_since_epoch()).count());
}

}  // namespace

std::optional<std::string> QuickAddTexts::durationText(const QuickAddPreview& preview) {
    // Written as a negated comparison so that NaN is refused too.
    if (!preview.estMinutes || !(*preview.estMinutes > 0)) return std::nullopt;
    const std::optional<std::int64_t> whole = morvane::record::wholeNumber(*preview.estMinutes);
    if (!whole) return std::nullopt;
    const std::int64_t minutes = *whole;
    if (*preview.estMinutes < 60) return std::to_string(minutes) + "m";
    // 90 minutes give 1 hour and 90 - 60 = 30 left, "1h 30m"; 120 leave 0, which is dropped: "2h".
    const std::int64_t hours = minutes / 60, rest = minutes - 60 * hours;
    std::string text = std::to_string(hours) + "h";
    if (rest > 0) text += " " + std::to_string(rest) + "m";
    return text;
}

std::optional<std::string> QuickAddTexts::dueText(const QuickAddPreview& preview) const {
    const std::optional<double> at = dueMillis(preview, zone);
    if (!at) return std::nullopt;
    std::string day = TimeTexts::skeleton(*at, "EEEMMMd", locale, zone);
    // dueMillis() gave a value, so dueDate is set.
    const std::string& due = *preview.dueDate;
    // The clock time is characters 11 to 15 of the text: "15:00" in "2030-10-14T15:00". A shorter
    // text, such as a bare date, has none, and only the day is shown.
    const std::string time = due.size() >= 16 ? due.substr(11, 5) : "";
    if (time.empty() || time == "23:59") return day;
    return day + ", " + TimeTexts::shortTime(*at, locale, zone);
}

// A failed parse gives only the error, or a general sentence when there is none. Otherwise each
// part brings its own separator, so a missing one leaves no gap.
std::string QuickAddTexts::summary(const QuickAddPreview& preview) const {
    if (!preview.ok) return preview.error ? std::string(*preview.error) : "Couldn\u2019t read that";
    std::vector<std::string> parts;
    if (preview.className && !preview.className->empty()) parts.push_back("to " + *preview.className);
    if (const std::optional<double> at = dueMillis(preview, zone)) {
        std::string part = TimeTexts::skeleton(*at, "MMMd", locale, zone);
        // Said only beside a readable date; without one the mark is dropped.
        if (preview.nextClass.value_or(false)) part += " (next class)";
        parts.push_back(std::move(part));
    }
    // The type "assignment" and the priority "none" are left unsaid, so that only what differs
    // from them shows.
    if (preview.type && *preview.type != std::string_view("assignment")) parts.push_back(*preview.type);
    if (preview.priority && *preview.priority != std::string_view("none"))
        parts.push_back(*preview.priority + " priority");
    if (auto duration = durationText(preview)) parts.push_back(std::move(*duration));
    std::string text = preview.title ? std::string(*preview.title) : "";
    for (const std::string& part : parts) text += " \u00b7 " + part;
    return text;
}

}  // namespace talvor
