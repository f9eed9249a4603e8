/*
 * Keeps notification requests until they are due and then hands them to the notification server.
 * `add` works out a fire time and puts the request in `pending_`; `deliverDue` takes out what is
 * due, shows it and has `arm` set one timer for the earliest of the rest. Each change of the list
 * is written to a JSON file, which the constructor reads back, so waiting requests outlast the
 * program. Timers and saves run on the main loop, and their callbacks use `this`.
 */
#include "Platform/ScheduledNotifications.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Model/RecordReading.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/LocalDays.h"
#include "Platform/ShortQuote.h"

namespace talvor {

namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using Instant = ScheduledNotifications::Instant;
using Milliseconds = std::chrono::milliseconds;

// Both the interval of the regular check and the time for which a calendar request still counts as
// on time.
constexpr Milliseconds kMinute{60'000};
// The waiting requests take kilobytes; a file past this does not read.
constexpr std::size_t kLimit = 16 * 1024 * 1024;

double millisOf(Instant instant) {
    return static_cast<double>(std::chrono::duration_cast<Milliseconds>(instant.time_since_epoch()).count());
}

Instant instantOf(double millis) {
    return Instant(std::chrono::duration_cast<Instant::duration>(Milliseconds(static_cast<std::int64_t>(millis))));
}

// The fire time is stored beside the trigger because an interval alone does not say when it began;
// `decode` takes the stored moment and does not work it out again. A request with neither trigger
// kind gets an empty trigger object.
JSONValue encode(const Notifications::Request& request, Instant fire) {
    JSONObject userInfo;
    for (const auto& [key, value] : request.content.userInfo) userInfo.set(key, JSONValue(value));
    JSONObject trigger;
    if (const auto* calendar = std::get_if<Notifications::CalendarTrigger>(&request.trigger)) {
        trigger.set("calendar", JSONValue(JSONValue::Array{calendar->year, calendar->month, calendar->day,
                                                           calendar->hour, calendar->minute}));
    } else if (const auto* interval = std::get_if<Notifications::IntervalTrigger>(&request.trigger)) {
        trigger.set("interval", JSONValue(interval->seconds));
    }
    return JSONValue(JSONObject{{"identifier", request.identifier},
                                {"title", request.content.title},
                                {"subtitle", request.content.subtitle},
                                {"body", request.content.body},
                                {"sound", request.content.sound},
                                {"category", request.content.category},
                                {"userInfo", std::move(userInfo)},
                                {"trigger", std::move(trigger)},
                                {"fire", millisOf(fire)}});
}

std::optional<int> smallInteger(const JSONValue& value) {
    const auto number = value.numberValue();
    // The tests come before the cast, which is undefined for a double outside the range of int.
    // 3.5 and NaN fail the comparison with their truncated value, infinity fails the bound.
    if (!number || *number != std::trunc(*number) || std::fabs(*number) > 1e6) return std::nullopt;
    return static_cast<int>(*number);
}

// One stored entry, or none when any part of it is missing or of the wrong kind.
std::optional<std::pair<Notifications::Request, Instant>> decode(const JSONValue& value) {
    const auto object = value.objectValue();
    if (!object) return std::nullopt;
    Notifications::Request request;
    auto identifier = morvane::record::text((*object)["identifier"]);
    auto title = morvane::record::text((*object)["title"]);
    auto subtitle = morvane::record::text((*object)["subtitle"]);
    auto body = morvane::record::text((*object)["body"]);
    auto category = morvane::record::text((*object)["category"]);
    const auto sound = (*object)["sound"];
    const auto userInfo = (*object)["userInfo"];
    const auto trigger = (*object)["trigger"];
    const auto fire = (*object)["fire"];
    // `sound->boolValue()` is tested for being there, not for being true: a stored false is a
    // valid entry.
    if (!identifier || !title || !subtitle || !body || !category || !sound || !sound->boolValue() || !userInfo ||
        !userInfo->objectValue() || !trigger || !trigger->objectValue() || !fire || !fire->numberValue() ||
        !std::isfinite(*fire->numberValue()))
        return std::nullopt;
    request.identifier = std::move(*identifier);
    request.content = {std::move(*title),   std::move(*subtitle), std::move(*body),
                       *sound->boolValue(), std::move(*category), {}};
    for (const auto& [key, entry] : *userInfo->objectValue()) {
        // One value that is not a string rejects the whole entry, and with it, in `load`, the
        // whole file.
        if (!entry.stringValue()) return std::nullopt;
        request.content.userInfo.emplace(key, *entry.stringValue());
    }
    const JSONObject& kind = *trigger->objectValue();
    // The five numbers stand in the order `encode` writes them: year, month, day, hour, minute.
    if (const auto calendar = kind["calendar"]) {
        const auto fields = calendar->arrayValue();
        if (!fields || fields->size() != 5) return std::nullopt;
        int parts[5];
        for (std::size_t i = 0; i < 5; ++i) {
            const auto part = smallInteger((*fields)[i]);
            if (!part) return std::nullopt;
            parts[i] = *part;
        }
        request.trigger = Notifications::CalendarTrigger{parts[0], parts[1], parts[2], parts[3], parts[4]};
    } else if (const auto interval = kind["interval"]) {
        if (!interval->numberValue()) return std::nullopt;
        request.trigger = Notifications::IntervalTrigger{*interval->numberValue()};
    }
    return std::pair{std::move(request), instantOf(*fire->numberValue())};
}

}  // namespace

ScheduledNotifications::ScheduledNotifications(Dependencies dependencies) : deps_(std::move(dependencies)) {
    // Looks up `handler_` when a response arrives, so `setResponseHandler` can set or replace it
    // later; a response that comes while there is none is dropped.
    deps_.server.setResponseHandler([this](Response response) {
        if (handler_) morvane::spawn(handler_(std::move(response)));
    });
    load();
    // The timer of `arm` is a wait computed from the clock at that moment. This check compares
    // with the clock afresh, so a clock set forward delays a request by about a minute at most,
    // not by the rest of the old wait.
    minuteCheck_ = morvane::MainLoop::current().every(kMinute, [this] { deliverDue(); });
    // `load` only fills `pending_`; this call shows what came due while the program was away and
    // arms the timer for the rest.
    deliverDue();
}

// The timers and the server's handler capture `this`, so they have to go before the object does.
ScheduledNotifications::~ScheduledNotifications() {
    auto& loop = morvane::MainLoop::current();
    loop.cancel(minuteCheck_);
    if (timer_) loop.cancel(*timer_);
    if (saveTimer_) save();  // what was waiting is kept
    deps_.server.setResponseHandler(nullptr);
}

morvane::Task<Notifications::Authorization> ScheduledNotifications::authorization() {
    co_return Authorization::authorized;
}

morvane::Task<void> ScheduledNotifications::requestAuthorization() {
    co_return;
}

void ScheduledNotifications::setCategories(std::vector<Category> categories) {
    deps_.server.setCategories(std::move(categories));
}

// A request replaces the waiting one with the same identifier. The old one goes first, so it is
// gone even when the new calendar trigger yields no fire time and nothing is put in its place.
morvane::Task<void> ScheduledNotifications::add(Request request) {
    // Shortened before it is stored or shown, so the file and the server get the same text.
    for (std::string* text : {&request.content.title, &request.content.subtitle, &request.content.body})
        if (text->size() > kLongestShownText) *text = shortQuote(*text, kLongestShownText);
    std::erase_if(pending_, [&](const Entry& entry) { return entry.request.identifier == request.identifier; });
    const Instant now = deps_.clock.now();
    std::optional<Instant> fire;
    if (const auto* calendar = std::get_if<CalendarTrigger>(&request.trigger)) {
        fire = fireTime(*calendar, now, deps_.zone);
    } else if (const auto* interval = std::get_if<IntervalTrigger>(&request.trigger)) {
        // Negative and non-finite intervals become 0: -5 and infinity are both due now, and the
        // `deliverDue` below shows them at once.
        const double seconds = std::isfinite(interval->seconds) ? std::clamp(interval->seconds, 0.0, 1e11) : 0.0;
        fire = now + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
    } else {
        // This request never enters `pending_`, but the erase above may have taken out an entry
        // the file still has.
        saveSoon();
        deps_.server.show(request);
        co_return;
    }
    if (fire) pending_.push_back({std::move(request), *fire});
    saveSoon();
    // Shows the request if it is due already, and otherwise arms the timer, since the new one may
    // be the earliest.
    deliverDue();
}

morvane::Task<std::vector<Notifications::Request>> ScheduledNotifications::pending() {
    std::vector<Request> requests;
    for (const Entry& entry : pending_) requests.push_back(entry.request);
    co_return requests;
}

void ScheduledNotifications::removePending(std::vector<std::string> identifiers) {
    const auto removed = std::erase_if(pending_, [&](const Entry& entry) {
        return std::find(identifiers.begin(), identifiers.end(), entry.request.identifier) != identifiers.end();
    });
    if (removed == 0) return;
    saveSoon();
    // The entry the timer was set for may be among those removed.
    arm();
}

std::vector<std::string> ScheduledNotifications::delivered() const {
    return deps_.server.delivered();
}

void ScheduledNotifications::setResponseHandler(ResponseHandler handler) {
    handler_ = std::move(handler);
}

// Gives the start of the trigger's minute, or none when the fields name no time or the minute has
// ended by `addedAt`. The second pass asks for the later start, for a local time that comes twice
// when the clocks go back.
std::optional<Instant> ScheduledNotifications::fireTime(const CalendarTrigger& trigger, Instant addedAt,
                                                        const icu::TimeZone& zone) {
    // A lenient calendar would carry an hour of 24 or a minute of 60 into the next field.
    if (trigger.hour < 0 || trigger.hour > 23 || trigger.minute < 0 || trigger.minute > 59) return std::nullopt;
    const LocalDays::Date date{trigger.year, trigger.month, trigger.day};
    const double added = millisOf(addedAt);
    for (const bool later : {false, true}) {
        const double start = LocalDays::onDate(date, trigger.hour, trigger.minute, zone, later);
        // A day the month does not have rolls over; such fields name no time.
        if (std::isnan(start) || LocalDays::date(start, zone) != date) return std::nullopt;
        // The whole minute counts. For 09:00, a request added at 09:00:40 still gets 09:00:00,
        // which is past and so shown at once; one added at 09:01:00 is too late for this start.
        // `start` is in seconds, `added` in milliseconds.
        if (std::round(start * 1000) + static_cast<double>(kMinute.count()) > added)
            return since1970::instantAtSeconds(start);
    }
    return std::nullopt;
}

// Entries are gathered aside and reach `pending_` only if all of them decode. Otherwise the list
// stays empty and the file is moved away first, as the next save would write over it.
void ScheduledNotifications::load() {
    const auto text = deps_.files.read(deps_.file, kLimit);
    // A file there that cannot be read, or is too large, is set aside like one that does not parse.
    if (!text && !deps_.files.exists(deps_.file)) return;
    const auto parsed = text ? morvane::JSONParser::parseOrNothing(*text) : std::nullopt;
    std::vector<Entry> entries;
    bool sound = parsed && parsed->arrayValue();
    if (sound) {
        for (const JSONValue& value : *parsed->arrayValue()) {
            auto entry = decode(value);
            if (!entry) {
                sound = false;
                break;
            }
            entries.push_back({std::move(entry->first), entry->second});
        }
    }
    if (!sound) {
        std::filesystem::path aside = deps_.file;
        aside += ".damaged";
        const std::error_code moved = deps_.files.move(deps_.file, aside);
        deps_.log("the pending notifications in " + deps_.file.string() + " do not read" +
                  (moved ? "; they could not be set aside: " + moved.message() : "; set aside as " + aside.string()));
        return;
    }
    // A calendar request whose minute ended while the program was away has missed its moment.
    const Instant now = deps_.clock.now();
    // Interval requests stay however late they are, and `deliverDue` shows them. A calendar
    // request for 09:00 is kept at 09:00:59 and dropped at 09:01:00.
    std::erase_if(entries, [&](const Entry& entry) {
        return std::holds_alternative<CalendarTrigger>(entry.request.trigger) && entry.fire + kMinute <= now;
    });
    pending_ = std::move(entries);
}

// Joins changes into one write: ten calls of `add` before the loop gets to the timer save once.
void ScheduledNotifications::saveSoon() {
    if (saveTimer_) return;
    saveTimer_ = morvane::MainLoop::current().after(Milliseconds(0), [this] {
        // Cleared first, so that `save` does not cancel the timer that is just running.
        saveTimer_.reset();
        save();
    });
}

void ScheduledNotifications::save() {
    // This write covers what the waiting one would have written, so that one is cancelled. The
    // whole list is written each time; after a failure it stays in memory, and the next save tries
    // it again.
    if (saveTimer_) morvane::MainLoop::current().cancel(*std::exchange(saveTimer_, std::nullopt));
    JSONValue::Array list;
    for (const Entry& entry : pending_) list.push_back(encode(entry.request, entry.fire));
    std::string text;
    morvane::JSONWriter::write(JSONValue(std::move(list)), text);
    if (const std::error_code failed = deps_.files.writeAtomically(deps_.file, text))
        deps_.log("could not keep the pending notifications in " + deps_.file.string() + ": " + failed.message());
}

void ScheduledNotifications::deliverDue() {
    const Instant now = deps_.clock.now();
    std::vector<Entry> due;
    std::vector<Entry> later;
    for (Entry& entry : pending_) (entry.fire <= now ? due : later).push_back(std::move(entry));
    pending_ = std::move(later);
    if (!due.empty()) {
        // Requests due together are shown oldest first; equal fire times keep the order of
        // `pending_`.
        std::stable_sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.fire < b.fire; });
        // Saved before showing: if the program ends in between, a request may be lost, but with
        // the file written it is not shown again at the next start.
        save();
        for (const Entry& entry : due) deps_.server.show(entry.request);
    }
    arm();
}

// Replaces the one timer with one for the earliest fire time, or leaves none when nothing waits.
void ScheduledNotifications::arm() {
    auto& loop = morvane::MainLoop::current();
    if (timer_) loop.cancel(*std::exchange(timer_, std::nullopt));
    if (pending_.empty()) return;
    const Instant next = std::min_element(pending_.begin(), pending_.end(), [](const Entry& a, const Entry& b) {
                             return a.fire < b.fire;
                         })->fire;
    // Rounded up, so the timer is not set short of the fire time: 0.4 ms left becomes 1 ms, where
    // rounding down to 0 would run `deliverDue` too early and arm again. A time already past gives
    // a wait of 0.
    const auto wait = std::chrono::ceil<Milliseconds>(next - deps_.clock.now());
    timer_ = loop.after(std::max(wait, Milliseconds(0)), [this] {
        // This timer has run, so `arm`, called through `deliverDue`, must not find it to cancel.
        timer_.reset();
        deliverDue();
    });
}

}  // namespace talvor
