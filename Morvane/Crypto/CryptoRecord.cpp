/*
 * Reads, checks, opens and builds the JSON record that carries the sealed copies of a master key.
 * The JSON value itself is the only state, and the readers pick members out of it on each call, so
 * a record with odd contents can be held and still be refused when used. Opening goes from the
 * stored copy, salt and round count to a derived wrapping key and then to the unwrapping. Creating
 * and rewrapping run the same derivation the other way, with the salt and count that opening will
 * read back.
 */
#include "Morvane/Crypto/CryptoRecord.h"

#include <cmath>
#include <stdexcept>

#include <openssl/crypto.h>

#include "Morvane/JSON/JS.h"

namespace morvane {
namespace {

using PlannerCrypto::Failure;

// A sealed copy of the master key: its 32 bytes and the 16 of the tag.
constexpr std::size_t kSealedKeyBytes = 48;

JSONValue wrappedJSON(const PlannerCrypto::Wrapped& wrapped) {
    return JSONObject{{"iv", wrapped.iv}, {"ct", wrapped.ct}};
}

// Wipes a secret's working copy when it goes out of scope.
struct WipedText {
    // The wipe covers the characters held at destruction; growing the text earlier could leave an
    // older buffer behind.
    std::string text;
    ~WipedText() { OPENSSL_cleanse(text.data(), text.size()); }
};

}  // namespace

std::optional<CryptoRecord::Which> CryptoRecord::whichNamed(std::string_view raw) {
    if (raw == "passphrase") return Which::passphrase;
    if (raw == "recovery") return Which::recovery;
    return std::nullopt;
}

std::string_view CryptoRecord::rawText(Which which) {
    return which == Which::passphrase ? "passphrase" : "recovery";
}

// The object check is what lets rewrapped() use mutableObject() without testing for null.
std::optional<CryptoRecord> CryptoRecord::from(JSONValue json) {
    if (!json.isObject()) return std::nullopt;
    return CryptoRecord(std::move(json));
}

// An empty salt text decodes to zero bytes, not to none: unlock() goes on with it, while
// isUsable() refuses it.
std::optional<PlannerCrypto::Bytes> CryptoRecord::saltBytes() const {
    const auto kdf = json_["kdf"];
    if (!kdf || !kdf->isObject()) return std::nullopt;
    const auto salt = (*kdf)["salt"];
    if (!salt || !salt->stringValue()) return std::nullopt;
    return PlannerCrypto::forgivingBase64(*salt->stringValue());
}

double CryptoRecord::iterations() const {
    const auto kdf = json_["kdf"];
    const auto iters = kdf ? (*kdf)["iters"] : OptionalRef<const JSONValue>();
    if (!iters) return PlannerCrypto::defaultIterations;
    const double count = JS::toNumber(*iters);
    // The lower bound is tested before truncation, so 0.5 gives the default, while 1000.9 passes
    // and becomes 1000.
    if (!std::isfinite(count) || count < 1) return PlannerCrypto::defaultIterations;
    return std::trunc(count);
}

// The cap also keeps the conversion defined, as a double beyond the integer's range must not be
// cast. Above it there is no value, rather than a lowered count that would derive a different key.
std::optional<std::uint32_t> CryptoRecord::usableIterations() const {
    const double count = iterations();
    if (count > PlannerCrypto::maxIterations) return std::nullopt;
    return static_cast<std::uint32_t>(count);
}

std::optional<PlannerCrypto::Wrapped> CryptoRecord::wrapped(Which which) const {
    const auto all = json_["wrapped"];
    const auto copy = all ? (*all)[rawText(which)] : OptionalRef<const JSONValue>();
    if (!copy) return std::nullopt;
    const auto iv = (*copy)["iv"];
    const auto ct = (*copy)["ct"];
    if (!iv || !ct || !iv->stringValue() || !ct->stringValue()) return std::nullopt;
    return PlannerCrypto::Wrapped{*iv->stringValue(), *ct->stringValue()};
}

// Stricter than the readers: a missing count fails here instead of falling back to the default.
// Only the shape is checked; nothing is decrypted, so a copy with a wrong tag still passes.
bool CryptoRecord::isUsable() const {
    const auto kdf = json_["kdf"];
    const auto iters = kdf ? (*kdf)["iters"] : OptionalRef<const JSONValue>();
    if (!iters) return false;
    const double count = std::trunc(JS::toNumber(*iters));
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(count >= 1 && count <= PlannerCrypto::maxIterations)) return false;
    const auto salt = saltBytes();
    if (!salt || salt->empty()) return false;
    for (const Which which : {Which::passphrase, Which::recovery}) {
        const auto copy = wrapped(which);
        if (!copy) return false;
        const auto iv = PlannerCrypto::forgivingBase64(copy->iv);
        const auto ct = PlannerCrypto::forgivingBase64(copy->ct);
        if (!iv || iv->empty() || !ct || ct->size() != kSealedKeyBytes) return false;
    }
    return true;
}

