// The flush: one read of the cloud, a three-way merge of every key, one conditional commit of
// the fields that changed, then the merged values taken into the local document.

#include <algorithm>

#include "Morvane/Cloud/DocumentLimits.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

namespace morvane {
namespace {

// A commit retried after this many failed preconditions gives up: five commits at most.
constexpr int kConflictRetries = 4;

// "settings" goes first: its merged "plainKeys" decide which of the others are sealed.
const std::array<std::string_view, 17>& flushOrder() {
    static const std::array<std::string_view, 17> order = [] {
        std::array<std::string_view, 17> keys{};
        std::size_t at = 0;
        keys[at++] = "settings";
        for (std::string_view key : PlannerData::keys) {
            if (key != "settings") keys[at++] = key;
        }
        return keys;
    }();
    return order;
}

OptionalRef<const JSONValue> presentField(const RemoteDocument& document, std::string_view name) {
    if (!document.exists) return std::nullopt;
    const auto found = document.fields.find(std::string(name));
    return found == document.fields.end() ? OptionalRef<const JSONValue>()
                                          : OptionalRef<const JSONValue>(&found->second);
}

// What the student calls each part of the planner, for a message that names one.
std::string_view partName(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kNames = {{
        {"classes", "classes"},
        {"assignments", "assignments"},
        {"reminders", "reminders"},
        {"grades", "grades"},
        {"notes", "notes"},
        {"archived", "archived items"},
        {"quickLinks", "quick links"},
        {"timerPresets", "timer presets"},
        {"settings", "settings"},
        {"plan", "study plan"},
        {"commitments", "commitments"},
        {"calFeeds", "calendar feeds"},
        {"calEvents", "calendar events"},
        {"activity", "activity log"},
        {"pushSubscriptions", "push subscriptions"},
        {"focus", "focus log"},
        {"trash", "trash"},
    }};
    for (const auto& [name, part] : kNames) {
        if (name == key) return part;
    }
    return key;
}

// "assignments, calendar events"
std::string partNames(const std::vector<std::string>& keys) {
    std::string names;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) names += ", ";
        names += partName(keys[i]);
    }
    return names;
}

// "Too large to sync: assignments, calendar events."
CloudError tooLargeError(const std::vector<std::string>& keys) {
    return CloudError::server(0, "Too large to sync: " + partNames(keys) + ".");
}

// What a flush that held keys back says: each reason, in one message.
CloudError heldBackError(const std::vector<std::string>& tooLarge, const std::vector<std::string>& unreadable,
                         const CloudError& unreadableError) {
    if (unreadable.empty()) return tooLargeError(tooLarge);
    if (tooLarge.empty()) return unreadableError;
    return CloudError::server(0, std::string(tooLargeError(tooLarge).what()) + " " + unreadableError.what());
}

}  // namespace

CloudError SyncEngine::linesGarbledError() {
    return CloudError::server(0,
                              "The synced planner's record of which copy each part was merged from was damaged or "
                              "forged: this device kept every item it holds and wrote the record again.");
}

CloudError SyncEngine::unreadableError(const std::vector<std::string>& keys) {
    const std::string what = keys.empty() ? "Part of your synced planner" : "Your synced " + partNames(keys);
    return CloudError::server(0, what +
                                     " couldn't be opened with this device's key. This device keeps its own copy and "
                                     "uploads nothing over it; the rest of your planner goes on syncing. To end this, "
                                     "put this device's copy back in its place: what the cloud holds there can't be "
                                     "opened with your passphrase either.");
}

void SyncEngine::showUnreadable(const std::vector<std::string>& keys) {
    applyFailure(std::make_exception_ptr(unreadableError(keys)), true);
}

