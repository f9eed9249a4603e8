// The calendar mirror's passes against evolution-data-server at three sizes of the planner: the
// first pass, a pass over the same snapshot, one with one title changed, and one that removes
// everything. Each pass's wall time ends with the pass; its CPU times (the main thread's, the
// whole process's, the calendar factory's) include what follows it until both processes are
// still, as the view's news of the pass's writes. Run by bench/mirror/run on a private session bus, which starts a private
// evolution-data-server over private XDG folders.
//
//   talvor-mirror-bench [--one-at-a-time] [--chunk N] [--removed N] [SIZE...]   (sizes 100 1000 10000)
//
// --one-at-a-time: every read, save and removal its own call, and no revision, as the mirror was
// before it wrote in batches; --chunk N: batches of at most N items; --removed N: a pass that
// renames every item, after one change, while another client removes N events, spread, just as
// the pass begins to write (none for 0).

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>
#include <sys/resource.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/Features/Mirrors/AppleSync.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/EdsCalendarStore.h"
#include "Platform/Linux/GLibMainLoop.h"

namespace talvor {

class MirrorBench {
public:
    static morvane::Task<void> pass(AppleSync& sync, bool& done) {
        co_await sync.sync();
        done = true;
    }
};

namespace {

class MemoryDefaults final : public Defaults {
public:
    std::map<std::string, Value, std::less<>> values;
    [[nodiscard]] std::optional<Value> value(std::string_view key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<Value>(found->second);
    }
    void set(std::string_view key, Value value) override {
        values.insert_or_assign(std::string(key), std::move(value));
    }
    void remove(std::string_view key) override {
        if (const auto found = values.find(key); found != values.end()) values.erase(found);
    }
};

// The store as the benchmark asks for it: batches cut to `chunk` items, or every item on its own.
class ShapedStore final : public CalendarStore {
public:
    ShapedStore(CalendarStore& inner, std::size_t chunk, bool oneAtATime)
        : inner_(inner), chunk_(chunk), oneAtATime_(oneAtATime) {}

    morvane::Task<void> prepare() override { return inner_.prepare(); }
    morvane::Task<AccessAnswer> requestFullAccess(Entity entity) override { return inner_.requestFullAccess(entity); }
    [[nodiscard]] bool hasFullAccess(Entity entity) const override { return inner_.hasFullAccess(entity); }
    [[nodiscard]] std::vector<Calendar> calendars(Entity entity) const override { return inner_.calendars(entity); }
    morvane::Task<Found<Event>> event(std::string id) override { return inner_.event(std::move(id)); }
    morvane::Task<Found<Reminder>> reminder(std::string id) override { return inner_.reminder(std::move(id)); }
    morvane::Task<Saved> saveEvent(Event event) override { return inner_.saveEvent(std::move(event)); }
    morvane::Task<bool> removeEvent(std::string id) override { return inner_.removeEvent(std::move(id)); }
    morvane::Task<Saved> saveReminder(Reminder reminder) override { return inner_.saveReminder(std::move(reminder)); }
    morvane::Task<bool> removeReminder(std::string id) override { return inner_.removeReminder(std::move(id)); }
    bool commit() override { return inner_.commit(); }
    void setChangeHandler(std::function<void()> handler) override { inner_.setChangeHandler(std::move(handler)); }
    [[nodiscard]] std::optional<std::uint64_t> revision() const override {
        return oneAtATime_ ? std::nullopt : inner_.revision();
    }

