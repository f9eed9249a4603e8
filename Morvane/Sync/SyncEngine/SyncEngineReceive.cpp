// Copies of the cloud document fetched by the owner: the newest waits, one apply at a time
// merges each changed key into what the student is editing.

#include <algorithm>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

namespace morvane {
namespace {

constexpr double kCatchUpQuietMs = 3000;

}  // namespace

void SyncEngine::receive(RemoteDocument document) {
    // A copy handed in by the owner counts as read now, whatever commit is on its way.
    receiveRead(std::move(document), flush_.commitsSent);
}

void SyncEngine::receiveRead(RemoteDocument document, std::uint64_t stamp) {
    if (!life_.ready || life_.suspended) return;
    if (holdsPlanner(document)) {
        keepLatest(std::move(document), stamp);
        return;
    }
    if (life_.hadDoc) accountGone();
}

void SyncEngine::keepLatest(RemoteDocument document, std::uint64_t stamp) {
    assign(receiving_.latestDoc, std::optional<RemoteDocument>(std::move(document)), "latestDoc");
    receiving_.latestDocStamp = stamp;
    if (!receiving_.applyQueued) queueApply();
}

void SyncEngine::queueApply() {
    assign(receiving_.applyQueued, true, "applyQueued");
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    (void)exclusive([weak] { return runQueuedApply(weak); });
}

Task<void> SyncEngine::runQueuedApply(std::weak_ptr<SyncEngine> weak) {
    const std::shared_ptr<SyncEngine> engine = weak.lock();
    if (!engine) co_return;
    engine->assign(engine->receiving_.applyQueued, false, "applyQueued");
    std::optional<RemoteDocument> document = std::move(engine->receiving_.latestDoc);
    engine->receiving_.latestDoc.reset();
    engine->notify("latestDoc");
    // A copy read before one of this engine's commits settled is no newer than what that
    // commit's flush merged; applied now it would take back the bases the commit set.
    if (document && engine->receiving_.latestDocStamp == engine->readStamp()) engine->applyRemote(*document);
}

std::optional<std::string> SyncEngine::agreedKeyRecord(const RemoteDocument& document) {
    const auto crypto = document.field("crypto");
    const auto cryptoPresent = document.fields.find("crypto");
    std::string remoteCrypto = syncStable(cryptoPresent != document.fields.end() ? cryptoPresent->second : JSONValue());
    const std::string localCrypto = syncStable(crypto_.record ? crypto_.record->json() : JSONValue());
    if ((crypto && !crypto_.masterKey) || (crypto_.masterKey && !crypto_.record && !crypto) ||
        remoteCrypto != localCrypto) {
        requestFlush();  // the flush settles the key record
        return std::nullopt;
    }
    return remoteCrypto;
}

void SyncEngine::applyRemote(const RemoteDocument& document) {
    if (!canReachCloud()) return;
    // Nothing of such a copy is taken in: the flush stops the uploads and says why. While they
    // are stopped, a copy that looks sound again lets a flush find out whether to go on.
    const bool offElsewhere = turnedOffElsewhere(document.fields);
    if (offElsewhere != crypto_.offElsewhere) requestFlush();
    if (offElsewhere || crypto_.offElsewhere) return;
    const BasesBatch batch(*this);
    assign(serverSeen_, true, "serverSeen");
    assign(life_.hadDoc, true, "hadDoc");

    const std::optional<std::string> remoteCrypto = agreedKeyRecord(document);
    if (!remoteCrypto) {
        // The flush settles the record and writes back what the cloud lost meanwhile.
        if (std::any_of(PlannerData::keys.begin(), PlannerData::keys.end(),
                        [&](std::string_view key) { return !document.field(key) && lostFromCloud(key); })) {
            keepLostUnsent();
        }
        return;
    }
    settleInDoubt(document);

    std::vector<std::string> changed;
    // A plain value over a sealed one is sealed again at once; a field gone may only be missing
    // from a copy older than this device's last commit, and the next flush writes it anyway.
    const std::vector<std::string> unvouched = unvouchedKeys(document.fields, agreedTexts());
    bool needFlush = std::any_of(unvouched.begin(), unvouched.end(),
                                 [&](const std::string& key) { return document.field(key).has_value(); });
    std::optional<PlanVersions> plan;
    bool lost = false;
    const SyncFields::Copy copy = SyncFields::copyOf(document.fields, crypto_.masterKey);
    if (copy.lineages.garbled) {
        setLastError(lineagesGarbledError());
        needFlush = true;
    }
    for (std::string_view key : PlannerData::keys) {
        const auto remote = document.field(key);
        if (!remote) {
            lost |= lostFromCloud(key);
            continue;
        }
        if (std::find(unvouched.begin(), unvouched.end(), key) != unvouched.end()) continue;
        const std::optional<Taken> taken = applyRemoteKey(key, remote, copy, plan);
        if (!taken) {
            // What was merged before this key stays merged: save it and tell the owner, or a
            // restart would meet the new bases with a stale cache and undo the other device's
            // change. The key record is left as it was.
            if (!changed.empty()) afterApply(changed, false);
            requestFlush();
            return;
        }
        needFlush |= taken->flush;
        lost |= taken->keep;
        if (taken->changed) changed.emplace_back(key);
    }
    endApply(changed, *remoteCrypto, lost, needFlush);
}

std::optional<SyncEngine::Taken> SyncEngine::applyRemoteKey(std::string_view key, OptionalRef<const JSONValue> remote,
                                                            const SyncFields::Copy& copy,
                                                            std::optional<PlanVersions>& plan) {
    const std::string name(key);
    std::optional<Base> base;
    if (const auto found = base_.bases.find(name); found != base_.bases.end()) base = found->second;
    const bool inNoBase = base_.noBase.contains(name);
    const auto text = remote->stringValue();
    const std::optional<std::string> lineage = copy.lineages.of(key);
    if (text && base && !inNoBase && text::equal(*text, base->raw)) {
        // The very copy agreed: whatever lineage it is on now holds all this device saw.
        if (lineage && !lineage->empty() && base->lineage != lineage) setBase(key, remote, base->val, lineage);
        return Taken{};
    }
    if (!text) return Taken{};
    std::optional<JSONValue> value;
    try {
        value = SyncFields::decode(remote, crypto_.masterKey);
    } catch (const SyncFields::UnreadableEnvelope&) {
        return std::nullopt;
    }
    if (!value) return Taken{};
    if (inNoBase) {
        setBase(key, remote, value, lineage);
        return Taken{};
    }
    if (base && base->val == *value) {
        setBase(key, remote, base->val, lineage);
        return Taken{};
    }
    const SyncFields::Against against =
        base ? SyncFields::baseAgainst(key, {base->raw, base->val, base->lineage}, value, *text, copy)
             : SyncFields::Against{};
    return takeChanged(key, remote, *value, base ? &*base : nullptr, lineage,
                       {against.base, against.writer == SyncFields::Writer::sawBase}, plan);
}

SyncEngine::Taken SyncEngine::takeChanged(std::string_view key, OptionalRef<const JSONValue> field,
                                          const JSONValue& value, const Base* base,
                                          const std::optional<std::string>& lineage, const MergeBase& against,
                                          std::optional<PlanVersions>& plan) {
    Taken taken;
    const std::optional<JSONValue> local = data_[key];
    // Kept as the base's lineage, so that the flush tells the replay too and begins a new one.
    const bool replayed = base && SyncFields::replayed(base->lineage, lineage);
    if (replayed) setLastError(lineagesGarbledError());
    const std::optional<JSONValue>& mergeBase = against.base;
    if (key == "plan" && mergeBase) plan = PlanVersions{mergeBase, local, value};
    std::optional<JSONValue> mergeRemote = value;
    if (key == "focus" && mergeBase && plan)
        mergeRemote = SyncMerge::fixTicks(plan->base, plan->local, plan->remote, value);
    std::optional<JSONValue> merged = SyncMerge::merge(key, mergeBase, local, mergeRemote);
    const bool seen = !base || against.seen;
    setBase(key, field, value, replayed ? base->lineage : lineage);
    if (!merged || !(*merged == value)) {
        taken.flush = true;
        // What a writer that never saw it left out goes back up, also after a restart.
        taken.keep = !seen;
    }
    if (!syncEqual(merged, local)) {
        data_.set(key, std::move(merged));
        dataChanged();
        taken.changed = true;
    }
    return taken;
}

void SyncEngine::endApply(const std::vector<std::string>& changed, const std::string& remoteCrypto, bool lost,
                          bool needFlush) {
    setBaseCrypto(remoteCrypto);
    if (!changed.empty()) afterApply(changed, false);
    if (lost) keepLostUnsent();
    if (needFlush || lost) requestFlush();
}

void SyncEngine::keepLostUnsent() {
    // Unsent until it is back: a restart writes it too, and nothing says "synced" meanwhile.
    saveLocally(false, true);
    setStatus(Status::syncing);
}

bool SyncEngine::lostFromCloud(std::string_view key) const {
    // What this device holds of a key it has agreed on, with the cloud's field gone: a copy that
    // lacks it is the cloud losing it, never the student deleting it, so the flush writes it back.
    const auto base = base_.bases.find(std::string(key));
    return base != base_.bases.end() && !base_.noBase.contains(base->first) && data_[key].has_value();
}

Task<void> SyncEngine::poll() {
    if (!canReachCloud()) co_return;
    std::optional<RemoteDocument> document;
    std::exception_ptr failure;
    const std::uint64_t stamp = readStamp();
    try {
        Task<RemoteDocument> reading = cloud_->get();
        document = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // An answer that arrives after a lock, a stop or a reset belongs to a state that is gone.
    if (!canReachCloud()) co_return;
    if (failure) {
        applyFailure(failure, true);
        co_return;
    }
    receiveRead(std::move(*document), stamp);
    // A document found gone or emptied ended the sync state, and said so.
    if (!canReachCloud()) co_return;
    // While held, a read is no success: the word stays until the hold ends.
    if (crypto_.offElsewhere) co_return;
    setLastError(std::nullopt);
    const bool pending = hasUnsentChanges();
    if (!pending) assign(lastSynced_, std::optional<double>(now()), "lastSynced");
    if (status_ == Status::offline || status_ == Status::error) {
        setStatus(pending ? Status::syncing : Status::synced);
        flushIfPending();
    }
}

Task<void> SyncEngine::catchUp(bool force) {
    if (!canReachCloud()) co_return;
    const double at = now();
    if (!force && at - receiving_.catchUpAt < kCatchUpQuietMs) co_return;
    assign(receiving_.catchUpAt, at, "catchUpAt");
    flushIfPending();
    std::optional<RemoteDocument> document;
    const std::uint64_t stamp = readStamp();
    try {
        Task<RemoteDocument> reading = cloud_->get();
        document = co_await std::move(reading);
    } catch (const CloudError& error) {
        // Only a lost network shows; the next poll reports the rest.
        if (error.is<CloudError::Offline>()) setStatus(Status::offline);
    } catch (...) {}
    if (!document || !canReachCloud() || !holdsPlanner(*document)) co_return;
    keepLatest(std::move(*document), stamp);
}

void SyncEngine::suspend() {
    assign(life_.suspended, true, "suspended");
    tasks_.save.cancel();
    notify("saveTask");
    tasks_.retry.cancel();
    notify("retryTask");
}

void SyncEngine::resume() {
    assign(life_.suspended, false, "suspended");
    requestFlush();
}

void SyncEngine::stop() {
    suspend();
    tasks_.sessionPush.cancel();
    notify("sessionPushTask");
}

}  // namespace morvane
