#include "Platform/Linux/EdsCalendarStore.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <cmath>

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

    // Takes the components in; true when a task list's reminder changed in what the mirror reads.
    bool take(const GSList* list, const icu::TimeZone& zone) {
        bool differs = false;
        for (const GSList* at = list; at; at = at->next) {
            auto* component = static_cast<ICalComponent*>(at->data);
            const char* id = i_cal_component_get_uid(component);
            if (!id || isInstance(component)) continue;
            auto& held = components[id];
            if (entity == Entity::reminders &&
                (!held || !(reminderOf(held.get(), uid, zone) == reminderOf(component, uid, zone))))
                differs = true;
            held = GObjectHandle<ICalComponent>(i_cal_component_clone(component));
        }
        return differs;
    }
};

EdsCalendarStore::EdsCalendarStore(std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)), cancellable_(g_cancellable_new()) {
    opening_ = morvane::spawn(openRegistry());
}

EdsCalendarStore::~EdsCalendarStore() {
    g_cancellable_cancel(cancellable_);
    if (idle_) g_source_remove(idle_);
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
    // A calendar deleted elsewhere is let go; a later call finds it gone.
    removed_ = SignalConnection::connect<void(ESourceRegistry*, ESource*)>(
        registry_, "source-removed", [this](ESourceRegistry*, ESource* source) {
            const std::string uid = e_source_get_uid(source);
            forget({Entity::events, uid});
            forget({Entity::reminders, uid});
        });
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
    sources_.erase(key);
}

void EdsCalendarStore::noteChange() {
    if (idle_ || !changed_) return;
    idle_ = g_idle_add(
        +[](gpointer self) -> gboolean {
            auto& store = *static_cast<EdsCalendarStore*>(self);
            store.idle_ = 0;
            if (store.changed_) store.changed_();
            return G_SOURCE_REMOVE;
        },
        this);
}

