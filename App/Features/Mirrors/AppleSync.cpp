#include "App/Features/Mirrors/AppleSync.h"

#include <algorithm>
#include <chrono>

#include <unicode/gregocal.h>
#include <unicode/uchar.h>

#include "App/Web/JSString.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/Clock.h"
#include "Shared/LocalDays.h"
#include "Shared/SharedFolder.h"

namespace talvor {

namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using Entity = CalendarStore::Entity;

constexpr std::size_t kLinksLimit = 16 * 1024 * 1024;

double seconds(PlannerSnapshot::Instant instant) {
    return since1970::seconds(instant);
}

std::optional<std::map<std::string, std::string>> textMap(const JSONValue* value) {
    if (!value || !value->objectValue()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, member] : *value->objectValue()) {
        if (!member.stringValue()) return std::nullopt;
        out.emplace(std::string(key), *member.stringValue());
    }
    return out;
}

// Year, month, day and, for a due time, hour and minute of the moment in the zone.
CalendarStore::DueComponents dueComponents(double due, bool hasTime, const icu::TimeZone& zone) {
    const LocalDays::Date date = LocalDays::date(due, zone);
    CalendarStore::DueComponents out{date.year, date.month, date.day, std::nullopt, std::nullopt};
    if (hasTime) {
        UErrorCode status = U_ZERO_ERROR;
        icu::GregorianCalendar calendar(zone, status);
        calendar.setTime(due * 1000, status);
        out.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
        out.minute = calendar.get(UCAL_MINUTE, status);
    }
    return out;
}

bool sameDay(double a, double b, const icu::TimeZone& zone) {
    const LocalDays::Date x = LocalDays::date(a, zone), y = LocalDays::date(b, zone);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

}  // namespace

std::filesystem::path AppleSync::Links::url(const std::filesystem::path& support, std::string_view account) {
    std::string name = "apple-links-";
    const std::string text = morvane::text::decodeUTF8(account);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t scalar = morvane::text::nextScalar(text, at);
        if (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK))
            name.append(text, start, at - start);
    }
    return support / (name + ".json");
}

std::filesystem::path AppleSync::Links::legacyURL(const std::filesystem::path& support) {
    return support / "apple-links.json";
}

AppleSync::Links AppleSync::Links::load(const std::filesystem::path& support, std::string_view account) {
    const auto file = url(support, account);
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ignored)) &&
        std::filesystem::exists(std::filesystem::symlink_status(legacyURL(support), ignored)))
        (void)SharedFolder::rename(legacyURL(support), file);
    const auto bytes = SharedFolder::readRegular(file, kLinksLimit);
    if (!bytes) return {};
    const auto value = morvane::JSONParser::parseOrNothing(*bytes);
    if (!value || !value->objectValue()) return {};
    const JSONObject& object = *value->objectValue();
    auto events = textMap(object["events"] ? &*object["events"] : nullptr);
    auto reminders = textMap(object["reminders"] ? &*object["reminders"] : nullptr);
    const auto done = object["doneByPlanner"];
    if (!events || !reminders || !done || !done->arrayValue()) return {};
    Links links{std::move(*events), std::move(*reminders), {}};
    for (const JSONValue& id : *done->arrayValue()) {
        if (!id.stringValue()) return {};
        links.doneByPlanner.insert(*id.stringValue());
    }
    return links;
}

void AppleSync::Links::save(const std::filesystem::path& support, std::string_view account) const {
    JSONObject eventsObject, remindersObject;
    for (const auto& [item, id] : events) eventsObject.set(item, JSONValue(id));
    for (const auto& [item, id] : reminders) remindersObject.set(item, JSONValue(id));
    JSONValue::Array done;
    for (const auto& id : doneByPlanner) done.emplace_back(id);
    std::string text;
    morvane::JSONWriter::write(JSONObject{{"events", std::move(eventsObject)},
                                          {"reminders", std::move(remindersObject)},
                                          {"doneByPlanner", std::move(done)}},
                               text);
    (void)SharedFolder::writeAtomically(url(support, account), text);
}

AppleSync::AppleSync(Services services) : services_(std::move(services)) {
    services_.store.setChangeHandler([this] { want(changeWanted_); });
}

void AppleSync::update(const std::optional<PlannerSnapshot>& newSnapshot) {
    snapshot = newSnapshot;
    syncSoon();
}

