#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Sync/LocalStore.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncEnginePeer.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/services/MemoryCloud.h"

namespace testsupport {

using namespace std::chrono_literals;

// Failures as named values: g++ 12 warns (wrongly) of an uninitialised payload when a
// temporary of a payload-free case is copied inline.
inline const morvane::CloudError kOffline{morvane::CloudError::Offline{}};
inline const morvane::CloudError kConflict{morvane::CloudError::Conflict{}};
inline const morvane::CloudError kUnauthenticated{morvane::CloudError::Unauthenticated{}};
inline const morvane::CloudError kPermissionDenied{morvane::CloudError::PermissionDenied{}};

using Op = MemoryCloud::Op;
using morvane::SyncEnginePeer;
using Status = morvane::SyncEngine::Status;
using LoadResult = morvane::SyncEngine::LoadResult;
using Event = morvane::SyncEngine::Event;

// One key record for the tests: made with a single round, so it is quick.
inline const morvane::CryptoRecord::Created& sealing() {
    static const morvane::CryptoRecord::Created created = morvane::CryptoRecord::create("correct horse", 1);
    return created;
}

// A field's text sealed under the test key (or another).
inline morvane::JSONValue sealed(std::string_view text, const morvane::SymmetricKey& key = sealing().masterKey) {
    return morvane::JSONValue(morvane::PlannerCrypto::encryptField(text, key));
}

// 2026-03-04T12:00:00Z: the context's clock is this plus the loop's time.
inline constexpr double kEngineStart = 1772625600000;

// One device: an engine over the shared in-memory cloud, with its own folder, a context that
// follows the virtual loop, and the events and applied keys it reported.
class Device {
public:
    Device(morvane::MainLoop& loop, std::shared_ptr<MemoryCloud> cloud, std::string uid = "u1",
           double start = kEngineStart)
        : loop_(loop), cloud_(std::move(cloud)), uid_(std::move(uid)), start_(start) {
        reopen();
    }

    // A new engine (and store) on the same folder, as after a restart.
    void reopen() {
        engine.reset();
        store.reset();  // its lock on the folder goes with it, as with the process that held it
        store = std::make_shared<morvane::LocalStore>(folder_.path(), uid_,
                                                      [this](const std::string& line) { storeLog.push_back(line); });
        engine = morvane::SyncEngine::create(uid_, cloud_, store, loopContext(loop_, start_));
        engine->setOnEvent([this](morvane::SyncEngine::Event event) { events.push_back(event); });
        engine->setOnApplied(
            [this](const std::vector<std::string>& keys, bool fromSave) { applied.emplace_back(keys, fromSave); });
    }

    morvane::SyncEngine::LoadResult startAndLoad() {
        engine->start();
        return runTask(loop_, engine->load());
    }

    // An edit through the engine, then the loop run without moving the clock.
    template <class F>
    void edit(F change) {
        engine->mutate(std::move(change));
        loop_.runUntilIdle();
    }

    // The engine's steps and inner state.
    SyncEnginePeer peer() const { return SyncEnginePeer(*engine); }

    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path accountFolder() const { return store->directory(); }

    std::shared_ptr<morvane::LocalStore> store;
    std::shared_ptr<morvane::SyncEngine> engine;
    std::vector<morvane::SyncEngine::Event> events;
    std::vector<std::pair<std::vector<std::string>, bool>> applied;
    std::vector<std::string> storeLog;

private:
    morvane::MainLoop& loop_;
    std::shared_ptr<MemoryCloud> cloud_;
    std::string uid_;
    double start_;
    TemporaryFolder folder_;
};

// The loop comes first so that it goes last, after every engine.
struct EngineRig {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    std::shared_ptr<MemoryCloud> cloud = std::make_shared<MemoryCloud>(loop);
};

inline SyncEnginePeer peer(morvane::SyncEngine& engine) {
    return SyncEnginePeer(engine);
}

inline std::string compact(const morvane::JSONValue& value) {
    std::string out;
    morvane::JSONWriter::write(value, out);
    return out;
}

// A field's text as the cloud holds it, opened with the key when it is sealed.
inline std::string openedField(const morvane::RemoteDocument& document, const std::string& name,
                               const std::optional<morvane::SymmetricKey>& key = std::nullopt) {
    const auto found = document.fields.find(name);
    if (found == document.fields.end() || !found->second.stringValue()) return "<none>";
    return morvane::PlannerCrypto::decryptField(*found->second.stringValue(), key);
}

// An open assignment with one session tomorrow at 10:00 UTC and a push subscription: one
// reminder, at 09:50.
inline constexpr const char* kPlanned = R"({
    "classes": [{"id":"c1","name":"Biology"}],
    "assignments": [{"id":"a1","title":"Lab report","classId":"c1"}],
    "plan": {"sessions":[{"id":"s1","assignmentId":"a1","classId":"c1","dayKey":"2026-03-05","start":600,"end":650}]},
    "pushSubscriptions": [{"endpoint":"https://push.example.net/e1"}]})";

// A document as the cloud holds it unsealed: each key's value as its compact JSON text.
inline std::unordered_map<std::string, morvane::JSONValue> plainFields(std::string_view document) {
    std::unordered_map<std::string, morvane::JSONValue> fields;
    const morvane::JSONValue parsed = json(document);
    for (const auto& [key, value] : *parsed.objectValue()) fields[key] = morvane::JSONValue(compact(value));
    return fields;
}

}  // namespace testsupport
