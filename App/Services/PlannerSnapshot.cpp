#include "App/Services/PlannerSnapshot.h"

#include <cmath>
#include <memory>
#include <type_traits>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Morvane/JSON/JSONParseError.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Model/RecordReading.h"
#include "Platform/Clock.h"

namespace talvor {

using decoding::optional;
using decoding::required;

PlannerSnapshot::Class PlannerSnapshot::Class::decode(const morvane::JSONObject& object) {
    Class record;
    required(object, "id", record.id);
    required(object, "name", record.name);
    required(object, "color", record.color);
    return record;
}

PlannerSnapshot::Item PlannerSnapshot::Item::decode(const morvane::JSONObject& object) {
    Item record;
    required(object, "id", record.id);
    required(object, "title", record.title);
    required(object, "dueDate", record.dueDate);
    required(object, "classId", record.classId);
    return record;
}

PlannerSnapshot::Timer::Choice PlannerSnapshot::Timer::Choice::decode(const morvane::JSONObject& object) {
    Choice record;
    required(object, "id", record.id);
    required(object, "title", record.title);
    return record;
}

PlannerSnapshot::Timer PlannerSnapshot::Timer::decode(const morvane::JSONObject& object) {
    Timer record;
    required(object, "state", record.state);
    required(object, "running", record.running);
    required(object, "secs", record.secs);
    required(object, "total", record.total);
    required(object, "endAt", record.endAt);
    required(object, "classId", record.classId);
    required(object, "sessionTitle", record.sessionTitle);
    required(object, "kind", record.kind);
    optional(object, "ringing", record.ringing);
    optional(object, "canMore", record.canMore);
    optional(object, "mine", record.mine);
    optional(object, "asgnId", record.asgnId);
    optional(object, "asgnTitle", record.asgnTitle);
    optional(object, "asgnChoices", record.asgnChoices);
    optional(object, "music", record.music);
    return record;
}

PlannerSnapshot::Preset PlannerSnapshot::Preset::decode(const morvane::JSONObject& object) {
    Preset record;
    required(object, "mins", record.mins);
    required(object, "label", record.label);
    return record;
}

PlannerSnapshot::ScheduleDay::Block PlannerSnapshot::ScheduleDay::Block::decode(const morvane::JSONObject& object) {
    Block record;
    required(object, "kind", record.kind);
    required(object, "s", record.s);
    required(object, "e", record.e);
    required(object, "title", record.title);
    required(object, "color", record.color);
    required(object, "done", record.done);
    required(object, "classId", record.classId);
    required(object, "assignmentId", record.assignmentId);
    return record;
}

PlannerSnapshot::ScheduleDay PlannerSnapshot::ScheduleDay::decode(const morvane::JSONObject& object) {
    ScheduleDay record;
    required(object, "date", record.date);
    required(object, "labels", record.labels);
    required(object, "items", record.items);
    return record;
}

PlannerSnapshot::SessionReminder PlannerSnapshot::SessionReminder::decode(const morvane::JSONObject& object) {
    SessionReminder record;
    required(object, "id", record.id);
    required(object, "at", record.at);
    required(object, "title", record.title);
    required(object, "body", record.body);
    return record;
}

PlannerSnapshot::NextSession PlannerSnapshot::NextSession::decode(const morvane::JSONObject& object) {
    NextSession record;
    required(object, "id", record.id);
    required(object, "title", record.title);
    required(object, "start", record.start);
    required(object, "end", record.end);
    required(object, "minutes", record.minutes);
    required(object, "className", record.className);
    return record;
}

PlannerSnapshot::Goal PlannerSnapshot::Goal::decode(const morvane::JSONObject& object) {
    Goal record;
    required(object, "id", record.id);
    required(object, "title", record.title);
    return record;
}

PlannerSnapshot PlannerSnapshot::decode(const morvane::JSONObject& object) {
    PlannerSnapshot record;
    required(object, "signedIn", record.signedIn);
    required(object, "locked", record.locked);
    optional(object, "booting", record.booting);
    optional(object, "account", record.account);
    required(object, "classes", record.classes);
    required(object, "dueToday", record.dueToday);
    required(object, "next", record.next);
    optional(object, "items", record.items);
    optional(object, "doneIds", record.doneIds);
    required(object, "timer", record.timer);
    optional(object, "presets", record.presets);
    required(object, "focusMins", record.focusMins);
    optional(object, "schedule", record.schedule);
    optional(object, "notificationsOn", record.notificationsOn);
    optional(object, "sessionReminders", record.sessionReminders);
    optional(object, "nextSession", record.nextSession);
    optional(object, "streak", record.streak);
    optional(object, "goals", record.goals);
    return record;
}

std::optional<PlannerSnapshot> PlannerSnapshot::decode(std::string_view json) {
    return decoding::fromJSON<PlannerSnapshot>(json);
}

namespace {

// Reads fixed-width fields left to right; any mismatch fails the whole reading.
struct Scanner {
    std::string_view text;
    std::size_t at = 0;

