// Two devices of one account, each with its own folder, token provider and fault proxies, on
// one virtual loop against the local cloud emulators: seeded edits, polls, catch-ups, restarts
// and network faults, then a check that both devices and the cloud agree with a ledger of
// every edit made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/SessionPushes.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/SyncAccount.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using namespace livetest;

// What every edit of the run says the planner must hold in the end: each device's own records,
// settings member, focus minutes per day and activity entries.
struct Ledger {
    std::map<std::string, std::string> assignments;  // id -> title
    std::map<std::string, std::string> classes;      // id -> name
    std::map<std::string, std::string> settings;     // member -> value
    std::map<std::string, double> minutes;           // day -> minutes logged
    std::set<std::string> activity;                  // "A3"
    int edits = 0;
    // What happened, in order, for the report of a failing run.
    std::vector<std::string> trace;
};

// The seeded edits of one device; every change goes through the engine and into the ledger.
class Editor {
public:
    Editor(Phone& phone, Ledger& ledger, std::mt19937& random) : phone_(phone), ledger_(ledger), random_(random) {}

    void edit() {
        const int changes = pick(1, 2);
        phone_.engine->mutate([&](PlannerData& data) {
            for (int i = 0; i < changes; ++i) change(data);
        });
        ++ledger_.edits;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::vector<std::string> own(const std::map<std::string, std::string>& records) const {
        std::vector<std::string> ids;
        const std::string prefix = std::string(1, tag()) + "-";
        for (const auto& [id, value] : records) {
            if (id.find(prefix) == 2) ids.push_back(id);
        }
        return ids;
    }
    char tag() const { return phone_.name[0]; }
    std::string fresh(char kind) { return std::string(1, kind) + "-" + tag() + "-" + std::to_string(++counter_); }
    std::string label() { return std::string(1, tag()) + " v" + std::to_string(++counter_); }

    static void setMember(PlannerData& data, std::string_view key, const std::string& id, std::string_view member,
                          const std::string& value) {
        JSONValue::Array list = arrayOf(data, key);
        for (JSONValue& record : list) {
            if (textOf(record, "id") == id) *record.mutableMember(member) = JSONValue(value);
        }
        data.set(key, JSONValue(std::move(list)));
    }
    static void remove(PlannerData& data, std::string_view key, const std::string& id) {
        JSONValue::Array list = arrayOf(data, key);
        std::erase_if(list, [&](const JSONValue& record) { return textOf(record, "id") == id; });
        data.set(key, JSONValue(std::move(list)));
    }
    static void append(PlannerData& data, std::string_view key, JSONObject record) {
        JSONValue::Array list = arrayOf(data, key);
        list.emplace_back(std::move(record));
        data.set(key, JSONValue(std::move(list)));
    }

    void change(PlannerData& data) {
        const std::vector<std::string> assignments = own(ledger_.assignments);
        const std::vector<std::string> classes = own(ledger_.classes);
        const auto any = [&](const std::vector<std::string>& ids) {
            return ids[std::size_t(pick(0, int(ids.size()) - 1))];
        };
        switch (pick(0, 8)) {
            case 0:
            case 1:
                if (assignments.size() < 5) {
                    const std::string id = fresh('a'), title = label();
                    const std::string classId = classes.empty() ? "" : any(classes);
                    append(data, "assignments", JSONObject{{"id", id}, {"title", title}, {"classId", classId}});
                    ledger_.assignments[id] = title;
                    note("add " + id);
                    return;
                }
                [[fallthrough]];
            case 2:
                if (!assignments.empty()) {
                    const std::string id = any(assignments), title = label();
                    setMember(data, "assignments", id, "title", title);
                    ledger_.assignments[id] = title;
                    note("edit " + id);
                    return;
                }
                [[fallthrough]];
            case 3:
                if (!assignments.empty() && pick(0, 1) == 0) {
                    const std::string id = any(assignments);
                    remove(data, "assignments", id);
                    ledger_.assignments.erase(id);
                    note("delete " + id);
                    return;
                }
                if (classes.size() < 3) {
                    const std::string id = fresh('c'), name = label();
                    append(data, "classes", JSONObject{{"id", id}, {"name", name}});
                    ledger_.classes[id] = name;
                    note("add " + id);
                    return;
                }
                [[fallthrough]];
            case 4:
                if (!classes.empty()) {
                    const std::string id = any(classes);
                    if (pick(0, 2) == 0) {
                        remove(data, "classes", id);
                        ledger_.classes.erase(id);
                        note("delete " + id);
                    } else {
                        const std::string name = label();
                        setMember(data, "classes", id, "name", name);
                        ledger_.classes[id] = name;
                        note("edit " + id);
                    }
                    return;
                }
                [[fallthrough]];
            case 5: {
                const std::string member = std::string("device") + tag(), value = label();
                JSONValue settings = data.settings();
                if (JSONObject* members = settings.mutableObject()) members->set(member, JSONValue(value));
                data.set("settings", std::move(settings));
                ledger_.settings[member] = value;
                return;
            }
            case 6:
            case 7: {
                const double minutes = pick(5, 45);
                const std::string day = pick(0, 1) ? "2026-03-04" : "2026-03-03";
                const std::optional<std::string> classId =
                    classes.empty() ? std::nullopt : std::optional<std::string>(any(classes));
                PlannerLogic::logFocusMinutes(minutes, classId, day, data, phone_.engine->context());
                ledger_.minutes[day] += minutes;
                note("focus " + day + " +" + std::to_string(int(minutes)));
                return;
            }
            default: {
                const std::string entry = std::string(1, tag()) + std::to_string(++counter_);
                PlannerLogic::logActivity("edit", JSONObject{{"entry", entry}}, data, phone_.engine->context());
                ledger_.activity.insert(entry);
                return;
            }
        }
    }

    void note(const std::string& what) { ledger_.trace.push_back(phone_.name + " " + what); }

    Phone& phone_;
    Ledger& ledger_;
    std::mt19937& random_;
    int counter_ = 0;
};

// The document the run starts from: a push subscription and a study session two days ahead
// for assignments each device may create, so that the reminder list follows their edits.
void seedDocument(PlannerData& data) {
    JSONValue::Array sessions;
    for (const char* device : {"A", "B"}) {
        for (int n = 1; n <= 6; ++n) {
            const std::string id = std::string("a-") + device + "-" + std::to_string(n);
            sessions.emplace_back(JSONObject{{"id", "s" + id},
                                             {"assignmentId", id},
                                             {"classId", std::string("c-") + device + "-1"},
                                             {"dayKey", "2026-03-06"},
                                             {"start", 540 + 10 * n},
                                             {"end", 600 + 10 * n}});
        }
    }
    data.set("plan", JSONValue(JSONObject{{"sessions", JSONValue(std::move(sessions))}}));
    data.set("pushSubscriptions",
             JSONValue(JSONValue::Array{JSONValue(JSONObject{{"endpoint", "https://push.example.net/e1"}})}));
}

// A commit whose answer the proxy dropped after it landed, with "focus" among its fields,
// that the other device's landed commit of "focus" followed before the sender read again:
// the sender cannot tell from the field whether its minutes landed.
bool focusLostInDoubt(const std::vector<FaultProxy::Request>& sender, const std::vector<FaultProxy::Request>& other) {
    const auto writesFocus = [](const FaultProxy::Request& request) {
        return request.method == "POST" && request.path().ends_with(":commit") &&
               request.body.find(R"("focus")") != std::string::npos;
    };
    for (std::size_t i = 0; i < sender.size(); ++i) {
        const auto& dropped = sender[i];
        const bool lost = dropped.taken == FaultProxy::Step::Kind::forwardThenDrop ||
                          (dropped.taken == FaultProxy::Step::Kind::forward && dropped.took >= kQuickTimeout);
        if (!lost || dropped.upstreamStatus != 200 || !writesFocus(dropped)) continue;
        std::uint64_t readAt = UINT64_MAX;
        for (std::size_t j = i + 1; j < sender.size(); ++j) {
            if (sender[j].method == "GET" && sender[j].upstreamStatus == 200 &&
                sender[j].taken == FaultProxy::Step::Kind::forward) {
                readAt = sender[j].finished;
                break;
            }
        }
        for (const auto& request : other) {
            if (writesFocus(request) && request.upstreamStatus == 200 && request.arrived > dropped.arrived &&
                request.arrived < readAt) {
                return true;
            }
        }
    }
    return false;
}

struct RunOptions {
    std::uint32_t seed;
    bool encrypted;
};

struct RunReport {
    int edits = 0;
    std::size_t requests = 0;
    bool focusSkipped = false;
};

// One seeded run of two devices: the steps below, in order, each a named part of the run.
class DeviceRun {
public:
    explicit DeviceRun(const RunOptions& options) : options_(options), random_(options.seed) {}

