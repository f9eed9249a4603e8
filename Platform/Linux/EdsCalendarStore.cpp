#include "Platform/Linux/EdsCalendarStore.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <unicode/gregocal.h>

#include "Morvane/Runtime/OneShotEvent.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

namespace {

using Entity = CalendarStore::Entity;
using Result = GObjectHandle<GAsyncResult>;

// How long a remote calendar may take to come on line before it is used as it is.
constexpr guint32 kConnectSeconds = 5;

const char* extensionOf(Entity entity) {
    return entity == Entity::events ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST;
}

// The backends that only show what others keep: birthdays from the address books, the weather.
bool readOnlyBackend(const char* name) {
    return name && (g_strcmp0(name, "contacts") == 0 || g_strcmp0(name, "weather") == 0);
}

// A finished call's result, for its `_finish` function in the task that waits on it.
void finished(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<morvane::OneShotEvent<Result>> done(static_cast<morvane::OneShotEvent<Result>*>(data));
    done->complete(Result::retain(result));
}
// The event the callback completes, and the callback's data that owns it.
std::pair<morvane::OneShotEvent<Result>, gpointer> awaitedResult() {
    auto* done = new morvane::OneShotEvent<Result>;
    return {*done, done};
}

std::string messageOf(GError* error) {
    std::string text = error ? error->message : "The calendar could not be reached.";
    g_clear_error(&error);
    return text;
}

// "source/uid" split at the first slash, which no source UID holds (it names a file).
std::optional<std::pair<std::string, std::string>> splitId(const std::string& id) {
    const auto slash = id.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) return std::nullopt;
    return std::pair(id.substr(0, slash), id.substr(slash + 1));
}

struct TimeHandle {
    explicit TimeHandle(ICalTime* time) : time(time) {}
    ~TimeHandle() {
        if (time) g_object_unref(time);
    }
    TimeHandle(const TimeHandle&) = delete;
    TimeHandle& operator=(const TimeHandle&) = delete;
    ICalTime* time;
};

double wallSeconds(int year, int month, int day, int hour, int minute, int second, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, status);
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    return calendar.getTime(status) / 1000;
}

CalendarStore::DueComponents wallFields(double seconds, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, status);
    calendar.setTime(seconds * 1000, status);
    return {calendar.get(UCAL_YEAR, status), calendar.get(UCAL_MONTH, status) + 1, calendar.get(UCAL_DATE, status),
            calendar.get(UCAL_HOUR_OF_DAY, status), calendar.get(UCAL_MINUTE, status)};
}

// Seconds since 1970 of a date-time: UTC, in its own zone, or floating in the local zone.
double secondsOf(ICalTime* time, const icu::TimeZone& zone) {
    if (i_cal_time_is_utc(time)) return double(i_cal_time_as_timet(time));
    if (ICalTimezone* own = i_cal_time_get_timezone(time)) return double(i_cal_time_as_timet_with_zone(time, own));
    return wallSeconds(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time),
                       i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time), zone);
}

ICalTime* utcTime(double seconds) {
    return i_cal_time_new_from_timet_with_zone(time_t(std::llround(seconds)), FALSE, i_cal_timezone_get_utc_timezone());
}

ICalTime* dateOf(int year, int month, int day) {
    ICalTime* time = i_cal_time_new_null_time();
    i_cal_time_set_date(time, year, month, day);
    i_cal_time_set_is_date(time, TRUE);
    return time;
}

