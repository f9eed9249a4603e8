#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Logic/Dates/ICUTimeZone.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/NotificationServer.h"
#include "Platform/Notifications.h"

namespace talvor {

// The notification centre over a server that only shows: it keeps the pending requests in a
// file of its own (written atomically, readable by the user only) and delivers each when its
// trigger comes, on the main loop.
//
// A calendar trigger fires at the start of the first local minute that matches its fields and
// has not ended when the request was added; one whose minute has begun fires at once. A time
// that a clock change skips fires at the first valid time after the gap; one that occurs twice
// fires at its first occurrence still to come. A trigger with no such minute is never
// delivered and is not kept. The due instant is fixed when the request is added, so a later
// change of zone does not move it.
//
// One timer waits for the earliest request, and a check once a minute compares the wall clock
// with every due instant: the loop's timers do not count the time the machine sleeps, the
// wall clock does, so a reminder is never held past its minute by a suspend.
//
// A title, subtitle or body is kept and shown as `shortQuote` cuts a shown text.
//
// At start, the file's calendar requests whose minute ended while the program was not running
// are dropped, and the interval requests that fell due are delivered. A file that does not
// read is set aside (its name gets ".damaged") and the list starts empty.
class ScheduledNotifications final : public Notifications {
public:
    using Instant = std::chrono::system_clock::time_point;

    struct Dependencies {
        NotificationServer& server;
        Files& files;
        std::filesystem::path file;
        const Clock& clock;
        // The zone of the calendar triggers' fields: the program's, which the features use too.
        const icu::TimeZone& zone;
        Log log;
    };

    explicit ScheduledNotifications(Dependencies dependencies);
    ~ScheduledNotifications() override;

    morvane::Task<Authorization> authorization() override;
    morvane::Task<void> requestAuthorization() override;
    void setCategories(std::vector<Category> categories) override;
    morvane::Task<void> add(Request request) override;
    morvane::Task<std::vector<Request>> pending() override;
    void removePending(std::vector<std::string> identifiers) override;
    [[nodiscard]] std::vector<std::string> delivered() const override;
    void setResponseHandler(ResponseHandler handler) override;

    // The start of the minute `trigger` fires in, for a request added at `addedAt`; none when
    // no matching minute is still to come or the fields name no time.
    [[nodiscard]] static std::optional<Instant> fireTime(const CalendarTrigger& trigger, Instant addedAt,
                                                         const icu::TimeZone& zone);

private:
    struct Entry {
        Request request;
        Instant fire;
    };

    void load();
    void save();
    // Saves once the loop has run what is waiting: a plan's removals and additions are one write.
    void saveSoon();
    void deliverDue();
    void arm();

    Dependencies deps_;
    std::vector<Entry> pending_;
    std::optional<morvane::TimerId> timer_, saveTimer_;
    morvane::TimerId minuteCheck_;
    ResponseHandler handler_;
};

}  // namespace talvor