morvane::Task<void> AppleSync::requestAccess(bool calendar) {
    const auto answer = co_await services_.store.requestFullAccess(calendar ? Entity::events : Entity::reminders);
    if (answer.error)
        lastError.set(answer.error);
    else if (answer.granted)
        lastError.set(std::nullopt);
    else
        lastError.set(calendar ? "Talvor Planner isn't allowed to use Calendar. Turn it on in System Settings \u2192 "
                                 "Privacy & Security \u2192 Calendars."
                               : "Talvor Planner isn't allowed to use Reminders. Turn it on in System Settings \u2192 "
                                 "Privacy & Security \u2192 Reminders.");
    reloadSources();
    syncSoon();
}

void AppleSync::reloadSources() {
    const auto sources = [&](Entity entity) {
        std::vector<Source> out;
        if (!services_.store.hasFullAccess(entity)) return out;
        for (const auto& calendar : services_.store.calendars(entity))
            if (calendar.allowsContentModifications) out.push_back({calendar.id, calendar.title});
        std::stable_sort(out.begin(), out.end(), [](const Source& a, const Source& b) {
            return morvane::text::nfc(a.title) < morvane::text::nfc(b.title);
        });
        return out;
    };
    calendars.set(sources(Entity::events));
    reminderLists.set(sources(Entity::reminders));
}

void AppleSync::syncSoon() {
    if (pending_) pending_->cancel();
    pending_ = morvane::spawn(delayedPass(*this));
}

morvane::Task<void> AppleSync::delayedPass(AppleSync& self) {
    const bool slept = co_await morvane::sleep(morvane::MainLoop::Duration(1500));
    if (slept) self.want(self.passWanted_);
}

void AppleSync::want(bool& flag) {
    flag = true;
    if (working_) return;
    working_ = true;
    morvane::spawn(work(*this));
}

morvane::Task<void> AppleSync::work(AppleSync& self) {
    while (self.passWanted_ || self.changeWanted_) {
        if (std::exchange(self.passWanted_, false))
            co_await self.sync();
        else if (std::exchange(self.changeWanted_, false))
            co_await self.remindersChanged();
    }
    self.working_ = false;
}

void AppleSync::useLinks(const std::string& account) {
    if (linksAccount_ == account) return;
    links_ = Links::load(services_.support, account);
    linksAccount_ = account;
}

std::optional<std::string> AppleSync::target(const char* enabled, const char* id, Entity entity) const {
    if (!services_.defaults.boolValue(enabled).value_or(false) || !services_.store.hasFullAccess(entity))
        return std::nullopt;
    const std::string wanted = services_.defaults.text(id).value_or("");
    for (const auto& calendar : services_.store.calendars(entity))
        if (calendar.id == wanted) return wanted;
    return std::nullopt;
}

