// What follows values taken from the cloud, and the changes of the cloud's key record.

#include <algorithm>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/GPAEngine/GradeSettingsRepair.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"

namespace morvane {
namespace {

// The notice "updated from another device" shows at most once in this long.
constexpr double kToastQuietMs = 120000;

bool holdsAny(const std::vector<std::string>& keys, std::initializer_list<std::string_view> wanted) {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
        return std::find(wanted.begin(), wanted.end(), key) != wanted.end();
    });
}

}  // namespace

void SyncEngine::afterApply(const std::vector<std::string>& keys, bool fromSave) {
    if (holdsAny(keys, {"plan"})) (void)PlanScheduler::normalizePlanSessions(data_);
    if (holdsAny(keys, {"focus"})) (void)PlannerLogic::normalizeFocus(data_);
    if (holdsAny(keys, {"settings", "grades", "archived"})) normalizeGpa();
    dataChanged();
    saveLocally(true, false);
    if (observers_.onApplied) observers_.onApplied(keys, fromSave);
    if (!fromSave && holdsAny(keys, {"assignments", "classes", "reminders", "grades", "notes", "plan", "commitments",
                                     "quickLinks"})) {
        const double at = now();
        if (at - receiving_.lastToastAt > kToastQuietMs) {
            assign(receiving_.lastToastAt, at, "lastToastAt");
            raise(Event::updatedFromAnotherDevice);
        }
    }
    if (holdsAny(keys, {"plan", "assignments", "settings"})) scheduleSessionPushesSoon();
}

void SyncEngine::normalizeGpa() {
    JSONValue settings = data_.settings();
    const auto stored = data_["archived"];
    JSONValue archived = stored ? *stored : JSONValue(JSONValue::Array{});
    const std::optional<JSONValue> grades = data_["grades"];
    (void)GPAEngine::normalizeData(settings, JS::Operand(grades), archived);
    data_.set("settings", std::move(settings));
    data_.set("archived", std::move(archived));
    dataChanged();
}

std::optional<CryptoRecord> SyncEngine::recordInForce(const JSONValue& remote,
                                                      const std::optional<CryptoRecord>& lastGood) {
    std::optional<CryptoRecord> record = CryptoRecord::from(remote);
    if (record && record->isUsable()) return record;
    // A garbled record in the cloud would lock out every device that has not got the key yet,
    // and one that is no object would leave this one sealing while it says it is not.
    if (lastGood && lastGood->isUsable()) return lastGood;
    return record;
}

SyncEngine::RecordVerdict SyncEngine::judgeRecord(const JSONValue& remote,
                                                  const std::unordered_map<std::string, JSONValue>& fields,
                                                  const SymmetricKey& key, const CryptoRecord& own,
                                                  const std::optional<std::string>& agreedCrypto) {
    const std::optional<CryptoRecord> cloud = CryptoRecord::from(remote);
    if (!cloud || !cloud->isUsable() || *cloud == own) return RecordVerdict::take;
    if (agreedCrypto && *agreedCrypto == syncStable(cloud->json())) return RecordVerdict::take;
    // A record is proved only by fields sealed under the key it claims to wrap, and a passphrase
    // changed elsewhere leaves the salt and the recovery copy as they were. A writer holding
    // just the token can put any record over this planner's fields, never seal one of its own.
    if (SyncFields::opensSome(fields, key)) return cloud->rewrapOf(own) ? RecordVerdict::take : RecordVerdict::keepOwn;
    return SyncFields::anySealed(fields) ? RecordVerdict::changedElsewhere : RecordVerdict::keepOwn;
}

bool SyncEngine::overwritesCloudRecord(const std::unordered_map<std::string, JSONValue>& fields) const {
    if (!crypto_.record || !crypto_.record->isUsable()) return false;
    const auto found = fields.find("crypto");
    if (found == fields.end() || !JS::truthy(found->second)) return SyncFields::anySealed(fields);
    const std::optional<CryptoRecord> record = CryptoRecord::from(found->second);
    if (!record || !record->isUsable()) return true;
    return crypto_.masterKey && judgeRecord(found->second, fields, *crypto_.masterKey, *crypto_.record,
                                            base_.baseCrypto) == RecordVerdict::keepOwn;
}

CloudError SyncEngine::recordReplacedError() {
    return CloudError::server(0,
                              "The synced planner's encryption key record was replaced by one that does not open "
                              "its data: encryption stays on and this device writes its own record back.");
}

CloudError SyncEngine::writtenBackError() {
    return CloudError::server(0,
                              "The synced planner's encryption key record was replaced and its encrypted data "
                              "deleted. This device wrote its planner back, sealed under its own key, with its own "
                              "key record: your recovery code and the passphrase you last set here open it. If you "
                              "changed your passphrase on another device, set it again here.");
}

bool SyncEngine::isRecordNotice(const std::optional<CloudError>& error) {
    return error == recordLostError() || error == recordReplacedError() || error == writtenBackError() ||
           error == passphraseChangedError() || error == passphraseUndoneError();
}

