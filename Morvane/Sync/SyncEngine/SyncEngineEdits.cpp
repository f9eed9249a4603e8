// Local edits: saved at once, sent half a second after the last one, retried with back-off.

#include <algorithm>
#include <chrono>

#include "Morvane/Logic/PlanSync.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"

namespace morvane {
namespace {

// Carries a local edit from memory to disk and on to a queued flush. mutateIfChanged hands a real
// change to persist, which writes the cache and the pending mark before it arms the save timer.
// That timer, the retry timer and flushIfPending all meet in requestFlush, which keeps at most one
// flush waiting on the task chain. Timers and queued tasks hold only weak pointers, so none of
// them keeps the engine alive.
constexpr MainLoop::Duration kSaveDelay{500};
// Retries double from 5 s up to 2 minutes.
constexpr double kFirstRetryMs = 5000;
constexpr double kLongestRetryMs = 120000;

}  // namespace

void SyncEngine::mutateIfChanged(const std::function<bool(PlannerData&)>& change) {
    bool changed = false;
    try {
        changed = change(data_);
    } catch (...) {
        // A change that throws may have altered part of the data already, so this is announced,
        // though nothing is persisted.
        dataChanged();
        throw;
    }
    dataChanged();
    if (changed) persist();
}

void SyncEngine::persist() {
    // Locked at start-up (also by a record that is no record): the view is empty, not the planner.
    if ((isLocked() || crypto_.lockedDoc) && !crypto_.lockedMid) return;
    if (!life_.ready && !life_.earlyCacheOk) return;
    (void)PlannerLogic::planSyncFromAssignments(data_);
    dataChanged();
    saveLocally(true, true);
    scheduleSessionPushesSoon();
    // Held for another key, nothing goes up: the status keeps saying why.
    if (!crypto_.changedElsewhere) setStatus(Status::syncing);
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    tasks_.save.schedule(kSaveDelay, [weak] {
        if (const auto engine = weak.lock()) engine->requestFlush();
    });
    notify("saveTask");
}

void SyncEngine::saveLocally(bool document, bool pending) {
    // What an earlier call failed to write is added to this one, so even saveLocally(false, false)
    // tries it again.
    document |= localSave_.unsavedDocument;
    pending |= localSave_.unsavedPending;
    std::error_code failure;
    if (document) {
        failure = store_->saveCache(data_);
        localSave_.unsavedDocument = bool(failure);
    }
    if (pending) {
        const std::error_code marked = store_->setPending(true);
        localSave_.unsavedPending = bool(marked);
        if (!failure) failure = marked;
    }
    if (failure) {
        localSave_.failure =
            CloudError::server(0, "Your changes couldn't be saved on this computer (" + failure.message() +
                                      "). They are kept while Talvor Planner stays open, and saving "
                                      "is tried again with every change.");
        assign(lastError_, localSave_.failure, "lastError");
    } else if (localSave_.failure) {
        // Cleared only while it is still the save failure: a later error from elsewhere stays.
        if (lastError_ == localSave_.failure) clear(lastError_, "lastError");
        localSave_.failure.reset();
    }
}

void SyncEngine::requestFlush() {
    tasks_.save.cancel();
    notify("saveTask");
    // The flush already waiting reads the data when it runs, so it carries newer edits too.
    if (flush_.queued) return;
    assign(flush_.queued, true, "flushQueued");
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    (void)tasks_.chain.append([weak] { return runQueuedFlush(weak); });
    notify("chain");
}

Task<void> SyncEngine::runQueuedFlush(std::weak_ptr<SyncEngine> weak) {
    const std::shared_ptr<SyncEngine> engine = weak.lock();
    if (!engine) co_return;
    // Cleared before the flush starts, so that an edit made while it runs can queue another behind
    // it.
    engine->assign(engine->flush_.queued, false, "flushQueued");
    Task<bool> flushing = engine->flushNow(false, std::nullopt);
    (void)co_await std::move(flushing);
}

void SyncEngine::scheduleRetry() {
    tasks_.retry.cancel();
    // From 0 the waits run 5, 10, 20, 40, 80, then 120 s, as 160 is capped; a successful flush
    // sets the delay back to 0.
    assign(flush_.retryDelay, std::min(std::max(2 * flush_.retryDelay, kFirstRetryMs), kLongestRetryMs), "retryDelay");
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    tasks_.retry.schedule(MainLoop::Duration(static_cast<std::int64_t>(flush_.retryDelay)), [weak] {
        if (const auto engine = weak.lock()) engine->requestFlush();
    });
    notify("retryTask");
}

void SyncEngine::flushIfPending() {
    if (life_.ready && hasUnsentChanges()) requestFlush();
}

}  // namespace morvane