    void run(RunReport& report) {
        const int failuresBefore = failures();
        start();
        for (int step = 0; step < kSteps; ++step) {
            try {
                runStep(step);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "step " << step << ": " << error.what();
                ledger_.trace.push_back(std::string("failed: ") + error.what());
            }
        }
        EXPECT_TRUE(restored_) << "A was never ready to lose its document";
        settle();
        report.edits = ledger_.edits;
        report.requests = a_.docs.log().size() + b_.docs.log().size();
        report.focusSkipped =
            focusLostInDoubt(a_.docs.log(), b_.docs.log()) || focusLostInDoubt(b_.docs.log(), a_.docs.log());
        const RemoteDocument cloud = account_.cloud();
        expectCloudFields(cloud);
        expectLedger(report.focusSkipped);
        expectReminders(cloud);
        if (failures() > failuresBefore) printFailingRun();
    }

private:
    static constexpr int kSteps = 90;

    static int failures() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
    bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }

    // A seeds the account and edits, B opens it and edits, and then the faults begin.
    void start() {
        EXPECT_EQ(a_.open(), LoadResult::empty);
        a_.engine->mutate(seedDocument);
        editA_.edit();
        loop_.advance(2s);
        EXPECT_EQ(b_.open(), LoadResult::ok);
        editB_.edit();
        loop_.advance(2s);
        for (Phone* phone : {&a_, &b_}) armFaults(*phone, options_.seed);
    }