CloudError SyncEngine::changedElsewhereError() {
    return CloudError::server(0,
                              "The encryption of your synced planner was changed elsewhere, and your passphrase no "
                              "longer opens it. This device keeps your planner and uploads nothing: put this "
                              "device's encryption back in the cloud, so that your passphrase and recovery code open "
                              "it again, or unlock with the new passphrase if you changed it on another device.");
}

CloudError SyncEngine::passphraseChangedError() {
    return CloudError::server(0,
                              "Encryption: the passphrase was changed on another device. Use the new one to open your "
                              "planner on a new device; if you did not change it, set your passphrase again here.");
}

void SyncEngine::notePassphraseChange(const std::optional<CryptoRecord>& own,
                                      const std::optional<CryptoRecord>& taken) {
    constexpr CryptoRecord::Which passphrase = CryptoRecord::Which::passphrase;
    if (!own || !taken || !own->isUsable() || !taken->isUsable() || !taken->rewrapOf(*own)) return;
    if (taken->wrapped(passphrase) == own->wrapped(passphrase)) return;
    if (!keptOwnRecord()) keepOwnRecord(*own);
    // The record this device's own change replaced, in force again: another device wrote its
    // planner back with it, and the passphrase set here no longer opens the planner.
    const std::optional<CryptoRecord> replaced = replacedRecord();
    const bool undone = replaced && *replaced == *taken;
    if (undone) forgetReplacedRecord();
    setLastError(undone ? passphraseUndoneError() : passphraseChangedError());
    raise(Event::passphraseChangedElsewhere);
}

CloudError SyncEngine::passphraseUndoneError() {
    return CloudError::server(0,
                              "Encryption: your passphrase change was undone. Another device wrote the planner "
                              "back with the key record from before it, so the passphrase you had before opens "
                              "the planner and the new one does not. Change your passphrase again here.");
}

void SyncEngine::holdForNewKey(const RemoteDocument& document, std::optional<SymmetricKey> heldKey) {
    const auto crypto = document.field("crypto");
    assign(crypto_.oldKey, std::move(heldKey), "oldKey");
    clear(crypto_.masterKey, "masterKey");
    // The cloud's record is the one the new passphrase opens.
    assign(crypto_.record, crypto ? CryptoRecord::from(*crypto) : std::nullopt, "cryptoRecord");
    lockMidRun(document);
    setStatus(Status::error);
    setLastError(changedElsewhereError());
    if (crypto_.changedElsewhere) return;
    assign(crypto_.changedElsewhere, true, "changedElsewhere");
    raise(Event::encryptionChangedElsewhere);
}

void SyncEngine::lockMidRun(const RemoteDocument& document) {
    assign(crypto_.lockedDoc, std::optional<RemoteDocument>(document), "lockedDoc");
    tasks_.save.cancel();
    notify("saveTask");
    tasks_.retry.cancel();
    notify("retryTask");
    assign(life_.ready, false, "ready");
    assign(crypto_.lockedMid, true, "lockedMid");
}

void SyncEngine::endNewKeyHold() {
    if (!crypto_.changedElsewhere) return;
    assign(crypto_.changedElsewhere, false, "changedElsewhere");
    clear(crypto_.oldKey, "oldKey");
    if (lastError_ == changedElsewhereError()) setLastError(std::nullopt);
}

CloudError SyncEngine::recordLostError() {
    return CloudError::server(0,
                              "The synced planner lost its encryption key record while its data was still encrypted: "
                              "encryption stays on and this device writes the record back.");
}

SyncEngine::AgreedText SyncEngine::agreedTexts() const {
    return [this](std::string_view key) -> std::optional<std::string> {
        const auto base = base_.bases.find(std::string(key));
        if (base == base_.bases.end() || base_.noBase.contains(base->first)) return std::nullopt;
        return base->second.raw;
    };
}

SyncEngine::AgreedText SyncEngine::storedTexts() const {
    return [this](std::string_view key) { return store_->base(key); };
}

bool SyncEngine::turnedOffElsewhere(const std::unordered_map<std::string, JSONValue>& fields) const {
    return turnedOffElsewhere(fields, base_.baseCrypto, agreedTexts());
}

bool SyncEngine::turnedOffElsewhere(const std::unordered_map<std::string, JSONValue>& fields,
                                    const std::optional<std::string>& agreedCrypto, const AgreedText& agreed) const {
    if (!isEncrypted() || !crypto_.record->isUsable()) return false;
    const auto crypto = fields.find("crypto");
    // A record made here that the cloud never took is no record gone.
    const bool recordGone = (crypto == fields.end() || !JS::truthy(crypto->second)) && agreedCrypto &&
                            *agreedCrypto != syncStable(JSONValue());
    if (recordGone && !SyncFields::anySealed(fields)) return true;
    return SyncFields::unsealed(fields, agreed, data_.plainKeys(), *crypto_.masterKey).newPlainKeys;
}

