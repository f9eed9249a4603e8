#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "Morvane/Cloud/CloudDocument.h"
#include "Morvane/Cloud/CloudError.h"
#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/Crypto/SymmetricKey.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/FieldWrite.h"
#include "Morvane/Model/PlannerData.h"
#include "Morvane/Runtime/Debounce.h"
#include "Morvane/Runtime/SerialChain.h"
#include "Morvane/Runtime/Task.h"
#include "Morvane/Sync/LocalStore.h"

namespace morvane {

namespace SyncFields {
struct Copy;
}

// The local-first sync engine of one account's planner document. Every edit goes through
// `mutate`: the document changes at once, is saved to the account's folder, and half a second
// after the last edit one flush reads the cloud document, merges each top-level key three ways
// (last synced value, this device's, the cloud's), writes the fields that changed (sealed when
// encryption is on) in one conditional commit and records what the cloud now holds.
//
// Main loop only. Create it with `create` (tasks hold it weakly, so destroying the last
// handle stops what is queued), then `start()` and `load()` once each. The engine has no
// timer that polls: its owner fetches with `poll()`/`catchUp()`.
//
// Observed fields ("data", "status", "lastError", …, the names of the private state too) tell
// the observer their name after each write that changed them; "bases", the callbacks, the
// task handles and in-place edits of "data" are told on every write.
class SyncEngine : public std::enable_shared_from_this<SyncEngine> {
public:
    enum class Status { idle, syncing, synced, error, offline };
    enum class LoadResult { ok, locked, gone, empty, unreachable, error };
    enum class Event {
        syncingOfflineChanges,
        workingOffline,
        updatedFromAnotherDevice,
        needsUnlock,
        accountGone,
        // The cloud's planner is no longer encrypted, though this device holds the key: it keeps
        // its key and its planner and uploads nothing until encryption is turned off here too.
        encryptionOffElsewhere,
        // The cloud held a key record that does not seal this planner's key: this device wrote
        // its own back, so the student's passphrase and recovery code still open the planner.
        keyRecordReplaced,
        // The cloud's planner is sealed under another key now: this device keeps its planner
        // readable and uploads nothing until its student puts this device's encryption back
        // (restoreOwnEncryption), unlocks with the new passphrase or turns encryption off here.
        encryptionChangedElsewhere,
        // The cloud's key record is this device's with another passphrase copy: the same key,
        // rewrapped elsewhere. Taken, and said, since only the student's other device or someone
        // holding the account's token writes one, and this device cannot tell which. Also raised
        // when the record is the one this device's own passphrase change replaced: undone.
        passphraseChangedElsewhere
    };

    // Thrown by unlock and changePassphrase.
    class UnlockError : public std::exception {
    public:
        // changedElsewhere: the secret opens the key record this device last synced, not the
        // cloud's newer one.
        enum Case { wrongSecret, noRecord, changedElsewhere };
        explicit UnlockError(Case value) noexcept : value_(value) {}
        [[nodiscard]] Case value() const noexcept { return value_; }
        [[nodiscard]] const char* what() const noexcept override;
        friend bool operator==(const UnlockError& a, const UnlockError& b) { return a.value_ == b.value_; }

    private:
        Case value_;
    };
    // Set-up refused: the account already has a key record. A new passphrase goes through
    // changePassphrase; a second record would strand the fields sealed under the first key.
    class EncryptionAlreadySetUp : public std::runtime_error {
    public:
        EncryptionAlreadySetUp() : std::runtime_error("Encryption is already set up for this account.") {}
    };

    using AppliedCallback = std::function<void(const std::vector<std::string>& keys, bool fromSave)>;
    using EventCallback = std::function<void(Event)>;
    using Observer = std::function<void(std::string_view field)>;

    [[nodiscard]] static std::shared_ptr<SyncEngine> create(std::string uid, std::shared_ptr<CloudDocument> cloud,
                                                            std::shared_ptr<LocalStore> store, PlannerContext context);
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;
    ~SyncEngine();

    void setObserver(Observer observer) { observers_.observer = std::move(observer); }