    static void armFaults(Phone& phone, std::uint32_t seed) {
        phone.docs.setFaultPlan({seed, "", 0.05, 0.04, 0.006, 0.03});
        phone.identity.setFaultPlan({seed + 1, kRefreshPath, 0, 0.25, 0, 0});
    }

    void unlockIfLocked(Phone& phone) {
        if (!phone.engine->isLocked()) return;
        // The record it holds may be either: try the newer passphrase first.
        for (std::size_t i = std::size(kPassphrases); i-- > 0;) {
            try {
                runTask(loop_, phone.engine->unlock(kPassphrases[i], false));
                ledger_.trace.push_back(phone.name + " unlocked");
                return;
            } catch (const SyncEngine::UnlockError&) {}
        }
        ADD_FAILURE() << phone.name << " did not unlock";
    }

    // The cloud document removed while A holds an edit not sent yet: A finds the account gone,
    // is restarted before its owner answers, finds it gone again and restores it (its own
    // faults held off meanwhile, B idle: A first takes in all the cloud holds).
    bool goneThenRestarted() {
        if (a_.engine->isLocked() || !a_.peer().ready()) return false;
        a_.docs.stopFaults();
        a_.identity.stopFaults();
        runTask(loop_, a_.engine->catchUp(true));
        runTask(loop_, account_.direct->deleteDocument());
        editA_.edit();
        runTask(loop_, a_.engine->poll());
        EXPECT_EQ(a_.open(), LoadResult::gone);
        a_.engine->restoreDeleted();
        loop_.runUntilIdle();
        EXPECT_TRUE(a_.quiet()) << a_.state();
        ledger_.trace.push_back("A gone, restarted and restored");
        armFaults(a_, options_.seed + 2);
        return true;
    }

