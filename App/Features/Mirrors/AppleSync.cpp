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

void AppleSync::update(const std::optional<PlannerSnapshot>& newSnapshot, const SnapshotFacts& newFacts) {
    snapshot = newSnapshot;
    facts = newFacts;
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

std::optional<std::string> AppleSync::target(const MacSettings::BoolKey& enabled, const MacSettings::TextKey& id,
                                             Entity entity) const {
    if (!enabled(services_.defaults) || !services_.store.hasFullAccess(entity)) return std::nullopt;
    const std::string wanted = id(services_.defaults);
    for (const auto& calendar : services_.store.calendars(entity))
        if (calendar.id == wanted) return wanted;
    return std::nullopt;
}

morvane::Task<void> AppleSync::loadSources() {
    co_await services_.store.prepare();
    reloadSources();
}

morvane::Task<void> AppleSync::sync() {
    const auto usable = [](const std::optional<PlannerSnapshot>& s) {
        return s && s->signedIn && !s->locked && !s->booting && !s->account.empty();
    };
    if (!usable(snapshot)) co_return;
    useLinks(snapshot->account);
    CalendarStore& store = services_.store;
    const Defaults& defaults = services_.defaults;
    const bool storeWanted = MacSettings::calendarSync(defaults) || MacSettings::remindersSync(defaults) ||
                             !links_.events.empty() || !links_.reminders.empty();
    if (storeWanted) {
        co_await store.prepare();
        // A newer snapshot may have come while the store started.
        if (!usable(snapshot)) co_return;
        useLinks(snapshot->account);
    }
    const auto calendar = target(MacSettings::calendarSync, MacSettings::calendarId, Entity::events);
    const auto list = target(MacSettings::remindersSync, MacSettings::remindersListId, Entity::reminders);
    const std::optional<std::uint64_t> revision = storeWanted ? store.revision() : std::nullopt;
    // What the last settled pass left is still in the store as it left it: only what differs
    // from its items needs reading, and nothing when none does.
    const Settled* before = settled_ && revision && settled_->revision == *revision &&
                                    settled_->account == static_cast<const std::string&>(snapshot->account) &&
                                    settled_->calendar == calendar && settled_->list == list
                                ? &*settled_
                                : nullptr;
    if (before && snapshot->items == before->items && snapshot->classes == before->classes &&
        snapshot->doneIds == before->doneList)
        co_return;
    // The snapshot of the pass's start, though a newer one may come while the store is waited on.
    const PlannerSnapshot planner = *snapshot;
    const SnapshotFacts plannerFacts = *facts;
    const icu::TimeZone& zone = *services_.zone;

    std::map<std::string, const PlannerSnapshot::Item*> items;
    for (const auto& item : planner.items) items.emplace(item.id, &item);
    // An item's due date, as the facts read it.
    const auto dueOf = [&](const std::string& itemId) -> const std::optional<SnapshotFacts::Due>& {
        return plannerFacts.due(std::size_t(items.at(itemId) - planner.items.data()));
    };
    std::set<std::string> doneIds(planner.doneIds.begin(), planner.doneIds.end());
    std::map<std::string, Input> inputs;
    for (const auto& [itemId, item] : items) {
        const std::string* className = plannerFacts.className(item->classId);
        inputs.emplace_hint(inputs.end(), itemId,
                            Input{item->title, item->dueDate,
                                  className ? *className + " \u00B7 Talvor Planner" : std::string("Talvor Planner")});
    }

    // Changed only where the mirror does not look (a class's colour): the same, told cheaply next time.
    if (before && before->inputs == inputs && before->doneIds == doneIds) {
        settled_->items = planner.items;
        settled_->classes = planner.classes;
        settled_->doneList = planner.doneIds;
        co_return;
    }
    const auto changed = [&](const std::string& itemId) {
        if (!before) return true;
        const auto was = before->inputs.find(itemId);
        return was == before->inputs.end() || !(was->second == inputs.at(itemId));
    };
    // False once something is left for a later pass to try again.
    bool settles = true;

    std::vector<std::string> goneItems, goneIds;
    for (const auto& [itemId, eventId] : links_.events)
        if (!calendar || !items.contains(itemId)) {
            goneItems.push_back(itemId);
            goneIds.push_back(eventId);
        }
    if (!goneIds.empty()) {
        const auto found = co_await store.events(goneIds);
        std::vector<std::string> removals;
        for (std::size_t at = 0; at < goneIds.size(); ++at) {
            // A store that cannot tell keeps the link, for a later pass to try again.
            if (at >= found.size() || found[at].error) {
                settles = false;
                continue;
            }
            if (found[at].item) removals.push_back(goneIds[at]);
            links_.events.erase(goneItems[at]);
        }
        if (!removals.empty()) (void)co_await store.removeEvents(std::move(removals));
    }
    if (calendar) {
        struct Visit {
            std::string itemId;
            double start, end;
            bool hasTime;
            std::optional<std::size_t> read;  // where the linked event's answer is
        };
        std::vector<Visit> visits;
        std::vector<std::string> linked;
        for (const auto& [itemId, item] : items) {
            if (!changed(itemId)) continue;
            const std::optional<SnapshotFacts::Due>& read = dueOf(itemId);
            if (!read) continue;
            const SnapshotFacts::Instant* const due = &read->at;
            const bool hasTime = read->hasTime;
            const double start = hasTime ? seconds(*due) - 1800 : LocalDays::startOfDay(seconds(*due), zone);
            Visit visit{itemId, start, hasTime ? seconds(*due) : start + 86400, hasTime, std::nullopt};
            if (const auto link = links_.events.find(itemId); link != links_.events.end()) {
                visit.read = linked.size();
                linked.push_back(link->second);
            }
            visits.push_back(std::move(visit));
        }
        std::vector<CalendarStore::Found<CalendarStore::Event>> found;
        if (!linked.empty()) found = co_await store.events(std::move(linked));
        std::vector<CalendarStore::Event> saves;
        std::vector<std::string> savedItems;
        for (const Visit& visit : visits) {
            CalendarStore::Found<CalendarStore::Event> answer;
            if (visit.read)
                answer = *visit.read < found.size()
                             ? found[*visit.read]
                             : CalendarStore::Found<CalendarStore::Event>{std::nullopt, "The calendar did not answer."};
            // Not known to be gone: a new event now would be a second one.
            if (answer.error) {
                lastError.set(answer.error);
                settles = false;
                continue;
            }
            const Input& input = inputs.at(visit.itemId);
            CalendarStore::Event event = answer.item.value_or(CalendarStore::Event{});
            const bool timesMatch = visit.hasTime
                                        ? !event.allDay && event.start == visit.start && event.end == visit.end
                                        : event.allDay && event.start && sameDay(*event.start, visit.start, zone);
            if (event.calendarId == calendar && event.title && morvane::text::equal(*event.title, input.title) &&
                timesMatch && event.notes && morvane::text::equal(*event.notes, input.notes))
                continue;
            event.calendarId = calendar;
            event.title = input.title;
            event.allDay = !visit.hasTime;
            event.start = visit.start;
            event.end = visit.end;
            event.notes = input.notes;
            saves.push_back(std::move(event));
            savedItems.push_back(visit.itemId);
        }
        if (!saves.empty()) {
            const auto saved = co_await store.saveEvents(std::move(saves));
            for (std::size_t at = 0; at < savedItems.size(); ++at) {
                if (at >= saved.size() || saved[at].error) {
                    lastError.set(at < saved.size() ? saved[at].error : "The calendar did not answer.");
                    settles = false;
                } else if (saved[at].id) {
                    links_.events[savedItems[at]] = *saved[at].id;
                } else {
                    links_.events.erase(savedItems[at]);
                }
            }
        }
    }

    std::vector<std::string> leftItems, leftIds;
    for (const auto& [itemId, reminderId] : links_.reminders) {
        if (list && items.contains(itemId)) continue;
        // Left alone by the settled pass already, for the same reason.
        if (before && !before->inputs.contains(itemId) && before->doneIds.contains(itemId) == doneIds.contains(itemId))
            continue;
        leftItems.push_back(itemId);
        leftIds.push_back(reminderId);
    }
    if (!leftIds.empty()) {
        auto found = co_await store.reminders(leftIds);
        std::vector<CalendarStore::Reminder> completions;
        std::vector<std::string> removals;
        for (std::size_t at = 0; at < leftIds.size(); ++at) {
            const std::string& itemId = leftItems[at];
            if (at >= found.size() || found[at].error) {
                settles = false;
                continue;
            }
            auto& reminder = found[at].item;
            if (!reminder) {
                links_.reminders.erase(itemId);
                links_.doneByPlanner.erase(itemId);
            } else if (list && doneIds.contains(itemId)) {
                if (!reminder->completed) {
                    reminder->completed = true;
                    completions.push_back(std::move(*reminder));
                }
                links_.doneByPlanner.insert(itemId);
            } else {
                removals.push_back(leftIds[at]);
                links_.reminders.erase(itemId);
                links_.doneByPlanner.erase(itemId);
            }
        }
        if (!completions.empty()) {
            const std::size_t asked = completions.size();
            const auto saved = co_await store.saveReminders(std::move(completions));
            if (saved.size() < asked ||
                std::any_of(saved.begin(), saved.end(), [](const auto& s) { return bool(s.error); }))
                settles = false;
        }
        if (!removals.empty()) (void)co_await store.removeReminders(std::move(removals));
    }
    if (list) {
        std::vector<std::string> visits, linked;
        std::vector<std::optional<std::size_t>> reads;
        for (const auto& [itemId, item] : items) {
            if (!changed(itemId)) continue;
            visits.push_back(itemId);
            const auto link = links_.reminders.find(itemId);
            reads.push_back(link == links_.reminders.end() ? std::nullopt : std::optional(linked.size()));
            if (link != links_.reminders.end()) linked.push_back(link->second);
        }
        std::vector<CalendarStore::Found<CalendarStore::Reminder>> found;
        if (!linked.empty()) found = co_await store.reminders(std::move(linked));
        std::vector<CalendarStore::Reminder> saves;
        std::vector<std::string> savedItems;
        for (std::size_t at = 0; at < visits.size(); ++at) {
            const std::string& itemId = visits[at];
            CalendarStore::Found<CalendarStore::Reminder> answer;
            if (reads[at])
                answer = *reads[at] < found.size()
                             ? found[*reads[at]]
                             : CalendarStore::Found<CalendarStore::Reminder>{std::nullopt, "The list did not answer."};
            if (answer.error) {
                lastError.set(answer.error);
                settles = false;
                continue;
            }
            CalendarStore::Reminder reminder = answer.item.value_or(CalendarStore::Reminder{});
            if (reminder.completed && !links_.doneByPlanner.contains(itemId) && reads[at]) {
                // Ticked off outside the planner: told again at every pass while the page lists it.
                services_.evaluate("setCompleted(" + jsString(itemId) + ", true)");
                settles = false;
                continue;
            }
            links_.doneByPlanner.erase(itemId);
            const Input& input = inputs.at(itemId);
            std::optional<CalendarStore::DueComponents> due;
            if (const auto& read = dueOf(itemId)) due = dueComponents(seconds(read->at), read->hasTime, zone);
            if (reminder.calendarId == list && reminder.title && morvane::text::equal(*reminder.title, input.title) &&
                reminder.due == due && reminder.notes && morvane::text::equal(*reminder.notes, input.notes) &&
                !reminder.completed)
                continue;
            reminder.calendarId = list;
            reminder.title = input.title;
            reminder.due = due;
            reminder.notes = input.notes;
            reminder.completed = false;
            saves.push_back(std::move(reminder));
            savedItems.push_back(itemId);
        }
        if (!saves.empty()) {
            const auto saved = co_await store.saveReminders(std::move(saves));
            for (std::size_t at = 0; at < savedItems.size(); ++at) {
                if (at >= saved.size() || saved[at].error) {
                    lastError.set(at < saved.size() ? saved[at].error : "The list did not answer.");
                    settles = false;
                } else if (saved[at].id) {
                    links_.reminders[savedItems[at]] = *saved[at].id;
                }
            }
        }
    }
    (void)store.commit();
    links_.save(services_.support, planner.account);
    if (settles && revision)
        settled_ =
            Settled{planner.account, calendar,        list,           *revision, std::move(inputs), std::move(doneIds),
                    planner.items,   planner.classes, planner.doneIds};
    else
        settled_.reset();
}

morvane::Task<void> AppleSync::remindersChanged() {
    if (!snapshot || !snapshot->signedIn || snapshot->locked || snapshot->booting || snapshot->account.empty() ||
        !MacSettings::remindersSync(services_.defaults))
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