    // ---- Observed state ----
    [[nodiscard]] const PlannerData& data() const noexcept { return data_; }
    [[nodiscard]] Status status() const noexcept { return status_; }
    [[nodiscard]] const std::optional<CloudError>& lastError() const noexcept { return lastError_; }
    // Milliseconds since 1970 on the context's clock.
    [[nodiscard]] std::optional<double> lastSynced() const noexcept { return lastSynced_; }
    [[nodiscard]] bool serverSeen() const noexcept { return serverSeen_; }
    [[nodiscard]] const std::string& uid() const noexcept { return uid_; }
    [[nodiscard]] const PlannerContext& context() const noexcept { return context_; }
    [[nodiscard]] bool isEncrypted() const noexcept { return crypto_.record && crypto_.masterKey; }
    [[nodiscard]] bool isLocked() const noexcept { return crypto_.record && !crypto_.masterKey; }

    void setOnApplied(AppliedCallback callback);
    void setOnEvent(EventCallback callback);

    // ---- Start-up ----
    void start();
    [[nodiscard]] Task<LoadResult> load();

    // ---- Local edits ----
    // Changes the document in place and saves it. A closure's value is handed back; when it
    // throws, what it changed stays in memory, nothing is saved and the failure goes on.
    template <class F>
    decltype(auto) mutate(F&& change) {
        using Result = std::invoke_result_t<F&, PlannerData&>;
        try {
            if constexpr (std::is_void_v<Result>) {
                change(data_);
                dataChanged();
                persist();
            } else {
                Result result = change(data_);
                dataChanged();
                persist();
                return result;
            }
        } catch (...) {
            dataChanged();
            throw;
        }
    }
    // Saves only when the closure says it changed something.
    void mutateIfChanged(const std::function<bool(PlannerData&)>& change);
    // Also while the pending marker could not be written.
    [[nodiscard]] bool hasUnsentChanges() const { return localSave_.unsavedPending || store_->pending(); }

    // ---- Receiving and polling ----
    // Keeps the newest fetched copy and queues one apply of it after any flush.
    void receive(RemoteDocument document);
    [[nodiscard]] Task<void> poll();
    // Flushes what is pending and fetches, at most once per 3 s unless forced.
    [[nodiscard]] Task<void> catchUp(bool force);
    void suspend();
    void resume();
    void stop();

    // ---- Session reminders and plain fields ----
    // Uploads the study-session reminder list 1.5 s after the last call, when it changed.
    void scheduleSessionPushesSoon();
    [[nodiscard]] Task<void> syncSessionPushes();
    // Writes plain fields of the cloud document directly, whatever the engine's state.
    [[nodiscard]] Task<void> patchPlainFields(FieldWrites fields);
    // Receives the engine's own log lines (a failed reminder upload); the system log by default.
    void setLog(LocalStore::Log log) { observers_.log = std::move(log); }

    // ---- Encryption ----
    // Returns the recovery code. Throws EncryptionAlreadySetUp, or what making the record throws.
    [[nodiscard]] Task<std::string> setUpEncryption(std::string passphrase);
    // Throws UnlockError.
    [[nodiscard]] Task<void> unlock(std::string secret, bool recovery);
    [[nodiscard]] Task<void> changePassphrase(std::string passphrase);
    // True when encryption is off in the cloud and here; never throws. The one way to go on
    // syncing after encryptionOffElsewhere: what the cloud now holds is then merged and sent plain.
    [[nodiscard]] Task<bool> disableEncryption();
    // Puts this device's key record and its own sealed copy of every part back over the cloud's,
    // where the cloud was sealed under another key (encryptionChangedElsewhere), holds parts
    // this device cannot open, or carries a passphrase copy set elsewhere (passphraseChangedElsewhere:
    // the copy this device had before goes back): the student's passphrase and recovery code open
    // the planner again, and nothing goes up plain. True once the cloud holds it; never throws.
    [[nodiscard]] Task<bool> restoreOwnEncryption();
    void forgetDevice();
    // The derivation rounds of new key records (tests lower it).
    void setKeyIterations(std::uint32_t iterations) { crypto_.keyIterations = iterations; }