    // What happens at fixed steps: the document lost, encryption set up, the passphrase changed,
    // answers a careless network makes up (a commit that never reached the service, a read that
    // is no document) and a key record a careless peer garbled.
    void scheduled(int step) {
        if (step >= kSteps / 3 && !restored_) restored_ = goneThenRestarted();
        if (options_.encrypted && step == kSteps / 4) {
            (void)runTask(loop_, a_.engine->setUpEncryption(kPassphrases[0]));
            ledger_.trace.push_back("A set up encryption");
        }
        if (options_.encrypted && step == kSteps / 2) unlockIfLocked(b_);
        if (options_.encrypted && step == 3 * kSteps / 4) {
            unlockIfLocked(a_);
            ledger_.trace.push_back("A changes the passphrase");
            runTask(loop_, a_.engine->changePassphrase(kPassphrases[1]));
        }
        if (step == kSteps / 3) a_.docs.script(FaultProxy::Step::answer(200, "{}"), commitPath(a_));
        if (step == kSteps / 3 + 4) b_.docs.script(FaultProxy::Step::answer(200, "{}"), documentPath(b_));
        if (options_.encrypted && step == 5 * kSteps / 8) {
            const JSONValue garbled = options_.seed % 2 ? JSONValue(42) : JSONParser::parse(R"({"v":1})");
            account_.patch({{"crypto", FieldWrite::value(garbled)}});
            ledger_.trace.push_back("key record garbled");
        }
    }

