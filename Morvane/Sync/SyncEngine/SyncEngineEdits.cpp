// Local edits: saved at once, sent half a second after the last one, retried with back-off.

#include <algorithm>
#include <chrono>

#include "Morvane/Logic/PlanSync.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"

namespace morvane {
namespace {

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
        dataChanged();
        throw;
    }
    dataChanged();
    if (changed) persist();
}

void SyncEngine::persist() {
    // Locked at start-up (also by a record that is no record): the view is empty, not the planner.
    if ((isLocked() || lockedDoc_) && !lockedMid_) return;
    if (!ready_ && !earlyCacheOk_) return;
    (void)PlannerLogic::planSyncFromAssignments(data_);
    dataChanged();
    saveLocally(true, true);
    scheduleSessionPushesSoon();
    setStatus(Status::syncing);
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    saveTask_.schedule(kSaveDelay, [weak] {
        if (const auto engine = weak.lock()) engine->requestFlush();
    });
    notify("saveTask");
}

void SyncEngine::saveLocally(bool document, bool pending) {
    document |= unsavedDocument_;
    pending |= unsavedPending_;
    std::error_code failure;
    if (document) {
        failure = store_->saveCache(data_);
        unsavedDocument_ = bool(failure);
    }
    if (pending) {
        const std::error_code marked = store_->setPending(true);
        unsavedPending_ = bool(marked);
        if (!failure) failure = marked;
    }
    if (failure) {
        saveFailure_ = CloudError::server(0, "Your changes couldn't be saved on this computer (" + failure.message() +
                                                 "). They are kept while Talvor Planner stays open, and saving "
                                                 "is tried again with every change.");
        assign(lastError_, saveFailure_, "lastError");
    } else if (saveFailure_) {
        if (lastError_ == saveFailure_) clear(lastError_, "lastError");
        saveFailure_.reset();
    }
}

void SyncEngine::requestFlush() {
    saveTask_.cancel();
    notify("saveTask");
    if (flushQueued_) return;
    assign(flushQueued_, true, "flushQueued");
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    (void)chain_.append([weak] { return runQueuedFlush(weak); });
    notify("chain");
}

Task<void> SyncEngine::runQueuedFlush(std::weak_ptr<SyncEngine> weak) {
    const std::shared_ptr<SyncEngine> engine = weak.lock();
    if (!engine) co_return;
    engine->assign(engine->flushQueued_, false, "flushQueued");
    Task<bool> flushing = engine->flushNow(false, std::nullopt);
    (void)co_await std::move(flushing);
}

void SyncEngine::scheduleRetry() {
    retryTask_.cancel();
    assign(retryDelay_, std::min(std::max(2 * retryDelay_, kFirstRetryMs), kLongestRetryMs), "retryDelay");
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    retryTask_.schedule(MainLoop::Duration(static_cast<std::int64_t>(retryDelay_)), [weak] {
        if (const auto engine = weak.lock()) engine->requestFlush();
    });
    notify("retryTask");
}

void SyncEngine::flushIfPending() {
    if (ready_ && hasUnsentChanges()) requestFlush();
}

}  // namespace morvane