    morvane::Task<std::vector<Found<Event>>> events(std::vector<std::string> ids) override {
        if (oneAtATime_) return CalendarStore::events(std::move(ids));
        return inner_.events(std::move(ids));
    }
    morvane::Task<std::vector<Found<Reminder>>> reminders(std::vector<std::string> ids) override {
        if (oneAtATime_) return CalendarStore::reminders(std::move(ids));
        return inner_.reminders(std::move(ids));
    }
    morvane::Task<std::vector<Saved>> saveEvents(std::vector<Event> items) override {
        if (beforeSave) std::exchange(beforeSave, nullptr)();
        if (oneAtATime_) return CalendarStore::saveEvents(std::move(items));
        return cut<Saved>(std::move(items),
                          [this](std::vector<Event> part) { return inner_.saveEvents(std::move(part)); });
    }
    morvane::Task<std::vector<bool>> removeEvents(std::vector<std::string> ids) override {
        if (oneAtATime_) return CalendarStore::removeEvents(std::move(ids));
        return cut<bool>(std::move(ids),
                         [this](std::vector<std::string> part) { return inner_.removeEvents(std::move(part)); });
    }
    morvane::Task<std::vector<Saved>> saveReminders(std::vector<Reminder> items) override {
        if (oneAtATime_) return CalendarStore::saveReminders(std::move(items));
        return cut<Saved>(std::move(items),
                          [this](std::vector<Reminder> part) { return inner_.saveReminders(std::move(part)); });
    }
    morvane::Task<std::vector<bool>> removeReminders(std::vector<std::string> ids) override {
        if (oneAtATime_) return CalendarStore::removeReminders(std::move(ids));
        return cut<bool>(std::move(ids),
                         [this](std::vector<std::string> part) { return inner_.removeReminders(std::move(part)); });
    }

    // Run once, before the next save of events.
    std::function<void()> beforeSave;

private:
    template <class Answer, class Item, class Call>
    morvane::Task<std::vector<Answer>> cut(std::vector<Item> items, Call call) {
        std::vector<Answer> out;
        for (std::size_t begin = 0; begin < items.size(); begin += chunk_) {
            std::vector<Item> part(
                std::make_move_iterator(items.begin() + long(begin)),
                std::make_move_iterator(items.begin() + long(std::min(items.size(), begin + chunk_))));
            auto answers = co_await call(std::move(part));
            out.insert(out.end(), std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
        }
        co_return out;
    }

    CalendarStore& inner_;
    std::size_t chunk_;
    bool oneAtATime_;
};

std::string makeSource(ESourceRegistry* registry, const char* extension, const std::string& name) {
    ESource* source = e_source_new(nullptr, nullptr, nullptr);
    e_source_set_parent(source, "local-stub");
    e_source_set_display_name(source, name.c_str());
    e_source_backend_set_backend_name(static_cast<ESourceBackend*>(e_source_get_extension(source, extension)), "local");
    GError* error = nullptr;
    if (!e_source_registry_commit_source_sync(registry, source, nullptr, &error)) {
        std::fprintf(stderr, "no source: %s\n", error ? error->message : "");
        std::exit(1);
    }
    std::string uid = e_source_get_uid(source);
    g_object_unref(source);
    return uid;
}

PlannerSnapshot planner(std::size_t size) {
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.account = "student";
    for (int c = 0; c < 8; ++c)
        snapshot.classes.push_back({"c" + std::to_string(c), "Class " + std::to_string(c), "#10B981"});
    for (std::size_t i = 0; i < size; ++i) {
        char due[32];
        // Over a year; every third due by the end of its day.
        std::snprintf(due, sizeof due, "2025-%02zu-%02zuT%s", 1 + i % 12, 1 + i % 28,
                      i % 3 == 0 ? "23:59:00" : "14:00:00");
        snapshot.items.push_back(
            {"item-" + std::to_string(i), "Assignment " + std::to_string(i), due, "c" + std::to_string(i % 8)});
    }
    return snapshot;
}

double seconds(const timespec& t) {
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return seconds(t);
}

// One process as /proc/<pid>/stat tells it.
struct ProcessStat {
    pid_t pid = 0, parent = 0;
    std::string name;                // cut to 15 bytes by the kernel
    double cpu = 0;                  // user and system seconds
    unsigned long long started = 0;  // in clock ticks after boot: a pid used again is another process
};

std::optional<ProcessStat> statOf(const char* pid) {
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) return std::nullopt;
    ProcessStat out;
    out.pid = pid_t(std::stol(pid));
    out.name = line.substr(open + 1, close - open - 1);
    // The fields after the name, from the 3rd (the state): the parent is the 4th, user and system
    // time the 14th and 15th, the start the 22nd.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int at = 3; at <= 22 && rest >> field; ++at) {
        if (at == 4) out.parent = pid_t(std::stol(field));
        if (at == 14) utime = std::stod(field);
        if (at == 15) stime = std::stod(field);
        if (at == 22) out.started = std::stoull(field);
    }
    out.cpu = (utime + stime) / double(sysconf(_SC_CLK_TCK));
    return out;
}

// The process of each connection on the bus: the services it started (which leave the bus
// daemon's own tree as they start) and this program.
std::vector<pid_t> busProcesses(GDBusConnection* bus) {
    std::vector<pid_t> out;
    GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!names) return out;
    GVariantIter* iter = nullptr;
    g_variant_get(names, "(as)", &iter);
    const char* name = nullptr;
    while (g_variant_iter_next(iter, "&s", &name)) {
        if (name[0] != ':') continue;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
            g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) continue;  // gone meanwhile
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
        out.push_back(pid_t(pid));
    }
    g_variant_iter_free(iter);
    g_variant_unref(names);
    return out;
}