    // ---- Account ----
    [[nodiscard]] Task<void> deleteDocument();
    void forgetAccount();
    void restoreDeleted();

private:
    struct Passkey {};

public:
    SyncEngine(Passkey, std::string uid, std::shared_ptr<CloudDocument> cloud, std::shared_ptr<LocalStore> store,
               PlannerContext context);

private:
    // The flush steps and the state behind the observed fields are for the engine's own files,
    // and for the tests and benchmarks through this peer (internal/SyncEnginePeer.h).
    friend class SyncEnginePeer;

    // The sync base of one document key: the cloud field's text as last agreed (an empty
    // text for a base taken from the cache), its decoded value, and the tag of the lineage the
    // field was on (SyncFields::lineages), none where the cloud named none.
    struct Base {
        std::string raw;
        JSONValue val;
        std::optional<std::string> lineage;
    };

    // Ends a flush before anything is written: the cloud's key record or encryption no longer
    // matches what this engine knows, or a document this engine has seen is gone.
    class FlushAbort : public std::exception {
    public:
        struct CryptoChanged {
            RemoteDocument document;
        };
        struct DocMissing {};
        using Value = std::variant<CryptoChanged, DocMissing>;

        explicit FlushAbort(Value value) : value_(std::move(value)) {}
        [[nodiscard]] static FlushAbort cryptoChanged(RemoteDocument document) {
            return FlushAbort(CryptoChanged{std::move(document)});
        }
        [[nodiscard]] static FlushAbort docMissing() { return FlushAbort(DocMissing{}); }
        [[nodiscard]] const Value& value() const noexcept { return value_; }
        [[nodiscard]] const char* what() const noexcept override;

    private:
        Value value_;
    };

    // What a flush's commit leaves in the cloud, worked out before it is sent.
    struct FlushResult {
        std::unordered_map<std::string, JSONValue> mergedValues;
        std::unordered_map<std::string, JSONValue> rawFields;
        // Every key's local value when computed; an explicit none where the document lacks it.
        std::unordered_map<std::string, std::optional<JSONValue>> localValues;
        bool docExists = false;
        std::string cryptoText;
        // Keys held back because the service would refuse them (a field or the document too
        // large), in document order: not written, their bases and values left as they were.
        std::vector<std::string> tooLarge;
        // Keys whose sealed field does not open under a key the other fields prove, in document
        // order: this device's copy stays here and nothing goes over the field.
        std::vector<std::string> unreadable;
        // The cloud had lost its key record while fields were still sealed: this flush wrote it back.
        bool recordRestored = false;
        // The cloud held a record that does not seal this planner's key, or a garbled one: written over.
        bool recordReplaced = false;
        // Every merged key's lineage (SyncFields::lineages) once the commit lands.
        std::unordered_map<std::string, std::optional<std::string>> lineages;
        // The cloud's "syncLines" was spoilt, or older than what this device agreed: this commit
        // writes it afresh.
        bool lineagesForged = false;
        // Some key this device last agreed on goes back over a field the cloud lost or had unsealed.
        bool writtenBack = false;
        // Written back together with this device's record, over one the cloud held in its place.
        bool plannerWrittenBack = false;
    };
    struct Flush {
        FieldWrites writes;
        FlushResult result;
    };

    // A commit whose answer was lost: it may have landed. Settled at the next read.
    struct InDoubt {
        FieldWrites writes;
        FlushResult result;
    };

    // What a cloud record that differs from this device's calls for (judgeRecord).
    enum class RecordVerdict { take, keepOwn, changedElsewhere };

