#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONValue.h"

namespace morvane {

// The key record kept beside the sealed fields: the account's master key sealed twice,
// under a key derived from the passphrase and under one derived from the recovery code.
//   {"v":1,"kdf":{"name":"PBKDF2","hash":"SHA-256","iters":600000,"salt":"<16 bytes>"},
//    "wrapped":{"passphrase":{"iv":"…","ct":"…"},"recovery":{"iv":"…","ct":"…"}}}
// Readers ignore "v", "name" and "hash" and keep every member they do not know.
class CryptoRecord {
public:
    enum class Which : std::uint8_t { passphrase, recovery };
    // "passphrase", "recovery"; any other text gives none.
    [[nodiscard]] static std::optional<Which> whichNamed(std::string_view raw);
    [[nodiscard]] static std::string_view rawText(Which which);

    struct Created;

    // Only an object makes a record; nothing inside it is checked here.
    [[nodiscard]] static std::optional<CryptoRecord> from(JSONValue json);

    // The record exactly as stored.
    [[nodiscard]] const JSONValue& json() const noexcept { return json_; }

    // "kdf"."salt" read as lenient base64, of any length.
    [[nodiscard]] std::optional<PlannerCrypto::Bytes> saltBytes() const;
    // "kdf"."iters" as JavaScript's Number() reads it, truncated; 600000 when missing, not
    // finite or below 1. Not capped here: see the unlock and rewrap checks.
    [[nodiscard]] double iterations() const;
    // "wrapped".<which> when both its "iv" and "ct" are texts.
    [[nodiscard]] std::optional<PlannerCrypto::Wrapped> wrapped(Which which) const;

    // Whether the record can stand for the account: "kdf" with a salt and an "iters" count from
    // 1 to PlannerCrypto::maxIterations (the range create takes), and both sealed copies with
    // base64 "iv" and "ct" (the sealed 32-byte key and its tag). A record that is not, however
    // it came about, is never taken in place of one that is.
    [[nodiscard]] bool isUsable() const;

    // Whether this record can be a passphrase change of `other`: the same "kdf" and the same
    // recovery copy, as rewrapped leaves them. A record made anew (a new key) never is.
    [[nodiscard]] bool rewrapOf(const CryptoRecord& other) const;

    // The master key, or none for every failure alike: no copy or salt, an empty or wrong
    // secret, an altered record, a round count above PlannerCrypto::maxIterations.
    // A passphrase is used exactly as typed; a recovery code is normalised first.
    [[nodiscard]] std::optional<SymmetricKey> unlock(std::string_view secret, Which which) const;

    // A copy whose "wrapped"."passphrase" seals the master key under the new passphrase,
    // with this record's salt and count; every other member stays byte for byte, so the
    // recovery code keeps working. Throws Failure::badRecord without a readable salt or
    // with a round count above PlannerCrypto::maxIterations.
    [[nodiscard]] CryptoRecord rewrapped(std::string_view passphrase, const SymmetricKey& masterKey) const;

    // A new master key, salt and recovery code. The passphrase is taken as given (callers
    // refuse an empty one); `iterations` from 1 to PlannerCrypto::maxIterations.
    // Runs two derivations: call it off the main loop.
    [[nodiscard]] static Created create(std::string_view passphrase, std::uint32_t iterations);

    friend bool operator==(const CryptoRecord& a, const CryptoRecord& b) { return a.json_ == b.json_; }

private:
    explicit CryptoRecord(JSONValue json) : json_(std::move(json)) {}
    [[nodiscard]] std::optional<std::uint32_t> usableIterations() const;

    JSONValue json_;
};

struct CryptoRecord::Created {
    CryptoRecord record;
    SymmetricKey masterKey;
    // Grouped as shown to the student: "ABCDE-FGHJK-LMNPQ-RSTUV".
    std::string recoveryCode;
};

}  // namespace morvane