std::optional<std::string> textOf(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

bool completed(ICalComponent* component) {
    if (i_cal_component_get_status(component) == I_CAL_STATUS_COMPLETED) return true;
    ICalProperty* done = i_cal_component_get_first_property(component, I_CAL_COMPLETED_PROPERTY);
    if (!done) return false;
    g_object_unref(done);
    return true;
}

void removeAll(ICalComponent* component, ICalPropertyKind kind) {
    while (ICalProperty* property = i_cal_component_get_first_property(component, kind)) {
        i_cal_component_remove_property(component, property);
        g_object_unref(property);
    }
}

CalendarStore::Event eventOf(ICalComponent* component, const std::string& sourceUid, const icu::TimeZone& zone) {
    CalendarStore::Event event;
    event.id = sourceUid + "/" + i_cal_component_get_uid(component);
    event.calendarId = sourceUid;
    event.title = textOf(i_cal_component_get_summary(component));
    event.notes = textOf(i_cal_component_get_description(component));
    const TimeHandle start(i_cal_component_get_dtstart(component)), end(i_cal_component_get_dtend(component));
    if (start.time && !i_cal_time_is_null_time(start.time)) {
        event.allDay = i_cal_time_is_date(start.time);
        event.start = event.allDay ? wallSeconds(i_cal_time_get_year(start.time), i_cal_time_get_month(start.time),
                                                 i_cal_time_get_day(start.time), 0, 0, 0, zone)
                                   : secondsOf(start.time, zone);
    }
    if (end.time && !i_cal_time_is_null_time(end.time))
        event.end = i_cal_time_is_date(end.time)
                        ? wallSeconds(i_cal_time_get_year(end.time), i_cal_time_get_month(end.time),
                                      i_cal_time_get_day(end.time), 0, 0, 0, zone)
                        : secondsOf(end.time, zone);
    return event;
}

CalendarStore::Reminder reminderOf(ICalComponent* component, const std::string& sourceUid, const icu::TimeZone& zone) {
    CalendarStore::Reminder reminder;
    reminder.id = sourceUid + "/" + i_cal_component_get_uid(component);
    reminder.calendarId = sourceUid;
    reminder.title = textOf(i_cal_component_get_summary(component));
    reminder.notes = textOf(i_cal_component_get_description(component));
    reminder.completed = completed(component);
    const TimeHandle due(i_cal_component_get_due(component));
    if (due.time && !i_cal_time_is_null_time(due.time)) {
        if (i_cal_time_is_date(due.time))
            reminder.due = CalendarStore::DueComponents{i_cal_time_get_year(due.time), i_cal_time_get_month(due.time),
                                                        i_cal_time_get_day(due.time), std::nullopt, std::nullopt};
        else if (i_cal_time_is_utc(due.time) || i_cal_time_get_timezone(due.time))
            reminder.due = wallFields(secondsOf(due.time, zone), zone);
        else
            reminder.due = CalendarStore::DueComponents{i_cal_time_get_year(due.time), i_cal_time_get_month(due.time),
                                                        i_cal_time_get_day(due.time), i_cal_time_get_hour(due.time),
                                                        i_cal_time_get_minute(due.time)};
    }
    return reminder;
}

void setText(ICalComponent* component, ICalPropertyKind kind, const std::optional<std::string>& text) {
    removeAll(component, kind);
    if (!text) return;
    if (kind == I_CAL_SUMMARY_PROPERTY)
        i_cal_component_set_summary(component, text->c_str());
    else
        i_cal_component_set_description(component, text->c_str());
}

// The event's fields written over the component's; what else the component holds stays.
void applyEvent(ICalComponent* component, const CalendarStore::Event& event, const icu::TimeZone& zone) {
    setText(component, I_CAL_SUMMARY_PROPERTY, event.title);
    setText(component, I_CAL_DESCRIPTION_PROPERTY, event.notes);
    removeAll(component, I_CAL_DTSTART_PROPERTY);
    removeAll(component, I_CAL_DTEND_PROPERTY);
    removeAll(component, I_CAL_DURATION_PROPERTY);
    if (!event.start) return;
    if (event.allDay) {
        // A day's event ends, in iCalendar, on the next date.
        const auto day = wallFields(*event.start, zone);
        const TimeHandle start(dateOf(day.year, day.month, day.day));
        const auto next = wallFields(wallSeconds(day.year, day.month, day.day + 1, 12, 0, 0, zone), zone);
        const TimeHandle end(dateOf(next.year, next.month, next.day));
        i_cal_component_set_dtstart(component, start.time);
        i_cal_component_set_dtend(component, end.time);
    } else {
        const TimeHandle start(utcTime(*event.start)), end(utcTime(event.end.value_or(*event.start)));
        i_cal_component_set_dtstart(component, start.time);
        i_cal_component_set_dtend(component, end.time);
    }
}

void applyReminder(ICalComponent* component, const CalendarStore::Reminder& reminder) {
    setText(component, I_CAL_SUMMARY_PROPERTY, reminder.title);
    setText(component, I_CAL_DESCRIPTION_PROPERTY, reminder.notes);
    removeAll(component, I_CAL_DUE_PROPERTY);
    if (const auto& due = reminder.due) {
        // Year, month and day only, or a wall time of no zone: the list shows it as it was meant.
        const TimeHandle time(dateOf(due->year, due->month, due->day));
        if (due->hour) {
            i_cal_time_set_is_date(time.time, FALSE);
            i_cal_time_set_time(time.time, *due->hour, due->minute.value_or(0), 0);
        }
        i_cal_component_set_due(component, time.time);
    }
    removeAll(component, I_CAL_COMPLETED_PROPERTY);
    removeAll(component, I_CAL_PERCENTCOMPLETE_PROPERTY);
    removeAll(component, I_CAL_STATUS_PROPERTY);
    i_cal_component_set_status(component, reminder.completed ? I_CAL_STATUS_COMPLETED : I_CAL_STATUS_NEEDSACTION);
    i_cal_component_take_property(component, i_cal_property_new_percentcomplete(reminder.completed ? 100 : 0));
    if (reminder.completed) {
        const TimeHandle now(utcTime(double(g_get_real_time()) / G_USEC_PER_SEC));
        i_cal_component_take_property(component, i_cal_property_new_completed(now.time));
    }
}

bool isInstance(ICalComponent* component) {
    ICalProperty* rid = i_cal_component_get_first_property(component, I_CAL_RECURRENCEID_PROPERTY);
    if (!rid) return false;
    g_object_unref(rid);
    return true;
}

}  // namespace