void SyncEngine::holdBackOversized(const RemoteDocument& document, Flush& flush) const {
    using namespace DocumentLimits;
    // The document as the commit would leave it, counted as the service counts it.
    std::size_t size = emptyDocumentSize("users", uid_);
    if (document.exists) {
        for (const auto& [name, value] : document.fields) {
            if (!flush.writes.contains(name)) size += fieldSize(name, value);
        }
    }
    struct Written {
        std::size_t size;
        std::string key;
    };
    std::vector<Written> keys;
    for (const auto& [name, write] : flush.writes) {
        const auto value = write.newValue();
        if (!value) continue;
        size += fieldSize(name, *value);
        if (value->stringValue()) keys.push_back({fieldSize(name, *value), name});  // a document key's text
    }
    std::unordered_set<std::string> held;
    const auto hold = [&](const Written& written) {
        size -= written.size;
        if (const auto remote = presentField(document, written.key)) size += fieldSize(written.key, *remote);
        held.insert(written.key);
    };
    for (const Written& written : keys) {
        if (flush.writes.at(written.key).newValue()->stringValue()->size() > kMaxFieldText) hold(written);
    }
    // Then the largest first, until the document fits.
    std::sort(keys.begin(), keys.end(), [](const Written& a, const Written& b) { return a.size > b.size; });
    for (const Written& written : keys) {
        if (size <= kMaxDocument) break;
        if (!held.contains(written.key)) hold(written);
    }
    for (std::string_view key : PlannerData::keys) {
        const std::string name(key);
        if (!held.contains(name)) continue;
        flush.writes.erase(name);
        flush.result.mergedValues.erase(name);
        if (const auto remote = presentField(document, key)) {
            flush.result.rawFields.insert_or_assign(name, *remote);
        } else {
            flush.result.rawFields.erase(name);
        }
        flush.result.tooLarge.push_back(name);
    }
}

// How the cloud's key record stands against this engine's, read once per flush.
struct SyncEngine::FlushRecords {
    OptionalRef<const JSONValue> remote;
    std::string remoteText, localText;
    // A garbled or lost record is no change to take in: the one in force goes over it.
    bool garbled = false;
    // Switching off here over a planner sealed under another key: the student said so on this
    // device, over the record the hold is about, and no other.
    bool overNewKey = false;
};

std::optional<std::string> SyncEngine::lineBegun(std::string_view key) const {
    const std::string name(key);
    const Base* known = nullptr;
    if (const auto base = base_.bases.find(name); base != base_.bases.end() && !base_.noBase.contains(name)) {
        known = &base->second;
    } else if (const auto fork = base_.forks.find(name); fork != base_.forks.end()) {
        known = &fork->second;
    }
    return SyncFields::begun(known ? known->line : std::nullopt,
                             known ? std::optional<std::string_view>(known->raw) : std::nullopt);
}

void SyncEngine::writeLines(const RemoteDocument& document, Flush& flush, const SymmetricKey* planKey) {
    FlushResult& result = flush.result;
    flush.writes.erase(std::string(SyncFields::kLinesField));
    const SyncFields::Lines lines = document.exists ? SyncFields::lines(document.fields, planKey) : SyncFields::Lines();
    std::unordered_map<std::string, std::string> tags;
    for (auto& [name, line] : result.lines) {
        if (!line || !result.mergedValues.contains(name)) continue;
        // An entry left as the cloud has it still speaks only for the text it was written with.
        if (line != lines.of(name)) {
            const auto raw = result.rawFields.find(name);
            const auto text =
                raw != result.rawFields.end() ? raw->second.stringValue() : OptionalRef<const std::string>();
            line = SyncFields::entry(name, *line, text ? std::string_view(*text) : std::string_view(), planKey);
        }
        tags.emplace(name, *line);
    }
    const std::optional<JSONValue> value = SyncFields::linesValue(lines, tags);
    const auto cloud = presentField(document, SyncFields::kLinesField);
    if (value && !(cloud && *cloud == *value)) {
        flush.writes.emplace(SyncFields::kLinesField, FieldWrite::value(*value));
    } else if (!value && cloud && !cloud->isNull()) {
        flush.writes.emplace(SyncFields::kLinesField, FieldWrite::deleteField());
    }
    result.linesForged |= lines.garbled;
}