    // Start-up steps.
    void hydrate();
    void markReady();
    // What start-up knows before it reads the cloud.
    struct LoadStart {
        bool cached = false;
        std::optional<SymmetricKey> deviceKey;
    };
    // Forgets the last run's keys, takes the cache, and says the engine is syncing.
    LoadStart beginLoad();
    // The cloud out of reach: the cached planner, working offline, unless its key record locks it.
    LoadResult loadOffline(std::exception_ptr failure, const LoadStart& start);
    // Takes the key record in force from the first read; changedElsewhere leaves it for a hold.
    RecordVerdict takeRecordAtStart(const RemoteDocument& document, const std::optional<SymmetricKey>& deviceKey);
    void takeUnsentRecord(const RemoteDocument& document, const std::optional<SymmetricKey>& deviceKey);
    // Takes the device key as the master key where it opens the document. False: locked, the
    // planner left unread.
    bool takeKeyAtStart(const RemoteDocument& document, const std::optional<SymmetricKey>& deviceKey);
    // True when encryption was turned off elsewhere and the engine now holds for it.
    bool heldOffElsewhere(const RemoteDocument& document);
    // With no key record in force, the key kept from when the planner was sealed is forgotten.
    void forgetPlainDeviceKey();
    // Edits made offline before this run: the cache with its bases, flushed once ready.
    LoadResult resumeWithPending(const std::unordered_map<std::string, JSONValue>* fields);
    // The cache as edited since the boot snapshot was taken, when it was.
    [[nodiscard]] std::optional<PlannerData> editedSinceBoot() const;
    // The keys of a first read taken as last agreed and written again: the unvouched ones, and
    // those whose field the cloud lost.
    [[nodiscard]] std::vector<std::string> agreedOnlyKeys(
        const std::unordered_map<std::string, JSONValue>& fields) const;
    // The first read taken in, merged with what was edited since the cache was loaded.
    LoadResult takeFirstRead(const RemoteDocument& document, RecordVerdict verdict,
                             const std::vector<std::string>& agreedOnly);
    // The key record and key the last sync left: the stored crypto base, or the record made here
    // and not sent yet, with this device's key.
    void keysFromStore(const std::optional<SymmetricKey>& deviceKey);
    // The key record as last synced ("_crypto" of the stored bases), when it is one.
    [[nodiscard]] std::optional<CryptoRecord> storedRecord() const;
    void restoreSyncBase(const std::unordered_map<std::string, JSONValue>* fields,
                         const std::optional<SymmetricKey>& oldKey, const PlannerData* cached);
    struct Boot {
        PlannerData snap;
        PlannerData local;
    };
    // Gives the keys whose field this device cannot open: they keep their value in `boot`'s local
    // document, else in `kept`, and the base last agreed. The key record is judged by the fields
    // read (`read`, where `fields` holds texts this device put in their place), never by those.
    std::vector<std::string> applyRemoteDoc(const std::unordered_map<std::string, JSONValue>& fields,
                                            const std::optional<Boot>& boot, const PlannerData* kept,
                                            const std::unordered_map<std::string, JSONValue>* read = nullptr);
    // The key's stored base, opened with the master key or `oldKey`. False when there is none.
    bool restoreStoredBase(std::string_view key, const std::optional<SymmetricKey>& oldKey);
    // The cache's document, when there is one.
    [[nodiscard]] std::optional<PlannerData> cachedDocument() const;
    [[nodiscard]] std::optional<JSONValue> decodeQuietly(OptionalRef<const JSONValue> field) const;