// One calendar or task list in use: its client, and its components by UID as its view reports
// them (repeating events' single occurrences left out).
struct EdsCalendarStore::Source {
    Entity entity;
    std::string uid;
    GObjectHandle<ECalClient> client;
    GObjectHandle<ECalClientView> view;
    std::map<std::string, GObjectHandle<ICalComponent>> components;
    morvane::OneShotEvent<std::string> ready;  // the empty text once filled, else the failure
    morvane::OneShotEvent<> filled;
    std::vector<SignalConnection> signals;

    // Takes the components in; true when one changed in what the mirror reads.
    bool take(const GSList* list, const icu::TimeZone& zone) {
        bool differs = false;
        for (const GSList* at = list; at; at = at->next) {
            auto* component = static_cast<ICalComponent*>(at->data);
            const char* id = i_cal_component_get_uid(component);
            if (!id || isInstance(component)) continue;
            auto& held = components[id];
            if (!held ||
                (entity == Entity::reminders ? !(reminderOf(held.get(), uid, zone) == reminderOf(component, uid, zone))
                                             : !(eventOf(held.get(), uid, zone) == eventOf(component, uid, zone))))
                differs = true;
            held = GObjectHandle<ICalComponent>(i_cal_component_clone(component));
        }
        return differs;
    }
};

EdsCalendarStore::EdsCalendarStore(std::shared_ptr<const icu::TimeZone> zone, std::size_t chunkItems)
    : zone_(std::move(zone)), chunkItems_(std::max<std::size_t>(chunkItems, 1)), cancellable_(g_cancellable_new()) {}

EdsCalendarStore::~EdsCalendarStore() {
    g_cancellable_cancel(cancellable_);
    idle_.reset();
    sources_.clear();
    if (registry_) {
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
    if (!registry) {
        g_clear_error(&error);
        co_return;
    }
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
            forget({Entity::events, uid});
            forget({Entity::reminders, uid});
        });
}

morvane::Task<void> EdsCalendarStore::prepare() {
    if (registry_) co_return;
    if (!opening_) opening_ = morvane::spawn(openRegistry());
    if (!opening_->isDone()) co_await *opening_;
}

