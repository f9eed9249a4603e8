/*
 * Puts a widget feed on disk and builds the environment that points at it: items fall due at wall
 * times, and the folder written to is passed on with a clock and a zone.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Shared/WidgetData.h"
#include "Widget/WidgetTimeline.h"
#include "tests/support/SteppedClock.h"

// Feeds, zones and wall times for the widgets' tests.
namespace testsupport {

inline std::shared_ptr<const icu::TimeZone> zone(const char* id) {
    return std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone(id));
}

// Seconds since 1970 of a local wall time in `zone`, set field by field on ICU's calendar.
inline double wall(const icu::TimeZone& zone, int year, int month, int day, int hour = 0, int minute = 0,
                   int second = 0) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, status);
    // Drops the current time the constructor filled in; set() would leave its milliseconds in the
    // result.
    calendar.clear();
    // ICU counts months from 0, so January, given as 1, becomes 0.
    calendar.set(year, month - 1, day, hour, minute, second);
    return calendar.getTime(status) / 1000;
}

inline talvor::WidgetData::Item item(const char* id, double due, const char* title = "title") {
    return {id, title, "Chemistry", "#10B981", due, true};
}

inline void writeFeed(const std::filesystem::path& support, const talvor::WidgetData& feed) {
    std::filesystem::create_directories(support);
    // The temporary stream closes as this statement ends, so a reader called next finds the feed
    // written.
    std::ofstream(talvor::WidgetData::file(support), std::ios::binary) << feed.json();
}

inline talvor::WidgetEnvironment environment(const std::filesystem::path& support, const SteppedClock& clock,
                                             std::shared_ptr<const icu::TimeZone> zone) {
    // Passes the clock's address, so `clock` must outlive the environment.
    return {support, &clock, std::move(zone)};
}

}  // namespace testsupport