// The passphrase copy is left out of the comparison because it is the part a rewrap replaces. A
// member missing from either record gives false, even when it is missing from both.
bool CryptoRecord::rewrapOf(const CryptoRecord& other) const {
    const auto member = [](const JSONValue& json, std::string_view name) { return json[name]; };
    const auto recovery = [&](const JSONValue& json) {
        const auto all = member(json, "wrapped");
        return all ? (*all)[rawText(Which::recovery)] : OptionalRef<const JSONValue>();
    };
    const auto kdf = member(json_, "kdf");
    const auto otherKdf = member(other.json_, "kdf");
    const auto copy = recovery(json_);
    const auto otherCopy = recovery(other.json_);
    return kdf && otherKdf && *kdf == *otherKdf && copy && otherCopy && *copy == *otherCopy;
}

std::optional<SymmetricKey> CryptoRecord::unlock(std::string_view secret, Which which) const {
    const auto copy = wrapped(which);
    if (!copy) return std::nullopt;
    const auto salt = saltBytes();
    if (!salt) return std::nullopt;
    const WipedText usable{which == Which::recovery ? PlannerCrypto::normalizeRecoveryCode(secret)
                                                    : std::string(secret)};
    // A recovery code typed as nothing but dashes and spaces is empty once normalised, and stops
    // here before the slow derivation.
    if (usable.text.empty()) return std::nullopt;
    // The count comes from the record, so it is bounded before it can decide how long the
    // derivation runs.
    const auto rounds = usableIterations();
    if (!rounds) return std::nullopt;
    // A wrong secret is not noticed by the derivation, which yields just another key; it shows
    // when the tag fails to verify in unwrap().
    return PlannerCrypto::unwrap(*copy, PlannerCrypto::deriveWrappingKey(usable.text, *salt, *rounds));
}

// The key passed in must be the one this record already seals. It is not compared with the
// recovery copy, and a different one would leave the two copies opening to different keys.
CryptoRecord CryptoRecord::rewrapped(std::string_view passphrase, const SymmetricKey& masterKey) const {
    const auto salt = saltBytes();
    const auto rounds = usableIterations();
    if (!salt || !rounds) throw Failure(Failure::badRecord);
    const auto copy = PlannerCrypto::wrap(masterKey, PlannerCrypto::deriveWrappingKey(passphrase, *salt, *rounds));
    JSONValue json = json_;
    JSONObject* record = json.mutableObject();
    const auto old = (*record)["wrapped"];
    // The other copies are carried over, the recovery one among them. If "wrapped" is missing or
    // not an object, the new record holds the passphrase copy alone.
    JSONObject wrappedCopies = old && old->isObject() ? *old->objectValue() : JSONObject();
    wrappedCopies.set("passphrase", wrappedJSON(copy));
    record->set("wrapped", JSONValue(std::move(wrappedCopies)));
    return CryptoRecord(std::move(json));
}

CryptoRecord::Created CryptoRecord::create(std::string_view passphrase, std::uint32_t iterations) {
    // The same range that isUsable() accepts, so a created record is not refused later for its
    // count.
    if (iterations < 1 || iterations > PlannerCrypto::maxIterations) {
        throw std::invalid_argument("a key record needs 1 to 10000000 rounds");
    }
    SymmetricKey masterKey = SymmetricKey::generate();
    const PlannerCrypto::Bytes salt = PlannerCrypto::randomBytes(16);
    std::string recoveryCode = PlannerCrypto::generateRecoveryCode();
    // The key comes from the code without its dashes, because unlock() normalises what is typed
    // before deriving. Deriving from the grouped form would give a key that no typed code reaches.
    const WipedText normalized{PlannerCrypto::normalizeRecoveryCode(recoveryCode)};
    const SymmetricKey passphraseKey = PlannerCrypto::deriveWrappingKey(passphrase, salt, iterations);
    const SymmetricKey recoveryKey = PlannerCrypto::deriveWrappingKey(normalized.text, salt, iterations);
    JSONObject json{
        {"v", 1},
        {"kdf",
         JSONObject{
             {"name", "PBKDF2"}, {"hash", "SHA-256"}, {"iters", iterations}, {"salt", PlannerCrypto::base64(salt)}}},
        {"wrapped", JSONObject{{"passphrase", wrappedJSON(PlannerCrypto::wrap(masterKey, passphraseKey))},
                               {"recovery", wrappedJSON(PlannerCrypto::wrap(masterKey, recoveryKey))}}},
    };
    // The record does not contain the recovery code, so the caller has to take it from here to
    // show it.
    return Created{CryptoRecord(JSONValue(std::move(json))), masterKey, std::move(recoveryCode)};
}

}  // namespace morvane
