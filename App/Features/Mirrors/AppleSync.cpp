/*
 * Mirrors the planner's items into a calendar as events and into a list as reminders, and tells
 * the page about reminders ticked off there. A new snapshot comes in through update, waits out a
 * delay and sets a flag; a change in the store sets another. One work loop serves both flags, so
 * passes do not overlap and can share links_, the maps from item ids to store ids. A pass clears
 * away what left the planner, saves what changed, and ends in commit, which writes the links and
 * remembers the pass for the next one to compare with.
 */
#include "App/Features/Mirrors/AppleSync.h"

#include <algorithm>
#include <chrono>
#include <type_traits>

#include <unicode/uchar.h>

#include "App/Web/JSString.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/Clock.h"
#include "Platform/LocalDays.h"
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

// All or nothing: a missing value, one that is not an object, or a single member that is not a
// string gives nothing, so a half-read map is not taken for a whole one.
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
    const LocalDays::WallTime wall = LocalDays::wallTime(due, zone);
    CalendarStore::DueComponents out{wall.date.year, wall.date.month, wall.date.day, std::nullopt, std::nullopt};
    // Without a time, hour and minute stay empty, so the reminder is due on a day and not at
    // midnight of it.
    if (hasTime) {
        out.hour = wall.hour;
        out.minute = wall.minute;
    }
    return out;
}

}  // namespace

std::filesystem::path AppleSync::Links::url(const std::filesystem::path& support, std::string_view account) {
    std::string name = "apple-links-";
    const std::string text = morvane::text::decodeUTF8(account);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t scalar = morvane::text::nextScalar(text, at);
        // Keeps letters, marks and numbers of any script and drops the rest, so an account
        // "user/42" gives "apple-links-user42.json". With slashes and dots gone, the account
        // cannot add a folder to the path.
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
    // The first account loaded without a file of its own takes over the file that was not tied to
    // an account. symlink_status looks at the entry itself, so a link that leads nowhere still
    // counts as being there and is not renamed over.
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
    // All three members have to be present and of the right kind, or the links start out empty.
    // save therefore writes all three even when they hold nothing.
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

const std::optional<PlannerSnapshot>& AppleSync::snapshot() const {
    // Lets a reference be returned before the first update. With facts, the reference points into
    // them and update replaces them, so callers ask again after each co_await instead of holding
    // on to it.
    static const std::optional<PlannerSnapshot> none;
    return facts ? facts->snapshot() : none;
}

AppleSync::AppleSync(Services services) : services_(std::move(services)) {
    // The handler keeps a pointer to this object, so the object must stay where it is while the
    // store can call it.
    services_.store.setChangeHandler([this] { want(changeWanted_); });
}

void AppleSync::update(const SnapshotFacts& newFacts) {
    facts = newFacts;
    syncSoon();
}

morvane::Task<void> AppleSync::requestAccess(bool calendar) {
    const auto answer = co_await services_.store.requestFullAccess(calendar ? Entity::events : Entity::reminders);
    // An error from the store goes before the answer itself; a grant clears the last error, and a
    // plain refusal says where to turn access on. The sources are reloaded and a pass is asked for
    // in all three cases.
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
        // Without access the list is empty, so calendars read earlier do not stay on offer after
        // access is withdrawn.
        if (!services_.store.hasFullAccess(entity)) return out;
        for (const auto& calendar : services_.store.calendars(entity))
            if (calendar.allowsContentModifications) out.push_back({calendar.id, calendar.title});
        // Titles are compared in composed form, so an accented letter sorts the same whether it is
        // stored as one character or two. The stable sort keeps equal titles in the store's order.
        std::stable_sort(out.begin(), out.end(), [](const Source& a, const Source& b) {
            return morvane::text::nfc(a.title) < morvane::text::nfc(b.title);
        });
        return out;
    };
    calendars.set(sources(Entity::events));
    reminderLists.set(sources(Entity::reminders));
}

void AppleSync::syncSoon() {
    // Each call starts the wait afresh, so a run of quick updates ends in one pass over the newest
    // facts.
    if (pending_) pending_->cancel();
    pending_ = morvane::spawn(delayedPass(*this));
}

morvane::Task<void> AppleSync::delayedPass(AppleSync& self) {
    const bool slept = co_await morvane::sleep(morvane::MainLoop::Duration(1500));
    // A wait that was cut short asks for nothing; the one that took its place will.
    if (slept) self.want(self.passWanted_);
}

