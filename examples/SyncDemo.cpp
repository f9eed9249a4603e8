/*
 * Plays two sync scenarios between a laptop and a phone that share one in-memory cloud document.
 * playScene builds the loop, clock, cloud, temporary folder and laptop, loads the document into
 * the laptop, and hands them to the scenario, which adds the phone. Time is virtual, so work
 * proceeds only when the scenario drives the loop, through finish for a task and advance for work
 * that waits on the clock. The printed lines therefore depend on the order of edits, advances and
 * polls.
 */
#include "examples/SyncDemo.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Morvane/Cloud/CloudDocument.h"
#include "Morvane/Cloud/CloudError.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Morvane/Sync/LocalStore.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"

using namespace morvane;

namespace demo {
namespace {

// The commit's failed precondition. g++ 12 wrongly warns here that the payload of the `server`
// case may be uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::exception_ptr conflict() {
    return std::make_exception_ptr(CloudError(CloudError::Conflict{}));
}
#pragma GCC diagnostic pop

// The demo's cloud: one document in memory, commits checked against its update time.
class DemoCloud : public CloudDocument {
public:
    Task<RemoteDocument> get() override { co_return document_; }
    Task<void> commit(FieldWrites writes, RemoteDocument base) override {
        // A writer that saw the document must name its current update time, and one that saw none
        // must still find none. A base with time "3" against a document at "4" is a conflict, and
        // nothing is written.
        const bool unchanged = base.exists ? document_.updateTime == base.updateTime : !document_.exists;
        if (!unchanged) std::rethrow_exception(conflict());
        apply(writes);
        co_return;
    }
    // Unlike commit, this takes no base and so cannot conflict.
    Task<void> patch(FieldWrites writes) override {
        apply(writes);
        co_return;
    }
    const RemoteDocument& document() const { return document_; }
    // What deleting every field elsewhere leaves: the document, holding nothing.
    void empty() {
        // The document still exists afterwards. The new update time makes a commit based on the
        // earlier state fail.
        document_.fields.clear();
        document_.updateTime = std::to_string(++updates_);
    }

private:
    void apply(const FieldWrites& writes) {
        // Without writes the document is neither created nor given a new update time.
        if (writes.empty()) return;
        for (const auto& [name, write] : writes) {
            if (write.isDelete()) {
                document_.fields.erase(name);
            } else {
                document_.fields[name] = *write.newValue();
            }
        }
        document_.exists = true;
        // Moves once for a whole set of writes, however many fields it has, so a set counts as one
        // change.
        document_.updateTime = std::to_string(++updates_);
    }
    RemoteDocument document_;
    // Only ever counts up, so an update time is not used twice within a scene.
    int updates_ = 0;
};

const char* statusName(SyncEngine::Status status) {
    switch (status) {
        case SyncEngine::Status::idle:
            return "idle";
        case SyncEngine::Status::syncing:
            return "syncing";
        case SyncEngine::Status::synced:
            return "synced";
        case SyncEngine::Status::error:
            return "error";
        case SyncEngine::Status::offline:
            return "offline";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new status is not handled.
    return "?";
}

// Runs a task on the demo's loop until nothing is left to do.
void finish(MainLoop& loop, auto task) {
    (void)spawn(std::move(task));
    // Tasks made by keep and tryUnlock write through references to the caller's locals, so they
    // have to finish before the caller moves on.
    loop.runUntilIdle();
}

// Runs a task and keeps its value.
template <class T>
Task<void> keep(Task<T> task, T& into) {
    // The target must outlive the task. If the task throws, it keeps the value it had.
    into = co_await std::move(task);
}

// The engine and the secret are taken by value, so the coroutine owns them while it is suspended.
// The answer is a reference and must outlive the task.
Task<void> tryUnlock(std::shared_ptr<SyncEngine> engine, std::string secret, std::string& answer) {
    try {
        Task<void> unlocking = engine->unlock(std::move(secret), false);
        co_await std::move(unlocking);
        answer = "unlocked";
    } catch (const SyncEngine::UnlockError& error) {
        // Only a refused unlock becomes an answer; another exception leaves the task as it is.
        answer = std::string("refused (") + error.what() + ")";
    }
}

// Title and body of each study-session reminder in the cloud's plain list.
void printReminders(const DemoCloud& cloud) {
    const auto field = cloud.document().fields.find("sessionPushes");
    // The field is a string that itself holds JSON, so it is parsed a second time. A missing field
    // or one that is not a string counts as an empty list.
    const JSONValue list = field != cloud.document().fields.end() && field->second.stringValue()
                               ? JSONParser::parse(*field->second.stringValue())
                               : JSONValue(JSONValue::Array{});
    if (!list.arrayValue() || list.arrayValue()->empty()) std::puts("    (none)");
    for (const JSONValue& entry : list.arrayValue() ? *list.arrayValue() : JSONValue::Array{}) {
        std::printf("    %s: %s\n", JS::toString(entry["title"]).c_str(), JS::toString(entry["body"]).c_str());
    }
}

// The store is shared with the engine, so it lives as long as either holder needs it.
struct Device {
    std::shared_ptr<LocalStore> store;
    std::shared_ptr<SyncEngine> engine;
};

// Each named field as the cloud holds it, cut to one line.
template <class Names>
void printFields(const DemoCloud& cloud, const Names& names) {
    for (std::string_view name : names) {
        const auto field = cloud.document().fields.find(std::string(name));
        // A name the cloud does not hold prints no line, so the output also shows which fields are
        // absent.
        if (field == cloud.document().fields.end()) continue;
        std::string text;
        if (field->second.stringValue()) {
            // A string is printed as it stands; written as JSON it would gain quotes and escapes.
            text = *field->second.stringValue();
        } else {
            JSONWriter::write(field->second, text);
        }
        // The limit counts bytes: a text of 56 is printed whole, one of 57 is cut to 56 and marked
        // with an ellipsis.
        std::printf("    %-18s %s%s\n", std::string(name).c_str(), text.substr(0, 56).c_str(),
                    text.size() > 56 ? "…" : "");
    }
}

Device makeDevice(const std::filesystem::path& folder, std::shared_ptr<DemoCloud> cloud, PlannerContext context) {
    // Both devices use the same student name, so what keeps their local copies apart is the
    // folder.
    auto store = std::make_shared<LocalStore>(folder, "student", [](const std::string&) {});
    auto engine = SyncEngine::create("student", std::move(cloud), store, std::move(context));
    return {store, engine};
}

// A demo on a virtual loop: a context on its clock, an in-memory cloud and a fresh folder
// for the devices, removed after. The laptop has started and taken `data` in.
struct Scene {
    // The loop and the context are references to locals of playScene, so a scene must not be kept
    // after the scenario returns.
    MainLoop& loop;
    const PlannerContext& context;
    std::shared_ptr<DemoCloud> cloud;
    std::filesystem::path root;
    Device laptop;
};

void playScene(const char* folder, const PlannerData& data, const icu::TimeZone& zone, double now,
               const std::function<void(Scene&)>& play) {
    // mkdtemp writes the real name over the final XXXXXX, so the folder argument must end in those
    // six letters and the string must be writable. If no folder can be made, the scene is skipped.
    std::string pattern = (std::filesystem::temp_directory_path() / folder).string();
    if (!::mkdtemp(pattern.data())) return;
    const std::filesystem::path root = pattern;
    {
        // The inner block destroys the scene and its engines before the folder is removed. Within
        // it the loop is declared first and so destroyed last, after everything that refers to it.
        MainLoop loop(MainLoop::Clock::virtualTime);
        PlannerContext context = PlannerContext::live(zone);
        // The clock starts from the given time and moves with the loop: advancing by 1000 ms makes
        // the context's time 1000 ms later. Copies of the context hold a reference to the loop, so
        // they must not outlive it.
        context.now = [&loop, now] { return now + double(loop.now().count()); };
        auto cloud = std::make_shared<DemoCloud>();
        Scene scene{loop, context, cloud, root, makeDevice(root / "laptop", cloud, context)};
        scene.laptop.engine->start();
        // The laptop loads from the still empty cloud first. The document then goes in as an
        // ordinary edit, which the engine has to upload.
        finish(loop, scene.laptop.engine->load());
        scene.laptop.engine->mutate([&](PlannerData& document) {
            for (std::string_view key : PlannerData::keys) {
                // Keys the document lacks are skipped, not stored as null.
                if (const auto value = data[key]) document.set(key, *value);
            }
        });
        play(scene);
    }
    std::error_code ignored;
    // With an error code passed in, a failed removal is ignored instead of thrown.
    std::filesystem::remove_all(root, ignored);
}

}  // namespace

void runSync(const PlannerData& data, const icu::TimeZone& zone, double now,
             const std::function<void(const PlannerData&)>& printToday) {
    std::puts("\nSync between two devices");
    playScene("talvor-sync-demo-XXXXXX", data, zone, now, [&](Scene& scene) {
        MainLoop& loop = scene.loop;
        DemoCloud& cloud = *scene.cloud;
        SyncEngine& laptop = *scene.laptop.engine;
        std::printf("  laptop: %s\n", statusName(laptop.status()));
        // Gives the pending upload a second of virtual time. The status is printed on both sides
        // of this step to show the change, and no real time is spent waiting.
        loop.advance(std::chrono::milliseconds(1000));
        std::printf("  laptop: %s; the cloud holds %zu fields:\n", statusName(laptop.status()),
                    cloud.document().fields.size());
        printFields(cloud, PlannerData::keys);

        Device phone = makeDevice(scene.root / "phone", scene.cloud, scene.context);
        // Set before start and load, so that what the first load brings is reported as well.
        // Changes that come from the phone's own save are left out.
        phone.engine->setOnApplied([](const std::vector<std::string>& keys, bool fromSave) {
            if (fromSave) return;
            std::string list;
            for (const std::string& key : keys) list += (list.empty() ? "" : ", ") + key;
            std::printf("  phone: Updated from another device (%s)\n", list.c_str());
        });
        phone.engine->start();
        finish(loop, phone.engine->load());
        // Renames the first class. A document with no classes, or with an empty list, stays as it
        // is.
        laptop.mutate([](PlannerData& document) {
            if (JSONValue* classes = document.mutableValue("classes");
                classes && classes->arrayValue() && !classes->arrayValue()->empty()) {
                *classes->mutableElement(0)->mutableMember("name") = JSONValue("Biology (honours)");
            }
        });
        loop.advance(std::chrono::milliseconds(1000));
        // The advance above lets the laptop's rename reach the cloud first; polled any earlier,
        // the phone could find nothing new.
        finish(loop, phone.engine->poll());
        std::printf("  phone: %s; its today view:\n", statusName(phone.engine->status()));
        printToday(phone.engine->data());

        // Every field deleted elsewhere: the laptop says so, keeps its copy, and puts it back.
        cloud.empty();
        // The handler has to be in place before the poll that discovers the loss.
        laptop.setOnEvent([](SyncEngine::Event event) {
            if (event == SyncEngine::Event::accountGone) std::puts("  laptop: the cloud planner is gone");
        });
        finish(loop, laptop.poll());
        std::printf("  laptop: %s: %s\n", statusName(laptop.status()),
                    laptop.lastError() ? laptop.lastError()->what() : "no error");
        // Putting the fields back is a separate, explicit step, and the upload again needs the
        // clock to move before the count is read.
        laptop.restoreDeleted();
        loop.advance(std::chrono::milliseconds(1000));
        std::printf("  laptop, its copy uploaded again: %s; the cloud holds %zu fields again\n",
                    statusName(laptop.status()), cloud.document().fields.size());
    });
}

// Encryption on two devices. The key rounds are lowered so that the demo stays quick; the
// passphrase is the demo's own and never printed.
void runEncryptedSync(const PlannerData& data, const icu::TimeZone& zone, double now,
                      const std::function<void(const PlannerData&)>& printToday) {
    std::puts("\nEncryption on two devices");
    playScene("talvor-sealed-demo-XXXXXX", data, zone, now, [&](Scene& scene) {
        MainLoop& loop = scene.loop;
        const PlannerContext& context = scene.context;
        DemoCloud& cloud = *scene.cloud;
        SyncEngine& laptop = *scene.laptop.engine;
        const std::string passphrase = "demo passphrase";
        // Set before setUpEncryption is given the passphrase.
        laptop.setKeyIterations(1000);
        // A reminder needs a session ahead and a device that takes pushes.
        laptop.mutate([&](PlannerData& document) {
            document.set("pushSubscriptions",
                         JSONValue(JSONValue::Array{JSONObject{{"endpoint", "https://push.example.net/laptop"}}}));
            const std::string tomorrow = context.dates.dayKey(context.dates.addDays(context.now(), 1));
            (void)PlanLive::bookSession("a5", tomorrow, 17 * 60, 45, document, context);
        });
        loop.advance(std::chrono::milliseconds(2000));
        std::puts("  reminders the push service holds, encryption off:");
        printReminders(cloud);

        std::string recoveryCode;
        // The code comes back through keep, as finish itself returns nothing.
        finish(loop, keep(laptop.setUpEncryption(passphrase), recoveryCode));
        // The fields are printed only after this wait, so that the upload made with encryption on
        // has had time to replace the earlier ones.
        loop.advance(std::chrono::milliseconds(2000));
        std::printf("  laptop: encryption on, %s; recovery code to write down: %s\n", statusName(laptop.status()),
                    recoveryCode.c_str());
        std::puts("  the cloud sees:");
        printFields(cloud, std::array<std::string_view, 6>{"crypto", "assignments", "classes", "settings",
                                                           "pushSubscriptions", "sessionPushes"});
        std::puts("  reminders the push service holds, encryption on (titles hidden):");
        printReminders(cloud);

        // The phone starts with a fresh folder, so what it knows of the planner comes from the
        // cloud.
        Device phone = makeDevice(scene.root / "phone", scene.cloud, context);
        phone.engine->start();
        SyncEngine::LoadResult loaded = SyncEngine::LoadResult::error;
        finish(loop, keep(phone.engine->load(), loaded));
        // Printed before any unlock, so the count shows what the phone can display without the
        // passphrase.
        std::printf("  phone: opened %s, %zu assignments shown\n",
                    loaded == SyncEngine::LoadResult::locked ? "locked" : "open",
                    phone.engine->data().assignments().size());
        std::string answer;
        // The wrong attempt comes first on the same engine, so the next one also shows whether a
        // refusal still leaves the phone able to unlock.
        finish(loop, tryUnlock(phone.engine, "a guess", answer));
        std::printf("  phone: a wrong passphrase: %s\n", answer.c_str());
        finish(loop, tryUnlock(phone.engine, passphrase, answer));
        // Compares the two devices' whole planner data, not just the number of assignments.
        std::printf("  phone: the right passphrase: %s; the same planner as the laptop: %s; its today view:\n",
                    answer.c_str(), phone.engine->data() == laptop.data() ? "yes" : "no");
        printToday(phone.engine->data());
    });
}

}  // namespace demo