    // One device, drawn at random, edits, waits, polls, catches up or restarts.
    void randomAction() {
        Phone& phone = chance(50) ? a_ : b_;
        Editor& editor = &phone == &a_ ? editA_ : editB_;
        const int action = std::uniform_int_distribution<int>(0, 99)(random_);
        ledger_.trace.push_back(phone.name + " action " + std::to_string(action));
        if (action < 40) {
            if (!phone.engine->isLocked() && phone.peer().ready()) editor.edit();
            loop_.runUntilIdle();
        } else if (action < 62) {
            loop_.advance(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 2500)(random_)));
        } else if (action < 75) {
            runTask(loop_, phone.engine->poll());
        } else if (action < 83) {
            runTask(loop_, phone.engine->catchUp(chance(50)));
        } else if (action < 88) {
            // A restart, often right after an edit that was not sent yet.
            if (chance(60) && !phone.engine->isLocked() && phone.peer().ready()) editor.edit();
            const LoadResult result = phone.open();
            ledger_.trace.push_back(phone.name + " restarted: " + std::to_string(int(result)));
            EXPECT_TRUE(result == LoadResult::ok || result == LoadResult::error || result == LoadResult::locked)
                << phone.name << " loaded " << int(result);
        } else {
            loop_.advance(600ms);
        }
    }

    void runStep(int step) {
        scheduled(step);
        // The locked device waits for its passphrase (the owner shows the unlock prompt, not the
        // planner) until halfway; after that it is unlocked whenever it locks again.
        if (!options_.encrypted || step > kSteps / 2) unlockIfLocked(b_);
        unlockIfLocked(a_);
        const auto state = [](const Phone& p) {
            return p.name + (p.engine->isLocked() ? " locked" : "") + (p.engine->hasUnsentChanges() ? " pending" : "") +
                   " status " + std::to_string(int(p.engine->status())) + " sent " +
                   std::to_string(p.docs.log().size());
        };
        ledger_.trace.push_back("step " + std::to_string(step) + " at " + std::to_string(loop_.now().count()) + ": " +
                                state(a_) + ", " + state(b_));
        bLocked_ |= b_.engine->isLocked();
        randomAction();
    }

    // The faults stop, both devices unlock and make a last edit (a reminder upload that a fault
    // ended is sent again with the next), and they poll until nothing changes twice running.
    void settle() {
        for (Phone* phone : {&a_, &b_}) {
            phone->docs.stopFaults();
            phone->identity.stopFaults();
        }
        for (Phone* phone : {&a_, &b_}) {
            unlockIfLocked(*phone);
            loop_.advance(1s);
        }
        editA_.edit();
        editB_.edit();
        std::optional<std::string> lastUpdate;
        int unchanged = 0;
        for (int round = 0; round < 40 && unchanged < 2; ++round) {
            loop_.advance(6s);
            runTask(loop_, a_.engine->poll());
            runTask(loop_, b_.engine->poll());
            loop_.advance(6s);
            const RemoteDocument now = account_.cloud();
            const bool same = lastUpdate && now.updateTime == lastUpdate;
            unchanged = a_.quiet() && b_.quiet() && same ? unchanged + 1 : 0;
            lastUpdate = now.updateTime;
        }
        EXPECT_EQ(unchanged, 2) << "the devices did not settle: " << a_.state() << "; " << b_.state();
    }

    // Both devices hold one planner, and the cloud holds it too, each key sealed or plain as it
    // should be, under the record the last passphrase opens.
    void expectCloudFields(const RemoteDocument& cloud) {
        const PlannerData& data = a_.engine->data();
        EXPECT_TRUE(data == b_.engine->data());
        const std::optional<SymmetricKey> key = a_.peer().cryptoRecord() ? a_.store->loadDeviceKey() : std::nullopt;
        EXPECT_EQ(bLocked_, options_.encrypted) << "B locks when the key record reaches it";
        EXPECT_EQ(a_.engine->isEncrypted(), options_.encrypted);
        EXPECT_EQ(b_.engine->isEncrypted(), options_.encrypted);
        if (options_.encrypted) {
            const auto record = CryptoRecord::from(cloud.fields.at("crypto"));
            ASSERT_TRUE(record && record->isUsable()) << compact(cloud.fields.at("crypto"));
            EXPECT_EQ(record->unlock(kPassphrases[1], CryptoRecord::Which::passphrase), key);
        }
        const std::vector<std::string> plainKeys = data.plainKeys();
        const CloudFields fields = fieldsOf(cloud, key);
        for (std::string_view name : PlannerData::keys) {
            SCOPED_TRACE(name);
            const auto field = fields.find(std::string(name));
            ASSERT_NE(field, fields.end());
            ASSERT_TRUE(field->second.stored.stringValue());
            EXPECT_EQ(field->second.sealed, SyncFields::encrypted(name, options_.encrypted, plainKeys));
            if (options_.encrypted) {
                EXPECT_EQ(SyncFields::encrypted(name, true, plainKeys), name != "pushSubscriptions");
            }
            const std::optional<JSONValue> decoded =
                SyncFields::decode(OptionalRef<const JSONValue>(&field->second.stored), key);
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(syncEqual(decoded, data[name])) << compact(*decoded);
        }
    }

    void expectLedger(bool focusSkipped) {
        const PlannerData& data = a_.engine->data();
        std::map<std::string, std::string> assignments, classes, settings;
        for (const JSONValue& record : arrayOf(data, "assignments"))
            assignments[textOf(record, "id")] = textOf(record, "title");
        for (const JSONValue& record : arrayOf(data, "classes")) classes[textOf(record, "id")] = textOf(record, "name");
        for (const auto& [member, value] : ledger_.settings) settings[member] = textOf(data.settings(), member);
        std::set<std::string> activity;
        for (const JSONValue& entry : arrayOf(data, "activity")) activity.insert(textOf(entry, "entry"));
        EXPECT_EQ(assignments, ledger_.assignments);
        EXPECT_EQ(classes, ledger_.classes);
        EXPECT_EQ(settings, ledger_.settings);
        EXPECT_EQ(activity, ledger_.activity);
        if (focusSkipped) return;
        std::map<std::string, double> minutes;
        const JSONValue focus = data["focus"] ? *data["focus"] : JSONValue();
        if (const auto days = focus["days"]; days && days->objectValue()) {
            for (const auto& [day, entry] : *days->objectValue())
                minutes[day] = JS::toNumber(entry["m"] ? *entry["m"] : JSONValue());
        }
        EXPECT_EQ(minutes, ledger_.minutes);
    }

    // The reminder list in the cloud is the one the final planner makes.
    void expectReminders(const RemoteDocument& cloud) {
        const PlannerData& data = a_.engine->data();
        const std::vector<std::string> plainKeys = data.plainKeys();
        const bool hidden =
            a_.peer().hasMasterKey() && !(std::count(plainKeys.begin(), plainKeys.end(), "assignments") &&
                                          std::count(plainKeys.begin(), plainKeys.end(), "classes"));
        const JSONValue::Array pushes = SessionPushes::build(data, a_.engine->context(), hidden);
        if (pushes.empty()) {
            EXPECT_FALSE(cloud.fields.contains("sessionPushes"));
        } else {
            ASSERT_TRUE(cloud.fields.contains("sessionPushes"));
            EXPECT_EQ(*cloud.fields.at("sessionPushes").stringValue(), compact(JSONValue(pushes)));
            EXPECT_TRUE(cloud.fields.at("sessionPushAt") == *pushes.front()["at"]);
        }
    }

    void printFailingRun() const {
        std::cout << "failing run: seed " << options_.seed << ", faults drawn A " << a_.docs.faultsDrawn() << " B "
                  << b_.docs.faultsDrawn() << std::endl;
        if (!std::getenv("TALVOR_SYNC_TRACE")) return;
        for (const std::string& line : ledger_.trace) std::cout << "  " << line << std::endl;
        for (const Phone* phone : {&a_, &b_}) {
            for (const auto& request : phone->docs.log()) {
                std::cout << "  " << phone->name << " #" << request.arrived << "-" << request.finished << " "
                          << request.method << " " << request.path().substr(request.path().rfind('/')) << " taken "
                          << int(request.taken) << " -> " << request.upstreamStatus << std::endl;
            }
        }
    }

    static constexpr const char* kPassphrases[] = {"first passphrase", "second passphrase"};

    RunOptions options_;
    std::mt19937 random_;
    MainLoop loop_{MainLoop::Clock::virtualTime};
    Account account_{loop_, "devices", kQuickTimeout};
    Phone& a_ = account_.first();
    Phone& b_ = account_.device("B");
    Ledger ledger_;
    Editor editA_{a_, ledger_, random_}, editB_{b_, ledger_, random_};
    bool restored_ = false;
    bool bLocked_ = false;
};

