/*
 * Keeps opened calendars and task lists of evolution-data-server in memory, follows them through
 * live views and writes changes back in batches. `open` connects a source and fills its components
 * through a view; lookups then read those components without asking the factory. A save makes
 * drafts, groups them by source and kind, cuts them into chunks and puts the new components in
 * place before the call, undoing those that fail. The queues in `awaited` tell the view's late
 * notices of such writes from changes made elsewhere. Sources need the registry, which `open`
 * prepares when it is not there yet.
 */
#include "Platform/Linux/EdsCalendarStore.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "Morvane/Runtime/OneShotEvent.h"
#include "Platform/Linux/BatchHalves.h"
#include "Platform/Linux/EdsComponents.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

namespace {

using Entity = CalendarStore::Entity;
using EdsComponents::eventOf;
using EdsComponents::reminderOf;
using Result = GObjectHandle<GAsyncResult>;

// How long a remote calendar may take to come on line before it is used as it is.
constexpr guint32 kConnectSeconds = 5;

// The extension that marks an entity's sources: it picks them in the registry, yields their
// backend and lets `open` refuse a UID of the other kind.
const char* extensionOf(Entity entity) {
    return entity == Entity::events ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST;
}

// The backends that only show what others keep: birthdays from the address books, the weather.
bool readOnlyBackend(const char* name) {
    // A null name is not read-only here; for an opened source `calendars` also asks the client.
    return name && (g_strcmp0(name, "contacts") == 0 || g_strcmp0(name, "weather") == 0);
}

// A finished call's result, for its `_finish` function in the task that waits on it.
void finished(GObject*, GAsyncResult* result, gpointer data) {
    // Takes over the heap event made by `awaitedResult`, so it is freed after this one callback; a
    // pair therefore serves a single call.
    const std::unique_ptr<morvane::OneShotEvent<Result>> done(static_cast<morvane::OneShotEvent<Result>*>(data));
    // GIO lends the result for the length of the callback; the retained reference keeps it until
    // the waiting task has run its finish function.
    done->complete(Result::retain(result));
}
// The event the callback completes, and the callback's data that owns it.
std::pair<morvane::OneShotEvent<Result>, gpointer> awaitedResult() {
    // The copy and the heap event share one completion: the task waits on the copy in its own
    // frame, while the callback frees the other. The data must go to a call that ends in
    // `finished`, or nothing frees it.
    auto* done = new morvane::OneShotEvent<Result>;
    return {*done, done};
}

// Takes over the error and frees it once its text is copied, so a caller must not use its pointer
// again. Null gives the general sentence.
std::string messageOf(GError* error) {
    std::string text = error ? error->message : "The calendar could not be reached.";
    g_clear_error(&error);
    return text;
}

// "source/uid" split at the first slash, which no source UID holds (it names a file).
std::optional<std::pair<std::string, std::string>> splitId(const std::string& id) {
    // `work/ab/c` gives `work` and `ab/c`, since later slashes belong to the component's UID.
    // `work`, `/ab` and `work/` give none, as one half would be missing.
    const auto slash = id.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) return std::nullopt;
    return std::pair(id.substr(0, slash), id.substr(slash + 1));
}

// Each lookup's component made an item by `convert`, or what became of it.
template <class Item, class Lookups, class Convert>
std::vector<CalendarStore::Found<Item>> foundItems(const Lookups& lookups, Convert convert) {
    // One answer for each lookup, in the same order: an item, an error, or neither. The last says
    // that the item is not there, an error that it could not be looked up.
    std::vector<CalendarStore::Found<Item>> out;
    out.reserve(lookups.size());
    for (const auto& lookup : lookups) {
        out.push_back(lookup.component
                          ? CalendarStore::Found<Item>{convert(lookup.component.get(), lookup.sourceUid), {}}
                          : CalendarStore::Found<Item>{std::nullopt, lookup.error});
    }
    return out;
}

// The calls for one item go through those for many.
template <class T>
std::vector<T> one(T item) {
    // Filled with `push_back`, since a braced list would copy the item instead of moving it.
    std::vector<T> out;
    out.push_back(std::move(item));
    return out;
}
template <class T>
morvane::Task<T> onlyAnswer(morvane::Task<std::vector<T>> answers) {
    // The batch must answer at least one element for `front` to be valid; the batch methods here
    // answer as many as they were given.
    std::vector<T> all = co_await std::move(answers);
    co_return std::move(all.front());
}

}  // namespace

// One calendar or task list in use: its client, and its components by UID as its view reports
// them (repeating events' single occurrences left out).
struct EdsCalendarStore::Source {
    // Entity and UID together form the key, so one UID open as a calendar and as a list has two of
    // these, each with its own client.
    Entity entity;
    std::string uid;
    GObjectHandle<ECalClient> client;
    GObjectHandle<ECalClientView> view;
    // Changed by the view's notices and, ahead of the factory's answer, by this store's own
    // writes. `lookUp` reads items from here alone.
    std::map<std::string, GObjectHandle<ICalComponent>> components;
    morvane::OneShotEvent<std::string> ready;  // the empty text once filled, else the failure
    // Completed by the view's `complete` signal; notices before that belong to the first fill and
    // do not raise the revision.
    morvane::OneShotEvent<> filled;
    std::vector<SignalConnection> signals;
    // This store's own writes the view has yet to tell of, by UID, oldest first: the component
    // written, or none for a removal. The view tells of them late (the factory gathers its
    // notices, more so under load), after later writes of the same items: those notices are
    // not news, and must not bring back what the store has since removed or replaced.
    std::map<std::string, std::deque<std::optional<GObjectHandle<ICalComponent>>>> awaited;

