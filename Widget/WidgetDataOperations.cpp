// The widgets' side of the feed record: reading the file and adapting a feed to an entry's day.

#include <cmath>
#include <cstdio>

#include "Morvane/JSON/Text.h"
#include "Platform/LocalDays.h"
#include "Shared/SharedFolder.h"
#include "Shared/WidgetData.h"

namespace talvor {

std::optional<std::string> WidgetData::text(const std::filesystem::path& support) {
    return SharedFolder::readRegular(file(support), kLargestFeed);
}

std::optional<WidgetData> WidgetData::load(const std::filesystem::path& support) {
    const auto bytes = text(support);
    // A file that was not read and one that is not well-formed UTF-8 give the same empty result,
    // which the streak and timer widgets draw as their sign-in prompt.
    if (!bytes || !morvane::text::isWellFormedUTF8(*bytes)) return std::nullopt;
    return read(*bytes);
}

// Adapts a feed to a later day: an item due on Tuesday in a feed written on Monday moves from
// upcoming to today once the entry's date is on Tuesday. Items move one way only; what is already
// in today stays there.
WidgetData WidgetData::regrouped(double at, const icu::TimeZone& zone) const {
    const double next = LocalDays::startOfDayAfter(at, 1, zone);
    // Without a usable next midnight nothing is regrouped and the feed is returned as it is.
    if (std::isnan(next)) return *this;
    WidgetData out = *this;
    out.upcoming.clear();
    // Reads this object's list, because the copy's was just cleared. The order within upcoming is
    // kept, and an item due exactly at the next midnight stays upcoming.
    for (const Item& item : upcoming) (item.due < next ? out.today : out.upcoming).push_back(item);
    return out;
}

WidgetData WidgetData::without(const std::set<std::string>& ids) const {
    if (ids.empty()) return *this;
    std::set<std::string> canonical;
    // Both sides are brought to NFC, so an accented letter written as one code point matches the
    // same letter written with a combining accent.
    for (const std::string& id : ids) canonical.insert(morvane::text::nfc(id));
    const auto ticked = [&](const Item& item) { return canonical.contains(morvane::text::nfc(item.id)); };
    WidgetData out = *this;
    std::erase_if(out.today, ticked);
    std::erase_if(out.upcoming, ticked);
    return out;
}

std::vector<WidgetData::Streak::Day> WidgetData::Streak::recent(double at, const icu::TimeZone& zone) const {
    const double today = LocalDays::startOfDay(at, zone);
    std::vector<Day> days;
    for (int offset = -6; offset <= 0; ++offset) {
        // Steps by calendar day, since a local day can last 23 or 25 hours when the clocks change.
        const double day = LocalDays::startOfDayAfter(today, offset, zone);
        // A day without a history record stays none; a value of 2 means covered, and any other
        // value counts as a streak day.
        Mark mark = Mark::none;
        if (const auto found = hist.find(key(day, zone)); found != hist.end())
            mark = found->second == 2 ? Mark::covered : Mark::streak;
        days.push_back({day, mark, offset == 0});
    }
    return days;
}

// Yesterday is accepted because today can still extend the streak; a last date two days back means
// it has ended.
bool WidgetData::Streak::isAlive(double at, const icu::TimeZone& zone) const {
    return morvane::text::equal(lastDate, key(at, zone)) ||
           morvane::text::equal(lastDate, key(LocalDays::addingDays(at, -1, zone), zone));
}

std::string WidgetData::Streak::key(double at, const icu::TimeZone& zone) {
    const LocalDays::Date date = LocalDays::date(at, zone);
    char text[40];
    // Zero padding makes text order match date order for four-digit years, which the streak
    // sentence relies on. Three ints of up to 11 characters, two hyphens and the terminator need
    // 36 of the 40 bytes.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

WidgetData WidgetData::sample(double now) {
    const auto item = [](const char* id, const char* title, const char* className, const char* color, double due) {
        return Item{id, title, className, color, due, false};
    };
    WidgetData data;
    data.updated = now;
    data.signedIn = true;
    data.today = {item("1", "Reading check: Gatsby ch. 7\u20139", "Honors English 11", "#EC4899", now),
                  item("2", "Problem Set 4.1", "AP Calculus BC", "#6366F1", now)};
    // No zone is passed in, so later due times are whole multiples of 86400 seconds: one, one,
    // two, three and four days ahead.
    data.upcoming = {item("3", "Lab report: Osmosis", "AP Biology", "#10B981", now + 86400),
                     item("4", "Ch. 7 reading + questions", "AP US History", "#F59E0B", now + 86400),
                     item("5", "Unit 3 Test: Cell energy", "AP Biology", "#10B981", now + 172800),
                     item("6", "Presentaci\u00F3n: Mi ciudad", "Spanish 4", "#0EA5E9", now + 259200),
                     item("7", "Problem set 5: Momentum", "Honors Physics", "#8B5CF6", now + 345600)};
    return data;
}

WidgetData WidgetData::scheduleSample(double now, const icu::TimeZone& zone) {
    // Wall times on the day of now, so the sample shows the same hours in whatever zone it is
    // drawn.
    const auto at = [&](int hour, int minute) { return LocalDays::atWallTime(now, hour, minute, zone); };
    const auto block = [&](const char* kind, int h1, int m1, int h2, int m2, const char* title, const char* color,
                           const char* assignmentId) {
        return ScheduleDay::Block{kind, at(h1, m1), at(h2, m2), title, color, false, assignmentId, std::nullopt};
    };
    WidgetData data;
    data.updated = now;
    data.signedIn = true;
    data.schedule = {{LocalDays::startOfDay(now, zone),
                      {"Day B"},
                      {block("period", 8, 0, 8, 50, "AP Calculus BC", "#6366F1", ""),
                       block("period", 9, 0, 9, 50, "AP Biology", "#10B981", ""),
                       block("period", 10, 0, 10, 50, "Honors English 11", "#EC4899", ""),
                       block("study", 16, 0, 16, 45, "Problem Set 4.1", "#6366F1", "x")}}};
    return data;
}

WidgetData WidgetData::streakSample(double now, const icu::TimeZone& zone) {
    const auto dayKey = [&](int days) { return Streak::key(LocalDays::addingDays(now, days, zone), zone); };
    Streak streak{8, 21, dayKey(-1), {}, dayKey(3)};
    // Nine days back from yesterday with the fourth one covered leaves eight streak days, in step
    // with the count of 8. Today has no record, so the sample shows as pending.
    for (int before = 1; before <= 9; ++before) streak.hist[dayKey(-before)] = before == 4 ? 2 : 1;
    WidgetData data;
    data.updated = now;
    data.signedIn = true;
    data.streak = std::move(streak);
    return data;
}

WidgetData WidgetData::timerSample(double now) {
    WidgetData data;
    data.updated = now;
    data.signedIn = true;
    // The end 1122 seconds ahead puts a 1500-second run about a quarter of the way through. The
    // 25-minute preset equals that length, so the medium widget offers 50 and 15.
    data.timer = Timer{"running", false, 1500, 0, now + 1122, false, "AP Chemistry", "#10B981", "", {25, 50, 15}};
    return data;
}

}  // namespace talvor