// The flag is raised even while the loop is working, and the loop finds it when the present pass
// ends. working_ is set before the spawn, so a second call cannot start a second loop.
void AppleSync::want(bool& flag) {
    flag = true;
    if (working_) return;
    working_ = true;
    morvane::spawn(work(*this));
}

morvane::Task<void> AppleSync::work(AppleSync& self) {
    while (self.passWanted_ || self.changeWanted_) {
        // The flag is lowered before the pass is awaited. A request that comes during the pass
        // raises it again and gets a pass of its own; lowering it afterwards would lose that
        // request. Full passes go before reminder changes.
        if (std::exchange(self.passWanted_, false))
            co_await self.sync();
        else if (std::exchange(self.changeWanted_, false))
            co_await self.remindersChanged();
    }
    self.working_ = false;
}

void AppleSync::useLinks(const std::string& account) {
    // The file is read when the account changes. Until then links_ in memory is the newer of the
    // two, since a pass alters it before commit writes it.
    if (linksAccount_ == account) return;
    links_ = Links::load(services_.support, account);
    linksAccount_ = account;
}

// Gives the chosen calendar's id while the setting is on, access is full and the store still lists
// that calendar. Nothing means more than "do not save": removeGoneEvents and settleLeftReminders
// then treat the links of every item as left over.
std::optional<std::string> AppleSync::target(const MacSettings::BoolKey& enabled, const MacSettings::TextKey& id,
                                             Entity entity) const {
    if (!enabled(services_.defaults) || !services_.store.hasFullAccess(entity)) return std::nullopt;
    const std::string wanted = id(services_.defaults);
    for (const auto& calendar : services_.store.calendars(entity))
        if (calendar.id == wanted) return wanted;
    return std::nullopt;
}

morvane::Task<void> AppleSync::loadSources() {
    // The store has to be ready before its calendars are listed.
    co_await services_.store.prepare();
    reloadSources();
}

// What one pass works from: the snapshot of its start (a newer one may come while the store is
// waited on) with what is derived from it, the targets, and what the phases found so far.
struct AppleSync::Pass {
    // Holds the snapshot of the pass's start for it, which `planner` is.
    SnapshotFacts facts;
    // Refers into the facts member above, which must therefore be declared, and so constructed,
    // first.
    const PlannerSnapshot& planner;
    const icu::TimeZone& zone;
    std::optional<std::string> calendar, list;
    std::optional<std::uint64_t> revision;
    // The settled pass that this one follows, whose items need no second look; none: all do.
    const Settled* before;
    // Pointers into planner.items, keyed by id. Should an id come twice, the first item stands.
    std::map<std::string, const PlannerSnapshot::Item*> items;
    std::map<std::string, Input> inputs;
    std::set<std::string> doneIds;
    // False once something is left for a later pass to try again.
    bool settles = true;

    // The parameter facts hides the member of the same name and has been moved from by the time
    // the body runs, hence this->facts throughout.
    Pass(SnapshotFacts facts, const icu::TimeZone& zone, std::optional<std::string> calendar,
         std::optional<std::string> list, std::optional<std::uint64_t> revision, const Settled* before)
        : facts(std::move(facts)),
          planner(*this->facts.snapshot()),
          zone(zone),
          calendar(std::move(calendar)),
          list(std::move(list)),
          revision(revision),
          before(before),
          doneIds(planner.doneIds.begin(), planner.doneIds.end()) {
        for (const auto& item : planner.items) items.emplace(item.id, &item);
        for (const auto& [itemId, item] : items) {
            // The notes name the class when it is known: "History · Talvor Planner", else "Talvor
            // Planner" alone. The map is walked in key order, so inserting with a hint at the end
            // lands in the right place without a search.
            const std::string* className = this->facts.className(item->classId);
            inputs.emplace_hint(
                inputs.end(), itemId,
                Input{item->title, item->dueDate,
                      className ? *className + " \u00B7 Talvor Planner" : std::string("Talvor Planner")});
        }
    }
    // A copy's reference and item pointers would still lead into the facts of the pass it was
    // copied from.
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // An item's due date, as the facts read it.
    [[nodiscard]] const std::optional<SnapshotFacts::Due>& dueOf(const std::string& itemId) const {
        // The facts number due dates by an item's place in the snapshot. The pointer's distance
        // from the start of the array is that place, and it holds because both come from the same
        // facts.
        return facts.due(std::size_t(items.at(itemId) - planner.items.data()));
    }