    bool same(ICalComponent* one, ICalComponent* other, const icu::TimeZone& zone) const {
        // Compares the converted items and not the components, so a difference in a property the
        // conversion leaves out is no change.
        return entity == Entity::reminders ? reminderOf(one, uid, zone) == reminderOf(other, uid, zone)
                                           : eventOf(one, uid, zone) == eventOf(other, uid, zone);
    }
    void expect(const std::string& id, std::optional<GObjectHandle<ICalComponent>> written) {
        awaited[id].push_back(std::move(written));
    }
    // A write of `id` that failed: the view has nothing to tell of it.
    void unexpect(const std::string& id) {
        const auto found = awaited.find(id);
        if (found == awaited.end()) return;
        // Takes back the newest entry, as `expect` adds at the back: with A and B awaited, a
        // failed B leaves A. An emptied queue goes too, since `take` reads the key's presence as a
        // write still to be told of.
        found->second.pop_back();
        if (found->second.empty()) awaited.erase(found);
    }
    // Whether the view's notice of `id` (the component it reports, none for a removal) tells of
    // one of this store's own writes; those before it are passed.
    bool own(const std::string& id, ICalComponent* reported, const icu::TimeZone& zone) {
        const auto found = awaited.find(id);
        if (found == awaited.end()) return false;
        auto& writes = found->second;
        const auto match = std::find_if(writes.begin(), writes.end(), [&](const auto& written) {
            return written ? reported && same(written->get(), reported, zone) : !reported;
        });
        // No match leaves the queue as it was: the change came from elsewhere, and the store's
        // writes may still be reported.
        if (match == writes.end()) return false;
        // With A, B and a removal awaited, a notice of B matches the second entry: A and B go, the
        // removal stays and the answer is true.
        writes.erase(writes.begin(), match + 1);
        if (writes.empty()) awaited.erase(found);
        return true;
    }

    // Takes the components in; true when one changed in what the mirror reads.
    bool take(const GSList* list, const icu::TimeZone& zone) {
        bool differs = false;
        for (const GSList* at = list; at; at = at->next) {
            auto* component = static_cast<ICalComponent*>(at->data);
            const char* id = i_cal_component_get_uid(component);
            // Occurrences share the UID of their series, so taking one in would overwrite the
            // series under that key.
            if (!id || EdsComponents::isInstance(component)) continue;
            // Held already as this store wrote it, or as it wrote it since.
            if (own(id, component, zone) && awaited.contains(id)) continue;
            // Reached by changes from elsewhere and by the notice of the last awaited write. If
            // what that write put here is still held, the two compare equal and the component is
            // refreshed without counting as a difference. A UID not held before gets an empty
            // handle, which does count.
            auto& held = components[id];
            if (!held || !same(held.get(), component, zone)) differs = true;
            // The list belongs to the signal, so the source keeps a copy of its own.
            held = GObjectHandle<ICalComponent>(i_cal_component_clone(component));
        }
        return differs;
    }
    // Lets the removed components go; true when one was held.
    bool drop(const GSList* ids, const icu::TimeZone& zone) {
        bool gone = false;
        for (const GSList* at = ids; at; at = at->next) {
            auto* id = static_cast<ECalComponentId*>(at->data);
            // A recurrence ID names one occurrence of a series; the series itself stays held.
            if (e_cal_component_id_get_rid(id)) continue;
            const char* removed = e_cal_component_id_get_uid(id);
            if (own(removed, nullptr, zone)) continue;
            // The erase stands first so that it runs even when an earlier ID has already made
            // `gone` true.
            gone = components.erase(removed) > 0 || gone;
        }
        return gone;
    }
};

// At least one item a chunk: `chunksOf` compares the limit with a count of one or more, so a zero
// would never match and the byte limit alone would cut.
EdsCalendarStore::EdsCalendarStore(std::shared_ptr<const icu::TimeZone> zone, std::size_t chunkItems)
    : zone_(std::move(zone)), chunkItems_(std::max<std::size_t>(chunkItems, 1)), cancellable_(g_cancellable_new()) {}

EdsCalendarStore::~EdsCalendarStore() {
    // Running calls are cancelled first; then the idle callback and the sources go, since their
    // callbacks hold this store's address.
    g_cancellable_cancel(cancellable_);
    idle_.reset();
    sources_.clear();
    if (registry_) {
        // The registry lives on until the idle call below releases it, so its signal is cut here
        // or it would reach a destroyed store.
        removed_.disconnect();
        // Releasing the registry runs the main loop until its thread ends, which must not
        // happen while the program around this store is being taken apart: later, if ever.
        g_idle_add(
            +[](gpointer registry) {
                g_object_unref(registry);
                return G_SOURCE_REMOVE;
            },
            registry_);
    }
    g_object_unref(cancellable_);
}

