// End-to-end encryption: setting it up, opening a sealed document with the passphrase or the
// recovery code, changing the passphrase, switching it off and forgetting this device's key.
// Key derivations run on a worker thread; secrets are wiped from the copies made for them.

#include <openssl/crypto.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Runtime/Offload.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"

namespace morvane {
namespace {

// Clears a secret's bytes when it goes, also when the derivation throws.
struct WipeOnExit {
    std::string& secret;
    ~WipeOnExit() { OPENSSL_cleanse(secret.data(), secret.size()); }
};

// A key record made or rewrapped on this device that the cloud has not taken yet. Without it
// a restart would start from the cloud's record (or none): the planner would go on in the
// clear, or under the old passphrase, with its settings saying otherwise.
constexpr std::string_view kUnsentRecordFile = "crypto-unsent.json";
// The record this device held before it took a passphrase copy set elsewhere, which it cannot
// tell from one a writer holding just the account's token put there.
constexpr std::string_view kOwnRecordFile = "crypto-own.json";
// The record this device's last passphrase change replaced.
constexpr std::string_view kReplacedRecordFile = "crypto-replaced.json";

std::optional<CryptoRecord> recordInFile(const LocalStore& store, std::string_view file) {
    const std::optional<std::string> text = store.string(file);
    if (!text) return std::nullopt;
    const std::optional<JSONValue> parsed = JSONParser::parseOrNothing(*text);
    if (!parsed) return std::nullopt;
    return CryptoRecord::from(*parsed);
}

JSONObject settingsObject(const PlannerData& data) {
    const JSONValue settings = data.settings();
    return settings.isObject() ? *settings.objectValue() : JSONObject();
}

}  // namespace

void SyncEngine::keepUnsentRecord() {
    if (crypto_.record) store_->setString(kUnsentRecordFile, syncStable(crypto_.record->json()));
}

std::optional<CryptoRecord> SyncEngine::unsentRecord() const {
    return recordInFile(*store_, kUnsentRecordFile);
}

void SyncEngine::keepOwnRecord(const CryptoRecord& own) {
    store_->setString(kOwnRecordFile, syncStable(own.json()));
}

std::optional<CryptoRecord> SyncEngine::keptOwnRecord() const {
    return recordInFile(*store_, kOwnRecordFile);
}

void SyncEngine::forgetOwnRecord() {
    store_->setString(kOwnRecordFile, std::nullopt);
}

std::optional<CryptoRecord> SyncEngine::replacedRecord() const {
    return recordInFile(*store_, kReplacedRecordFile);
}

void SyncEngine::forgetReplacedRecord() {
    store_->setString(kReplacedRecordFile, std::nullopt);
}

void SyncEngine::forgetUnsentRecord(const std::optional<std::string>& landed) {
    const std::optional<std::string> text = store_->string(kUnsentRecordFile);
    if (text && (!landed || *landed == *text)) store_->setString(kUnsentRecordFile, std::nullopt);
}

const char* SyncEngine::UnlockError::what() const noexcept {
    switch (value_) {
        case wrongSecret:
            return "wrongSecret";
        case noRecord:
            return "noRecord";
        case changedElsewhere:
            break;
    }
    return "changedElsewhere";
}

Task<std::string> SyncEngine::setUpEncryption(std::string passphrase) {
    WipeOnExit wipeArgument{passphrase};
    // A second set-up would replace the only wrap of the key that still seals unchanged fields.
    if (crypto_.record) throw EncryptionAlreadySetUp();
    const std::uint32_t iterations = crypto_.keyIterations;
    auto derive = [secret = passphrase, iterations]() mutable {
        WipeOnExit wipe{secret};
        return CryptoRecord::create(secret, iterations);
    };
    CryptoRecord::Created created = co_await offload(std::move(derive));
    if (crypto_.record) throw EncryptionAlreadySetUp();
    assign(crypto_.record, std::optional<CryptoRecord>(created.record), "cryptoRecord");
    assign(crypto_.masterKey, std::optional<SymmetricKey>(created.masterKey), "masterKey");
    keepUnsentRecord();
    forgetOwnRecord();
    forgetReplacedRecord();
    JSONObject settings = settingsObject(data_);
    settings.set("encryption", JSONValue("on"));
    data_.set("settings", JSONValue(std::move(settings)));
    dataChanged();
    store_->saveDeviceKey(created.masterKey);
    persist();
    co_return created.recoveryCode;
}

Task<void> SyncEngine::unlock(std::string secret, bool recovery) {
    WipeOnExit wipeArgument{secret};
    if (!crypto_.record) throw UnlockError(UnlockError::noRecord);
    const CryptoRecord record = *crypto_.record;
    // Sealed under another key: a secret that opens only the record last synced here is no wrong one.
    const std::optional<CryptoRecord> last = crypto_.changedElsewhere ? storedRecord() : std::nullopt;
    const CryptoRecord::Which which = recovery ? CryptoRecord::Which::recovery : CryptoRecord::Which::passphrase;
    struct Opened {
        std::optional<SymmetricKey> key;
        bool opensLast = false;
    };
    auto derive = [record, last, secret, which]() mutable {
        WipeOnExit wipe{secret};
        Opened opened{record.unlock(secret, which)};
        if (!opened.key && last) opened.opensLast = last->unlock(secret, which).has_value();
        return opened;
    };
    const Opened opened = co_await offload(std::move(derive));
    const std::optional<SymmetricKey>& key = opened.key;
    if (!key) throw UnlockError(opened.opensLast ? UnlockError::changedElsewhere : UnlockError::wrongSecret);
    endNewKeyHold();
    assign(crypto_.masterKey, key, "masterKey");
    store_->saveDeviceKey(*key);
    Task<void> continuing = afterUnlock();
    co_await std::move(continuing);
}

Task<void> SyncEngine::afterUnlock() {
    if (crypto_.lockedMid) {
        assign(crypto_.lockedMid, false, "lockedMid");
        assign(life_.ready, true, "ready");
        std::optional<RemoteDocument> kept = std::move(crypto_.lockedDoc);
        clear(crypto_.lockedDoc, "lockedDoc");
        if (kept) {
            std::weak_ptr<SyncEngine> weak = weak_from_this();
            TaskHandle<void> applying =
                exclusive([weak, document = std::move(*kept)] { return applyKept(weak, document); });
            co_await applying;
        }
        saveLocally(false, true);
        requestFlush();
        co_return;
    }
    if (crypto_.lockedDoc && life_.pendingAtStart && store_->hasCache()) {
        const RemoteDocument kept = *crypto_.lockedDoc;
        hydrate();
        restoreSyncBase(&kept.fields, crypto_.oldKey, nullptr);
        assign(serverSeen_, true, "serverSeen");
        assign(life_.hadDoc, true, "hadDoc");
        if (!base_.baseCrypto) {
            const auto crypto = kept.fields.find("crypto");
            setBaseCrypto(syncStable(crypto != kept.fields.end() ? crypto->second : JSONValue()));
        }
        clear(crypto_.lockedDoc, "lockedDoc");
        markReady();
    } else if (crypto_.lockedDoc) {
        const RemoteDocument kept = *crypto_.lockedDoc;
        // What the key cannot open either stays as this device last had it.
        const std::optional<PlannerData> cached = cachedDocument();
        data_ = PlannerData();
        dataChanged();
        (void)applyRemoteDoc(kept.fields, std::nullopt, cached ? &*cached : nullptr);
        clear(crypto_.lockedDoc, "lockedDoc");
    } else {
        restoreSyncBase(nullptr, crypto_.oldKey, nullptr);
        markReady();
    }
}

Task<void> SyncEngine::applyKept(std::weak_ptr<SyncEngine> weak, RemoteDocument document) {
    if (const auto engine = weak.lock()) engine->applyRemote(document);
    co_return;
}

Task<void> SyncEngine::changePassphrase(std::string passphrase) {
    WipeOnExit wipeArgument{passphrase};
    if (!crypto_.masterKey || !crypto_.record) throw UnlockError(UnlockError::noRecord);
    const SymmetricKey key = *crypto_.masterKey;
    const CryptoRecord record = *crypto_.record;
    auto rewrap = [record, secret = passphrase, key]() mutable {
        WipeOnExit wipe{secret};
        return record.rewrapped(secret, key);
    };
    CryptoRecord rewrapped = co_await offload(std::move(rewrap));
    assign(crypto_.record, std::optional<CryptoRecord>(std::move(rewrapped)), "cryptoRecord");
    keepUnsentRecord();
    forgetOwnRecord();
    store_->setString(kReplacedRecordFile, syncStable(record.json()));
    // Set here as the word of a change elsewhere asked.
    if (lastError_ == passphraseChangedError() || lastError_ == passphraseUndoneError()) setLastError(std::nullopt);
    persist();
}

Task<bool> SyncEngine::disableEncryption() {
    // Under a hold for another key, the key this device last synced with reads what it still can.
    const std::optional<SymmetricKey> held = crypto_.masterKey          ? crypto_.masterKey
                                             : crypto_.changedElsewhere ? crypto_.oldKey
                                                                        : std::nullopt;
    if (!held) co_return false;
    const SymmetricKey key = *held;
    JSONObject settings = settingsObject(data_);
    const std::optional<JSONValue> encryption = settings["encryption"];
    const std::optional<JSONValue> plainKeys = settings["plainKeys"];
    settings.set("encryption", JSONValue("off"));
    settings.set("plainKeys", JSONValue(JSONValue::Array()));
    data_.set("settings", JSONValue(std::move(settings)));
    dataChanged();

    std::weak_ptr<SyncEngine> weak = weak_from_this();
    Task<bool> flushing = exclusiveResult<bool>([weak, key] { return flushDroppingCrypto(weak, key); });
    const bool dropped = co_await std::move(flushing);
    if (dropped) {
        if (crypto_.changedElsewhere) {
            endNewKeyHold();
            clear(crypto_.lockedDoc, "lockedDoc");
            assign(crypto_.lockedMid, false, "lockedMid");
            assign(life_.ready, true, "ready");
        }
        clear(crypto_.masterKey, "masterKey");
        clear(crypto_.record, "cryptoRecord");
        forgetUnsentRecord(std::nullopt);
        forgetOwnRecord();
        forgetReplacedRecord();
        store_->clearDeviceKey();
        persist();
        co_return true;
    }
    JSONObject restored = settingsObject(data_);
    for (const auto& [name, value] : {std::pair{"encryption", &encryption}, std::pair{"plainKeys", &plainKeys}}) {
        if (*value) {
            restored.set(name, **value);
        } else {
            (void)restored.removeValue(name);
        }
    }
    data_.set("settings", JSONValue(std::move(restored)));
    dataChanged();
    co_return false;
}

Task<bool> SyncEngine::flushDroppingCrypto(std::weak_ptr<SyncEngine> weak, SymmetricKey key) {
    const std::shared_ptr<SyncEngine> engine = weak.lock();
    if (!engine) co_return false;
    Task<bool> flushing = engine->flushNow(true, key);
    co_return co_await std::move(flushing);
}

Task<bool> SyncEngine::restoreOwnEncryption() {
    // The key and record this device last synced with: in force, or kept by a hold for another key.
    const std::optional<SymmetricKey> key = crypto_.changedElsewhere ? crypto_.oldKey : crypto_.masterKey;
    std::optional<CryptoRecord> own = crypto_.changedElsewhere ? storedRecord() : crypto_.record;
    // The same key's record with this device's passphrase copy, where one came from elsewhere.
    if (std::optional<CryptoRecord> kept = keptOwnRecord(); kept && own && kept->isUsable() && kept->rewrapOf(*own))
        own = std::move(kept);
    if (!key || !own || !own->isUsable() || crypto_.offElsewhere) co_return false;
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    Task<bool> flushing =
        exclusiveResult<bool>([weak, key = *key, own = *own] { return flushRestoringOwn(weak, key, own); });
    co_return co_await std::move(flushing);
}

Task<bool> SyncEngine::flushRestoringOwn(std::weak_ptr<SyncEngine> weak, SymmetricKey key, CryptoRecord own) {
    const std::shared_ptr<SyncEngine> engine = weak.lock();
    if (!engine) co_return false;
    Crypto& crypto = engine->crypto_;
    const std::optional<SymmetricKey> heldKey = crypto.masterKey;
    const std::optional<CryptoRecord> heldRecord = crypto.record;
    const std::string ownText = syncStable(own.json());
    engine->assign(crypto.masterKey, std::optional<SymmetricKey>(key), "masterKey");
    engine->assign(crypto.record, std::optional<CryptoRecord>(std::move(own)), "cryptoRecord");
    crypto.restoring = true;
    Task<bool> flushing = engine->flushNow(false, key);
    const bool whole = co_await std::move(flushing);
    crypto.restoring = false;
    // A commit that landed with a part held back (too large) still put the record back.
    if (engine->base_.baseCrypto == ownText) {
        engine->endRestoredHold();
        engine->forgetOwnRecord();
        if (whole && isRecordNotice(engine->lastError_)) engine->setLastError(std::nullopt);
        co_return whole;
    }
    engine->assign(crypto.masterKey, heldKey, "masterKey");
    engine->assign(crypto.record, heldRecord, "cryptoRecord");
    co_return false;
}

void SyncEngine::endRestoredHold() {
    if (!crypto_.changedElsewhere) return;
    endNewKeyHold();
    clear(crypto_.lockedDoc, "lockedDoc");
    assign(crypto_.lockedMid, false, "lockedMid");
    assign(life_.ready, true, "ready");
}

void SyncEngine::forgetDevice() {
    store_->clearDeviceKey();
}

}  // namespace morvane