SyncEngine::Flush SyncEngine::computeFlush(const RemoteDocument& document, const std::optional<SymmetricKey>& readKey,
                                           const std::optional<SymmetricKey>& writeKey, bool dropCrypto) const {
    const FlushRecords records = checkRecords(document, dropCrypto);
    Flush flush = mergeForFlush(document, readKey, writeKey, records, dropCrypto);
    finishFlush(document, records, dropCrypto, flush);
    return flush;
}

SyncEngine::FlushRecords SyncEngine::checkRecords(const RemoteDocument& document, bool dropCrypto) const {
    if (life_.hadDoc && !holdsPlanner(document)) throw FlushAbort::docMissing();
    FlushRecords records;
    records.remote = presentField(document, "crypto");
    records.remoteText = syncStable(records.remote ? *records.remote : JSONValue());
    records.localText = syncStable(crypto_.record ? crypto_.record->json() : JSONValue());
    records.garbled = document.exists && overwritesCloudRecord(document.fields);
    records.overNewKey = (dropCrypto && crypto_.changedElsewhere) || crypto_.restoring;
    if (!document.exists) return records;
    const bool baseIsRemote = base_.baseCrypto && *base_.baseCrypto == records.remoteText;
    const bool remoteOn = JS::truthy(records.remote);
    const bool differs = records.remoteText != records.localText;
    // Switching off here over a record already gone elsewhere: the student said so on this device.
    const bool changed = dropCrypto ? !baseIsRemote && remoteOn && !(records.overNewKey && !differs)
                                    : (remoteOn && !crypto_.masterKey) || (crypto_.masterKey && !crypto_.record) ||
                                          (differs && !baseIsRemote && !records.garbled && !crypto_.restoring);
    if (changed || (!dropCrypto && turnedOffElsewhere(document.fields))) throw FlushAbort::cryptoChanged(document);
    return records;
}

std::optional<JSONValue> SyncEngine::remoteForFlush(const RemoteDocument& document, OptionalRef<const JSONValue> field,
                                                    const Base* base, bool noBase, bool unvouched,
                                                    const std::optional<SymmetricKey>& readKey, Unopened unopened,
                                                    bool& unknown) const {
    const auto text = field ? field->stringValue() : OptionalRef<const std::string>();
    if (base && unvouched) return base->val;
    // Unchanged since last agreed: neither opened nor parsed.
    if (text && base && !noBase && text::equal(*text, base->raw)) return base->val;
    if (!text) return std::nullopt;
    try {
        return SyncFields::decode(field, readKey);
    } catch (const SyncFields::UnreadableEnvelope&) {
        // Unknown to this device: the local copy goes over it only by the student's say-so. Beside
        // fields the key opens, it is one spoilt field, and the others go on syncing; a switch-off
        // never leaves it sealed behind the record it deletes.
        if (unopened == Unopened::overwrite) return std::nullopt;
        if (unopened == Unopened::keepWhereKeyOpensOthers && readKey &&
            SyncFields::opensSome(document.fields, *readKey)) {
            unknown = true;
            return std::nullopt;
        }
        throw FlushAbort::cryptoChanged(document);
    }
}

