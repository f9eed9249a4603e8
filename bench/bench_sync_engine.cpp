// The sync engine on encrypted documents: the flush's decision step (computeFlush) after one
// class rename, against the same step when every field changed (each one then opened, parsed,
// merged and sealed again), for a 5,000-assignment document and a 200-assignment semester;
// and a poll with its apply of a semester copy with nothing changed, or one key changed, beside
// what that one key and the saves cost alone.
// Reported counter `vsAllChanged`: the one-rename time as a share of the every-field time.
// Last, a one-key edit's flush on a planner of about 4.5 MB, for what it writes to disk.
#include <benchmark/benchmark.h>
#include <sys/inotify.h>
#include <unicode/timezone.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Morvane/Cloud/CloudDocument.h"
#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/Dates/ICUTimeZone.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Sync/LocalStore.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncEnginePeer.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

namespace {

using namespace morvane;
using Array = JSONValue::Array;

class BenchCloud : public CloudDocument {
public:
    Task<RemoteDocument> get() override { co_return document; }
    Task<void> commit(FieldWrites writes, RemoteDocument) override {
        for (auto& [name, write] : writes) {
            if (write.isDelete()) {
                document.fields.erase(name);
            } else {
                document.fields[name] = *write.newValue();
            }
        }
        document.updateTime = std::to_string(++commits);
        co_return;
    }
    Task<void> patch(FieldWrites) override { co_return; }
    RemoteDocument document;
    int commits = 1;
};

JSONValue assignment(int i) {
    return JSONObject{{"id", "a" + std::to_string(i)},
                      {"title", "Assignment " + std::to_string(i)},
                      {"classId", "c" + std::to_string(i % 8)},
                      {"type", "homework"},
                      {"dueDate", "2026-03-" + std::to_string(10 + i % 18) + "T23:59"},
                      {"estMinutes", 30 + i % 90}};
}

// Every document key as a sealed field, the classes renamed by `suffix` and every record
// touched when `allChanged`.
std::unordered_map<std::string, JSONValue> sealedFields(int count, const CryptoRecord::Created& keys,
                                                        std::string_view suffix) {
    Array classes, assignments, reminders;
    for (int c = 0; c < 8; ++c) {
        classes.push_back(
            JSONObject{{"id", "c" + std::to_string(c)}, {"name", "Class " + std::to_string(c) + std::string(suffix)}});
    }
    for (int i = 0; i < count; ++i) {
        JSONValue record = assignment(i);
        if (!suffix.empty())
            *record.mutableMember("title") = JSONValue("Assignment " + std::to_string(i) + std::string(suffix));
        assignments.push_back(std::move(record));
    }
    for (int r = 0; r < 50; ++r)
        reminders.push_back(JSONObject{{"id", "r" + std::to_string(r)}, {"text", "Reminder" + std::string(suffix)}});
    PlannerData data;
    data.set("classes", JSONValue(std::move(classes)));
    data.set("assignments", JSONValue(std::move(assignments)));
    data.set("reminders", JSONValue(std::move(reminders)));
    data.set("notes", JSONObject{{"c1", "Notes" + std::string(suffix)}});
    std::unordered_map<std::string, JSONValue> fields{{"crypto", keys.record.json()}};
    for (std::string_view key : PlannerData::keys) {
        std::string text;
        JSONWriter::write(*data[key], text);
        fields[std::string(key)] = JSONValue(PlannerCrypto::encryptField(text, keys.masterKey));
    }
    return fields;
}

const CryptoRecord::Created& keys() {
    static const CryptoRecord::Created created = CryptoRecord::create("bench", 1);
    return created;
}

// One synced, encrypted engine on its own loop and folder.
struct Synced {
    explicit Synced(int count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "talvor-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        cloud->document.exists = true;
        cloud->document.updateTime = "1";
        cloud->document.fields = sealedFields(count, keys(), "");
        store = std::make_shared<LocalStore>(folder, "bench", [](const std::string&) {});
        store->saveDeviceKey(keys().masterKey);
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
        engine = SyncEngine::create("bench", cloud, store, PlannerContext::live(*zone));
        engine->start();
        (void)spawn(engine->load());
        loop.runUntilIdle();
    }
    ~Synced() {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    MainLoop loop{MainLoop::Clock::virtualTime};
    std::filesystem::path folder;
    std::shared_ptr<BenchCloud> cloud = std::make_shared<BenchCloud>();
    std::shared_ptr<LocalStore> store;
    std::shared_ptr<SyncEngine> engine;
};

void renameClass(SyncEngine& engine, std::string name = "Renamed") {
    engine.mutate([&](PlannerData& data) {
        *data.mutableValue("classes")->mutableElement(0)->mutableMember("name") = JSONValue(name);
    });
}

void BM_ComputeFlushAfterOneRename(benchmark::State& state) {
    Synced synced(static_cast<int>(state.range(0)));
    renameClass(*synced.engine);
    const auto key = std::optional(keys().masterKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncEnginePeer(*synced.engine).computeFlush(synced.cloud->document, key, key, false));
}

void BM_ComputeFlushEveryFieldChanged(benchmark::State& state) {
    Synced synced(static_cast<int>(state.range(0)));
    renameClass(*synced.engine);
    RemoteDocument changed = synced.cloud->document;
    changed.fields = sealedFields(static_cast<int>(state.range(0)), keys(), " (edited)");
    changed.updateTime = "2";
    const auto key = std::optional(keys().masterKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncEnginePeer(*synced.engine).computeFlush(changed, key, key, false));
}

// A poll as the owner runs it: the read, then the apply it queues, to the end.
void pollOnce(Synced& synced) {
    (void)spawn(synced.engine->poll());
    synced.loop.runUntilIdle();
}

std::string notesEnvelope(std::int64_t version) {
    return PlannerCrypto::encryptField(R"({"c1":"Notes )" + std::to_string(version) + R"("})", keys().masterKey);
}

// Nothing changed since the last agreed copy: no field is opened or parsed.
void BM_PollUnchangedSemester(benchmark::State& state) {
    Synced synced(200);
    for (auto _ : state) pollOnce(synced);
}

// Another device changed the notes: that key is opened and merged, and the applied change
// saved (the cache and the key's base are written to disk, as after any applied change).
void BM_PollSemesterWithOneChangedKey(benchmark::State& state) {
    Synced synced(200);
    for (auto _ : state) {
        state.PauseTiming();
        synced.cloud->document.fields["notes"] = JSONValue(notesEnvelope(state.iterations()));
        state.ResumeTiming();
        pollOnce(synced);
    }
}

// The parts of the one-key poll alone: the key's field opened, parsed and merged ...
void BM_OpenAndMergeOneKey(benchmark::State& state) {
    const auto key = std::optional(keys().masterKey);
    const JSONValue field(notesEnvelope(1));
    const std::optional<JSONValue> agreed = JSONParser::parse(R"({"c1":"Notes"})");
    for (auto _ : state) {
        const std::optional<JSONValue> remote = SyncFields::decode(OptionalRef(&field), key);
        benchmark::DoNotOptimize(SyncMerge::merge("notes", agreed, agreed, remote));
    }
}

// ... and the saves any applied change makes: the semester's cache and the stored bases.
void BM_SaveAppliedSemester(benchmark::State& state) {
    Synced synced(200);
    const PlannerData data = synced.engine->data();
    const std::string notes = notesEnvelope(1);
    for (auto _ : state) {
        synced.store->saveCache(data);
        synced.store->setBase("notes", notes);
    }
}

// Every byte this process has written so far (the kernel's count of write calls' bytes).
std::int64_t bytesWritten() {
    std::ifstream io("/proc/self/io");
    for (std::string name; io >> name;) {
        std::int64_t value = 0;
        io >> value;
        if (name == "wchar:") return value;
    }
    return 0;
}

// How many times bases.json was moved into place since the last call (the watch also sees
// the temporary files each write makes first, so that two replacements in a row are not
// merged into one event).
int basesReplaced(int watch) {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            count += (event->mask & IN_MOVED_TO) && std::string_view(event->name) == "bases.json";
            at += sizeof(inotify_event) + event->len;
        }
    }
    return count;
}