void runDevices(const RunOptions& options, RunReport& report) {
    SCOPED_TRACE("seed " + std::to_string(options.seed) + (options.encrypted ? " (encrypted)" : " (plain)"));
    DeviceRun(options).run(report);
}

TEST(SyncEngineLive, AnExpiredTokenCostsOneRefreshAndOneRepeatAndARefusedRefreshRecovers) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Phone phone(loop, "A");
    phone.signIn(runTask(loop, phone.patientAuth.signUp(testsupport::freshEmail("expired"), "secret-1")));
    ASSERT_EQ(phone.open(), LoadResult::empty);
    int notes = 0;
    const auto edit = [&] {
        phone.engine->mutate([&](PlannerData& data) { data.set("notes", JSONValue(JSONObject{{"n", ++notes}})); });
    };
    edit();
    loop.advance(3s);
    ASSERT_TRUE(phone.quiet()) << phone.state();

    // The emulator stamps its tokens to the second: a refresh within the second of the last
    // one would hand back the very token marked expired.
    const auto nextSecond = [] { std::this_thread::sleep_for(1100ms); };
    nextSecond();
    const std::size_t docsBefore = phone.docs.log().size(), refreshesBefore = phone.identity.log().size();
    phone.docs.expireToken(phone.tokens->session()->idToken);
    edit();
    loop.advance(3s);
    EXPECT_EQ(seen(phone.docs, docsBefore), (std::vector<std::string>{"GET 401", "GET 200", "POST 200"}));
    EXPECT_EQ(seen(phone.identity, refreshesBefore), (std::vector<std::string>{"POST 200"}));
    EXPECT_TRUE(phone.quiet()) << phone.state();

    // The refresh that the next 401 forces finds no network: offline, then the retry recovers.
    nextSecond();
    const std::size_t docsThen = phone.docs.log().size(), refreshesThen = phone.identity.log().size();
    phone.docs.expireToken(phone.tokens->session()->idToken);
    phone.identity.script(FaultProxy::Step::closeWithoutAnswer(), kRefreshPath);
    edit();
    loop.advance(1s);
    EXPECT_EQ(phone.engine->status(), Status::offline);
    EXPECT_TRUE(phone.engine->hasUnsentChanges());
    EXPECT_EQ(seen(phone.docs, docsThen), (std::vector<std::string>{"GET 401"}));
    loop.advance(5s);
    EXPECT_TRUE(phone.quiet()) << phone.state();
    EXPECT_EQ(seen(phone.docs, docsThen), (std::vector<std::string>{"GET 401", "GET 401", "GET 200", "POST 200"}));
    EXPECT_EQ(seen(phone.identity, refreshesThen), (std::vector<std::string>{"POST refused", "POST 200"}));

    // No storm: ten quiet minutes send nothing.
    const std::size_t docsQuiet = phone.docs.log().size(), refreshesQuiet = phone.identity.log().size();
    loop.advance(600s);
    EXPECT_EQ(phone.docs.log().size(), docsQuiet);
    EXPECT_EQ(phone.identity.log().size(), refreshesQuiet);
    const RemoteDocument cloud = runTask(loop, phone.cloud->get());
    EXPECT_EQ(*cloud.fields.at("notes").stringValue(), R"({"n":3})");
}