// CPU seconds of evolution-data-server's calendar factory and its backends' processes on the
// bus, as a sum that never falls: each process counts as last read, so one that has ended keeps
// what it had used when last seen, and one that has started counts from nothing. Only the bus's
// own processes and their children: another session's factories on the machine are none of
// this run's.
class StoreTime {
public:
    StoreTime() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
    ~StoreTime() {
        if (bus_) g_object_unref(bus_);
    }
    StoreTime(const StoreTime&) = delete;
    StoreTime& operator=(const StoreTime&) = delete;

    double seconds() {
        std::map<pid_t, ProcessStat> processes;
        std::map<pid_t, std::vector<pid_t>> children;
        if (DIR* proc = opendir("/proc")) {
            while (const dirent* entry = readdir(proc))
                if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                    if (auto stat = statOf(entry->d_name)) {
                        children[stat->parent].push_back(stat->pid);
                        processes.emplace(stat->pid, std::move(*stat));
                    }
            closedir(proc);
        }
        std::vector<pid_t> left = bus_ ? busProcesses(bus_) : std::vector<pid_t>{};
        std::set<pid_t> seen;
        while (!left.empty()) {
            const pid_t pid = left.back();
            left.pop_back();
            const auto found = processes.find(pid);
            if (found == processes.end() || !seen.insert(pid).second) continue;
            const ProcessStat& stat = found->second;
            if (stat.name.starts_with("evolution-calen")) last_[{stat.pid, stat.started}] = stat.cpu;
            for (const pid_t child : children[pid]) left.push_back(child);
        }
        double total = 0;
        for (const auto& [process, cpu] : last_) total += cpu;
        return total;
    }

private:
    GDBusConnection* bus_;
    std::map<std::pair<pid_t, unsigned long long>, double> last_;
};

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Cost {
    double wall = 0, main = 0, process = 0, store = 0;
};