    // Applying changes.
    // Merges a fetched copy into the document now, key by key.
    void applyRemote(const RemoteDocument& document);
    // The plan as the base, this device and the cloud hold it, for the focus log's merge after it.
    struct PlanVersions {
        std::optional<JSONValue> base, local, remote;
    };
    // What taking in one key's changed cloud value did: the document changed, a flush is due, and
    // that flush must survive a restart (this device keeps what a writer that never saw it left out).
    struct Taken {
        bool changed = false;
        bool flush = false;
        bool keep = false;
    };
    // The base the merge takes against a copy, and whether the copy's writer merged from all of it:
    // where not, what the merge keeps of this device's goes back up.
    struct MergeBase {
        std::optional<JSONValue> base;
        bool seen = true;
    };
    // One key of a fetched copy, merged or taken as its base; none when its envelope cannot be read.
    std::optional<Taken> applyRemoteKey(std::string_view key, OptionalRef<const JSONValue> remote,
                                        const SyncFields::Copy& copy, std::optional<PlanVersions>& plan);
    Taken takeChanged(std::string_view key, OptionalRef<const JSONValue> field, const JSONValue& value,
                      const Base* base, const std::optional<std::string>& lineage, const MergeBase& against,
                      std::optional<PlanVersions>& plan);
    // Whether the cloud's copy lacks a key this device holds and last agreed on.
    [[nodiscard]] bool lostFromCloud(std::string_view key) const;
    // What the cloud lost is marked unsent and the status says "syncing" until it is back.
    void keepLostUnsent();
    // What a copy taken in leaves: its key record as the agreed one, the owner told of `changed`,
    // a field the cloud `lost` kept unsent, and a flush asked for where one is due.
    void endApply(const std::vector<std::string>& changed, const std::string& remoteCrypto, bool lost, bool needFlush);
    // The copy's key record as a stable text when it is this device's; otherwise none, and a
    // flush is asked for to settle it.
    std::optional<std::string> agreedKeyRecord(const RemoteDocument& document);
    // Can the engine still read a document whose key record changed? False: it locked itself,
    // or the account is gone.
    bool handleCrypto(const RemoteDocument& document);
    void accountGone();
    // What the student reads while the account is gone: that, and the way back (restoreDeleted).
    [[nodiscard]] static CloudError cloudPlannerGoneError();
    void sayCloudPlannerGone();
    [[nodiscard]] static bool docHasData(const std::unordered_map<std::string, JSONValue>* fields);
    // Whether a read still holds this account's planner: planner data, or for a device that holds
    // the key (`holdsKey`) a key record beside no planner field. Deleting the account removes the
    // document and a switch-off leaves the fields plain; a record left alone is a writer without
    // the key deleting the sealed fields, which that device writes back.
    [[nodiscard]] static bool holdsPlanner(const RemoteDocument& document, bool holdsKey);
    [[nodiscard]] bool holdsPlanner(const RemoteDocument& document) const;
    [[nodiscard]] static bool keyOpens(const RemoteDocument& document, const SymmetricKey& key);
    // The record to hold once the cloud's "crypto" reads `remote` (a truthy value): the cloud's
    // when it is usable, else `lastGood` when that is (the next flush writes it back), else
    // whatever the cloud's makes.
    [[nodiscard]] static std::optional<CryptoRecord> recordInForce(const JSONValue& remote,
                                                                   const std::optional<CryptoRecord>& lastGood);
    // Whether a usable record in force here goes over the cloud's "crypto", which is then never
    // taken as agreed: it is garbled, or it is gone while some field is still sealed. Only a
    // device that switches encryption off removes the record, and it unseals every field first.
    [[nodiscard]] bool overwritesCloudRecord(const std::unordered_map<std::string, JSONValue>& fields) const;
    // What lastError says when the cloud lost its key record while fields were still sealed.
    [[nodiscard]] static CloudError recordLostError();
    // What a cloud record that differs from `own` (usable, this device's, sealing `key`) and from
    // the one last agreed calls for: taken (the same key rewrapped, its fields open under it),
    // written over (no sealed field proves it), or a hold (the fields are sealed under another key).
    [[nodiscard]] static RecordVerdict judgeRecord(const JSONValue& remote,
                                                   const std::unordered_map<std::string, JSONValue>& fields,
                                                   const SymmetricKey& key, const CryptoRecord& own,
                                                   const std::optional<std::string>& agreedCrypto);
    [[nodiscard]] static CloudError recordReplacedError();
    // What lastError says when the cloud's record of each part's lineage was forged or spoilt.
    [[nodiscard]] static CloudError lineagesGarbledError();
    [[nodiscard]] static CloudError writtenBackError();
    // The words about the cloud's record that stay until a read finds all well.
    [[nodiscard]] static bool isRecordNotice(const std::optional<CloudError>& error);
    // These keys' fields are sealed under no key this device holds.
    [[nodiscard]] static CloudError unreadableError(const std::vector<std::string>& keys);
    void showUnreadable(const std::vector<std::string>& keys);
    // Sealed under another key: keeps the planner readable and its edits saved, uploads nothing and
    // says so, until an unlock with the new passphrase or a switch-off here.
    void holdForNewKey(const RemoteDocument& document, std::optional<SymmetricKey> heldKey);
    void endNewKeyHold();
    // Keeps the document for an unlock and stops saving, flushing and reading until then.
    void lockMidRun(const RemoteDocument& document);
    [[nodiscard]] static CloudError changedElsewhereError();
    // Tells the student when `taken`, put in force over `own`, carries another passphrase copy.
    void notePassphraseChange(const std::optional<CryptoRecord>& own, const std::optional<CryptoRecord>& taken);
    [[nodiscard]] static CloudError passphraseChangedError();
    [[nodiscard]] static CloudError passphraseUndoneError();
    // A document key's field text as this device and the cloud last agreed on it, if known.
    using AgreedText = std::function<std::optional<std::string>(std::string_view key)>;
    // The engine's bases, or at start-up the stored ones.
    [[nodiscard]] AgreedText agreedTexts() const;
    [[nodiscard]] AgreedText storedTexts() const;
    // Whether a read takes encryption down under this device while it holds the key: the record
    // the cloud had agreed to is gone and nothing is sealed any more, as another device leaves it
    // when it switches off, or a plain "settings" names more keys plain. A device cannot tell a
    // forger from a student who switched off elsewhere, so neither ends encryption here.
    [[nodiscard]] bool turnedOffElsewhere(const std::unordered_map<std::string, JSONValue>& fields) const;
    [[nodiscard]] bool turnedOffElsewhere(const std::unordered_map<std::string, JSONValue>& fields,
                                          const std::optional<std::string>& agreedCrypto,
                                          const AgreedText& agreed) const;
    // The keys agreed sealed whose field a writer without the key unsealed (SyncFields::unsealed):
    // their plain value is not taken in, and the flush writes them sealed again.
    [[nodiscard]] std::vector<std::string> unvouchedKeys(const std::unordered_map<std::string, JSONValue>& fields,
                                                         const AgreedText& agreed) const;
    // Keeps key, record and planner, uploads nothing and says so, until the student turns
    // encryption off here or the cloud is sealed under the record again.
    void holdForSwitchOff();
    void endHold();
    [[nodiscard]] static CloudError offElsewhereError();
    // Takes the cloud's "crypto" field (or its absence) as the agreed record, unless it is to be overwritten.
    void agreeToCloudRecord(const std::unordered_map<std::string, JSONValue>& fields);
    void afterApply(const std::vector<std::string>& keys, bool fromSave);
    void normalizeGpa();
    static Task<void> runSessionPushes(std::weak_ptr<SyncEngine> weak);
    static Task<void> uploadSessionPushes(std::weak_ptr<SyncEngine> weak);
    [[nodiscard]] Task<void> afterUnlock();
    static Task<void> applyKept(std::weak_ptr<SyncEngine> weak, RemoteDocument document);
    static Task<bool> flushDroppingCrypto(std::weak_ptr<SyncEngine> weak, SymmetricKey key);
    static Task<bool> flushRestoringOwn(std::weak_ptr<SyncEngine> weak, SymmetricKey key, CryptoRecord own);
    // After the cloud took this device's record back: a hold for another key ends.
    void endRestoredHold();
    void settleInDoubt(const RemoteDocument& document);
    // The key record this device made and the cloud has not taken yet, kept on disk.
    void keepUnsentRecord();
    [[nodiscard]] std::optional<CryptoRecord> unsentRecord() const;
    // Forgets it once the cloud holds this text (or at once, given none).
    void forgetUnsentRecord(const std::optional<std::string>& landed);
    // The record in force here before a passphrase copy came from elsewhere, kept on disk for
    // restoreOwnEncryption until the student sets a passphrase here.
    void keepOwnRecord(const CryptoRecord& own);
    [[nodiscard]] std::optional<CryptoRecord> keptOwnRecord() const;
    void forgetOwnRecord();
    // The record this device's last passphrase change replaced, kept on disk: read back from the
    // cloud, it shows that change undone.
    [[nodiscard]] std::optional<CryptoRecord> replacedRecord() const;
    void forgetReplacedRecord();
    void keepInDoubt(InDoubt sent);
    void forgetInDoubt();
    [[nodiscard]] std::optional<InDoubt> storedInDoubt() const;
    // Takes a committed value for a key, merging onto it what was edited since `localAt`.
    // Returns whether the edit had to be merged (another flush is then due).
    bool takeCommitted(std::string_view key, const std::optional<JSONValue>& localAt, const JSONValue& committed,
                       std::vector<std::string>& changed);