morvane::Task<void> EdsCalendarStore::openRegistry() {
    auto [done, data] = awaitedResult();
    e_source_registry_new(cancellable_, &finished, data);
    const Result result = co_await done;
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_finish(result.get(), &error);
    // Failure is not reported from here: `registry_` stays null, and callers test it after their
    // wait.
    if (!registry) {
        g_clear_error(&error);
        co_return;
    }
    // Another attempt may have finished during the wait. The registry already in place is kept, as
    // the signal connection and the opened sources came from it.
    if (registry_) {
        g_object_unref(registry);
        co_return;
    }
    registry_ = registry;
    ++revision_;
    // A calendar deleted elsewhere is let go; a later call finds it gone.
    removed_ = SignalConnection::connect<void(ESourceRegistry*, ESource*)>(
        registry_, "source-removed", [this](ESourceRegistry*, ESource* source) {
            const std::string uid = e_source_get_uid(source);
            // The same UID may be open as a calendar and as a list; forgetting one that is not
            // open does nothing.
            forget({Entity::events, uid});
            forget({Entity::reminders, uid});
        });
}

morvane::Task<void> EdsCalendarStore::prepare() {
    if (registry_) co_return;
    // Callers that arrive during an attempt wait on the same task. A finished attempt is not
    // repeated here: after a failure this returns at once without a registry, and
    // `requestFullAccess` is where a new attempt starts.
    if (!opening_) opening_ = morvane::spawn(openRegistry());
    if (!opening_->isDone()) co_await *opening_;
}

morvane::Task<CalendarStore::AccessAnswer> EdsCalendarStore::requestFullAccess(Entity) {
    if (!registry_) {
        // A registry that was not running at start may be now.
        if (opening_ && !opening_->isDone()) co_await *opening_;
        if (!registry_) {
            // Reached when no attempt was made or the last one failed. The new task replaces the
            // old, so `prepare` calls in the meantime wait on this one.
            opening_ = morvane::spawn(openRegistry());
            co_await *opening_;
        }
    }
    if (!registry_) co_return AccessAnswer{false, HeadlessCalendarStore::kUnavailable};
    co_return AccessAnswer{true, std::nullopt};
}

// Access means an open registry, for events and reminders alike.
bool EdsCalendarStore::hasFullAccess(Entity) const {
    return registry_ != nullptr;
}

std::vector<CalendarStore::Calendar> EdsCalendarStore::calendars(Entity entity) const {
    std::vector<Calendar> out;
    if (!registry_) return out;
    GList* list = e_source_registry_list_enabled(registry_, extensionOf(entity));
    for (GList* at = list; at; at = at->next) {
        auto* source = static_cast<ESource*>(at->data);
        auto* backend = static_cast<ESourceBackend*>(e_source_get_extension(source, extensionOf(entity)));
        // The backend's name decides first; a connected client can then turn the calendar
        // read-only, but not the reverse. A source still connecting has no client and is judged by
        // its name alone.
        bool writable = !readOnlyBackend(e_source_backend_get_backend_name(backend));
        const auto opened = sources_.find({entity, e_source_get_uid(source)});
        if (opened != sources_.end() && opened->second->client)
            writable = writable && !e_client_is_readonly(E_CLIENT(opened->second->client.get()));
        out.push_back({e_source_get_uid(source), e_source_get_display_name(source), writable});
    }
    // The registry hands out a reference with each source, so these are released together with the
    // list.
    g_list_free_full(list, g_object_unref);
    return out;
}

void EdsCalendarStore::forget(const Key& key) {
    // Counts as a change only when the source was open. Calls still running hold it by shared
    // pointer and end on the old client, while the next `open` connects anew.
    if (sources_.erase(key)) ++revision_;
}

void EdsCalendarStore::noteChange() {
    // One idle callback covers a burst: ten changes before the loop gets to it give one call of
    // `changed_`. With no listener nothing is queued.
    if (idle_ || !changed_) return;
    idle_ = GSourceHandle(g_idle_add(
        +[](gpointer self) -> gboolean {
            auto& store = *static_cast<EdsCalendarStore*>(self);
            // Released rather than reset, because returning G_SOURCE_REMOVE already ends the GLib
            // source. Done before the call, so that `changed_` may lead to another notice being
            // queued.
            store.idle_.release();
            if (store.changed_) store.changed_();
            return G_SOURCE_REMOVE;
        },
        this));
}

void EdsCalendarStore::watchBackend(const Key& key, const std::shared_ptr<Source>& source) {
    // A factory that died takes the client with it: the next call opens the source again.
    source->signals.push_back(SignalConnection::connect<void(EClient*)>(
        E_CLIENT(source->client.get()), "backend-died", [this, key, weak = std::weak_ptr<Source>(source)](EClient*) {
            // The source owns this connection and is captured weakly, as a shared pointer would
            // keep it alive through itself. The comparison spares a newer source opened under the
            // same key.
            const auto found = sources_.find(key);
            if (found != sources_.end() && found->second == weak.lock()) forget(key);
        }));
}