// Runs GLib's loop until `done`.
void iterate(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

Cost measure(AppleSync& sync, StoreTime& storeTime) {
    const double store0 = storeTime.seconds();
    const double wall0 = clockSeconds(CLOCK_MONOTONIC), main0 = clockSeconds(CLOCK_THREAD_CPUTIME_ID),
                 process0 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    bool done = false;
    morvane::spawn(MirrorBench::pass(sync, done));
    iterate([&] { return done; });
    const double wall = clockSeconds(CLOCK_MONOTONIC) - wall0;
    // What the factory does after answering (its file written later, the view told) counts too,
    // and is over before the next pass, as is this process's share of it (the view's news): until
    // neither takes more than 20 ms in a second (the looking itself left out), or for 20 s at most.
    const guint tick = g_timeout_add(
        100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    double since = clockSeconds(CLOCK_MONOTONIC), store = storeTime.seconds();
    const double giveUp = since + 20;
    double looking = 0, ours = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    iterate([&] {
        const double now = clockSeconds(CLOCK_MONOTONIC);
        if (now - since < 1.0) return false;
        const double oursNow = clockSeconds(CLOCK_PROCESS_CPUTIME_ID), storeNow = storeTime.seconds();
        const bool still = (storeNow - store <= 0.02 && oursNow - ours <= 0.02) || now >= giveUp;
        since = now;
        store = storeNow;
        ours = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        looking += ours - oursNow;
        return still;
    });
    g_source_remove(tick);
    Cost cost{wall, clockSeconds(CLOCK_THREAD_CPUTIME_ID) - main0 - looking,
              clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - looking, 0};
    cost.store = storeTime.seconds() - store0;
    return cost;
}

void printGrowth(const std::vector<std::size_t>& sizes, const std::map<std::string, std::vector<Cost>>& byPass) {
    std::printf("growth per tenfold items (wall; our process's CPU; the factory's CPU):\n");
    for (const auto& [name, costs] : byPass)
        for (std::size_t at = 1; at < costs.size(); ++at)
            std::printf("  %-10s %6zu -> %6zu: %6.1fx  %6.1fx  %6.1fx\n", name.c_str(), sizes[at - 1], sizes[at],
                        costs[at].wall / costs[at - 1].wall, costs[at].process / costs[at - 1].process,
                        costs[at].store / std::max(costs[at - 1].store, 1e-3));
}

}  // namespace
}  // namespace talvor

// Another client's removal of `count` of the calendar's events, spread evenly.
void removeSpread(ESourceRegistry* registry, const std::string& calendarId, std::size_t count) {
    ESource* source = e_source_registry_ref_source(registry, calendarId.c_str());
    EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, -1, nullptr, nullptr);
    g_object_unref(source);
    GSList* list = nullptr;
    if (!client || !e_cal_client_get_object_list_sync(E_CAL_CLIENT(client), "#t", &list, nullptr, nullptr)) {
        std::fprintf(stderr, "no other client of the calendar\n");
        std::exit(1);
    }
    std::vector<std::string> uids;
    for (GSList* at = list; at; at = at->next)
        uids.emplace_back(i_cal_component_get_uid(static_cast<ICalComponent*>(at->data)));
    e_client_util_free_object_slist(list);
    std::sort(uids.begin(), uids.end());
    GSList* ids = nullptr;
    for (std::size_t at = 0; at < count && at < uids.size(); ++at)
        ids = g_slist_prepend(ids, e_cal_component_id_new(uids[at * uids.size() / count].c_str(), nullptr));
    if (!e_cal_client_remove_objects_sync(E_CAL_CLIENT(client), ids, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                          nullptr, nullptr))
        std::fprintf(stderr, "the other client removed nothing\n");
    g_slist_free_full(ids, reinterpret_cast<GDestroyNotify>(e_cal_component_id_free));
    g_object_unref(client);
}