SyncEngine::Flush SyncEngine::mergeForFlush(const RemoteDocument& document, const std::optional<SymmetricKey>& readKey,
                                            const std::optional<SymmetricKey>& writeKey, const FlushRecords& records,
                                            bool dropCrypto) const {
    // What a writer without the key unsealed is neither merged in nor left plain.
    const std::vector<std::string> unvouched =
        document.exists && !dropCrypto ? unvouchedKeys(document.fields, agreedTexts()) : std::vector<std::string>();
    const Unopened unopened = records.overNewKey ? Unopened::overwrite
                              : dropCrypto       ? Unopened::abort
                                                 : Unopened::keepWhereKeyOpensOthers;
    Flush flush;
    FlushResult& result = flush.result;
    std::vector<std::string> plain;
    const SyncFields::Copy copy = document.exists ? SyncFields::copyOf(document.fields, readKey) : SyncFields::Copy();
    const SyncFields::Lines& lines = copy.lines;
    std::optional<PlanVersions> plan;

    for (std::string_view key : flushOrder()) {
        const std::string name(key);
        const auto rawField = document.exists ? document.field(key) : OptionalRef<const JSONValue>();
        // Read in place: a base holds a text as long as its field.
        const auto stored = base_.bases.find(name);
        const Base* base = stored != base_.bases.end() ? &stored->second : nullptr;
        std::optional<Base> fresh;
        const bool inNoBase = base_.noBase.contains(name);
        const bool isUnvouched = std::find(unvouched.begin(), unvouched.end(), name) != unvouched.end();
        bool unknown = false;
        const std::optional<JSONValue> remote =
            remoteForFlush(document, rawField, base, inNoBase, isUnvouched, readKey, unopened, unknown);
        if (unknown) {
            if (key == "settings") plain = SyncFields::plainKeys(data_[key]);
            result.rawFields.emplace(name, *rawField);
            result.unreadable.push_back(name);
            continue;
        }
        const auto rawText = rawField ? rawField->stringValue() : OptionalRef<const std::string>();
        const std::optional<std::string> remoteLine = lines.of(key);
        // A line older than the base's own is a replayed copy: what goes over it begins a new one.
        const bool replayed = base && SyncFields::replayed(base->line, remoteLine);
        result.linesForged |= replayed;
        if (inNoBase) base = rawText && remote ? &fresh.emplace(Base{*rawText, *remote, remoteLine}) : nullptr;
        const std::optional<JSONValue> mergeBase =
            !base         ? std::nullopt
            : isUnvouched ? std::optional<JSONValue>(base->val)
                          : SyncFields::baseAgainst(key, {base->raw, base->val, base->line}, remote,
                                                    rawText ? std::string_view(*rawText) : std::string_view(), copy)
                                .base;

        std::optional<JSONValue> local = data_[key];
        result.localValues.emplace(name, local);
        if (key == "plan" && mergeBase) plan = PlanVersions{mergeBase, local, remote};

        std::optional<JSONValue> mergeRemote = remote;
        if (key == "focus" && plan && mergeBase && remote) {
            mergeRemote = SyncMerge::fixTicks(plan->base, plan->local, plan->remote, remote);
        }
        // Both sides the same, as most keys are at most flushes, is found by one comparison and
        // not a second one to decide the write: for the assignments each is a walk over every record.
        const bool agreed = SyncMerge::agree(key, local, mergeRemote);
        std::optional<JSONValue> merged = agreed ? local : SyncMerge::merge(key, mergeBase, local, mergeRemote);
        if (key == "settings") plain = SyncFields::plainKeys(merged);
        if (!merged) {
            if (rawField) result.rawFields.emplace(name, *rawField);
            continue;
        }
        result.mergedValues.emplace(name, *merged);
        // Nothing written over a field found missing, unvouched or off any line was merged from it.
        const bool newLine = !remote || isUnvouched || replayed || (remoteLine && remoteLine->empty());

        const bool sealed = SyncFields::encrypted(key, writeKey.has_value(), plain);
        // Compared with the decoded cloud value, not the tick-corrected one: a correction alone
        // is no reason to write.
        if (agreed ? !SyncFields::needsRewriting(rawField, remote, sealed)
                   : !SyncFields::needsWriting(rawField, remote, sealed, *merged)) {
            result.lines.emplace(name, newLine ? lineBegun(key) : remoteLine);
            result.rawFields.emplace(name, *rawField);
            continue;
        }
        result.lines.emplace(name, newLine ? lineBegun(key) : SyncFields::continued(remoteLine));
        result.writtenBack |= base && (isUnvouched || !JS::truthy(rawField));
        JSONValue text(SyncFields::encode(*merged, sealed ? &*writeKey : nullptr));
        flush.writes.emplace(name, FieldWrite::value(text));
        result.rawFields.emplace(name, std::move(text));
    }
    return flush;
}

