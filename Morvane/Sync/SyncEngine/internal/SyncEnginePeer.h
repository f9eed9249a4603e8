/*
 * Forwards single steps of an engine and reads its inner state through one reference, so a caller
 * can run one stage and then look at what it changed. Nothing is cached here: the getters read the
 * engine's fields as they stand at the call, and those that return references point into the
 * engine itself. The steps change the engine just as its own calls would, except computeFlush,
 * which is const and hands back its result.
 */
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Morvane/Sync/SyncEngine/SyncEngine.h"

namespace morvane {

// The tests' and benchmarks' way into an engine: its flush steps, run one at a time, and the
// state behind the observed fields. An owner drives the engine through SyncEngine.h alone.
class SyncEnginePeer {
public:
    using Base = SyncEngine::Base;
    using Flush = SyncEngine::Flush;
    using FlushAbort = SyncEngine::FlushAbort;

    // Keeps a reference and owns nothing, so the engine must outlive the peer.
    explicit SyncEnginePeer(SyncEngine& engine) : engine_(engine) {}

    // ---- Steps ----
    void requestFlush() { engine_.requestFlush(); }
    void flushIfPending() { engine_.flushIfPending(); }
    void applyRemote(const RemoteDocument& document) { engine_.applyRemote(document); }
    bool handleCrypto(const RemoteDocument& document) { return engine_.handleCrypto(document); }
    // The read key and the write key are separate arguments, so a flush can be worked out that
    // reads under one key and writes under another, or under none.
    [[nodiscard]] Flush computeFlush(const RemoteDocument& document, const std::optional<SymmetricKey>& readKey,
                                     const std::optional<SymmetricKey>& writeKey, bool dropCrypto) const {
        return engine_.computeFlush(document, readKey, writeKey, dropCrypto);
    }

    // ---- State ----
    [[nodiscard]] bool ready() const noexcept { return engine_.life_.ready; }
    [[nodiscard]] bool lockedMid() const noexcept { return engine_.crypto_.lockedMid; }
    [[nodiscard]] bool offElsewhere() const noexcept { return engine_.crypto_.offElsewhere; }
    [[nodiscard]] bool changedElsewhere() const noexcept { return engine_.crypto_.changedElsewhere; }
    [[nodiscard]] bool flushQueued() const noexcept { return engine_.flush_.queued; }
    [[nodiscard]] bool applyQueued() const noexcept { return engine_.receiving_.applyQueued; }
    [[nodiscard]] double retryDelay() const noexcept { return engine_.flush_.retryDelay; }
    // This is the live map, not a snapshot: copy it before running a step if the states before and
    // after are to be compared.
    [[nodiscard]] const std::unordered_map<std::string, Base>& bases() const noexcept { return engine_.base_.bases; }
    [[nodiscard]] const std::optional<std::string>& baseCrypto() const noexcept { return engine_.base_.baseCrypto; }
    [[nodiscard]] const std::optional<RemoteDocument>& lockedDoc() const noexcept { return engine_.crypto_.lockedDoc; }
    [[nodiscard]] const std::optional<SymmetricKey>& oldKey() const noexcept { return engine_.crypto_.oldKey; }
    [[nodiscard]] const std::optional<CryptoRecord>& cryptoRecord() const noexcept { return engine_.crypto_.record; }
    // A record can be held without a master key: that is the locked state takeKeyAtStart leaves
    // when the device key does not open the document.
    [[nodiscard]] bool hasCryptoRecord() const noexcept { return engine_.crypto_.record.has_value(); }
    [[nodiscard]] bool hasMasterKey() const noexcept { return engine_.crypto_.masterKey.has_value(); }

private:
    SyncEngine& engine_;
};

}  // namespace morvane
