// What the live sync tests share: a device of the account with its own fault proxies, folder and
// engine, the few readers of a planner they check with, and the addresses and requests a proxy saw.

#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Morvane/Cloud/FirestoreREST.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncEnginePeer.h"
#include "tests/support/CloudAccounts.h"
#include "tests/support/Emulators.h"
#include "tests/support/FaultProxy.h"
#include "tests/support/MemoryCloud.h"
#include "tests/support/RunTask.h"
#include "tests/support/TemporaryFolder.h"

namespace morvane::livetest {

using testsupport::FaultProxy;
using testsupport::runTask;
using Status = SyncEngine::Status;
using LoadResult = SyncEngine::LoadResult;

// Stalled requests cost this much real time each, so it is kept short; the emulators answer
// in a few milliseconds when warm, but a sanitizer build on a busy machine has seen answers
// slower than two seconds, which then never settled.
constexpr std::chrono::milliseconds kQuickTimeout{5000};
// The tests that stall nothing on purpose wait as long as a busy machine needs: a time-out
// there is no fault of the engine's, and would fail the test.
constexpr std::chrono::milliseconds kPatientTimeout{30000};
// 2026-03-04T12:00:00Z.
constexpr double kStart = 1772625600000;
constexpr std::uint32_t kIterations = 10;
constexpr const char* kRefreshPath = "/securetoken";

inline std::string compact(const JSONValue& value) {
    std::string out;
    JSONWriter::write(value, out);
    return out;
}

inline JSONValue::Array arrayOf(const PlannerData& data, std::string_view key) {
    const auto value = data[key];
    return value && value->arrayValue() ? *value->arrayValue() : JSONValue::Array();
}

inline std::string textOf(const JSONValue& record, std::string_view member) {
    const auto value = record[member];
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

// One device: a fault proxy in front of each emulator, an identity client and token provider
// of its own, and an engine over a folder that survives restarts.
struct Phone {
    Phone(MainLoop& loop, std::string name, std::chrono::milliseconds timeout = kPatientTimeout)
        : loop(loop), name(std::move(name)), http(HTTPClient::sharedSession(), timeout) {}

    void signIn(const AuthSession& session) {
        uid = session.uid;
        tokens = std::make_shared<TokenProvider>(auth, std::nullopt, session);
        cloud = std::make_shared<FirestoreREST>(config, uid, tokens, http);
    }

    // A new engine on the same folder, as after the program restarted.
    LoadResult open() {
        engine.reset();
        store.reset();
        store = std::make_shared<LocalStore>(folder.path(), uid, [](const std::string&) {});
        engine = SyncEngine::create(uid, cloud, store, testsupport::loopContext(loop, kStart));
        engine->setKeyIterations(kIterations);
        engine->setLog([](const std::string&) {});
        engine->setOnEvent([this](SyncEngine::Event event) { events.push_back(event); });
        engine->start();
        return runTask(loop, engine->load());
    }

    SyncEnginePeer peer() const { return SyncEnginePeer(*engine); }

    // Quiet: nothing to send, in sync, readable.
    bool quiet() const {
        return !engine->hasUnsentChanges() && engine->status() == Status::synced && !engine->isLocked() &&
               peer().ready();
    }
    // What stands in the way of quiet, for a failing check's message.
    std::string state() const {
        static constexpr const char* kStatuses[] = {"idle", "syncing", "synced", "error", "offline"};
        return name + ": " + kStatuses[int(engine->status())] + (engine->hasUnsentChanges() ? ", pending" : "") +
               (engine->isLocked() ? ", locked" : "") + (peer().ready() ? "" : ", not ready") +
               (engine->lastError() ? std::string(", last error: ") + engine->lastError()->what() : "") + ", virtual " +
               std::to_string(loop.now().count()) + " ms";
    }

    MainLoop& loop;
    std::string name;
    const testsupport::Emulators& emulators = testsupport::Emulators::get();
    FaultProxy docs{emulators.firestorePort};
    FaultProxy identity{emulators.authPort};
    FirebaseConfig config = testsupport::emulatorConfig(emulators.project, identity.port(), docs.port());
    HTTPClient http;
    FirebaseAuthREST auth{config, http};
    // Signing up or in, before any fault, with the usual time-out: a cold emulator may be slow.
    FirebaseAuthREST patientAuth{config};
    std::string uid;
    std::shared_ptr<TokenProvider> tokens;
    std::shared_ptr<FirestoreREST> cloud;
    testsupport::TemporaryFolder folder;
    std::shared_ptr<LocalStore> store;
    std::shared_ptr<SyncEngine> engine;
    std::vector<SyncEngine::Event> events;
};

// The document's address and the commit's, as a proxy sees them.
inline std::string documentPath(const Phone& phone) {
    return "/v1/projects/" + phone.emulators.project + "/databases/(default)/documents/users/" + phone.uid;
}
inline std::string commitPath(const Phone& phone) {
    return "/v1/projects/" + phone.emulators.project + "/databases/(default)/documents:commit";
}

// The requests a proxy saw from `from` on: method and what came back ("401", "200",
// "refused", …).
inline std::vector<std::string> seen(const FaultProxy& proxy, std::size_t from) {
    std::vector<std::string> out;
    const std::vector<FaultProxy::Request> log = proxy.log();
    for (std::size_t i = from; i < log.size(); ++i) {
        const auto& request = log[i];
        std::string outcome;
        switch (request.taken) {
            case FaultProxy::Step::Kind::unauthenticated:
                outcome = "401";
                break;
            case FaultProxy::Step::Kind::closeWithoutAnswer:
                outcome = "refused";
                break;
            default:
                outcome = std::to_string(request.upstreamStatus);
        }
        out.push_back(request.method + " " + outcome);
    }
    return out;
}

}  // namespace morvane::livetest