    // Receiving.
    // What a read sent now may be older than: the number of commits sent, unless one is on
    // its way (then no number matches). A copy is applied only while this still holds.
    [[nodiscard]] std::uint64_t readStamp() const noexcept {
        return flush_.commitsSent == flush_.commitsEnded ? flush_.commitsSent : UINT64_MAX;
    }
    void receiveRead(RemoteDocument document, std::uint64_t stamp);
    void keepLatest(RemoteDocument document, std::uint64_t stamp);
    void queueApply();
    static Task<void> runQueuedApply(std::weak_ptr<SyncEngine> weak);
    [[nodiscard]] bool canReachCloud() const noexcept { return life_.ready && !life_.suspended && !isLocked(); }

    // Flush steps.
    void persist();
    void requestFlush();
    void scheduleRetry();
    void flushIfPending();
    // True when the cloud agrees with the local document afterwards.
    [[nodiscard]] Task<bool> flushNow(bool dropCrypto, std::optional<SymmetricKey> readKey);
    // The writes one read of the cloud calls for, and what the cloud holds once they land.
    // Changes nothing. Throws FlushAbort, or a failure to seal a field.
    [[nodiscard]] Flush computeFlush(const RemoteDocument& document, const std::optional<SymmetricKey>& readKey,
                                     const std::optional<SymmetricKey>& writeKey, bool dropCrypto) const;
    // Its steps: the key records checked (throws FlushAbort), every key merged in order, then the
    // record's own write and what the commit leaves.
    struct FlushRecords;
    [[nodiscard]] FlushRecords checkRecords(const RemoteDocument& document, bool dropCrypto) const;
    [[nodiscard]] Flush mergeForFlush(const RemoteDocument& document, const std::optional<SymmetricKey>& readKey,
                                      const std::optional<SymmetricKey>& writeKey, const FlushRecords& records,
                                      bool dropCrypto) const;
    // What a flush does with a sealed field its read key does not open: the cloud's key record
    // changed (the flush ends), the field is left as it is when the key opens others, or the local
    // copy goes over it.
    enum class Unopened { abort, keepWhereKeyOpensOthers, overwrite };
    // A key's cloud value as the merge takes it: the base where the field is unchanged (and the
    // key not in noBase) or unvouched, else the field opened; none where this device cannot open
    // it, and then `unknown` when the field is to be left as it is.
    [[nodiscard]] std::optional<JSONValue> remoteForFlush(const RemoteDocument& document,
                                                          OptionalRef<const JSONValue> field, const Base* base,
                                                          bool noBase, bool unvouched,
                                                          const std::optional<SymmetricKey>& readKey, Unopened unopened,
                                                          bool& unknown) const;
    void finishFlush(const RemoteDocument& document, const FlushRecords& records, bool dropCrypto, Flush& flush) const;
    // A new lineage for a key written over a missing field, forked from its base (SyncFields::begun).
    [[nodiscard]] std::optional<std::string> lineageBegun(std::string_view key) const;
    // The "syncLines" write of the commit, for the keys it merged.
    // Each entry written carries its check, with a MAC under `planKey` where there is one.
    static void writeLineages(const RemoteDocument& document, Flush& flush, const SymmetricKey* planKey);
    // True when nothing was held back.
    bool flushSucceeded(const FlushResult& result);
    void holdBackOversized(const RemoteDocument& document, Flush& flush) const;
    void flushFailed(std::exception_ptr failure, bool dropCrypto);
    static Task<void> runQueuedFlush(std::weak_ptr<SyncEngine> weak);