void SyncEngine::finishFlush(const RemoteDocument& document, const FlushRecords& records, bool dropCrypto,
                             Flush& flush) const {
    FlushResult& result = flush.result;
    const bool remoteOn = JS::truthy(records.remote);
    if (dropCrypto) {
        if (remoteOn) flush.writes.emplace("crypto", FieldWrite::deleteField());
    } else if (crypto_.record && records.localText != records.remoteText) {
        flush.writes.emplace("crypto", FieldWrite::value(crypto_.record->json()));
    }
    // The record is counted in the document's size, then written for the keys not held back.
    const SymmetricKey* planKey = !dropCrypto && crypto_.masterKey ? &*crypto_.masterKey : nullptr;
    writeLines(document, flush, planKey);
    holdBackOversized(document, flush);
    writeLines(document, flush, planKey);
    // Switching encryption off must leave no sealed field behind the record it deletes.
    if (dropCrypto && !result.tooLarge.empty()) throw tooLargeError(result.tooLarge);
    const bool writesRecord = flush.writes.contains("crypto");
    result.recordRestored = records.garbled && !remoteOn && writesRecord;
    // Also one cut short or no record at all: the student hears why the record went up again.
    result.recordReplaced = records.garbled && remoteOn && writesRecord;
    result.plannerWrittenBack = result.recordReplaced && result.writtenBack;
    result.docExists = document.exists || !flush.writes.empty();
    result.cryptoText = dropCrypto ? syncStable(JSONValue()) : crypto_.record ? records.localText : records.remoteText;
}