void EdsCalendarStore::watchView(Source& source) {
    // A plain pointer is enough, since the connections using it are kept in the source itself.
    Source* held = &source;
    // What changes once the view has filled the source is news to the mirror.
    const auto changed = [this, held] {
        // Components that arrive while the view fills are the starting state and not a change.
        if (!held->filled.isComplete()) return;
        ++revision_;
        // Changed reminders also wake the listener; changed events show in the revision alone.
        if (held->entity == Entity::reminders) noteChange();
    };
    // Serves additions and modifications alike, since `take` compares with what is held whichever
    // signal brought the component.
    const auto taken = [this, held, changed](ECalClientView*, const GSList* list) {
        if (held->take(list, *zone_)) changed();
    };
    ECalClientView* view = source.view.get();
    source.signals.push_back(
        SignalConnection::connect<void(ECalClientView*, const GSList*)>(view, "objects-added", taken));
    source.signals.push_back(
        SignalConnection::connect<void(ECalClientView*, const GSList*)>(view, "objects-modified", taken));
    source.signals.push_back(SignalConnection::connect<void(ECalClientView*, const GSList*)>(
        view, "objects-removed", [this, held, changed](ECalClientView*, const GSList* ids) {
            if (held->drop(ids, *zone_)) changed();
        }));
    source.signals.push_back(SignalConnection::connect<void(ECalClientView*, const GError*)>(
        view, "complete", [held](ECalClientView*, const GError*) { held->filled.complete(); }));
}

morvane::Task<EdsCalendarStore::Opened> EdsCalendarStore::open(Entity entity, std::string uid) {
    const Key key{entity, uid};
    if (const auto found = sources_.find(key); found != sources_.end()) {
        // A source that is open or still opening is shared. Pointer and event are copied into this
        // task because the map may drop the source during the wait; an open source answers at
        // once.
        const std::shared_ptr<Source> source = found->second;
        const morvane::OneShotEvent<std::string> ready = source->ready;
        const std::string failure = co_await ready;
        co_return failure.empty() ? Opened{source, ""} : Opened{nullptr, failure};
    }
    if (!registry_) co_await prepare();
    if (!registry_) co_return Opened{nullptr, HeadlessCalendarStore::kUnavailable};
    ESource* esource = e_source_registry_ref_source(registry_, uid.c_str());
    if (!esource || !e_source_has_extension(esource, extensionOf(entity))) {
        if (esource) g_object_unref(esource);
        // Marked as gone, which `lookUp` answers as an item that is not there; other failures
        // reach its caller as an error.
        co_return Opened{nullptr, "The calendar or list is gone.", true};
    }
    auto source = std::make_shared<Source>();
    source->entity = entity;
    source->uid = uid;
    // Entered before the wait for the connection, so a call for the same key in the meantime finds
    // it and waits on `ready` instead of connecting as well.
    sources_[key] = source;
    const auto fail = [&](std::string text) {
        // Wakes the waiting calls with the text and takes the source out, so that a later call
        // tries afresh. The map is compared first, because the key may have been forgotten and
        // opened again during a wait.
        source->ready.complete(text);
        if (const auto found = sources_.find(key); found != sources_.end() && found->second == source)
            sources_.erase(found);
        return Opened{nullptr, std::move(text)};
    };

    auto [connected, data] = awaitedResult();
    e_cal_client_connect(esource,
                         entity == Entity::events ? E_CAL_CLIENT_SOURCE_TYPE_EVENTS : E_CAL_CLIENT_SOURCE_TYPE_TASKS,
                         kConnectSeconds, cancellable_, &finished, data);
    g_object_unref(esource);
    const Result connectedResult = co_await connected;
    GError* error = nullptr;
    EClient* client = e_cal_client_connect_finish(connectedResult.get(), &error);
    if (!client) co_return fail(messageOf(error));
    source->client = GObjectHandle<ECalClient>(E_CAL_CLIENT(client));
    watchBackend(key, source);

    auto [viewMade, viewData] = awaitedResult();
    // `#t` matches every component, so the view reports the whole source and lookups need no query
    // of their own.
    e_cal_client_get_view(source->client.get(), "#t", cancellable_, &finished, viewData);
    const Result viewResult = co_await viewMade;
    ECalClientView* view = nullptr;
    if (!e_cal_client_get_view_finish(source->client.get(), viewResult.get(), &view, &error))
        co_return fail(messageOf(error));
    source->view = GObjectHandle<ECalClientView>(view);
    // Connected before the view starts, or its first notices and the `complete` that ends the wait
    // below could be missed.
    watchView(*source);
    e_cal_client_view_start(view, &error);
    if (error) co_return fail(messageOf(error));
    const morvane::OneShotEvent<> filled = source->filled;
    co_await filled;
    // Waiting calls go on only after the fill, so they don't read a half-filled source. The empty
    // text is what they take for success.
    source->ready.complete(std::string());
    co_return Opened{source, ""};
}

morvane::Task<std::vector<EdsCalendarStore::Lookup>> EdsCalendarStore::lookUp(Entity entity,
                                                                              std::vector<std::string> ids) {
    // One slot for each ID, in order. An ID that does not split keeps an empty slot, which reads
    // as not found.
    std::vector<Lookup> out(ids.size());
    std::map<std::string, Opened> opened;
    for (std::size_t at = 0; at < ids.size(); ++at) {
        const auto parts = splitId(ids[at]);
        if (!parts) continue;
        // Keeps each answer of `open` for the rest of this call: `a/1`, `b/2`, `a/3` ask for `a`
        // and `b` once each. A failed open is kept too, so the next ID of that source does not try
        // again.
        auto source = opened.find(parts->first);
        if (source == opened.end()) {
            Opened answer = co_await open(entity, parts->first);
            source = opened.emplace(parts->first, std::move(answer)).first;
        }
        Lookup& lookup = out[at];
        lookup.sourceUid = parts->first;
        if (!source->second.source) {
            if (!source->second.gone) lookup.error = source->second.error;
            continue;
        }
        // The handle is copied into the lookup, so the component stays alive if a notice replaces
        // it while later sources open.
        const auto& components = source->second.source->components;
        if (const auto found = components.find(parts->second); found != components.end())
            lookup.component = found->second;
    }
    co_return out;
}