// A 200 proves nothing by itself: a commit answered by something that never passed it on, or a
// read answered with something other than the account's document, is an error (never a gone
// account); the edit stays pending and goes up once the answers are real again.
TEST(SyncEngineLive, AnswersOtherThanWhatWasAskedForKeepTheEditPending) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Phone phone(loop, "A");
    phone.signIn(runTask(loop, phone.patientAuth.signUp(testsupport::freshEmail("phantom"), "secret-1")));
    ASSERT_EQ(phone.open(), LoadResult::empty);
    int notes = 0;
    phone.engine->mutate([&](PlannerData& data) { data.set("notes", JSONValue(JSONObject{{"n", ++notes}})); });
    loop.advance(3s);
    ASSERT_TRUE(phone.quiet()) << phone.state();

    using Step = FaultProxy::Step;
    const std::string otherName = "projects/" + phone.emulators.project + "/databases/(default)/documents/users/other";
    const std::pair<std::string, Step> answers[] = {
        {commitPath(phone), Step::answer(200, "")},
        {commitPath(phone), Step::answer(200, "<html><body>Welcome to the network</body></html>", "text/html")},
        {commitPath(phone), Step::answer(200, "{}")},
        {documentPath(phone), Step::answer(200, "{}")},
        {documentPath(phone), Step::answer(200, R"({"fields":5})")},
        {documentPath(phone), Step::answer(200, R"({"name":")" + otherName + R"(","fields":{},"updateTime":"t"})")},
    };
    for (const auto& [path, answer] : answers) {
        SCOPED_TRACE(path.substr(path.rfind('/')) + " " + answer.body);
        phone.docs.script(answer, path);
        phone.engine->mutate([&](PlannerData& data) { data.set("notes", JSONValue(JSONObject{{"n", ++notes}})); });
        loop.advance(1s);
        EXPECT_EQ(phone.engine->status(), Status::error);
        ASSERT_TRUE(phone.engine->lastError());
        EXPECT_TRUE(phone.engine->lastError()->is<CloudError::Server>());
        EXPECT_TRUE(phone.engine->hasUnsentChanges());
        // The first retry comes after five seconds; one that a busy emulator failed, after ten more.
        loop.advance(5s);
        for (int retry = 0; retry < 3 && !phone.quiet(); ++retry) loop.advance(10s);
        EXPECT_TRUE(phone.quiet()) << "sent again on a retry: " << phone.state();
        EXPECT_EQ(*runTask(loop, phone.cloud->get()).fields.at("notes").stringValue(),
                  R"({"n":)" + std::to_string(notes) + "}");
    }
    EXPECT_TRUE(phone.events.empty());
}