    // The serial chain: one operation at a time.
    TaskHandle<void> exclusive(std::function<Task<void>()> operation);
    template <class T>
    Task<T> exclusiveResult(std::function<Task<T>()> operation) {
        TaskHandle<T> entry = tasks_.chain.append(std::move(operation));
        notify("chain");
        co_return co_await entry;
    }

    // State helpers.
    void setBase(std::string_view key, OptionalRef<const JSONValue> field, const std::optional<JSONValue>& value,
                 std::optional<std::string> lineage);
    void setBaseCrypto(std::string text);
    // While one lives, the bases set reach bases.json in one write, when the last one ends.
    class BasesBatch {
    public:
        explicit BasesBatch(SyncEngine& engine) : engine_(engine) { ++engine_.base_.batches; }
        ~BasesBatch() {
            if (--engine_.base_.batches == 0) engine_.storeBases();
        }
        BasesBatch(const BasesBatch&) = delete;
        BasesBatch& operator=(const BasesBatch&) = delete;

    private:
        SyncEngine& engine_;
    };
    void storeBase(std::string_view key, std::optional<std::string> raw);
    void storeBases();
    // Saves the document and/or sets the pending marker, with whatever an earlier save could not
    // write; a failure is kept, shown in lastError and tried again by every later save and flush.
    void saveLocally(bool document, bool pending);
    // A local save that still fails outranks what the cloud said.
    void setLastError(std::optional<CloudError> error);
    void reset();
    void setStatus(Status status) { assign(status_, status, "status"); }
    // The failure rule: `offline` for no network, `error` for everything else.
    void applyFailure(std::exception_ptr failure, bool record);
    [[nodiscard]] static CloudError asCloudError(std::exception_ptr failure);
    void raise(Event event);
    void dataChanged() { notify("data"); }
    void notify(std::string_view field) const {
        if (observers_.observer) observers_.observer(field);
    }
    template <class T, class U>
    void assign(T& field, U&& value, std::string_view name) {
        if (field == value) return;
        field = std::forward<U>(value);
        notify(name);
    }
    template <class T>
    void clear(std::optional<T>& field, std::string_view name) {
        if (!field) return;
        field.reset();
        notify(name);
    }
    [[nodiscard]] double now() const { return context_.now(); }