morvane::Task<std::vector<CalendarStore::Found<CalendarStore::Event>>> EdsCalendarStore::events(
    std::vector<std::string> ids) {
    const auto lookups = co_await lookUp(Entity::events, std::move(ids));
    co_return foundItems<Event>(lookups, [this](ICalComponent* component, const std::string& sourceUid) {
        return eventOf(component, sourceUid, *zone_);
    });
}

morvane::Task<std::vector<CalendarStore::Found<CalendarStore::Reminder>>> EdsCalendarStore::reminders(
    std::vector<std::string> ids) {
    const auto lookups = co_await lookUp(Entity::reminders, std::move(ids));
    co_return foundItems<Reminder>(lookups, [this](ICalComponent* component, const std::string& sourceUid) {
        return reminderOf(component, sourceUid, *zone_);
    });
}

// One ID gives one answer, found or not, so `front` has something to take.
morvane::Task<CalendarStore::Found<CalendarStore::Event>> EdsCalendarStore::event(std::string id) {
    std::vector<std::string> ids{std::move(id)};
    auto found = co_await events(std::move(ids));
    co_return std::move(found.front());
}

morvane::Task<CalendarStore::Found<CalendarStore::Reminder>> EdsCalendarStore::reminder(std::string id) {
    std::vector<std::string> ids{std::move(id)};
    auto found = co_await reminders(std::move(ids));
    co_return std::move(found.front());
}

namespace {

std::size_t sizeOf(ICalComponent* component) {
    // A rough weight and not the serialised size: a base of 256 plus the bytes of both texts. A
    // summary of 20 bytes without a description weighs 276.
    std::size_t size = 256;
    for (const char* text : {i_cal_component_get_summary(component), i_cal_component_get_description(component)})
        if (text) size += std::strlen(text);
    return size;
}

// [begin, end) ranges of the items, in order, at most `items` in each.
std::vector<std::pair<std::size_t, std::size_t>> chunksOf(const std::vector<std::size_t>& sizes, std::size_t items) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t begin = 0, bytes = 0;
    for (std::size_t at = 0; at < sizes.size(); ++at) {
        // Cuts before an item that would pass either limit: three light items with a limit of two
        // give [0, 2) and [2, 3). The test on `begin` keeps chunks from being empty, so an item
        // heavier than `kChunkBytes` goes alone.
        if (at > begin && (at - begin == items || bytes + sizes[at] > EdsCalendarStore::kChunkBytes)) {
            out.emplace_back(begin, at);
            begin = at;
            bytes = 0;
        }
        bytes += sizes[at];
    }
    // The last chunk has no item after it to cut it off, so it is added here. No items give no
    // chunks.
    if (begin < sizes.size()) out.emplace_back(begin, sizes.size());
    return out;
}

// The factory's failure text of a finished call, none when it succeeded.
using Failure = std::optional<std::string>;

// Passed for the list a call does not read: removals and fetches read UIDs, creations and
// modifications read components.
const std::vector<ICalComponent*> noComponents;
const std::vector<std::string> noUids;

Failure failureOf(gboolean ok, GError* error) {
    // The flag decides, not the error; the error is freed on both paths.
    if (ok) {
        g_clear_error(&error);
        return std::nullopt;
    }
    return messageOf(error);
}

}  // namespace

morvane::Task<std::optional<std::string>> EdsCalendarStore::call(ECalClient* client, Call kind,
                                                                 std::vector<ICalComponent*> components,
                                                                 std::vector<std::string> uids) {
    // Counts requests to the factory, as `holds` does for its own.
    ++calls_;
    auto [done, data] = awaitedResult();
    GSList* list = nullptr;
    if (kind == Call::remove) {
        // Prepending from the back keeps the order without walking the list for each item: a, b, c
        // are put in as c, b, a.
        for (auto at = uids.rbegin(); at != uids.rend(); ++at)
            list = g_slist_prepend(list, e_cal_component_id_new(at->c_str(), nullptr));
        e_cal_client_remove_objects(client, list, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, cancellable_, &finished,
                                    data);
        g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(e_cal_component_id_free));
    } else if (kind == Call::fetch) {
        // Reads a single UID, so the list must not be empty. The answer serves to tell whether the
        // item is there; the component itself is dropped below.
        e_cal_client_get_object(client, uids.front().c_str(), nullptr, cancellable_, &finished, data);
    } else {
        for (auto at = components.rbegin(); at != components.rend(); ++at) list = g_slist_prepend(list, *at);
        if (kind == Call::create)
            e_cal_client_create_objects(client, list, E_CAL_OPERATION_FLAG_NONE, cancellable_, &finished, data);
        else
            e_cal_client_modify_objects(client, list, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, cancellable_,
                                        &finished, data);
        // Frees the cells alone, as the components belong to the caller's drafts. The IDs of a
        // removal were made for their list and go with it.
        g_slist_free(list);
    }
    // The client is a plain pointer used again after this wait, so the caller must keep its source
    // alive; `writeChunk` and `removeAll` hold it by shared pointer.
    const Result result = co_await done;
    GError* error = nullptr;
    switch (kind) {
        case Call::create: {
            GSList* made = nullptr;
            const gboolean ok = e_cal_client_create_objects_finish(client, result.get(), &made, &error);
            // The UIDs reported back are dropped, since the drafts carry their own.
            g_slist_free_full(made, g_free);
            co_return failureOf(ok, error);
        }
        case Call::modify: {
            const gboolean ok = e_cal_client_modify_objects_finish(client, result.get(), &error);
            co_return failureOf(ok, error);
        }
        case Call::remove: {
            const gboolean ok = e_cal_client_remove_objects_finish(client, result.get(), &error);
            co_return failureOf(ok, error);
        }
        case Call::fetch: {
            ICalComponent* found = nullptr;
            const gboolean ok = e_cal_client_get_object_finish(client, result.get(), &found, &error);
            if (found) g_object_unref(found);
            co_return failureOf(ok, error);
        }
    }
    co_return std::nullopt;
}

