#include "examples/SyncDemo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Morvane/Cloud/CloudDocument.h"
#include "Morvane/Cloud/CloudError.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Morvane/Sync/LocalStore.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"

using namespace morvane;

namespace demo {
namespace {

// The demo's cloud: one document in memory, commits checked against its update time.
class DemoCloud : public CloudDocument {
public:
    Task<RemoteDocument> get() override { co_return document_; }
    Task<void> commit(FieldWrites writes, RemoteDocument base) override {
        const bool unchanged = base.exists ? document_.updateTime == base.updateTime : !document_.exists;
        if (!unchanged) throw CloudError(CloudError::Conflict{});
        apply(writes);
        co_return;
    }
    Task<void> patch(FieldWrites writes) override {
        apply(writes);
        co_return;
    }
    const RemoteDocument& document() const { return document_; }

private:
    void apply(const FieldWrites& writes) {
        if (writes.empty()) return;
        for (const auto& [name, write] : writes) {
            if (write.isDelete()) {
                document_.fields.erase(name);
            } else {
                document_.fields[name] = *write.newValue();
            }
        }
        document_.exists = true;
        document_.updateTime = std::to_string(++updates_);
    }
    RemoteDocument document_;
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
    return "?";
}

// Runs a task on the demo's loop until nothing is left to do.
void finish(MainLoop& loop, auto task) {
    (void)spawn(std::move(task));
    loop.runUntilIdle();
}

struct Device {
    std::shared_ptr<LocalStore> store;
    std::shared_ptr<SyncEngine> engine;
};

Device makeDevice(const std::filesystem::path& folder, std::shared_ptr<DemoCloud> cloud, PlannerContext context) {
    auto store = std::make_shared<LocalStore>(folder, "student", [](const std::string&) {});
    auto engine = SyncEngine::create("student", std::move(cloud), store, std::move(context));
    return {store, engine};
}

}  // namespace

void runSync(const PlannerData& data, const icu::TimeZone& zone, double now,
             const std::function<void(const PlannerData&)>& printToday) {
    std::puts("\nSync between two devices");
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-sync-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    const std::filesystem::path root = pattern;
    {
        MainLoop loop(MainLoop::Clock::virtualTime);
        PlannerContext context = PlannerContext::live(zone);
        context.now = [&loop, now] { return now + double(loop.now().count()); };
        auto cloud = std::make_shared<DemoCloud>();

        Device laptop = makeDevice(root / "laptop", cloud, context);
        laptop.engine->start();
        finish(loop, laptop.engine->load());
        laptop.engine->mutate([&](PlannerData& document) {
            for (std::string_view key : PlannerData::keys) {
                if (const auto value = data[key]) document.set(key, *value);
            }
        });
        std::printf("  laptop: %s\n", statusName(laptop.engine->status()));
        loop.advance(std::chrono::milliseconds(1000));
        std::printf("  laptop: %s; the cloud holds %zu fields:\n", statusName(laptop.engine->status()),
                    cloud->document().fields.size());
        for (std::string_view key : PlannerData::keys) {
            const auto field = cloud->document().fields.find(std::string(key));
            if (field == cloud->document().fields.end() || !field->second.stringValue()) continue;
            const std::string& text = *field->second.stringValue();
            std::printf("    %-18s %s%s\n", std::string(key).c_str(), text.substr(0, 56).c_str(),
                        text.size() > 56 ? "…" : "");
        }

        Device phone = makeDevice(root / "phone", cloud, context);
        phone.engine->setOnApplied([](const std::vector<std::string>& keys, bool fromSave) {
            if (fromSave) return;
            std::string list;
            for (const std::string& key : keys) list += (list.empty() ? "" : ", ") + key;
            std::printf("  phone: Updated from another device (%s)\n", list.c_str());
        });
        phone.engine->start();
        finish(loop, phone.engine->load());
        laptop.engine->mutate([](PlannerData& document) {
            if (JSONValue* classes = document.mutableValue("classes");
                classes && classes->arrayValue() && !classes->arrayValue()->empty()) {
                *classes->mutableElement(0)->mutableMember("name") = JSONValue("Biology (honours)");
            }
        });
        loop.advance(std::chrono::milliseconds(1000));
        finish(loop, phone.engine->poll());
        std::printf("  phone: %s; its today view:\n", statusName(phone.engine->status()));
        printToday(phone.engine->data());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace demo