    // What the observer is told about.
    PlannerData data_;
    Status status_ = Status::idle;
    std::optional<CloudError> lastError_;
    std::optional<double> lastSynced_;
    bool serverSeen_ = false;

    const std::string uid_;
    const PlannerContext context_;
    const std::shared_ptr<CloudDocument> cloud_;
    const std::shared_ptr<LocalStore> store_;

    struct Observers {
        Observer observer;
        AppliedCallback onApplied;
        EventCallback onEvent;
        LocalStore::Log log = LocalStore::systemLog;
    } observers_;

    // Where start-up and the owner's suspend left the engine.
    struct Lifecycle {
        bool ready = false;
        bool earlyCacheOk = false;
        bool hadDoc = false;
        bool suspended = false;
        bool pendingAtStart = false;
        std::optional<PlannerData> bootSnap;
    } life_;

    // What each key's field held when the cloud and this device last agreed.
    struct SyncBase {
        std::unordered_map<std::string, Base> bases;
        std::optional<std::string> baseCrypto;
        std::unordered_set<std::string> noBase;
        // The bases a restore of the deleted document set aside: what its writes fork from.
        std::unordered_map<std::string, Base> forks;
        // Open BasesBatch scopes, and the entries they hold back from bases.json.
        int batches = 0;
        LocalStore::BaseChanges unstored;
    } base_;

    struct Crypto {
        std::optional<SymmetricKey> masterKey;
        std::optional<CryptoRecord> record;
        std::optional<RemoteDocument> lockedDoc;
        std::optional<SymmetricKey> oldKey;
        bool lockedMid = false;
        // Held by holdForSwitchOff.
        bool offElsewhere = false;
        // Held by holdForNewKey; oldKey is then the key this device last synced with.
        bool changedElsewhere = false;
        // While restoreOwnEncryption's flush runs: what does not open is written over.
        bool restoring = false;
        std::uint32_t keyIterations = PlannerCrypto::defaultIterations;
    } crypto_;

    struct FlushState {
        bool queued = false;
        double retryDelay = 0;
        std::uint64_t commitsSent = 0;
        std::uint64_t commitsEnded = 0;
        std::optional<InDoubt> inDoubt;
        // Flushes in a row that found the document's encryption unreadable.
        int cryptoAborts = 0;
    } flush_;

    // The newest fetched copy waiting for its apply, and the pace of catch-ups and notices.
    struct Receiving {
        std::optional<RemoteDocument> latestDoc;
        std::uint64_t latestDocStamp = 0;
        bool applyQueued = false;
        double catchUpAt = 0;
        double lastToastAt = 0;
    } receiving_;

    // A local save that failed and is tried again by the next.
    struct LocalSave {
        bool unsavedDocument = false;
        bool unsavedPending = false;
        std::optional<CloudError> failure;
    } localSave_;

    struct Tasks {
        Debounce save;
        Debounce retry;
        Debounce sessionPush;
        SerialChain chain;
        SerialChain pushUploads;
    } tasks_;
};

}  // namespace morvane