morvane::Task<std::vector<CalendarStore::Saved>> EdsCalendarStore::writeAll(Entity entity, std::vector<Draft> drafts) {
    // Answers keep the order of the drafts although the writes go by source; the indexes tie the
    // two together. A draft that already has an error passes it on and is not written.
    std::vector<Saved> out(drafts.size());
    // The drafts of each source, in order.
    std::map<std::string, std::vector<std::size_t>> bySource;
    for (std::size_t at = 0; at < drafts.size(); ++at) {
        if (drafts[at].error)
            out[at].error = drafts[at].error;
        else
            bySource[drafts[at].sourceUid].push_back(at);
    }
    // Collected over all sources and removed after the last write. How that removal ends does not
    // alter the answers.
    std::vector<std::string> moved;
    for (const auto& [sourceUid, indexes] : bySource) {
        const Opened opened = co_await open(entity, sourceUid);
        if (!opened.source) {
            // A source that cannot be opened fails its own drafts; those of other sources go on.
            for (const std::size_t at : indexes) out[at].error = opened.error;
            continue;
        }
        // New components and replaced ones go in calls of their own kind.
        std::vector<std::size_t> byKind[2], sizes[2];
        for (const std::size_t at : indexes) {
            // A UID the source holds is an item staying in place and is modified; an unknown one
            // is created. Creations go out before modifications.
            const int replaces = opened.source->components.contains(drafts[at].uid) ? 1 : 0;
            byKind[replaces].push_back(at);
            sizes[replaces].push_back(sizeOf(drafts[at].component.get()));
        }
        for (int replaces = 0; replaces < 2; ++replaces) {
            const auto chunks = chunksOf(sizes[replaces], chunkItems_);
            for (const auto& [begin, end] : chunks) {
                // A range counts positions in `byKind`, which holds draft indexes: with 5, 7, 9
                // there, [1, 3) means drafts 7 and 9.
                std::vector<std::size_t> chunk(byKind[replaces].begin() + std::ptrdiff_t(begin),
                                               byKind[replaces].begin() + std::ptrdiff_t(end));
                co_await writeChunk(opened.source, replaces ? Call::modify : Call::create, drafts, std::move(chunk),
                                    out);
            }
        }
        // An old copy is marked only once its item is saved under another ID: `work/1` saved as
        // `home/9` marks `work/1`. An item saved in place or not saved marks nothing, so a failed
        // move keeps the original.
        for (const std::size_t at : indexes)
            if (out[at].id && !drafts[at].oldId.empty() && drafts[at].oldId != *out[at].id)
                moved.push_back(drafts[at].oldId);
    }
    // Moved to another calendar or list: the old copies go.
    if (!moved.empty()) (void)co_await removeAll(entity, std::move(moved));
    co_return out;
}

morvane::Task<void> EdsCalendarStore::writeChunk(std::shared_ptr<Source> source, Call kind,
                                                 const std::vector<Draft>& drafts, std::vector<std::size_t> chunk,
                                                 std::vector<Saved>& out) {
    // `source` is taken by value to keep client and components through the waits, even if the
    // store forgets the source. `drafts` and `out` refer to `writeAll`, which waits for this task.
    ECalClient* client = source->client.get();
    auto& components = source->components;
    // Held before the calls, so the view's report of these writes is no change from outside.
    std::map<std::string, std::optional<GObjectHandle<ICalComponent>>> before;
    for (const std::size_t at : chunk) {
        const Draft& draft = drafts[at];
        // A UID not held yet gets an empty handle here, noted as none in `before`, so an undo
        // erases it instead of putting a component back. `emplace` keeps the earliest state if a
        // UID comes twice.
        auto& held = components[draft.uid];
        before.emplace(draft.uid, held ? std::optional(held) : std::nullopt);
        held = GObjectHandle<ICalComponent>(i_cal_component_clone(draft.component.get()));
        // Queued before the call starts, since the view's notice may come ahead of the call's
        // answer.
        source->expect(draft.uid, held);
    }
    // The positions handed in count within this chunk, so `chunk[at]` leads back to the draft. The
    // kind comes with each request and not from `kind`.
    const auto many = [&](WriteKind again, std::vector<std::size_t> items) {
        std::vector<ICalComponent*> list;
        for (const std::size_t at : items) list.push_back(drafts[chunk[at]].component.get());
        return call(client, again == WriteKind::create ? Call::create : Call::modify, std::move(list), noUids);
    };
    const auto held = [&](std::vector<std::size_t> items) {
        std::vector<std::string> uids;
        for (const std::size_t at : items) uids.push_back(drafts[chunk[at]].uid);
        return holds(client, std::move(uids));
    };
    const auto alone = [&](WriteKind again, std::size_t at) {
        const Draft& draft = drafts[chunk[at]];
        return writeAgain(client, again == WriteKind::create ? Call::create : Call::modify, draft.component.get(),
                          draft.uid);
    };
    const auto failures = co_await writeSorted(
        chunk.size(), kind == Call::create ? WriteKind::create : WriteKind::modify, many, held, alone);
    for (std::size_t at = 0; at < chunk.size(); ++at) {
        const Draft& draft = drafts[chunk[at]];
        if (!failures[at]) {
            // The ID a caller passes back later, which `splitId` takes apart again.
            out[chunk[at]].id = source->uid + "/" + draft.uid;
            continue;
        }
        out[chunk[at]].error = failures[at];
        // A failed write is undone in both places: the awaited entry, or a later change from
        // elsewhere could be taken for it, and the held component, which is put back or erased.
        source->unexpect(draft.uid);
        if (const auto& was = before.at(draft.uid))
            components[draft.uid] = *was;
        else
            components.erase(draft.uid);
    }
}