morvane::Task<void> AppleSync::sync() {
    if (!snapshot || !snapshot->signedIn || snapshot->locked || snapshot->booting || snapshot->account.empty())
        co_return;
    // The snapshot of the pass's start, though a newer one may come while the store is waited on.
    const PlannerSnapshot planner = *snapshot;
    useLinks(planner.account);
    const icu::TimeZone& zone = *services_.zone;
    CalendarStore& store = services_.store;

    std::map<std::string, std::string> classNames;
    for (const auto& c : planner.classes) classNames.emplace(c.id, c.name);
    std::map<std::string, const PlannerSnapshot::Item*> items;
    for (const auto& item : planner.items) items.emplace(item.id, &item);
    std::set<std::string> doneIds(planner.doneIds.begin(), planner.doneIds.end());
    const auto notes = [&](const PlannerSnapshot::Item& item) {
        const auto found = classNames.find(item.classId);
        return found == classNames.end() ? std::string("Talvor Planner") : found->second + " \u00B7 Talvor Planner";
    };

    const auto calendar = target("calendarSync", "calendarId", Entity::events);
    for (const auto& [itemId, eventId] : std::map(links_.events)) {
        if (calendar && items.contains(itemId)) continue;
        const auto existing = co_await store.event(eventId);
        // A store that cannot tell keeps the link, for a later pass to try again.
        if (existing.error) continue;
        if (existing.item) (void)co_await store.removeEvent(eventId);
        links_.events.erase(itemId);
    }
    if (calendar) {
        for (const auto& [itemId, item] : items) {
            const auto due = PlannerSnapshot::parseDue(item->dueDate, zone);
            if (!due) continue;
            CalendarStore::Found<CalendarStore::Event> found;
            if (const auto link = links_.events.find(itemId); link != links_.events.end())
                found = co_await store.event(link->second);
            // Not known to be gone: a new event now would be a second one.
            if (found.error) {
                lastError.set(found.error);
                continue;
            }
            CalendarStore::Event event = found.item.value_or(CalendarStore::Event{});
            const bool hasTime = item->hasTime(zone);
            const double start = hasTime ? seconds(*due) - 1800 : LocalDays::startOfDay(seconds(*due), zone);
            const double end = hasTime ? seconds(*due) : start + 86400;
            const bool timesMatch = hasTime ? !event.allDay && event.start == start && event.end == end
                                            : event.allDay && event.start && sameDay(*event.start, start, zone);
            if (event.calendarId == calendar && event.title && morvane::text::equal(*event.title, item->title) &&
                timesMatch && event.notes && morvane::text::equal(*event.notes, notes(*item)))
                continue;
            event.calendarId = calendar;
            event.title = item->title;
            event.allDay = !hasTime;
            event.start = start;
            event.end = end;
            event.notes = notes(*item);
            const auto saved = co_await store.saveEvent(event);
            if (saved.error)
                lastError.set(saved.error);
            else if (saved.id)
                links_.events[itemId] = *saved.id;
            else
                links_.events.erase(itemId);
        }
    }

    const auto list = target("remindersSync", "remindersListId", Entity::reminders);
    for (const auto& [itemId, reminderId] : std::map(links_.reminders)) {
        if (list && items.contains(itemId)) continue;
        auto found = co_await store.reminder(reminderId);
        if (found.error) continue;
        auto& reminder = found.item;
        if (!reminder) {
            links_.reminders.erase(itemId);
            links_.doneByPlanner.erase(itemId);
        } else if (list && doneIds.contains(itemId)) {
            if (!reminder->completed) {
                reminder->completed = true;
                (void)co_await store.saveReminder(*reminder);
            }
            links_.doneByPlanner.insert(itemId);
        } else {
            (void)co_await store.removeReminder(reminderId);
            links_.reminders.erase(itemId);
            links_.doneByPlanner.erase(itemId);
        }
    }
    if (list) {
        for (const auto& [itemId, item] : items) {
            const auto link = links_.reminders.find(itemId);
            CalendarStore::Found<CalendarStore::Reminder> found;
            if (link != links_.reminders.end()) found = co_await store.reminder(link->second);
            if (found.error) {
                lastError.set(found.error);
                continue;
            }
            CalendarStore::Reminder reminder = found.item.value_or(CalendarStore::Reminder{});
            if (reminder.completed && !links_.doneByPlanner.contains(itemId) && link != links_.reminders.end()) {
                // Ticked off outside the planner.
                services_.evaluate("setCompleted(" + jsString(itemId) + ", true)");
                continue;
            }
            links_.doneByPlanner.erase(itemId);
            std::optional<CalendarStore::DueComponents> due;
            if (const auto parsed = PlannerSnapshot::parseDue(item->dueDate, zone))
                due = dueComponents(seconds(*parsed), item->hasTime(zone), zone);
            if (reminder.calendarId == list && reminder.title && morvane::text::equal(*reminder.title, item->title) &&
                reminder.due == due && reminder.notes && morvane::text::equal(*reminder.notes, notes(*item)) &&
                !reminder.completed)
                continue;
            reminder.calendarId = list;
            reminder.title = item->title;
            reminder.due = due;
            reminder.notes = notes(*item);
            reminder.completed = false;
            const auto saved = co_await store.saveReminder(reminder);
            if (saved.error)
                lastError.set(saved.error);
            else if (saved.id)
                links_.reminders[itemId] = *saved.id;
        }
    }
    (void)store.commit();
    links_.save(services_.support, planner.account);
}

morvane::Task<void> AppleSync::remindersChanged() {
    if (!snapshot || !snapshot->signedIn || snapshot->locked || snapshot->booting || snapshot->account.empty() ||
        !services_.defaults.boolValue("remindersSync").value_or(false))
        co_return;
    useLinks(snapshot->account);
    std::set<std::string> listed;
    for (const auto& item : snapshot->items) listed.insert(item.id);
    for (const auto& [itemId, reminderId] : std::map(links_.reminders)) {
        if (!listed.contains(itemId)) continue;
        const auto reminder = (co_await services_.store.reminder(reminderId)).item;
        if (reminder && reminder->completed && !links_.doneByPlanner.contains(itemId))
            services_.evaluate("setCompleted(" + jsString(itemId) + ", true)");
    }
}

}  // namespace talvor