    [[nodiscard]] bool changed(const std::string& itemId) const {
        // Without a settled pass to compare with, each item counts as changed. Otherwise a new
        // item does, and one whose title, due date or notes differ from what that pass saw.
        if (!before) return true;
        const auto was = before->inputs.find(itemId);
        return was == before->inputs.end() || !(was->second == inputs.at(itemId));
    }
};

morvane::Task<void> AppleSync::sync() {
    // A locked, starting or signed-out page may list nothing, and a pass over such a snapshot
    // would take the items for gone and remove their mirrors.
    const auto usable = [](const std::optional<PlannerSnapshot>& s) {
        return s && s->signedIn && !s->locked && !s->booting && !s->account.empty();
    };
    if (!usable(snapshot())) co_return;
    useLinks(snapshot()->account);
    // Links left over from a setting that has been turned off still need the store, so that their
    // events and reminders can be cleared away.
    const bool storeWanted = MacSettings::calendarSync(services_.defaults) ||
                             MacSettings::remindersSync(services_.defaults) || !links_.events.empty() ||
                             !links_.reminders.empty();
    if (storeWanted) {
        co_await services_.store.prepare();
        // A newer snapshot may have come while the store started.
        if (!usable(snapshot())) co_return;
        useLinks(snapshot()->account);
    }
    auto calendar = target(MacSettings::calendarSync, MacSettings::calendarId, Entity::events);
    auto list = target(MacSettings::remindersSync, MacSettings::remindersListId, Entity::reminders);
    // Taken before the pass reads or writes any item; commit keeps it as the revision its settled
    // state belongs to.
    const std::optional<std::uint64_t> revision = storeWanted ? services_.store.revision() : std::nullopt;
    const Settled* before = settledFor(calendar, list, revision);
    if (before) {
        // The cheapest way out: with items, classes and done ids unchanged there is no need to
        // build a Pass.
        const PlannerSnapshot& now = *snapshot();
        const PlannerSnapshot& then = *before->from.snapshot();
        if (now.items == then.items && now.classes == then.classes && now.doneIds == then.doneIds) co_return;
    }
    Pass pass(*facts, *services_.zone, std::move(calendar), std::move(list), revision, before);
    // Changed only where the mirror does not look (a class's colour): the same, told cheaply next time.
    if (before && before->inputs == pass.inputs && before->doneIds == pass.doneIds) {
        settled_->from = pass.facts;
        co_return;
    }
    // The phases change links_ in memory and may clear pass.settles, so commit has to be last to
    // write the result of them all. It also replaces settled_, which pass.before points into, and
    // so cannot run while a phase still reads it.
    co_await removeGoneEvents(pass);
    if (pass.calendar) co_await saveEvents(pass);
    co_await settleLeftReminders(pass);
    if (pass.list) co_await saveReminders(pass);
    commit(pass);
}

// What the last settled pass left is still in the store as it left it while the store's
// revision, the account and the targets are the same: only what differs from its items needs
// reading, and nothing when none does.
const AppleSync::Settled* AppleSync::settledFor(const std::optional<std::string>& calendar,
                                                const std::optional<std::string>& list,
                                                std::optional<std::uint64_t> revision) const {
    // A store that gives no revision cannot show that it is unchanged, so the pass then looks at
    // every item.
    if (!settled_ || !revision || settled_->revision != *revision) return nullptr;
    if (settled_->account != static_cast<const std::string&>(snapshot()->account)) return nullptr;
    return settled_->calendar == calendar && settled_->list == list ? &*settled_ : nullptr;
}