morvane::Task<std::optional<std::vector<bool>>> EdsCalendarStore::holds(ECalClient* client,
                                                                        std::vector<std::string> uids) {
    ++calls_;
    auto [done, data] = awaitedResult();
    // Every component: a query naming thousands of UIDs is matched against each component.
    e_cal_client_get_object_list(client, "#t", cancellable_, &finished, data);
    const Result result = co_await done;
    GSList* list = nullptr;
    std::optional<std::vector<bool>> out;
    // None says that the list could not be had, which differs from a list of false, where the
    // items are known to be missing.
    if (!e_cal_client_get_object_list_finish(client, result.get(), &list, nullptr)) co_return out;
    std::set<std::string, std::less<>> there;
    for (GSList* at = list; at; at = at->next)
        if (const char* uid = i_cal_component_get_uid(static_cast<ICalComponent*>(at->data))) there.emplace(uid);
    e_client_util_free_object_slist(list);
    out.emplace();
    // Follows the order of the UIDs asked for: with a and c there, asking for a and b gives true
    // and false.
    for (const std::string& uid : uids) out->push_back(there.contains(uid));
    co_return out;
}

// What of a failed call was written is not told: a component of this store's own UID that is
// there now was made by that call, and is modified instead.
morvane::Task<std::optional<std::string>> EdsCalendarStore::writeAgain(ECalClient* client, Call kind,
                                                                       ICalComponent* component, std::string uid) {
    // A modification is simply repeated. A creation first fetches its UID: if that succeeds the
    // component is modified, since creating it again would clash with the one there; otherwise it
    // is created.
    Call again = Call::modify;
    if (kind == Call::create) {
        std::vector<std::string> uids{std::move(uid)};
        const Failure missing = co_await call(client, Call::fetch, noComponents, std::move(uids));
        if (missing) again = Call::create;
    }
    std::vector<ICalComponent*> single{component};
    co_return co_await call(client, again, std::move(single), noUids);
}

morvane::Task<std::vector<bool>> EdsCalendarStore::removeAll(Entity entity, std::vector<std::string> ids) {
    // Starts as not removed, which remains the answer for an ID that does not split or whose
    // source does not open.
    std::vector<bool> out(ids.size(), false);
    std::map<std::string, std::vector<std::size_t>> bySource;
    for (std::size_t at = 0; at < ids.size(); ++at)
        if (const auto parts = splitId(ids[at])) bySource[parts->first].push_back(at);
    for (const auto& [sourceUid, indexes] : bySource) {
        const Opened opened = co_await open(entity, sourceUid);
        if (!opened.source) continue;
        const std::shared_ptr<Source> source = opened.source;
        ECalClient* client = source->client.get();
        // Every removal weighs the same, so `chunksOf` cuts here by count, or by bytes when 256
        // for each item reaches that limit first.
        const std::vector<std::size_t> sizes(indexes.size(), 256);
        const auto chunks = chunksOf(sizes, chunkItems_);
        for (const auto& [begin, end] : chunks) {
            // Let go before the calls, so the view's report of them is no change from outside.
            std::map<std::string, GObjectHandle<ICalComponent>> before;
            std::vector<std::string> uids;
            for (std::size_t at = begin; at < end; ++at) {
                // Has a value for certain, as only IDs that split were grouped above.
                std::string uid = splitId(ids[indexes[at]])->second;
                if (const auto held = source->components.find(uid); held != source->components.end()) {
                    before.emplace(uid, held->second);
                    source->components.erase(held);
                }
                // Expected even when nothing was held, since the item may be in the calendar all
                // the same and the view would then tell of its removal.
                source->expect(uid, std::nullopt);
                uids.push_back(std::move(uid));
            }
            // One that is not there fails the whole call.
            const auto of = [&](const std::vector<std::size_t>& items) {
                std::vector<std::string> part;
                for (const std::size_t at : items) part.push_back(uids[at]);
                return part;
            };
            const auto many = [&](std::vector<std::size_t> items) {
                return call(client, Call::remove, noComponents, of(items));
            };
            const auto held = [&](std::vector<std::size_t> items) { return holds(client, of(items)); };
            const auto alone = [&](std::size_t at) { return many({at}); };
            const auto failures =
                co_await removeSorted(uids.size(), many, held, alone, "The item is not in the calendar or list.");
            for (std::size_t at = 0; at < uids.size(); ++at) {
                // `at` counts within the chunk: in one that begins at 100, position 3 answers for
                // `indexes[103]`, which is the place in `ids` and in `out`.
                out[indexes[begin + at]] = !failures[at];
                if (!failures[at]) continue;
                source->unexpect(uids[at]);
                // Puts the component back with `emplace`, which leaves alone one that the view has
                // brought in under this UID since.
                if (const auto held = before.find(uids[at]); held != before.end())
                    source->components.emplace(uids[at], held->second);
            }
        }
    }
    co_return out;
}

