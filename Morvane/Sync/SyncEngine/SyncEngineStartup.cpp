// Start-up: the document from the cache at once, then one read of the cloud decides whether
// the account is usable, locked, gone, empty or unreachable.

#include <algorithm>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

namespace morvane {
namespace {

using Fields = std::unordered_map<std::string, JSONValue>;

OptionalRef<const JSONValue> fieldIn(const Fields& fields, std::string_view name) {
    const auto found = fields.find(std::string(name));
    return found == fields.end() ? OptionalRef<const JSONValue>() : OptionalRef<const JSONValue>(&found->second);
}

// The cloud's "crypto" field, when the document exists and has one.
OptionalRef<const JSONValue> cryptoField(const RemoteDocument& document) {
    return document.exists ? fieldIn(document.fields, "crypto") : OptionalRef<const JSONValue>();
}

std::string cryptoTextOf(const Fields* fields) {
    const auto crypto = fields ? fieldIn(*fields, "crypto") : OptionalRef<const JSONValue>();
    return syncStable(crypto ? *crypto : JSONValue());
}

}  // namespace

void SyncEngine::start() {
    data_ = PlannerData();
    dataChanged();
    hydrate();
}

void SyncEngine::hydrate() {
    const auto cache = store_->loadCache();
    if (!cache) return;
    for (std::string_view key : PlannerData::keys) {
        const auto found = cache->find(key);
        if (found != cache->end()) data_.set(key, found->second);
    }
    (void)PlanScheduler::normalizePlanSessions(data_);
    (void)PlannerLogic::normalizeFocus(data_);
    normalizeGpa();
    dataChanged();
}

void SyncEngine::markReady() {
    assign(life_.earlyCacheOk, true, "earlyCacheOk");
    if (life_.ready) return;
    assign(life_.ready, true, "ready");
    if (hasUnsentChanges()) requestFlush();
}

void SyncEngine::keysFromStore(const std::optional<SymmetricKey>& deviceKey) {
    const std::optional<std::string> storedCrypto = store_->baseCrypto();
    if (std::optional<CryptoRecord> unsent = unsentRecord(); unsent && deviceKey) {
        assign(crypto_.record, std::move(unsent), "cryptoRecord");
        assign(crypto_.masterKey, deviceKey, "masterKey");
    } else if (!storedCrypto) {
        assign(crypto_.masterKey, deviceKey, "masterKey");
    } else if (*storedCrypto != "null") {
        assign(crypto_.record, storedRecord(), "cryptoRecord");
        assign(crypto_.masterKey, deviceKey, "masterKey");
    }
}

std::optional<JSONValue> SyncEngine::decodeQuietly(OptionalRef<const JSONValue> field) const {
    try {
        return SyncFields::decode(field, crypto_.masterKey);
    } catch (const SyncFields::UnreadableEnvelope&) {
        return std::nullopt;
    }
}

Task<SyncEngine::LoadResult> SyncEngine::load() {
    const LoadStart start = beginLoad();
    const std::optional<SymmetricKey>& deviceKey = start.deviceKey;
    RemoteDocument document;
    std::exception_ptr failure;
    try {
        document = co_await cloud_->get();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return loadOffline(failure, start);

    const Fields* fields = document.exists ? &document.fields : nullptr;
    assign(serverSeen_, true, "serverSeen");
    const std::optional<CryptoRecord> last = storedRecord();
    // A document without planner data is none to lose: this device's planner goes up into it.
    const bool holdsData = holdsPlanner(document, deviceKey && last && last->isUsable());
    assign(life_.hadDoc, holdsData, "hadDoc");
    if (!holdsData && store_->hasStoredBases()) {
        // A restore uploads the planner sealed as it was, under the record and key of the last sync.
        keysFromStore(deviceKey);
        sayCloudPlannerGone();
        co_return LoadResult::gone;
    }
    const RecordVerdict verdict = takeRecordAtStart(document, deviceKey);
    if (verdict == RecordVerdict::changedElsewhere) {
        // The planner stays readable from the cache, and merges with the new key's fields once
        // the student unlocks with the new passphrase.
        restoreSyncBase(nullptr, deviceKey, nullptr);
        holdForNewKey(document, deviceKey);
        co_return LoadResult::locked;
    }
    takeUnsentRecord(document, deviceKey);
    if (!takeKeyAtStart(document, deviceKey)) co_return LoadResult::locked;
    if (heldOffElsewhere(document)) co_return LoadResult::error;
    // What a writer without the key unsealed, and what the cloud lost, is read as it was last
    // agreed and written again.
    const std::vector<std::string> agreedOnly = fields ? agreedOnlyKeys(*fields) : std::vector<std::string>();
    if (life_.pendingAtStart) co_return resumeWithPending(fields);
    forgetPlainDeviceKey();
    co_return takeFirstRead(document, verdict, agreedOnly);
}

std::vector<std::string> SyncEngine::agreedOnlyKeys(const Fields& fields) const {
    std::vector<std::string> keys = unvouchedKeys(fields, storedTexts());
    for (std::string_view key : PlannerData::keys) {
        if (JS::truthy(fieldIn(fields, key))) continue;
        if (store_->base(key) && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.emplace_back(key);
    }
    return keys;
}

SyncEngine::LoadStart SyncEngine::beginLoad() {
    clear(crypto_.masterKey, "masterKey");
    clear(crypto_.record, "cryptoRecord");
    clear(crypto_.lockedDoc, "lockedDoc");
    clear(crypto_.oldKey, "oldKey");
    // A commit whose answer the last run never got is still settled by the first read.
    std::optional<InDoubt> carried = storedInDoubt();
    reset();
    if (carried) keepInDoubt(std::move(*carried));
    const bool cached = store_->hasCache();
    assign(life_.earlyCacheOk, cached, "earlyCacheOk");
    if (cached) {
        assign(life_.pendingAtStart, store_->pending(), "pendingAtStart");
    } else {
        data_ = PlannerData();
        dataChanged();
        assign(life_.pendingAtStart, false, "pendingAtStart");
    }
    assign(life_.bootSnap, cached ? std::optional<PlannerData>(data_) : std::nullopt, "bootSnap");
    LoadStart start{cached, store_->loadDeviceKey()};
    setStatus(Status::syncing);
    return start;
}

SyncEngine::LoadResult SyncEngine::loadOffline(std::exception_ptr failure, const LoadStart& start) {
    applyFailure(failure, false);
    if (!start.cached) {
        data_ = PlannerData();
        dataChanged();
        return LoadResult::unreachable;
    }
    raise(Event::workingOffline);
    keysFromStore(start.deviceKey);
    if (crypto_.record && !crypto_.masterKey) {
        clear(crypto_.lockedDoc, "lockedDoc");
        return LoadResult::locked;
    }
    const std::optional<PlannerData> snapshot = life_.pendingAtStart ? std::nullopt : life_.bootSnap;
    restoreSyncBase(nullptr, start.deviceKey, snapshot ? &*snapshot : nullptr);
    markReady();
    return LoadResult::error;
}

SyncEngine::RecordVerdict SyncEngine::takeRecordAtStart(const RemoteDocument& document,
                                                        const std::optional<SymmetricKey>& deviceKey) {
    const Fields* fields = document.exists ? &document.fields : nullptr;
    const auto crypto = cryptoField(document);
    std::optional<CryptoRecord> record;
    if (JS::truthy(crypto)) {
        record = recordInForce(*crypto, storedRecord());
    } else if (fields && SyncFields::anySealed(*fields)) {
        // The record is gone but the fields are sealed: the last good one stays in force.
        record = storedRecord();
        if (record && !record->isUsable()) record.reset();
    }
    // A device holding the key takes a different record only when the planner's fields prove it.
    RecordVerdict verdict = RecordVerdict::take;
    if (const std::optional<CryptoRecord> last = storedRecord();
        record && deviceKey && JS::truthy(crypto) && last && last->isUsable()) {
        verdict = judgeRecord(*crypto, *fields, *deviceKey, *last, store_->baseCrypto());
        if (verdict == RecordVerdict::keepOwn) record = last;  // the first flush writes it back
        if (verdict == RecordVerdict::take) notePassphraseChange(last, record);
    }
    assign(crypto_.record, std::move(record), "cryptoRecord");
    return verdict;
}

void SyncEngine::takeUnsentRecord(const RemoteDocument& document, const std::optional<SymmetricKey>& deviceKey) {
    // A record made or rewrapped here that the cloud never took goes up with the next flush,
    // unless the cloud now holds a record this device's key does not open.
    std::optional<CryptoRecord> unsent = unsentRecord();
    if (!unsent || !deviceKey) return;
    if (!crypto_.record || keyOpens(document, *deviceKey)) {
        assign(crypto_.record, std::move(unsent), "cryptoRecord");
    } else {
        forgetUnsentRecord(std::nullopt);
    }
}

bool SyncEngine::takeKeyAtStart(const RemoteDocument& document, const std::optional<SymmetricKey>& deviceKey) {
    const auto lockAtStart = [this, &document] {
        data_ = PlannerData();
        dataChanged();
        assign(crypto_.lockedDoc, std::optional<RemoteDocument>(document), "lockedDoc");
        setStatus(Status::idle);
        return false;
    };
    if (!crypto_.record && JS::truthy(cryptoField(document))) {
        // Something that is not a record where the record belongs: the fields may be sealed all
        // the same. Taken as plain, they would leave this device an empty planner whose next
        // save deletes the real one, and the device key would be forgotten. Unless the device
        // key reads them, the document stays unread, as under a record no key opens.
        if (!deviceKey || !keyOpens(document, *deviceKey)) return lockAtStart();
        assign(crypto_.masterKey, deviceKey, "masterKey");
    } else if (!crypto_.record) {
        if (deviceKey) assign(crypto_.oldKey, deviceKey, "oldKey");
    } else {
        if (deviceKey && keyOpens(document, *deviceKey)) {
            assign(crypto_.masterKey, deviceKey, "masterKey");
        } else if (deviceKey) {
            assign(crypto_.oldKey, deviceKey, "oldKey");
        }
        if (!crypto_.masterKey) return lockAtStart();
    }
    return true;
}

bool SyncEngine::heldOffElsewhere(const RemoteDocument& document) {
    const Fields* fields = document.exists ? &document.fields : nullptr;
    // The record gone from a planner this device last synced encrypted, with nothing sealed left,
    // or a plain settings naming more keys plain: the device keeps its key and its planner and
    // waits for its student, as while running.
    const auto offElsewhere = [&] {
        return docHasData(fields) && turnedOffElsewhere(*fields, store_->baseCrypto(), storedTexts());
    };
    if (!crypto_.record && crypto_.oldKey && !JS::truthy(cryptoField(document))) {
        if (std::optional<CryptoRecord> last = storedRecord(); last && last->isUsable()) {
            assign(crypto_.record, std::move(last), "cryptoRecord");
            assign(crypto_.masterKey, crypto_.oldKey, "masterKey");
            if (!offElsewhere()) {
                clear(crypto_.record, "cryptoRecord");
                clear(crypto_.masterKey, "masterKey");
            }
        }
    }
    if (!offElsewhere()) return false;
    clear(crypto_.oldKey, "oldKey");
    // The record this device last synced stays in force, not whatever the cloud holds now.
    if (std::optional<CryptoRecord> last = storedRecord(); last && last->isUsable()) {
        assign(crypto_.record, std::move(last), "cryptoRecord");
    }
    const std::optional<PlannerData> snapshot = life_.pendingAtStart ? std::nullopt : life_.bootSnap;
    restoreSyncBase(nullptr, std::nullopt, snapshot ? &*snapshot : nullptr);
    holdForSwitchOff();
    markReady();
    return true;
}

void SyncEngine::forgetPlainDeviceKey() {
    if (crypto_.record || !crypto_.oldKey) return;
    store_->clearDeviceKey();
    clear(crypto_.oldKey, "oldKey");
}

SyncEngine::LoadResult SyncEngine::resumeWithPending(const Fields* fields) {
    hydrate();
    const Fields none;
    restoreSyncBase(fields ? fields : &none, crypto_.oldKey, nullptr);
    if (!base_.baseCrypto) setBaseCrypto(cryptoTextOf(fields));
    forgetPlainDeviceKey();
    markReady();
    raise(Event::syncingOfflineChanges);
    return LoadResult::ok;
}

std::optional<PlannerData> SyncEngine::editedSinceBoot() const {
    if (!life_.bootSnap) return std::nullopt;
    for (std::string_view key : PlannerData::keys) {
        if (!syncEqual(data_[key], (*life_.bootSnap)[key])) return data_;
    }
    return std::nullopt;
}

SyncEngine::LoadResult SyncEngine::takeFirstRead(const RemoteDocument& document, RecordVerdict verdict,
                                                 const std::vector<std::string>& agreedOnly) {
    std::optional<PlannerData> local = editedSinceBoot();
    data_ = PlannerData();
    dataChanged();
    if (!document.exists) {
        if (local) {
            for (std::string_view key : PlannerData::keys) {
                if (const auto value = (*local)[key]) data_.set(key, *value);
            }
            dataChanged();
        }
        setBaseCrypto(syncStable(JSONValue()));
        if (local) saveLocally(false, true);
        markReady();
        setStatus(Status::synced);
        return LoadResult::empty;
    }
    std::optional<Boot> boot;
    if (local) boot = Boot{*life_.bootSnap, std::move(*local)};
    const PlannerData* kept = life_.bootSnap ? &*life_.bootSnap : nullptr;
    if (agreedOnly.empty()) {
        (void)applyRemoteDoc(document.fields, boot, kept);
        if (verdict == RecordVerdict::keepOwn) requestFlush();
        return LoadResult::ok;
    }
    Fields agreed = document.fields;
    for (const std::string& key : agreedOnly) agreed.insert_or_assign(key, JSONValue(*store_->base(key)));
    (void)applyRemoteDoc(agreed, boot, kept, &document.fields);
    // Not in the cloud as held here until the flush writes it.
    if (status_ == Status::synced) {
        keepLostUnsent();
    } else {
        saveLocally(false, true);
    }
    requestFlush();
    return LoadResult::ok;
}

std::optional<CryptoRecord> SyncEngine::storedRecord() const {
    const std::optional<std::string> text = store_->baseCrypto();
    if (!text) return std::nullopt;
    const std::optional<JSONValue> parsed = JSONParser::parseOrNothing(*text);
    if (!parsed) return std::nullopt;
    return CryptoRecord::from(*parsed);
}

void SyncEngine::restoreSyncBase(const Fields* fields, const std::optional<SymmetricKey>& oldKey,
                                 const PlannerData* cached) {
    // A device that never synced has no agreed value to merge from: taking the cloud's value
    // as the base would make its offline edits overwrite the cloud, so those keys merge with
    // no base instead.
    const bool everSynced = store_->hasStoredBases();
    for (std::string_view key : PlannerData::keys) {
        const std::string name(key);
        if (restoreStoredBase(key, oldKey)) {
            assign(life_.hadDoc, true, "hadDoc");
            continue;
        }
        if (everSynced && fields) {
            const auto field = fieldIn(*fields, key);
            if (JS::truthy(field) && field->stringValue()) {
                if (auto value = decodeQuietly(field)) {
                    base_.bases[name] =
                        Base{*field->stringValue(), std::move(*value), SyncFields::lines(*fields).of(key)};
                    continue;
                }
            }
        }
        if (cached) {
            if (const auto value = (*cached)[key]) {
                base_.bases[name] = Base{"", *value, std::nullopt};
                continue;
            }
        }
        if (everSynced && !fields) base_.noBase.insert(name);
    }
    notify("bases");
    notify("noBase");
    if (const auto stored = store_->baseCrypto()) assign(base_.baseCrypto, stored, "baseCrypto");
}

bool SyncEngine::restoreStoredBase(std::string_view key, const std::optional<SymmetricKey>& oldKey) {
    const std::optional<std::string> stored = store_->base(key);
    if (!stored) return false;
    std::optional<JSONValue> value = SyncFields::open(*stored, crypto_.masterKey);
    if (!value) value = SyncFields::open(*stored, oldKey);
    if (value)
        base_.bases[std::string(key)] = Base{*stored, std::move(*value), store_->base(LocalStore::lineName(key))};
    return true;
}

std::optional<PlannerData> SyncEngine::cachedDocument() const {
    const auto cache = store_->loadCache();
    if (!cache) return std::nullopt;
    PlannerData cached;
    for (std::string_view key : PlannerData::keys) {
        const auto found = cache->find(key);
        if (found != cache->end()) cached.set(key, found->second);
    }
    return cached;
}

std::vector<std::string> SyncEngine::applyRemoteDoc(const Fields& fields, const std::optional<Boot>& boot,
                                                    const PlannerData* kept, const Fields* read) {
    const BasesBatch batch(*this);
    const SyncFields::Copy copy = SyncFields::copyOf(fields, crypto_.masterKey);
    const SyncFields::Lines& lines = copy.lines;
    bool pending = lines.garbled;
    if (lines.garbled) setLastError(linesGarbledError());
    std::vector<std::string> unknown;
    for (std::string_view key : PlannerData::keys) {
        const auto field = fieldIn(fields, key);
        const std::optional<JSONValue> mine = boot ? boot->local[key] : kept ? (*kept)[key] : std::nullopt;
        std::optional<JSONValue> remote;
        try {
            remote = SyncFields::decode(field, crypto_.masterKey);
        } catch (const SyncFields::UnreadableEnvelope&) {
            // Unknown, as while running: what this device holds stands on the base last agreed, and
            // waits to go up until the field can be read or is gone. Read as no value, the next save
            // would delete the planner's part for good.
            unknown.emplace_back(key);
            (void)restoreStoredBase(key, crypto_.oldKey);
            if (mine) data_.applyLoaded(key, *mine);
            continue;
        }
        const std::optional<std::string> line = lines.of(key);
        std::optional<JSONValue> result = remote;
        // This device's copy stands against a copy whose writer never merged from its base, or
        // kept no record of what it merged from.
        const std::optional<std::string> stored = store_->base(key);
        const auto text = field ? field->stringValue() : OptionalRef<const std::string>();
        std::optional<SyncFields::Against> apart;
        if (remote && stored && text && (boot || mine)) {
            const std::optional<JSONValue> agreed = boot ? boot->snap[key] : mine;
            const std::optional<std::string> storedLine = store_->base(LocalStore::lineName(key));
            if (agreed) apart = SyncFields::baseAgainst(key, {*stored, *agreed, storedLine}, remote, *text, copy);
            if (apart && apart->writer == SyncFields::Writer::sawBase) apart.reset();
        }
        if (boot || (apart && mine)) {
            const std::optional<JSONValue> base = boot ? boot->snap[key] : mine;
            result = SyncMerge::merge(key, apart ? apart->base : base, mine, remote);
            if (!syncEqual(result, remote)) pending = true;
        }
        if (remote) {
            setBase(key, field, remote, line);
        } else {
            setBase(key, std::nullopt, std::nullopt, std::nullopt);
        }
        if (result) data_.applyLoaded(key, std::move(*result));
    }
    dataChanged();
    assign(serverSeen_, true, "serverSeen");
    if (docHasData(&fields)) assign(life_.hadDoc, true, "hadDoc");
    agreeToCloudRecord(read ? *read : fields);
    (void)PlanScheduler::normalizePlanSessions(data_);
    (void)PlannerLogic::normalizeFocus(data_);
    normalizeGpa();
    dataChanged();
    saveLocally(true, pending || !unknown.empty());
    markReady();
    setStatus(Status::synced);
    if (!unknown.empty()) showUnreadable(unknown);
    return unknown;
}

}  // namespace morvane