std::vector<std::string> SyncEngine::unvouchedKeys(const std::unordered_map<std::string, JSONValue>& fields,
                                                   const AgreedText& agreed) const {
    if (!isEncrypted()) return {};
    return SyncFields::unsealed(fields, agreed, data_.plainKeys(), *crypto_.masterKey).keys;
}

CloudError SyncEngine::offElsewhereError() {
    return CloudError::server(0,
                              "Encryption of the synced planner was turned off elsewhere, or its encrypted data was "
                              "replaced. This device keeps its key and your planner and uploads nothing: turn "
                              "encryption off here too to go on syncing, or turn it back on.");
}

void SyncEngine::holdForSwitchOff() {
    tasks_.retry.cancel();
    notify("retryTask");
    setStatus(Status::error);
    setLastError(offElsewhereError());
    if (crypto_.offElsewhere) return;
    assign(crypto_.offElsewhere, true, "offElsewhere");
    raise(Event::encryptionOffElsewhere);
}

void SyncEngine::endHold() {
    if (!crypto_.offElsewhere) return;
    assign(crypto_.offElsewhere, false, "offElsewhere");
    if (lastError_ == offElsewhereError()) setLastError(std::nullopt);
}

void SyncEngine::agreeToCloudRecord(const std::unordered_map<std::string, JSONValue>& fields) {
    // A garbled or lost record never becomes the base: a restart would take it for the last good one.
    if (overwritesCloudRecord(fields)) return;
    const auto crypto = fields.find("crypto");
    setBaseCrypto(syncStable(crypto != fields.end() ? crypto->second : JSONValue()));
}

bool SyncEngine::handleCrypto(const RemoteDocument& document) {
    const auto* fields = document.exists ? &document.fields : nullptr;
    const auto crypto = fields ? document.field("crypto") : OptionalRef<const JSONValue>();
    if (crypto) {
        const std::optional<SymmetricKey> candidate = crypto_.masterKey ? crypto_.masterKey : store_->loadDeviceKey();
        std::optional<CryptoRecord> record = recordInForce(*crypto, crypto_.record);
        const RecordVerdict verdict =
            candidate && crypto_.record && crypto_.record->isUsable()
                ? judgeRecord(*crypto, document.fields, *candidate, *crypto_.record, base_.baseCrypto)
                : RecordVerdict::take;
        if (verdict == RecordVerdict::changedElsewhere) {
            endHold();
            holdForNewKey(document, candidate);
            return false;
        }
        if (verdict == RecordVerdict::keepOwn) record = crypto_.record;  // the next flush writes it back
        if (candidate && keyOpens(document, *candidate)) {
            assign(crypto_.masterKey, candidate, "masterKey");
            // Checked before the cloud's record is taken: the one held here stays with the hold.
            if (turnedOffElsewhere(document.fields)) {
                holdForSwitchOff();
                return false;
            }
            const std::optional<CryptoRecord> own = crypto_.record;
            assign(crypto_.record, std::move(record), "cryptoRecord");
            agreeToCloudRecord(document.fields);
            endHold();
            notePassphraseChange(own, crypto_.record);
            return true;
        }
        endHold();
        clear(crypto_.masterKey, "masterKey");
        assign(crypto_.record, std::move(record), "cryptoRecord");
        lockMidRun(document);
        raise(Event::needsUnlock);
        return false;
    }
    if (!docHasData(fields)) {
        endHold();
        accountGone();
        return false;
    }
    // What another device leaves when it switches encryption off, and what a forger can write.
    if (turnedOffElsewhere(*fields)) {
        holdForSwitchOff();
        return false;
    }
    endHold();
    // A record gone while fields are still sealed is no switch-off: dropping the key here would
    // send the planner up in the clear with the next flush.
    if (SyncFields::anySealed(*fields) && (crypto_.record || crypto_.masterKey)) {
        setLastError(recordLostError());
        return true;
    }
    if (crypto_.record || crypto_.masterKey) {
        clear(crypto_.record, "cryptoRecord");
        clear(crypto_.masterKey, "masterKey");
        store_->clearDeviceKey();
    }
    setBaseCrypto(syncStable(JSONValue()));
    return true;
}

void SyncEngine::accountGone() {
    reset();
    // The stored bases and the pending marker stay until the owner restores or forgets the
    // account: a restart then finds it gone again, not empty (an empty planner whose next edit
    // would overwrite the cache), and an edit not sent yet stays marked.
    store_->setSessionPushSignature(std::nullopt);
    sayCloudPlannerGone();
    raise(Event::accountGone);
}

CloudError SyncEngine::cloudPlannerGoneError() {
    return CloudError::server(0,
                              "Your synced planner was deleted or emptied in the cloud. This device keeps its copy "
                              "and sends nothing until you decide: upload this device's copy again to go on "
                              "syncing it, or sign out here.");
}

void SyncEngine::sayCloudPlannerGone() {
    setStatus(Status::error);
    setLastError(cloudPlannerGoneError());
}

}  // namespace morvane