    bool digits(int count, int& out) {
        if (text.size() - at < static_cast<std::size_t>(count)) return false;
        out = 0;
        for (int i = 0; i < count; ++i) {
            char c = text[at + i];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        at += count;
        return true;
    }
    bool literal(char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    bool done() const { return at == text.size(); }
};

struct Fields {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::int64_t nanos = 0;
};

bool readDate(Scanner& scan, Fields& f) {
    if (!scan.digits(4, f.year) || !scan.literal('-') || !scan.digits(2, f.month) || !scan.literal('-') ||
        !scan.digits(2, f.day))
        return false;
    if (f.month < 1 || f.month > 12 || f.day < 1) return false;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
    return f.day <= lengths[f.month - 1] + (f.month == 2 && leap ? 1 : 0);
}

bool readTime(Scanner& scan, Fields& f, bool seconds) {
    if (!scan.literal('T') || !scan.digits(2, f.hour) || !scan.literal(':') || !scan.digits(2, f.minute)) return false;
    if (seconds && (!scan.literal(':') || !scan.digits(2, f.second))) return false;
    return f.hour < 24 && f.minute < 60 && f.second < 60;
}

// Days from 1970-01-01 to the proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Seconds and nanoseconds since 1970 as an instant; none beyond the years its nanosecond count
// holds (1678 to 2262), where a due date would wrap round into another century.
std::optional<PlannerSnapshot::Instant> instantAt(std::int64_t seconds, std::int64_t nanos) {
    static_assert(std::is_same_v<PlannerSnapshot::Instant::duration, std::chrono::nanoseconds>);
    std::int64_t count = 0;
    if (__builtin_mul_overflow(seconds, 1'000'000'000, &count) || __builtin_add_overflow(count, nanos, &count))
        return std::nullopt;
    return PlannerSnapshot::Instant(std::chrono::nanoseconds(count));
}

std::optional<PlannerSnapshot::Instant> internetDateTime(std::string_view text, bool fraction) {
    Scanner scan{text};
    Fields f;
    if (!readDate(scan, f) || !readTime(scan, f, true)) return std::nullopt;
    if (fraction) {
        if (!scan.literal('.')) return std::nullopt;
        int count = 0;
        std::int64_t scale = 100'000'000;
        while (!scan.done() && text[scan.at] >= '0' && text[scan.at] <= '9') {
            if (count < 9) f.nanos += (text[scan.at] - '0') * scale, scale /= 10;
            ++count;
            ++scan.at;
        }
        if (count == 0) return std::nullopt;
    }
    int offsetMinutes = 0;
    if (!scan.literal('Z')) {
        int sign = scan.literal('+') ? 1 : scan.literal('-') ? -1 : 0;
        int hours = 0, minutes = 0;
        if (sign == 0 || !scan.digits(2, hours) || !scan.literal(':') || !scan.digits(2, minutes) || hours > 23 ||
            minutes > 59)
            return std::nullopt;
        offsetMinutes = sign * (hours * 60 + minutes);
    }
    if (!scan.done()) return std::nullopt;
    std::int64_t seconds =
        daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second - offsetMinutes * 60;
    return instantAt(seconds, f.nanos);
}

// `calendar` is made when the text has a local form's digits, once for all the texts read.
std::optional<PlannerSnapshot::Instant> localDateTime(std::string_view text, const icu::TimeZone& zone,
                                                      std::unique_ptr<icu::GregorianCalendar>& calendar) {
    // The four local patterns, longest first; each must take the whole text.
    for (int form = 0; form < 4; ++form) {
        Scanner scan{text};
        Fields f;
        if (!readDate(scan, f)) return std::nullopt;
        if (form < 3 && !readTime(scan, f, form < 2)) continue;
        if (form == 0) {
            int millis = 0;
            if (!scan.literal('.') || !scan.digits(3, millis)) continue;
            f.nanos = millis * 1'000'000LL;
        }
        if (!scan.done()) continue;
        UErrorCode status = U_ZERO_ERROR;
        if (!calendar) {
            calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
            if (U_FAILURE(status)) {
                calendar.reset();
                return std::nullopt;
            }
            // A wall time that a clock change repeats is its first occurrence, as in JavaScript.
            calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        }
        calendar->clear();
        calendar->set(f.year, f.month - 1, f.day, f.hour, f.minute, f.second);
        calendar->set(UCAL_MILLISECOND, static_cast<int32_t>(f.nanos / 1'000'000));
        const UDate millis = calendar->getTime(status);
        if (U_FAILURE(status) || !std::isfinite(millis)) return std::nullopt;
        const auto whole = static_cast<std::int64_t>(std::floor(millis / 1000));
        return instantAt(whole, (static_cast<std::int64_t>(millis) - whole * 1000) * 1'000'000);
    }
    return std::nullopt;
}

}  // namespace

PlannerSnapshot::DueReader::DueReader(const icu::TimeZone& zone) : zone_(zone) {}

PlannerSnapshot::DueReader::~DueReader() = default;

std::optional<PlannerSnapshot::Instant> PlannerSnapshot::DueReader::parse(std::string_view text) {
    if (auto instant = internetDateTime(text, true)) return instant;
    if (auto instant = internetDateTime(text, false)) return instant;
    return localDateTime(text, zone_, calendar_);
}

bool PlannerSnapshot::DueReader::hasTime(Instant due) const {
    // The zone's offset at that instant, as a calendar reads its hour and minute.
    const auto millis =
        static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(due.time_since_epoch()).count());
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t raw = 0, dst = 0;
    zone_.getOffset(millis, false, raw, dst, status);
    if (U_FAILURE(status)) return false;
    constexpr double kMinutesADay = 1440, kLastMinute = 23 * 60 + 59;
    const double minute = std::floor((millis + raw + dst) / 60'000);
    return minute - kMinutesADay * std::floor(minute / kMinutesADay) != kLastMinute;
}

std::optional<PlannerSnapshot::Instant> PlannerSnapshot::parseDue(std::string_view text, const icu::TimeZone& zone) {
    return DueReader(zone).parse(text);
}

std::optional<PlannerSnapshot::Instant> PlannerSnapshot::parseDue(std::string_view text) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return parseDue(text, *zone);
}

bool PlannerSnapshot::Item::hasTime(const icu::TimeZone& zone) const {
    DueReader reader(zone);
    const auto due = reader.parse(dueDate);
    return due && reader.hasTime(*due);
}

bool PlannerSnapshot::Item::hasTime() const {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return hasTime(*zone);
}

std::int64_t PlannerSnapshot::secondsLeft(Instant now) const {
    if (!timer.running) return morvane::record::saturatedWholeNumber(timer.secs);
    const double nowMillis = since1970::milliseconds(now);
    double left = std::ceil((timer.endAt - nowMillis) / 1000);
    return left < 0 ? 0 : morvane::record::saturatedWholeNumber(left);
}

std::optional<std::string> PlannerSnapshot::className(std::string_view classId) const {
    for (const Class& entry : classes)
        if (morvane::text::equal(entry.id, classId)) return std::string(entry.name);
    return std::nullopt;
}

}  // namespace talvor
