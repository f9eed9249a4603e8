// The live sync tests' account: devices of one emulator account, each with its own fault proxies,
// folder and engine; a client straight to the emulator for what the cloud holds, read as a table
// of fields; the polls, restarts and writes the tests drive; and the requests a proxy saw.

#pragma once

#include <chrono>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Morvane/Cloud/FirestoreREST.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncEnginePeer.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/services/CloudAccounts.h"
#include "tests/support/services/Emulators.h"
#include "tests/support/services/FaultProxy.h"
#include "tests/support/services/MemoryCloud.h"

namespace morvane::livetest {

using namespace std::chrono_literals;
using testsupport::FaultProxy;
using testsupport::runTask;
using Status = SyncEngine::Status;
using LoadResult = SyncEngine::LoadResult;
using Ids = std::set<std::string>;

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

inline Ids idsOf(const JSONValue::Array& list) {
    Ids out;
    for (const JSONValue& item : list) out.insert(textOf(item, "id"));
    return out;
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
    // Whether its last error holds the words.
    bool says(std::string_view words) const {
        return engine->lastError() && std::string(engine->lastError()->what()).find(words) != std::string::npos;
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

// One field as the cloud holds it: the stored value, whether it is an "ENC1:" text, and what it
// opens to under the key the table was read with (none: it does not open, or holds nothing).
struct CloudField {
    JSONValue stored;
    bool sealed = false;
    std::optional<JSONValue> opened;
};
using CloudFields = std::map<std::string, CloudField>;

inline CloudFields fieldsOf(const RemoteDocument& document, const std::optional<SymmetricKey>& key) {
    CloudFields table;
    for (const auto& [name, value] : document.fields) {
        CloudField& field = table[name];
        field.stored = value;
        field.sealed = value.stringValue() && PlannerCrypto::isEncrypted(*value.stringValue());
        if (value.stringValue()) field.opened = SyncFields::open(*value.stringValue(), key);
    }
    return table;
}

// The planner's keys whose field is there and is no sealed text, "pushSubscriptions" aside:
// what was sent readable.
inline std::vector<std::string> plainPlannerFields(const CloudFields& table) {
    std::vector<std::string> plain;
    for (std::string_view key : PlannerData::keys) {
        const auto field = table.find(std::string(key));
        if (field != table.end() && key != "pushSubscriptions" && !field->second.sealed) plain.emplace_back(key);
    }
    return plain;
}

// One account on the emulators: device A signs it up, the others sign in the first time they
// are asked for; `direct` reads and writes the document past every proxy, as the cloud itself,
// or another writer holding the account's token, would.
struct Account {
    Account(MainLoop& loop, const std::string& name, std::chrono::milliseconds timeout = kPatientTimeout)
        : loop(loop), email(testsupport::freshEmail(name)), timeout(timeout) {
        Phone& a = *phones.emplace_back(std::make_unique<Phone>(loop, "A", timeout));
        a.signIn(runTask(loop, a.patientAuth.signUp(email, "secret-1")));
        direct = std::make_unique<FirestoreREST>(
            testsupport::emulatorConfig(a.emulators.project, a.emulators.authPort, a.emulators.firestorePort), a.uid,
            a.tokens);
    }

    Phone& first() { return *phones.front(); }

    // The named device, signed in the first time it is asked for.
    Phone& device(const std::string& name) {
        for (const auto& phone : phones) {
            if (phone->name == name) return *phone;
        }
        Phone& phone = *phones.emplace_back(std::make_unique<Phone>(loop, name, timeout));
        phone.signIn(runTask(loop, phone.patientAuth.signIn(email, "secret-1")));
        return phone;
    }

    // A's first run on the new account, with these assignments synced.
    Phone& aHolding(std::initializer_list<const char*> ids) {
        Phone& a = first();
        EXPECT_EQ(a.open(), LoadResult::empty);
        for (const char* id : ids) add(a, id);
        settle();
        EXPECT_TRUE(a.quiet()) << a.state();
        return a;
    }

    // A sets up encryption; the account keeps A's key, the record it put in the cloud and the
    // recovery code.
    void encrypt(const std::string& passphrase) {
        Phone& a = first();
        recoveryCode = runTask(loop, a.engine->setUpEncryption(passphrase));
        settle();
        EXPECT_TRUE(a.quiet()) << a.state();
        EXPECT_TRUE(a.engine->isEncrypted());
        key = a.store->loadDeviceKey();
        record = cloud().fields.at("crypto");
    }

    static void add(Phone& phone, const std::string& id, const std::string& title = "") {
        phone.engine->mutate([&](PlannerData& data) {
            JSONValue::Array list = arrayOf(data, "assignments");
            list.emplace_back(JSONObject{{"id", id}, {"title", title.empty() ? "Reading " + id : title}});
            data.set("assignments", JSONValue(std::move(list)));
        });
    }

    static void remove(Phone& phone, const std::string& id) {
        phone.engine->mutate([&](PlannerData& data) {
            JSONValue::Array list;
            for (const JSONValue& item : arrayOf(data, "assignments")) {
                if (textOf(item, "id") != id) list.push_back(item);
            }
            data.set("assignments", JSONValue(std::move(list)));
        });
    }

    static Ids held(const Phone& phone) { return idsOf(arrayOf(phone.engine->data(), "assignments")); }

    RemoteDocument cloud() { return runTask(loop, direct->get()); }
    void patch(const FieldWrites& writes) { runTask(loop, direct->patch(writes)); }

    // What the cloud holds, field by field, opened with the account's key (none: plain only).
    CloudFields fields() { return fieldsOf(cloud(), key); }

    // The cloud's assignments, opened with the account's key; none when the field is missing or
    // does not open.
    JSONValue::Array cloudList() {
        const CloudFields table = fields();
        const auto field = table.find("assignments");
        if (field == table.end() || !field->second.opened || !field->second.opened->arrayValue()) return {};
        return *field->second.opened->arrayValue();
    }
    Ids inCloud() { return idsOf(cloudList()); }

    // A flush waits half a second after an edit; an apply's own flush follows a poll.
    void settle() { loop.advance(3s); }

    void poll(Phone& phone) {
        runTask(loop, phone.engine->poll());
        settle();
    }

    // The assignments written as the planner's site writes them: the field's JSON text alone.
    void writeAsSite(const JSONValue::Array& list) {
        patch({{"assignments", FieldWrite::value(JSONValue(compact(JSONValue(list))))}});
    }

    // A part as the site writes it, sealed with the account's key where it has one; the site
    // leaves the devices' record as it stands.
    void writeAsSite(const std::string& key, const JSONValue& value) {
        const std::string text = compact(value);
        patch({{key, FieldWrite::value(JSONValue(this->key ? PlannerCrypto::encryptField(text, *this->key) : text))}});
    }

    // The site deletes an assignment as the planner deletes: out of the list, into a trash entry.
    void deleteAsSite(const std::string& id) {
        JSONValue::Array kept, gone;
        for (const JSONValue& item : cloudList()) (textOf(item, "id") == id ? gone : kept).push_back(item);
        const CloudFields table = fields();
        const auto trash = table.find("trash");
        JSONValue::Array entries = trash != table.end() && trash->second.opened && trash->second.opened->arrayValue()
                                       ? *trash->second.opened->arrayValue()
                                       : JSONValue::Array();
        entries.emplace_back(JSONObject{{"id", "t-" + id},
                                        {"at", "2026-03-04T12:00:00.000Z"},
                                        {"kind", "assignments"},
                                        {"assignments", JSONValue(std::move(gone))},
                                        {"reminders", JSONValue(JSONValue::Array())}});
        writeAsSite("trash", JSONValue(std::move(entries)));
        writeAsSite("assignments", JSONValue(std::move(kept)));
    }

    void deleteField() { patch({{"assignments", FieldWrite::deleteField()}}); }

    // Rounds of polls, then every device quiet and holding what the cloud holds, which is `want`.
    void expectEverywhere(const Ids& want) {
        for (int round = 0; round < 3; ++round) {
            for (const auto& phone : phones) poll(*phone);
        }
        EXPECT_EQ(inCloud(), want);
        for (const auto& phone : phones) {
            EXPECT_TRUE(phone->quiet()) << phone->state();
            EXPECT_EQ(held(*phone), want) << phone->name;
        }
    }

    // The program restarts on its folder.
    static void reopen(Phone& phone) { EXPECT_EQ(phone.open(), LoadResult::ok) << phone.state(); }

    // The device's next commit lands and its answer is lost, and the program restarts.
    void restartMidWrite(Phone& phone) {
        phone.docs.script(FaultProxy::Step::forwardThenDrop(), commitPath(phone));
        settle();
        EXPECT_EQ(phone.open(), LoadResult::ok) << phone.state();
    }

    MainLoop& loop;
    std::string email;
    std::chrono::milliseconds timeout;
    std::vector<std::unique_ptr<Phone>> phones;
    std::unique_ptr<FirestoreREST> direct;
    // Set by `encrypt`.
    std::optional<SymmetricKey> key;
    JSONValue record;
    std::string recoveryCode;
};

}  // namespace morvane::livetest