// Events of items that left the planner, or of every item once the calendar is off, go; a
// store that cannot tell whether one is there keeps its link, for a later pass to try again.
morvane::Task<void> AppleSync::removeGoneEvents(Pass& pass) {
    // Two lists in step: the item and the event at the same index belong together. The ids are
    // gathered before the store is asked because links_.events is changed while the answers are
    // gone through.
    std::vector<std::string> goneItems, goneIds;
    for (const auto& [itemId, eventId] : links_.events)
        if (!pass.calendar || !pass.items.contains(itemId)) {
            goneItems.push_back(itemId);
            goneIds.push_back(eventId);
        }
    if (goneIds.empty()) co_return;
    const auto found = co_await services_.store.events(goneIds);
    std::vector<std::string> removals;
    for (std::size_t at = 0; at < goneIds.size(); ++at) {
        // An answer list shorter than the question is treated like an error: the link stays and
        // the pass does not settle.
        if (at >= found.size() || found[at].error) {
            pass.settles = false;
            continue;
        }
        // An event that is already gone needs no removal, but its link is dropped all the same.
        if (found[at].item) removals.push_back(goneIds[at]);
        links_.events.erase(goneItems[at]);
    }
    if (!removals.empty()) (void)co_await services_.store.removeEvents(std::move(removals));
}

// The part saveEvents and saveReminders share. It reads the store's items for the linked visits in
// one call, lets make decide for each visit what to save, saves the results in one call and
// records the ids that come back. make is given an empty item when there is no link or the linked
// item is gone, so both cases create a new one.
template <class Item, class Visit, class Make>
morvane::Task<void> AppleSync::saveVisits(Pass& pass, std::vector<Visit> visits, SaveKind kind, Make make) {
    using Found = CalendarStore::Found<Item>;
    std::vector<std::optional<std::size_t>> reads;  // where each visit's linked item's answer is
    std::vector<std::string> linked;
    for (const Visit& visit : visits) {
        const auto link = kind.links.find(visit.itemId);
        // The index is where the push below will put the link. Three visits with the second
        // unlinked give 0, nothing, 1, with two ids in linked.
        reads.push_back(link == kind.links.end() ? std::nullopt : std::optional(linked.size()));
        if (link != kind.links.end()) linked.push_back(link->second);
    }
    std::vector<Found> found;
    if (!linked.empty()) {
        if constexpr (std::is_same_v<Item, CalendarStore::Event>)
            found = co_await services_.store.events(std::move(linked));
        else
            found = co_await services_.store.reminders(std::move(linked));
    }
    std::vector<Item> saves;
    std::vector<std::string> savedItems;
    for (std::size_t at = 0; at < visits.size(); ++at) {
        Found answer;
        // A linked visit the store did not answer for gets the silence text as its error, which
        // keeps it apart from an item known to be gone.
        if (reads[at]) answer = *reads[at] < found.size() ? found[*reads[at]] : Found{std::nullopt, kind.silence};
        // Not known to be gone: a new one now would be a second one.
        if (answer.error) {
            lastError.set(answer.error);
            pass.settles = false;
            continue;
        }
        std::optional<Item> save = make(visits[at], answer.item.value_or(Item{}));
        // make returns nothing when the store already holds what is wanted, or when the visit
        // needs no save.
        if (!save) continue;
        saves.push_back(std::move(*save));
        // Added only along with a save, so the store's replies can be matched to items by
        // position.
        savedItems.push_back(visits[at].itemId);
    }
    if (saves.empty()) co_return;
    std::vector<CalendarStore::Saved> saved;
    if constexpr (std::is_same_v<Item, CalendarStore::Event>)
        saved = co_await services_.store.saveEvents(std::move(saves));
    else
        saved = co_await services_.store.saveReminders(std::move(saves));
    for (std::size_t at = 0; at < savedItems.size(); ++at) {
        // An item without a reply counts as failed, just as one with an error: the message is
        // shown and a later pass tries again. Its link is left as it was.
        if (at >= saved.size() || saved[at].error) {
            lastError.set(at < saved.size() ? saved[at].error : kind.silence);
            pass.settles = false;
        } else if (saved[at].id) {
            // Also overwrites the link of an item that was gone and has been made anew.
            kind.links[savedItems[at]] = *saved[at].id;
        } else if (kind.namelessUnlinks) {
            kind.links.erase(savedItems[at]);
        }
    }
}