// A part of the planner that the service would refuse for its size is named and held back
// unsent, edit after edit, while the rest syncs; once it fits again it goes up.
TEST(SyncEngineLive, APartTooLargeToStoreIsNamedAndHeldWhileTheRestSyncs) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Phone phone(loop, "A");
    phone.signIn(runTask(loop, phone.patientAuth.signUp(testsupport::freshEmail("large"), "secret-1")));
    ASSERT_EQ(phone.open(), LoadResult::empty);
    phone.engine->mutate([](PlannerData& data) { data.set("notes", JSONValue(JSONObject{{"n", 1}})); });
    loop.advance(3s);
    ASSERT_TRUE(phone.quiet()) << phone.state();
    const auto assignments = [](int count) {
        JSONValue::Array list;
        for (int i = 0; i < count; ++i) {
            list.emplace_back(JSONObject{{"id", "a" + std::to_string(i)},
                                         {"title", "Chapter " + std::to_string(i) + " reading and summary notes"},
                                         {"notes", std::string(120, 'n')}});
        }
        return JSONValue(std::move(list));
    };
    phone.engine->mutate([&](PlannerData& data) { data.set("assignments", assignments(6600)); });
    loop.advance(3s);
    EXPECT_EQ(phone.engine->lastError(), CloudError::server(0, "Too large to sync: assignments."));
    EXPECT_EQ(phone.engine->status(), Status::error);
    EXPECT_TRUE(phone.engine->hasUnsentChanges());

    for (int i = 1; i <= 3; ++i) {
        phone.engine->mutate([&](PlannerData& data) {
            JSONValue settings = data.settings();
            settings.mutableObject()->set("theme", JSONValue("dark " + std::to_string(i)));
            data.set("settings", std::move(settings));
        });
        loop.advance(3min);
        runTask(loop, phone.engine->poll());
        loop.advance(3s);
        const RemoteDocument cloud = runTask(loop, phone.cloud->get());
        EXPECT_EQ(compact(*JSONParser::parse(*cloud.fields.at("settings").stringValue())["theme"]),
                  "\"dark " + std::to_string(i) + "\"");
        EXPECT_EQ(*cloud.fields.at("assignments").stringValue(), "[]");
        EXPECT_EQ(phone.engine->lastError(), CloudError::server(0, "Too large to sync: assignments."));
        EXPECT_TRUE(phone.engine->hasUnsentChanges());
    }
    for (const auto& request : phone.docs.log()) EXPECT_LT(request.body.size(), 64u * 1024) << request.method;

    phone.engine->mutate([&](PlannerData& data) { data.set("assignments", assignments(20)); });
    loop.advance(3s);
    EXPECT_TRUE(phone.quiet()) << phone.state();
    EXPECT_EQ(*runTask(loop, phone.cloud->get()).fields.at("assignments").stringValue(), compact(assignments(20)));

    // Two parts that fit one by one but not in one document: the larger waits, the other goes up.
    const JSONValue events(JSONValue::Array{JSONValue(JSONObject{{"id", "e1"}, {"title", std::string(700'000, 'e')}})});
    const JSONValue notes(JSONObject{{"text", std::string(500'000, 'n')}});
    phone.engine->mutate([&](PlannerData& data) {
        data.set("calEvents", events);
        data.set("notes", notes);
    });
    loop.advance(3s);
    EXPECT_EQ(phone.engine->lastError(), CloudError::server(0, "Too large to sync: calendar events."));
    const RemoteDocument cloud = runTask(loop, phone.cloud->get());
    EXPECT_TRUE(*cloud.fields.at("notes").stringValue() == compact(notes));
    EXPECT_TRUE(*cloud.fields.at("calEvents").stringValue() == "[]");
}

// Seeds: TALVOR_SYNC_SEED picks the first, TALVOR_SYNC_RUNS how many runs of each kind (2);
// TALVOR_SYNC_TRACE prints what a failing run did, step by step and request by request.
std::vector<std::uint32_t> seeds(std::uint32_t first) {
    if (const char* given = std::getenv("TALVOR_SYNC_SEED")) first = std::uint32_t(std::strtoul(given, nullptr, 10));
    int runs = 2;
    if (const char* given = std::getenv("TALVOR_SYNC_RUNS")) runs = std::max(1, std::atoi(given));
    std::vector<std::uint32_t> out;
    for (int i = 0; i < runs; ++i) out.push_back(first + std::uint32_t(i) * 7919);
    return out;
}

TEST(SyncEngineLive, TwoDevicesAgreeWithTheLedgerAfterFaultsStop) {
    int edits = 0, skipped = 0;
    std::size_t requests = 0;
    for (const bool encrypted : {false, true}) {
        for (const std::uint32_t seed : seeds(encrypted ? 202 : 101)) {
            RunReport report;
            try {
                runDevices({seed, encrypted}, report);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "seed " << seed << (encrypted ? " (encrypted)" : " (plain)") << ": " << error.what();
            }
            edits += report.edits;
            requests += report.requests;
            skipped += report.focusSkipped;
        }
    }
    std::cout << "requests per synced edit: " << double(requests) / edits << " (" << requests << " requests, " << edits
              << " edits); runs whose focus check was skipped for a commit in doubt: " << skipped << std::endl;
}

}  // namespace
}  // namespace morvane
