// The study-session reminder list, kept in two plain fields of the cloud document beside the
// flush, and direct writes of plain fields.

#include <algorithm>
#include <chrono>

#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/SessionPushes.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"

namespace morvane {
namespace {

constexpr MainLoop::Duration kPushDelay{1500};

}  // namespace

void SyncEngine::scheduleSessionPushesSoon() {
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    tasks_.sessionPush.schedule(kPushDelay, [weak] { return runSessionPushes(weak); });
    notify("sessionPushTask");
}

Task<void> SyncEngine::runSessionPushes(std::weak_ptr<SyncEngine> weak) {
    const std::shared_ptr<SyncEngine> engine = weak.lock();
    if (!engine) co_return;
    Task<void> syncing = engine->syncSessionPushes();
    co_await std::move(syncing);
}

Task<void> SyncEngine::syncSessionPushes() {
    // A transfer cannot be aborted: an upload waits for the one still in flight, then decides
    // afresh, so the newer list is the one that stays.
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    TaskHandle<void> upload = tasks_.pushUploads.append([weak] { return uploadSessionPushes(weak); });
    co_await upload;
}

Task<void> SyncEngine::uploadSessionPushes(std::weak_ptr<SyncEngine> weak) {
    const std::shared_ptr<SyncEngine> engine = weak.lock();
    if (!engine) co_return;
    SyncEngine& self = *engine;
    if (self.isLocked() || !self.serverSeen_ || self.life_.suspended || !self.life_.ready) co_return;
    // The reminder bodies name the class, so the list is hidden unless both the assignments
    // and the classes are kept plain anyway.
    const std::vector<std::string> plain = self.data_.plainKeys();
    const auto isPlain = [&](std::string_view key) {
        return std::find(plain.begin(), plain.end(), key) != plain.end();
    };
    const bool hidden = self.crypto_.masterKey && !(isPlain("assignments") && isPlain("classes"));
    const JSONValue::Array list = SessionPushes::enabled(self.data_)
                                      ? SessionPushes::build(self.data_, self.context_, hidden)
                                      : JSONValue::Array();
    const std::string signature = SessionPushes::signature(list);
    if (self.store_->sessionPushSignature() == signature) co_return;
    FieldWrites fields;
    if (list.empty()) {
        fields.emplace("sessionPushAt", FieldWrite::deleteField());
        fields.emplace("sessionPushes", FieldWrite::deleteField());
    } else {
        const auto at = list.front()["at"];
        fields.emplace("sessionPushAt", FieldWrite::value(at ? *at : JSONValue()));
        std::string text;
        JSONWriter::write(JSONValue(list), text);
        fields.emplace("sessionPushes", FieldWrite::value(JSONValue(std::move(text))));
    }
    std::string failure;
    try {
        Task<void> patching = self.cloud_->patch(std::move(fields));
        co_await std::move(patching);
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown failure";
    }
    if (!failure.empty()) {
        self.observers_.log("Talvor Planner: study session reminders not scheduled: " + failure);
        co_return;
    }
    self.store_->setSessionPushSignature(signature);
}

Task<void> SyncEngine::patchPlainFields(FieldWrites fields) {
    Task<void> patching = cloud_->patch(std::move(fields));
    co_await std::move(patching);
}

}  // namespace morvane