morvane::Task<CalendarStore::AccessAnswer> EdsCalendarStore::requestFullAccess(Entity) {
    if (!registry_) {
        // A registry that was not running at start may be now.
        if (opening_ && !opening_->isDone()) co_await *opening_;
        if (!registry_) {
            opening_ = morvane::spawn(openRegistry());
            co_await *opening_;
        }
    }
    if (!registry_) co_return AccessAnswer{false, HeadlessCalendarStore::kUnavailable};
    co_return AccessAnswer{true, std::nullopt};
}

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
        bool writable = !readOnlyBackend(e_source_backend_get_backend_name(backend));
        const auto opened = sources_.find({entity, e_source_get_uid(source)});
        if (opened != sources_.end() && opened->second->client)
            writable = writable && !e_client_is_readonly(E_CLIENT(opened->second->client.get()));
        out.push_back({e_source_get_uid(source), e_source_get_display_name(source), writable});
    }
    g_list_free_full(list, g_object_unref);
    return out;
}

void EdsCalendarStore::forget(const Key& key) {
    if (sources_.erase(key)) ++revision_;
}

void EdsCalendarStore::noteChange() {
    if (idle_ || !changed_) return;
    idle_ = GSourceHandle(g_idle_add(
        +[](gpointer self) -> gboolean {
            auto& store = *static_cast<EdsCalendarStore*>(self);
            store.idle_.release();
            if (store.changed_) store.changed_();
            return G_SOURCE_REMOVE;
        },
        this));
}

morvane::Task<EdsCalendarStore::Opened> EdsCalendarStore::open(Entity entity, std::string uid) {
    const Key key{entity, uid};
    if (const auto found = sources_.find(key); found != sources_.end()) {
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
        co_return Opened{nullptr, "The calendar or list is gone.", true};
    }
    auto source = std::make_shared<Source>();
    source->entity = entity;
    source->uid = uid;
    sources_[key] = source;
    const auto fail = [&](std::string text) {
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
    // A factory that died takes the client with it: the next call opens the source again.
    source->signals.push_back(SignalConnection::connect<void(EClient*)>(
        client, "backend-died", [this, key, weak = std::weak_ptr<Source>(source)](EClient*) {
            const auto found = sources_.find(key);
            if (found != sources_.end() && found->second == weak.lock()) forget(key);
        }));

    auto [viewMade, viewData] = awaitedResult();
    e_cal_client_get_view(source->client.get(), "#t", cancellable_, &finished, viewData);
    const Result viewResult = co_await viewMade;
    ECalClientView* view = nullptr;
    if (!e_cal_client_get_view_finish(source->client.get(), viewResult.get(), &view, &error))
        co_return fail(messageOf(error));
    source->view = GObjectHandle<ECalClientView>(view);
    Source* held = source.get();
    const auto taken = [this, held](ECalClientView*, const GSList* list) {
        if (!held->take(list, *zone_) || !held->filled.isComplete()) return;
        ++revision_;
        if (held->entity == Entity::reminders) noteChange();
    };
    source->signals.push_back(
        SignalConnection::connect<void(ECalClientView*, const GSList*)>(view, "objects-added", taken));
    source->signals.push_back(
        SignalConnection::connect<void(ECalClientView*, const GSList*)>(view, "objects-modified", taken));
    source->signals.push_back(SignalConnection::connect<void(ECalClientView*, const GSList*)>(
        view, "objects-removed", [this, held](ECalClientView*, const GSList* ids) {
            bool gone = false;
            for (const GSList* at = ids; at; at = at->next) {
                auto* id = static_cast<ECalComponentId*>(at->data);
                if (e_cal_component_id_get_rid(id)) continue;
                gone = held->components.erase(e_cal_component_id_get_uid(id)) > 0 || gone;
            }
            if (!gone || !held->filled.isComplete()) return;
            ++revision_;
            if (held->entity == Entity::reminders) noteChange();
        }));
    source->signals.push_back(SignalConnection::connect<void(ECalClientView*, const GError*)>(
        view, "complete", [held](ECalClientView*, const GError*) { held->filled.complete(); }));
    e_cal_client_view_start(view, &error);
    if (error) co_return fail(messageOf(error));
    const morvane::OneShotEvent<> filled = source->filled;
    co_await filled;
    source->ready.complete(std::string());
    co_return Opened{source, ""};
}

morvane::Task<std::vector<EdsCalendarStore::Lookup>> EdsCalendarStore::lookUp(Entity entity,
                                                                              std::vector<std::string> ids) {
    std::vector<Lookup> out(ids.size());
    std::map<std::string, Opened> opened;
    for (std::size_t at = 0; at < ids.size(); ++at) {
        const auto parts = splitId(ids[at]);
        if (!parts) continue;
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
        const auto& components = source->second.source->components;
        if (const auto found = components.find(parts->second); found != components.end())
            lookup.component = found->second;
    }
    co_return out;
}

morvane::Task<std::vector<CalendarStore::Found<CalendarStore::Event>>> EdsCalendarStore::events(
    std::vector<std::string> ids) {
    const auto lookups = co_await lookUp(Entity::events, std::move(ids));
    std::vector<Found<Event>> out;
    out.reserve(lookups.size());
    for (const Lookup& lookup : lookups)
        out.push_back(lookup.component ? Found<Event>{eventOf(lookup.component.get(), lookup.sourceUid, *zone_), {}}
                                       : Found<Event>{std::nullopt, lookup.error});
    co_return out;
}

morvane::Task<std::vector<CalendarStore::Found<CalendarStore::Reminder>>> EdsCalendarStore::reminders(
    std::vector<std::string> ids) {
    const auto lookups = co_await lookUp(Entity::reminders, std::move(ids));
    std::vector<Found<Reminder>> out;
    out.reserve(lookups.size());
    for (const Lookup& lookup : lookups)
        out.push_back(lookup.component
                          ? Found<Reminder>{reminderOf(lookup.component.get(), lookup.sourceUid, *zone_), {}}
                          : Found<Reminder>{std::nullopt, lookup.error});
    co_return out;
}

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
        if (at > begin && (at - begin == items || bytes + sizes[at] > EdsCalendarStore::kChunkBytes)) {
            out.emplace_back(begin, at);
            begin = at;
            bytes = 0;
        }
        bytes += sizes[at];
    }
    if (begin < sizes.size()) out.emplace_back(begin, sizes.size());
    return out;
}