// A class renamed on a planner of about 4.5 MB (37,300 assignments), then the flush that sends
// it. bases.json holds every key's sealed text (about 6 MB here): counters per flush are
// `basesWrites` (times it was replaced), `bytesWritten` (all the process wrote, bases.json,
// cache and markers together) and `plannerBytes` (the size of cache.json).
void BM_FlushOfOneKeyEditOnALargePlanner(benchmark::State& state) {
    Synced synced(37300);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, synced.store->directory().c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        state.SkipWithError("inotify is not available");
        return;
    }
    std::int64_t writes = 0, bytes = 0, round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        renameClass(*synced.engine, "Renamed " + std::to_string(++round));
        (void)basesReplaced(watch);
        const std::int64_t before = bytesWritten();
        state.ResumeTiming();
        SyncEnginePeer(*synced.engine).requestFlush();
        synced.loop.runUntilIdle();
        state.PauseTiming();
        bytes += bytesWritten() - before;
        writes += basesReplaced(watch);
        state.ResumeTiming();
    }
    ::close(watch);
    state.counters["basesWrites"] = benchmark::Counter(double(writes), benchmark::Counter::kAvgIterations);
    state.counters["bytesWritten"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.counters["plannerBytes"] = double(std::filesystem::file_size(synced.store->directory() / "cache.json"));
}

BENCHMARK(BM_ComputeFlushAfterOneRename)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeFlushEveryFieldChanged)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollUnchangedSemester)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollSemesterWithOneChangedKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAndMergeOneKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAppliedSemester)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlushOfOneKeyEditOnALargePlanner)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