// An event for each changed item with a due date: half an hour up to a due time, or the whole
// day of a due date.
morvane::Task<void> AppleSync::saveEvents(Pass& pass) {
    struct Visit {
        std::string itemId;
        double start, end;
        bool hasTime;
    };
    std::vector<Visit> visits;
    for (const auto& [itemId, item] : pass.items) {
        if (!pass.changed(itemId)) continue;
        const std::optional<SnapshotFacts::Due>& read = pass.dueOf(itemId);
        if (!read) continue;
        const double due = seconds(read->at);
        const bool hasTime = read->hasTime;
        // A time due at 15:00 gives an event from 14:30 to 15:00, 1800 seconds. A due date runs
        // from the start of its day in the user's zone, with the end set 86400 seconds later.
        const double start = hasTime ? due - 1800 : LocalDays::startOfDay(due, pass.zone);
        visits.push_back({itemId, start, hasTime ? due : start + 86400, hasTime});
    }
    const auto make = [&](const Visit& visit, CalendarStore::Event event) -> std::optional<CalendarStore::Event> {
        const Input& input = pass.inputs.at(visit.itemId);
        // Timed events have to match to the second. A whole-day event matches when its start falls
        // on the same day in the zone, so a store that gives back another moment of that day does
        // not cause a save at each pass.
        const bool timesMatch =
            visit.hasTime ? !event.allDay && event.start == visit.start && event.end == visit.end
                          : event.allDay && event.start && LocalDays::sameDay(*event.start, visit.start, pass.zone);
        // An event that already matches is not written again. A new, empty event has no title and
        // so does not match.
        if (event.calendarId == pass.calendar && event.title && morvane::text::equal(*event.title, input.title) &&
            timesMatch && event.notes && morvane::text::equal(*event.notes, input.notes))
            return std::nullopt;
        // Only the mirrored fields are set, on the event as the store gave it, so whatever else it
        // carries goes back with it.
        event.calendarId = pass.calendar;
        event.title = input.title;
        event.allDay = !visit.hasTime;
        event.start = visit.start;
        event.end = visit.end;
        event.notes = input.notes;
        return event;
    };
    // Events drop their link when a save succeeds without giving an id; the reminders below pass
    // false and keep theirs.
    const SaveKind kind{links_.events, "The calendar did not answer.", true};
    co_await saveVisits<CalendarStore::Event>(pass, std::move(visits), kind, make);
}

// The linked reminders of items that left the list (or of every item once the list is off): one
// of an item done in the planner is ticked off and kept, the others go. Those the settled pass
// left alone for the same reason are left alone again.
morvane::Task<void> AppleSync::settleLeftReminders(Pass& pass) {
    const Settled* before = pass.before;
    std::vector<std::string> leftItems, leftIds;
    for (const auto& [itemId, reminderId] : links_.reminders) {
        // Items still in the planner belong to saveReminders as long as there is a list.
        if (pass.list && pass.items.contains(itemId)) continue;
        // Skipped when the item was already missing in the settled pass and its done state is the
        // same. An item that has since become done, or is no longer done, is looked at again.
        if (before && !before->inputs.contains(itemId) &&
            before->doneIds.contains(itemId) == pass.doneIds.contains(itemId))
            continue;
        leftItems.push_back(itemId);
        leftIds.push_back(reminderId);
    }
    if (leftIds.empty()) co_return;
    auto found = co_await services_.store.reminders(leftIds);
    std::vector<CalendarStore::Reminder> completions;
    std::vector<std::string> removals;
    for (std::size_t at = 0; at < leftIds.size(); ++at) {
        const std::string& itemId = leftItems[at];
        if (at >= found.size() || found[at].error) {
            pass.settles = false;
            continue;
        }
        auto& reminder = found[at].item;
        // Deleted in the store: both traces of it go, and nothing is written.
        if (!reminder) {
            links_.reminders.erase(itemId);
            links_.doneByPlanner.erase(itemId);
        } else if (pass.list && pass.doneIds.contains(itemId)) {
            // A reminder that is already ticked needs no save, yet is still marked below as done
            // by the planner.
            if (!reminder->completed) {
                reminder->completed = true;
                completions.push_back(std::move(*reminder));
            }
            // Remembers that the tick agrees with the planner. Should the item come back to the
            // list, saveReminders then clears the tick instead of reporting it to the page as the
            // user's own.
            links_.doneByPlanner.insert(itemId);
        } else {
            removals.push_back(leftIds[at]);
            links_.reminders.erase(itemId);
            links_.doneByPlanner.erase(itemId);
        }
    }
    if (!completions.empty()) {
        // Counted before the list is moved away, to notice a reply with fewer answers than
        // reminders sent.
        const std::size_t asked = completions.size();
        const auto saved = co_await services_.store.saveReminders(std::move(completions));
        if (saved.size() < asked ||
            std::any_of(saved.begin(), saved.end(), [](const auto& s) { return bool(s.error); }))
            pass.settles = false;
    }
    if (!removals.empty()) (void)co_await services_.store.removeReminders(std::move(removals));
}