// The factory's failure text of a finished call, none when it succeeded.
using Failure = std::optional<std::string>;

const std::vector<ICalComponent*> noComponents;
const std::vector<std::string> noUids;

Failure failureOf(gboolean ok, GError* error) {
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
    auto [done, data] = awaitedResult();
    GSList* list = nullptr;
    if (kind == Call::remove) {
        for (auto at = uids.rbegin(); at != uids.rend(); ++at)
            list = g_slist_prepend(list, e_cal_component_id_new(at->c_str(), nullptr));
        e_cal_client_remove_objects(client, list, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, cancellable_, &finished,
                                    data);
        g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(e_cal_component_id_free));
    } else if (kind == Call::fetch) {
        e_cal_client_get_object(client, uids.front().c_str(), nullptr, cancellable_, &finished, data);
    } else {
        for (auto at = components.rbegin(); at != components.rend(); ++at) list = g_slist_prepend(list, *at);
        if (kind == Call::create)
            e_cal_client_create_objects(client, list, E_CAL_OPERATION_FLAG_NONE, cancellable_, &finished, data);
        else
            e_cal_client_modify_objects(client, list, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, cancellable_,
                                        &finished, data);
        g_slist_free(list);
    }
    const Result result = co_await done;
    GError* error = nullptr;
    switch (kind) {
        case Call::create: {
            GSList* made = nullptr;
            const gboolean ok = e_cal_client_create_objects_finish(client, result.get(), &made, &error);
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
    std::vector<Saved> out(drafts.size());
    // The drafts of each source, in order.
    std::map<std::string, std::vector<std::size_t>> bySource;
    for (std::size_t at = 0; at < drafts.size(); ++at) {
        if (drafts[at].error)
            out[at].error = drafts[at].error;
        else
            bySource[drafts[at].sourceUid].push_back(at);
    }
    std::vector<std::string> moved;
    for (const auto& [sourceUid, indexes] : bySource) {
        const Opened opened = co_await open(entity, sourceUid);
        if (!opened.source) {
            for (const std::size_t at : indexes) out[at].error = opened.error;
            continue;
        }
        const std::shared_ptr<Source> source = opened.source;
        ECalClient* client = source->client.get();
        auto& components = source->components;
        // New components and replaced ones go in calls of their own kind.
        std::vector<std::size_t> byKind[2], sizes[2];
        for (const std::size_t at : indexes) {
            const int replaces = components.contains(drafts[at].uid) ? 1 : 0;
            byKind[replaces].push_back(at);
            sizes[replaces].push_back(sizeOf(drafts[at].component.get()));
        }
        for (int replaces = 0; replaces < 2; ++replaces) {
            const Call kind = replaces ? Call::modify : Call::create;
            const std::vector<std::size_t>& chosen = byKind[replaces];
            const auto chunks = chunksOf(sizes[replaces], chunkItems_);
            for (const auto& [begin, end] : chunks) {
                // Held before the call, so the view's report of this write is no change from outside.
                std::map<std::string, std::optional<GObjectHandle<ICalComponent>>> before;
                std::vector<ICalComponent*> list;
                for (std::size_t at = begin; at < end; ++at) {
                    const Draft& draft = drafts[chosen[at]];
                    auto& held = components[draft.uid];
                    before.emplace(draft.uid, held ? std::optional(held) : std::nullopt);
                    held = GObjectHandle<ICalComponent>(i_cal_component_clone(draft.component.get()));
                    list.push_back(draft.component.get());
                }
                const Failure failure = co_await call(client, kind, std::move(list), noUids);
                if (!failure) {
                    for (std::size_t at = begin; at < end; ++at)
                        out[chosen[at]].id = sourceUid + "/" + drafts[chosen[at]].uid;
                    continue;
                }
                // What of the chunk was written is not told: each item again on its own. A
                // component of this store's own UID that is there now was made by this call.
                for (std::size_t at = begin; at < end; ++at) {
                    const Draft& draft = drafts[chosen[at]];
                    std::optional<std::string> one;
                    std::vector<ICalComponent*> single{draft.component.get()};
                    std::vector<std::string> uid{draft.uid};
                    Call again = Call::modify;
                    if (kind == Call::create) {
                        const Failure missing = co_await call(client, Call::fetch, noComponents, std::move(uid));
                        if (missing) again = Call::create;
                    }
                    one = co_await call(client, again, std::move(single), noUids);
                    if (!one) {
                        out[chosen[at]].id = sourceUid + "/" + draft.uid;
                        continue;
                    }
                    out[chosen[at]].error = one;
                    const auto& was = before.at(draft.uid);
                    if (was)
                        components[draft.uid] = *was;
                    else
                        components.erase(draft.uid);
                }
            }
        }
        for (const std::size_t at : indexes)
            if (out[at].id && !drafts[at].oldId.empty() && drafts[at].oldId != *out[at].id)
                moved.push_back(drafts[at].oldId);
    }
    // Moved to another calendar or list: the old copies go.
    if (!moved.empty()) (void)co_await removeAll(entity, std::move(moved));
    co_return out;
}

morvane::Task<std::vector<bool>> EdsCalendarStore::removeAll(Entity entity, std::vector<std::string> ids) {
    std::vector<bool> out(ids.size(), false);
    std::map<std::string, std::vector<std::size_t>> bySource;
    for (std::size_t at = 0; at < ids.size(); ++at)
        if (const auto parts = splitId(ids[at])) bySource[parts->first].push_back(at);
    for (const auto& [sourceUid, indexes] : bySource) {
        const Opened opened = co_await open(entity, sourceUid);
        if (!opened.source) continue;
        const std::shared_ptr<Source> source = opened.source;
        ECalClient* client = source->client.get();
        const std::vector<std::size_t> sizes(indexes.size(), 256);
        const auto chunks = chunksOf(sizes, chunkItems_);
        for (const auto& [begin, end] : chunks) {
            // Let go before the call, so the view's report of it is no change from outside.
            std::map<std::string, GObjectHandle<ICalComponent>> before;
            std::vector<std::string> uids;
            for (std::size_t at = begin; at < end; ++at) {
                std::string uid = splitId(ids[indexes[at]])->second;
                if (const auto held = source->components.find(uid); held != source->components.end()) {
                    before.emplace(uid, held->second);
                    source->components.erase(held);
                }
                uids.push_back(std::move(uid));
            }
            const Failure failure = co_await call(client, Call::remove, noComponents, uids);
            if (!failure) {
                for (std::size_t at = begin; at < end; ++at) out[indexes[at]] = true;
                continue;
            }
            // One that is not there fails the whole call: each on its own, to tell which.
            for (std::size_t at = begin; at < end; ++at) {
                const std::string& uid = uids[at - begin];
                std::vector<std::string> single{uid};
                const Failure one = co_await call(client, Call::remove, noComponents, std::move(single));
                out[indexes[at]] = !one;
                if (one)
                    if (const auto held = before.find(uid); held != before.end())
                        source->components.emplace(uid, held->second);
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
        if (!item.calendarId) {
            draft.error = entity == Entity::events ? "No calendar was chosen." : "No list was chosen.";
            continue;
        }
        draft.sourceUid = *item.calendarId;
        draft.oldId = item.id;
        ICalComponent* component = nullptr;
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
        if (!component) {
            component = entity == Entity::events ? i_cal_component_new_vevent() : i_cal_component_new_vtodo();
            gchar* uid = e_util_generate_uid();
            i_cal_component_set_uid(component, uid);
            g_free(uid);
        }
        apply(component, item);
        draft.uid = i_cal_component_get_uid(component);
        draft.component = GObjectHandle<ICalComponent>(component);
    }
    co_return out;
}

morvane::Task<std::vector<CalendarStore::Saved>> EdsCalendarStore::saveEvents(std::vector<Event> items) {
    const auto apply = [this](ICalComponent* component, const Event& event) { applyEvent(component, event, *zone_); };
    auto made = co_await drafts(Entity::events, std::move(items), apply);
    co_return co_await writeAll(Entity::events, std::move(made));
}

morvane::Task<std::vector<CalendarStore::Saved>> EdsCalendarStore::saveReminders(std::vector<Reminder> items) {
    const auto apply = [](ICalComponent* component, const Reminder& reminder) { applyReminder(component, reminder); };
    auto made = co_await drafts(Entity::reminders, std::move(items), apply);
    co_return co_await writeAll(Entity::reminders, std::move(made));
}

morvane::Task<std::vector<bool>> EdsCalendarStore::removeEvents(std::vector<std::string> ids) {
    co_return co_await removeAll(Entity::events, std::move(ids));
}

morvane::Task<std::vector<bool>> EdsCalendarStore::removeReminders(std::vector<std::string> ids) {
    co_return co_await removeAll(Entity::reminders, std::move(ids));
}

morvane::Task<CalendarStore::Saved> EdsCalendarStore::saveEvent(Event event) {
    std::vector<Event> one{std::move(event)};
    auto saved = co_await saveEvents(std::move(one));
    co_return std::move(saved.front());
}

morvane::Task<bool> EdsCalendarStore::removeEvent(std::string id) {
    std::vector<std::string> one{std::move(id)};
    const auto removed = co_await removeEvents(std::move(one));
    co_return removed.front();
}

morvane::Task<CalendarStore::Saved> EdsCalendarStore::saveReminder(Reminder reminder) {
    std::vector<Reminder> one{std::move(reminder)};
    auto saved = co_await saveReminders(std::move(one));
    co_return std::move(saved.front());
}

morvane::Task<bool> EdsCalendarStore::removeReminder(std::string id) {
    std::vector<std::string> one{std::move(id)};
    const auto removed = co_await removeReminders(std::move(one));
    co_return removed.front();
}

}  // namespace talvor
