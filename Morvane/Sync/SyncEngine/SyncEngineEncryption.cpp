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

JSONObject settingsObject(const PlannerData& data) {
    const JSONValue settings = data.settings();
    return settings.isObject() ? *settings.objectValue() : JSONObject();
}

}  // namespace

void SyncEngine::keepUnsentRecord() {
    if (cryptoRecord_) store_->setString(kUnsentRecordFile, syncStable(cryptoRecord_->json()));
}

std::optional<CryptoRecord> SyncEngine::unsentRecord() const {
    const std::optional<std::string> text = store_->string(kUnsentRecordFile);
    if (!text) return std::nullopt;
    const std::optional<JSONValue> parsed = JSONParser::parseOrNothing(*text);
    if (!parsed) return std::nullopt;
    return CryptoRecord::from(*parsed);
}

void SyncEngine::forgetUnsentRecord(const std::optional<std::string>& landed) {
    const std::optional<std::string> text = store_->string(kUnsentRecordFile);
    if (text && (!landed || *landed == *text)) store_->setString(kUnsentRecordFile, std::nullopt);
}

const char* SyncEngine::UnlockError::what() const noexcept {
    return value_ == wrongSecret ? "wrongSecret" : "noRecord";
}

Task<std::string> SyncEngine::setUpEncryption(std::string passphrase) {
    WipeOnExit wipeArgument{passphrase};
    // A second set-up would replace the only wrap of the key that still seals unchanged fields.
    if (cryptoRecord_) throw EncryptionAlreadySetUp();
    const std::uint32_t iterations = keyIterations_;
    auto derive = [secret = passphrase, iterations]() mutable {
        WipeOnExit wipe{secret};
        return CryptoRecord::create(secret, iterations);
    };
    CryptoRecord::Created created = co_await offload(std::move(derive));
    if (cryptoRecord_) throw EncryptionAlreadySetUp();
    assign(cryptoRecord_, std::optional<CryptoRecord>(created.record), "cryptoRecord");
    assign(masterKey_, std::optional<SymmetricKey>(created.masterKey), "masterKey");
    keepUnsentRecord();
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
    if (!cryptoRecord_) throw UnlockError(UnlockError::noRecord);
    const CryptoRecord record = *cryptoRecord_;
    const CryptoRecord::Which which = recovery ? CryptoRecord::Which::recovery : CryptoRecord::Which::passphrase;
    auto derive = [record, secret, which]() mutable {
        WipeOnExit wipe{secret};
        return record.unlock(secret, which);
    };
    const std::optional<SymmetricKey> key = co_await offload(std::move(derive));
    if (!key) throw UnlockError(UnlockError::wrongSecret);
    assign(masterKey_, key, "masterKey");
    store_->saveDeviceKey(*key);
    Task<void> continuing = afterUnlock();
    co_await std::move(continuing);
}

Task<void> SyncEngine::afterUnlock() {
    if (lockedMid_) {
        assign(lockedMid_, false, "lockedMid");
        assign(ready_, true, "ready");
        std::optional<RemoteDocument> kept = std::move(lockedDoc_);
        clear(lockedDoc_, "lockedDoc");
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
    if (lockedDoc_ && pendingAtStart_ && store_->hasCache()) {
        const RemoteDocument kept = *lockedDoc_;
        hydrate();
        restoreSyncBase(&kept.fields, oldKey_, nullptr);
        assign(serverSeen_, true, "serverSeen");
        assign(hadDoc_, true, "hadDoc");
        if (!baseCrypto_) {
            const auto crypto = kept.fields.find("crypto");
            setBaseCrypto(syncStable(crypto != kept.fields.end() ? crypto->second : JSONValue()));
        }
        clear(lockedDoc_, "lockedDoc");
        markReady();
    } else if (lockedDoc_) {
        const RemoteDocument kept = *lockedDoc_;
        data_ = PlannerData();
        dataChanged();
        applyRemoteDoc(kept.fields, std::nullopt);
        clear(lockedDoc_, "lockedDoc");
    } else {
        restoreSyncBase(nullptr, oldKey_, nullptr);
        markReady();
    }
}

Task<void> SyncEngine::applyKept(std::weak_ptr<SyncEngine> weak, RemoteDocument document) {
    if (const auto engine = weak.lock()) engine->applyRemote(document);
    co_return;
}

Task<void> SyncEngine::changePassphrase(std::string passphrase) {
    WipeOnExit wipeArgument{passphrase};
    if (!masterKey_ || !cryptoRecord_) throw UnlockError(UnlockError::noRecord);
    const SymmetricKey key = *masterKey_;
    const CryptoRecord record = *cryptoRecord_;
    auto rewrap = [record, secret = passphrase, key]() mutable {
        WipeOnExit wipe{secret};
        return record.rewrapped(secret, key);
    };
    CryptoRecord rewrapped = co_await offload(std::move(rewrap));
    assign(cryptoRecord_, std::optional<CryptoRecord>(std::move(rewrapped)), "cryptoRecord");
    keepUnsentRecord();
    persist();
}

Task<bool> SyncEngine::disableEncryption() {
    if (!masterKey_) co_return false;
    const SymmetricKey key = *masterKey_;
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
        clear(masterKey_, "masterKey");
        clear(cryptoRecord_, "cryptoRecord");
        forgetUnsentRecord(std::nullopt);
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

void SyncEngine::forgetDevice() {
    store_->clearDeviceKey();
}

}  // namespace morvane