// A new component for a new item or one moving to another calendar; the held one, changed,
// for one staying where it is.
template <class Item, class Apply>
morvane::Task<std::vector<EdsCalendarStore::Draft>> EdsCalendarStore::drafts(Entity entity, std::vector<Item> items,
                                                                             Apply apply) {
    std::vector<Draft> out(items.size());
    std::map<std::string, Opened> opened;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const Item& item = items[at];
        Draft& draft = out[at];
        // The draft carries the error instead of being left out, so answers still match items by
        // position.
        if (!item.calendarId) {
            draft.error = entity == Entity::events ? "No calendar was chosen." : "No list was chosen.";
            continue;
        }
        draft.sourceUid = *item.calendarId;
        draft.oldId = item.id;
        ICalComponent* component = nullptr;
        // An item `work/1` saved to `work` continues the component held there. Saved to `home`, or
        // with the empty ID of a new item, it skips this and gets a new component.
        if (const auto parts = splitId(item.id); parts && parts->first == *item.calendarId) {
            auto source = opened.find(parts->first);
            if (source == opened.end()) {
                Opened answer = co_await open(entity, parts->first);
                source = opened.emplace(parts->first, std::move(answer)).first;
            }
            if (source->second.source)
                if (const auto found = source->second.source->components.find(parts->second);
                    found != source->second.source->components.end())
                    component = i_cal_component_clone(found->second.get());
        }
        // Also reached when the source did not open or no longer holds the item. The draft then
        // has a fresh UID, and `writeAll` opens the source again and either reports its failure or
        // creates the item.
        if (!component) {
            component = entity == Entity::events ? i_cal_component_new_vevent() : i_cal_component_new_vtodo();
            gchar* uid = e_util_generate_uid();
            i_cal_component_set_uid(component, uid);
            g_free(uid);
        }
        // Works on a clone or a new component, so what the source holds is unchanged until the
        // write. Whatever `apply` leaves alone stays as it was in the clone.
        apply(component, item);
        // Read back from the component, so a held item keeps its UID; that is how `writeAll` knows
        // to modify it.
        draft.uid = i_cal_component_get_uid(component);
        draft.component = GObjectHandle<ICalComponent>(component);
    }
    co_return out;
}

morvane::Task<std::vector<CalendarStore::Saved>> EdsCalendarStore::saveEvents(std::vector<Event> items) {
    const auto apply = [this](ICalComponent* component, const Event& event) {
        EdsComponents::applyEvent(component, event, *zone_);
    };
    // All drafts are made before the first write. The lambda holds this store's address, so the
    // store must outlive the task.
    auto made = co_await drafts(Entity::events, std::move(items), apply);
    co_return co_await writeAll(Entity::events, std::move(made));
}

morvane::Task<std::vector<CalendarStore::Saved>> EdsCalendarStore::saveReminders(std::vector<Reminder> items) {
    // Captures nothing, as applying a reminder takes no time zone.
    const auto apply = [](ICalComponent* component, const Reminder& reminder) {
        EdsComponents::applyReminder(component, reminder);
    };
    auto made = co_await drafts(Entity::reminders, std::move(items), apply);
    co_return co_await writeAll(Entity::reminders, std::move(made));
}

// The entity decides which client and components `removeAll` works on, since the IDs themselves do
// not tell events from reminders.
morvane::Task<std::vector<bool>> EdsCalendarStore::removeEvents(std::vector<std::string> ids) {
    co_return co_await removeAll(Entity::events, std::move(ids));
}

morvane::Task<std::vector<bool>> EdsCalendarStore::removeReminders(std::vector<std::string> ids) {
    co_return co_await removeAll(Entity::reminders, std::move(ids));
}

// A batch of one, so the undo after a failure and the removal of the old copy after a move work as
// they do for many.
morvane::Task<CalendarStore::Saved> EdsCalendarStore::saveEvent(Event event) {
    co_return co_await onlyAnswer(saveEvents(one(std::move(event))));
}

// False when the ID does not split, its calendar does not open or the removal fails.
morvane::Task<bool> EdsCalendarStore::removeEvent(std::string id) {
    co_return co_await onlyAnswer(removeEvents(one(std::move(id))));
}

// The answer carries either the saved item's ID, which differs from the old one after a move, or
// an error.
morvane::Task<CalendarStore::Saved> EdsCalendarStore::saveReminder(Reminder reminder) {
    co_return co_await onlyAnswer(saveReminders(one(std::move(reminder))));
}

morvane::Task<bool> EdsCalendarStore::removeReminder(std::string id) {
    co_return co_await onlyAnswer(removeReminders(one(std::move(id))));
}

}  // namespace talvor