// A reminder for each changed item, due as the item is; one ticked off outside the planner is
// told to the page instead, again at every pass while the page lists it.
morvane::Task<void> AppleSync::saveReminders(Pass& pass) {
    struct Visit {
        std::string itemId;
    };
    std::vector<Visit> visits;
    for (const auto& [itemId, item] : pass.items)
        if (pass.changed(itemId)) visits.push_back({itemId});
    const auto make = [&](const Visit& visit,
                          CalendarStore::Reminder reminder) -> std::optional<CalendarStore::Reminder> {
        const std::string& itemId = visit.itemId;
        // A tick the planner did not make is the user's. The page is told, the reminder is left as
        // it is, and the pass stays unsettled so that the item is looked at again until the page
        // has dropped it.
        if (reminder.completed && !links_.doneByPlanner.contains(itemId)) {
            services_.evaluate("setCompleted(" + jsString(itemId) + ", true)");
            pass.settles = false;
            return std::nullopt;
        }
        // The planner lists the item as open, so an earlier tick of the planner's no longer holds.
        // Below, completed counts as a difference and is set back to false.
        links_.doneByPlanner.erase(itemId);
        const Input& input = pass.inputs.at(itemId);
        std::optional<CalendarStore::DueComponents> due;
        // An item without a due date leaves due empty, which also clears a due date the reminder
        // had before.
        if (const auto& read = pass.dueOf(itemId)) due = dueComponents(seconds(read->at), read->hasTime, pass.zone);
        if (reminder.calendarId == pass.list && reminder.title && morvane::text::equal(*reminder.title, input.title) &&
            reminder.due == due && reminder.notes && morvane::text::equal(*reminder.notes, input.notes) &&
            !reminder.completed)
            return std::nullopt;
        reminder.calendarId = pass.list;
        reminder.title = input.title;
        reminder.due = due;
        reminder.notes = input.notes;
        reminder.completed = false;
        return reminder;
    };
    const SaveKind kind{links_.reminders, "The list did not answer.", false};
    co_await saveVisits<CalendarStore::Reminder>(pass, std::move(visits), kind, make);
}

void AppleSync::commit(Pass& pass) {
    (void)services_.store.commit();
    // Written whether or not the pass settled, since links made or dropped before a failure are
    // real. The account is the one of the pass's own snapshot, not of a newer one that came
    // meanwhile.
    links_.save(services_.support, pass.planner.account);
    // One unfinished item is enough to forget the settled state. The next pass then looks at each
    // item again instead of skipping those that seem unchanged.
    if (pass.settles && pass.revision)
        settled_ = Settled{pass.planner.account,   pass.calendar,           pass.list, *pass.revision,
                           std::move(pass.inputs), std::move(pass.doneIds), pass.facts};
    else
        settled_.reset();
}

// Runs when the store reports a change. It reads the linked reminders and passes new ticks on to
// the page; it saves nothing and leaves links_ and settled_ alone.
morvane::Task<void> AppleSync::remindersChanged() {
    if (!snapshot() || !snapshot()->signedIn || snapshot()->locked || snapshot()->booting ||
        snapshot()->account.empty() || !MacSettings::remindersSync(services_.defaults))
        co_return;
    useLinks(snapshot()->account);
    std::set<std::string> listed;
    for (const auto& item : snapshot()->items) listed.insert(item.id);
    // Walks a copy of the links, so the loop does not depend on the map staying the same while it
    // waits for the store. Links of items the page no longer lists are left for
    // settleLeftReminders.
    for (const auto& [itemId, reminderId] : std::map(links_.reminders)) {
        if (!listed.contains(itemId)) continue;
        const auto reminder = (co_await services_.store.reminder(reminderId)).item;
        // A tick the planner set itself is not sent back to the page as news.
        if (reminder && reminder->completed && !links_.doneByPlanner.contains(itemId))
            services_.evaluate("setCompleted(" + jsString(itemId) + ", true)");
    }
}

}  // namespace talvor