morvane::Task<EdsCalendarStore::Opened> EdsCalendarStore::open(Entity entity, std::string uid) {
    const Key key{entity, uid};
    if (const auto found = sources_.find(key); found != sources_.end()) {
        const std::shared_ptr<Source> source = found->second;
        const morvane::OneShotEvent<std::string> ready = source->ready;
        const std::string failure = co_await ready;
        co_return failure.empty() ? Opened{source, ""} : Opened{nullptr, failure};
    }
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
            if (found != sources_.end() && found->second == weak.lock()) sources_.erase(found);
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
        if (held->take(list, *zone_) && held->filled.isComplete()) noteChange();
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
            if (gone && held->entity == Entity::reminders && held->filled.isComplete()) noteChange();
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

morvane::Task<CalendarStore::Found<CalendarStore::Event>> EdsCalendarStore::event(std::string id) {
    const auto parts = splitId(id);
    if (!parts) co_return Found<Event>{};
    const Opened opened = co_await open(Entity::events, parts->first);
    if (!opened.source) co_return opened.gone ? Found<Event>{} : Found<Event>{std::nullopt, opened.error};
    const auto found = opened.source->components.find(parts->second);
    if (found == opened.source->components.end()) co_return Found<Event>{};
    co_return Found<Event>{eventOf(found->second.get(), parts->first, *zone_), std::nullopt};
}

morvane::Task<CalendarStore::Found<CalendarStore::Reminder>> EdsCalendarStore::reminder(std::string id) {
    const auto parts = splitId(id);
    if (!parts) co_return Found<Reminder>{};
    const Opened opened = co_await open(Entity::reminders, parts->first);
    if (!opened.source) co_return opened.gone ? Found<Reminder>{} : Found<Reminder>{std::nullopt, opened.error};
    const auto found = opened.source->components.find(parts->second);
    if (found == opened.source->components.end()) co_return Found<Reminder>{};
    co_return Found<Reminder>{reminderOf(found->second.get(), parts->first, *zone_), std::nullopt};
}

morvane::Task<CalendarStore::Saved> EdsCalendarStore::write(Entity entity, std::string sourceUid, std::string oldId,
                                                            ICalComponent* component) {
    const GObjectHandle<ICalComponent> owned(component);
    const Opened opened = co_await open(entity, sourceUid);
    if (!opened.source) co_return Saved{std::nullopt, opened.error};
    const std::string uid = i_cal_component_get_uid(component);
    auto& components = opened.source->components;
    const bool replaces = components.contains(uid);
    // Held before the call, so the view's report of this write is no change from outside.
    std::optional<GObjectHandle<ICalComponent>> before;
    if (replaces) before = components[uid];
    components[uid] = GObjectHandle<ICalComponent>(i_cal_component_clone(component));

    auto [done, data] = awaitedResult();
    ECalClient* client = opened.source->client.get();
    if (replaces)
        e_cal_client_modify_object(client, component, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, cancellable_,
                                   &finished, data);
    else
        e_cal_client_create_object(client, component, E_CAL_OPERATION_FLAG_NONE, cancellable_, &finished, data);
    const Result result = co_await done;
    GError* error = nullptr;
    const bool ok = replaces ? e_cal_client_modify_object_finish(client, result.get(), &error)
                             : e_cal_client_create_object_finish(client, result.get(), nullptr, &error);
    if (!ok) {
        if (before)
            components[uid] = *before;
        else
            components.erase(uid);
        co_return Saved{std::nullopt, messageOf(error)};
    }
    // Moved to another calendar or list: the old copy goes.
    const std::string id = sourceUid + "/" + uid;
    if (!oldId.empty() && oldId != id) (void)co_await remove(entity, oldId);
    co_return Saved{id, std::nullopt};
}

morvane::Task<bool> EdsCalendarStore::remove(Entity entity, std::string id) {
    const auto parts = splitId(id);
    if (!parts) co_return false;
    const Opened opened = co_await open(entity, parts->first);
    if (!opened.source) co_return false;
    ECalClient* client = opened.source->client.get();
    auto [done, data] = awaitedResult();
    e_cal_client_remove_object(client, parts->second.c_str(), nullptr, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                               cancellable_, &finished, data);
    const Result result = co_await done;
    GError* error = nullptr;
    if (!e_cal_client_remove_object_finish(client, result.get(), &error)) {
        g_clear_error(&error);
        co_return false;
    }
    opened.source->components.erase(parts->second);
    co_return true;
}

// A new component for a new item or one moving to another calendar; the held one, changed,
// for one staying where it is.
morvane::Task<CalendarStore::Saved> EdsCalendarStore::saveEvent(Event event) {
    if (!event.calendarId) co_return Saved{std::nullopt, "No calendar was chosen."};
    ICalComponent* component = nullptr;
    if (const auto parts = splitId(event.id); parts && parts->first == *event.calendarId) {
        const Opened opened = co_await open(Entity::events, parts->first);
        if (opened.source)
            if (const auto found = opened.source->components.find(parts->second);
                found != opened.source->components.end())
                component = i_cal_component_clone(found->second.get());
    }
    if (!component) {
        component = i_cal_component_new_vevent();
        gchar* uid = e_util_generate_uid();
        i_cal_component_set_uid(component, uid);
        g_free(uid);
    }
    applyEvent(component, event, *zone_);
    co_return co_await write(Entity::events, *event.calendarId, event.id, component);
}

morvane::Task<bool> EdsCalendarStore::removeEvent(std::string id) {
    co_return co_await remove(Entity::events, std::move(id));
}

morvane::Task<CalendarStore::Saved> EdsCalendarStore::saveReminder(Reminder reminder) {
    if (!reminder.calendarId) co_return Saved{std::nullopt, "No list was chosen."};
    ICalComponent* component = nullptr;
    if (const auto parts = splitId(reminder.id); parts && parts->first == *reminder.calendarId) {
        const Opened opened = co_await open(Entity::reminders, parts->first);
        if (opened.source)
            if (const auto found = opened.source->components.find(parts->second);
                found != opened.source->components.end())
                component = i_cal_component_clone(found->second.get());
    }
    if (!component) {
        component = i_cal_component_new_vtodo();
        gchar* uid = e_util_generate_uid();
        i_cal_component_set_uid(component, uid);
        g_free(uid);
    }
    applyReminder(component, reminder);
    co_return co_await write(Entity::reminders, *reminder.calendarId, reminder.id, component);
}

morvane::Task<bool> EdsCalendarStore::removeReminder(std::string id) {
    co_return co_await remove(Entity::reminders, std::move(id));
}

}  // namespace talvor