Task<bool> SyncEngine::flushNow(bool dropCrypto, std::optional<SymmetricKey> readKey) {
    saveLocally(false, false);  // what a failed save left unwritten goes first
    const bool overNewKey = (dropCrypto || crypto_.restoring) && crypto_.changedElsewhere;
    if ((!overNewKey && (!life_.ready || isLocked())) || life_.suspended) co_return false;
    const std::optional<SymmetricKey> read = readKey ? readKey : crypto_.masterKey;
    const std::optional<SymmetricKey> write = dropCrypto ? std::nullopt : crypto_.masterKey;

    int conflicts = 0;
    std::exception_ptr failure;
    std::optional<FlushResult> committed;
    while (!committed && !failure) {
        bool committing = false;
        try {
            Task<RemoteDocument> reading = cloud_->get();
            const RemoteDocument document = co_await std::move(reading);
            settleInDoubt(document);
            Flush flush = computeFlush(document, read, write, dropCrypto);
            if (!flush.writes.empty()) {
                committing = true;
                ++flush_.commitsSent;
                Task<void> sending = cloud_->commit(flush.writes, document);
                try {
                    co_await std::move(sending);
                    ++flush_.commitsEnded;
                } catch (const CloudError& error) {
                    ++flush_.commitsEnded;
                    // Only a failed precondition proves nothing landed.
                    if (!error.is<CloudError::Conflict>()) keepInDoubt(InDoubt{flush.writes, flush.result});
                    throw;
                } catch (...) {
                    ++flush_.commitsEnded;
                    keepInDoubt(InDoubt{flush.writes, flush.result});
                    throw;
                }
            }
            committed = std::move(flush.result);
        } catch (const CloudError& error) {
            if (committing && error.is<CloudError::Conflict>() && conflicts < kConflictRetries) {
                ++conflicts;
                continue;
            }
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        flushFailed(failure, dropCrypto);
        co_return false;
    }
    co_return flushSucceeded(*committed);
}

bool SyncEngine::flushSucceeded(const FlushResult& result) {
    const BasesBatch batch(*this);
    const bool whole = result.tooLarge.empty() && result.unreadable.empty();
    // The word that the record was written back stays until a read finds all well.
    if (whole && !isRecordNotice(lastError_)) setLastError(std::nullopt);
    if (result.recordRestored) setLastError(recordLostError());
    if (result.linesForged) setLastError(linesGarbledError());
    if (result.recordReplaced) {
        setLastError(result.plannerWrittenBack ? writtenBackError() : recordReplacedError());
        raise(Event::keyRecordReplaced);
    }
    assign(flush_.retryDelay, 0.0, "retryDelay");
    tasks_.retry.cancel();
    notify("retryTask");
    assign(serverSeen_, true, "serverSeen");
    if (result.docExists) assign(life_.hadDoc, true, "hadDoc");
    setBaseCrypto(result.cryptoText);
    flush_.cryptoAborts = 0;
    endHold();

    std::vector<std::string> changed;
    bool rebased = false;
    for (std::string_view key : PlannerData::keys) {
        const std::string name(key);
        const auto merged = result.mergedValues.find(name);
        if (merged == result.mergedValues.end()) continue;
        const auto raw = result.rawFields.find(name);
        const auto line = result.lines.find(name);
        setBase(key, raw == result.rawFields.end() ? OptionalRef<const JSONValue>() : OptionalRef(&raw->second),
                merged->second, line == result.lines.end() ? std::nullopt : line->second);
        const auto local = result.localValues.find(name);
        rebased |= takeCommitted(key, local == result.localValues.end() ? std::nullopt : local->second, merged->second,
                                 changed);
    }
    assign(base_.noBase, std::unordered_set<std::string>(), "noBase");
    base_.forks.clear();
    if (!changed.empty()) afterApply(changed, true);
    // A key held back stays pending and named until it changes: nothing retries it on its own,
    // since the same body would only be refused again, and a field that does not open stays so.
    if (!whole) {
        applyFailure(std::make_exception_ptr(
                         heldBackError(result.tooLarge, result.unreadable, unreadableError(result.unreadable))),
                     true);
    }
    if (rebased) {
        requestFlush();
        return whole;
    }
    if (!whole) return false;
    store_->setPending(false);
    localSave_.unsavedPending = false;  // nothing left to mark
    setStatus(Status::synced);
    assign(lastSynced_, std::optional<double>(now()), "lastSynced");
    return true;
}

bool SyncEngine::takeCommitted(std::string_view key, const std::optional<JSONValue>& localAt,
                               const JSONValue& committed, std::vector<std::string>& changed) {
    const std::optional<JSONValue> current = data_[key];
    std::optional<JSONValue> next = committed;
    bool rebased = false;
    if (!syncEqual(current, localAt)) {
        // Edited while the flush was under way: the edit goes onto what the cloud now holds.
        next = SyncMerge::merge(key, localAt, current, committed);
        if (!next) next = committed;
        rebased = true;
    }
    if (!syncEqual(current, next)) {
        data_.set(key, std::move(next));
        dataChanged();
        changed.emplace_back(key);
    }
    return rebased;
}

namespace {

constexpr std::string_view kInDoubtFile = "in-doubt.json";

// {"value": v}, or {} for none.
JSONValue boxed(const std::optional<JSONValue>& value) {
    return value ? JSONValue(JSONObject{{"value", *value}}) : JSONValue(JSONObject());
}

std::optional<JSONValue> unboxed(const JSONValue& box) {
    const auto value = box["value"];
    return value ? std::optional<JSONValue>(*value) : std::nullopt;
}

}  // namespace

void SyncEngine::keepInDoubt(InDoubt sent) {
    // On disk as well: after a restart, the first read still tells whether it landed, and
    // what it carried (focus minutes) is not merged in a second time.
    JSONObject writes, merged, local;
    for (const auto& [name, write] : sent.writes) {
        writes.set(name, boxed(write.isDelete() ? std::nullopt : std::optional<JSONValue>(*write.newValue())));
    }
    for (const auto& [name, value] : sent.result.mergedValues) merged.set(name, value);
    for (const auto& [name, value] : sent.result.localValues) local.set(name, boxed(value));
    std::string text;
    JSONWriter::write(JSONValue(JSONObject{{"writes", JSONValue(std::move(writes))},
                                           {"merged", JSONValue(std::move(merged))},
                                           {"local", JSONValue(std::move(local))},
                                           {"cryptoText", sent.result.cryptoText}}),
                      text);
    store_->setString(kInDoubtFile, std::move(text));
    flush_.inDoubt = std::move(sent);
}

void SyncEngine::forgetInDoubt() {
    flush_.inDoubt.reset();
    store_->setString(kInDoubtFile, std::nullopt);
}

std::optional<SyncEngine::InDoubt> SyncEngine::storedInDoubt() const {
    const std::optional<std::string> text = store_->string(kInDoubtFile);
    if (!text) return std::nullopt;
    const std::optional<JSONValue> file = JSONParser::parseOrNothing(*text);
    if (!file) return std::nullopt;
    const auto members = [&](std::string_view name) {
        const auto value = (*file)[name];
        return value && value->objectValue() ? *value->objectValue() : JSONObject();
    };
    InDoubt sent;
    for (const auto& [name, box] : members("writes")) {
        const std::optional<JSONValue> value = unboxed(box);
        sent.writes.emplace(name, value ? FieldWrite::value(*value) : FieldWrite::deleteField());
    }
    for (const auto& [name, value] : members("merged")) sent.result.mergedValues.emplace(name, value);
    for (const auto& [name, box] : members("local")) sent.result.localValues.emplace(name, unboxed(box));
    if (const auto crypto = (*file)["cryptoText"]; crypto && crypto->stringValue()) {
        sent.result.cryptoText = *crypto->stringValue();
    }
    return sent;
}

void SyncEngine::settleInDoubt(const RemoteDocument& document) {
    if (!flush_.inDoubt) return;
    const BasesBatch batch(*this);
    const InDoubt sent = std::move(*flush_.inDoubt);
    forgetInDoubt();
    // A field still holding exactly the text sent shows the commit landed (a sealed text is
    // never written twice): its value is the agreed one, so its minutes are not added again.
    std::vector<std::string> changed;
    for (std::string_view key : PlannerData::keys) {
        const std::string name(key);
        const auto write = sent.writes.find(name);
        const auto merged = sent.result.mergedValues.find(name);
        if (write == sent.writes.end() || write->second.isDelete() || merged == sent.result.mergedValues.end()) {
            continue;
        }
        const auto field = presentField(document, key);
        if (!field || !(*field == *write->second.newValue())) continue;
        setBase(key, field, merged->second, SyncFields::lines(document.fields).of(key));
        const auto local = sent.result.localValues.find(name);
        (void)takeCommitted(key, local == sent.result.localValues.end() ? std::nullopt : local->second, merged->second,
                            changed);
    }
    if (const auto crypto = sent.writes.find("crypto"); crypto != sent.writes.end()) {
        const auto field = presentField(document, "crypto");
        const bool landed =
            crypto->second.isDelete() ? !JS::truthy(field) : field && *field == *crypto->second.newValue();
        if (landed) setBaseCrypto(sent.result.cryptoText);
    }
    if (!changed.empty()) afterApply(changed, true);
}

void SyncEngine::flushFailed(std::exception_ptr failure, bool dropCrypto) {
    try {
        std::rethrow_exception(failure);
    } catch (const FlushAbort& abort) {
        if (std::holds_alternative<FlushAbort::DocMissing>(abort.value())) {
            accountGone();
            return;
        }
        if (dropCrypto || crypto_.restoring) return;
        ++flush_.cryptoAborts;
        if (!handleCrypto(std::get<FlushAbort::CryptoChanged>(abort.value()).document)) return;
        // A key that opens the first sealed field but not a later one would otherwise send
        // the flush round again at once, forever: the second time in a row waits instead.
        if (flush_.cryptoAborts >= 2) {
            showUnreadable({});
            scheduleRetry();
            return;
        }
        requestFlush();
        return;
    } catch (...) {}
    flush_.cryptoAborts = 0;
    applyFailure(failure, true);
    if (!dropCrypto && !crypto_.restoring) scheduleRetry();
}

}  // namespace morvane