namespace {

// The command line: the sizes, then "--one-at-a-time", "--chunk N" and "--removed N".
struct Options {
    std::vector<std::size_t> sizes;
    std::size_t chunk = talvor::EdsCalendarStore::kChunkItems;
    bool oneAtATime = false;
    std::optional<std::size_t> removed;
};

Options options(int argc, char** argv) {
    Options read;
    for (int at = 1; at < argc; ++at) {
        if (std::strcmp(argv[at], "--one-at-a-time") == 0)
            read.oneAtATime = true;
        else if (std::strcmp(argv[at], "--removed") == 0 && at + 1 < argc)
            read.removed = std::stoul(argv[++at]);
        else if (std::strcmp(argv[at], "--chunk") == 0 && at + 1 < argc)
            read.chunk = std::stoul(argv[++at]);
        else
            read.sizes.push_back(std::stoul(argv[at]));
    }
    if (read.sizes.empty()) read.sizes = {100, 1000, 10000};
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace talvor;
    const Options given = options(argc, argv);
    const std::vector<std::size_t>& sizes = given.sizes;
    const std::size_t chunk = given.chunk;
    const bool oneAtATime = given.oneAtATime;
    const std::optional<std::size_t>& removed = given.removed;

    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        std::fprintf(stderr, "no registry: %s\n", error ? error->message : "");
        return 1;
    }
    const std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    EdsCalendarStore eds(zone);
    StoreTime storeTime;
    ShapedStore store(eds, chunk, oneAtATime);
    const auto support = std::filesystem::temp_directory_path() / ("talvor-mirror-bench-" + std::to_string(getpid()));
    const std::string batches = "batches of up to " + std::to_string(std::min(chunk, EdsCalendarStore::kChunkItems)) +
                                " items and " + std::to_string(EdsCalendarStore::kChunkBytes >> 20) + " MB";
    std::printf("mirror benchmark: %s, load average %s\n", oneAtATime ? "one item a call" : batches.c_str(),
                loadAverage().c_str());
    std::printf("%6s  %-10s %9s %9s %9s %9s %10s %7s\n", "items", "pass", "wall s", "main s", "ours s", "store s",
                "wall us/item", "calls");
    std::map<std::string, std::vector<Cost>> byPass;
    for (const std::size_t size : sizes) {
        MemoryDefaults defaults;
        defaults.values = {
            {"calendarSync", true},
            {"calendarId", makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Bench " + std::to_string(size))},
            {"remindersSync", true},
            {"remindersListId", makeSource(registry, E_SOURCE_EXTENSION_TASK_LIST, "Bench " + std::to_string(size))}};
        std::filesystem::create_directories(support / std::to_string(size));
        AppleSync sync({defaults, store, support / std::to_string(size), zone, [](const std::string&) {}});
        bool granted = false;
        auto ask = [](AppleSync& sync, bool& granted) -> morvane::Task<void> {
            co_await sync.requestAccess(true);
            granted = true;
        };
        morvane::spawn(ask(sync, granted));
        iterate([&] { return granted; });

        PlannerSnapshot snapshot = planner(size);
        const auto run = [&](const char* name, const PlannerSnapshot& what) {
            sync.facts.emplace(what, zone);
            const std::uint64_t calls = eds.calls();
            const Cost cost = measure(sync, storeTime);
            byPass[name].push_back(cost);
            std::printf("%6zu  %-10s %9.3f %9.3f %9.3f %9.3f %10.1f %7llu\n", size, name, cost.wall, cost.main,
                        cost.process, cost.store, cost.wall / double(size) * 1e6,
                        static_cast<unsigned long long>(eds.calls() - calls));
            std::fflush(stdout);
        };
        run("first", snapshot);
        if (sync.links().events.size() != size || sync.links().reminders.size() != size || sync.lastError.get())
            std::fprintf(stderr, "first pass incomplete: %zu events, %zu reminders, %s\n", sync.links().events.size(),
                         sync.links().reminders.size(), sync.lastError.get().value_or("").c_str());
        run("unchanged", snapshot);
        snapshot.items[size / 2].title += " (revised)";
        run("one change", snapshot);
        if (removed) {
            for (auto& item : snapshot.items) item.title += " (renamed)";
            const std::string calendarId = std::get<std::string>(defaults.values.at("calendarId"));
            if (*removed > 0) store.beforeSave = [&] { removeSpread(registry, calendarId, *removed); };
            run("renamed", snapshot);
        }
        run("remove all", planner(0));
        if (!sync.links().events.empty() || !sync.links().reminders.empty())
            std::fprintf(stderr, "remove all left links\n");
    }
    printGrowth(sizes, byPass);
    std::printf("load average at the end %s\n", loadAverage().c_str());
    std::error_code ignored;
    std::filesystem::remove_all(support, ignored);
    g_object_unref(registry);
    return 0;
}
