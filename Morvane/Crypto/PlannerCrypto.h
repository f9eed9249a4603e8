#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/Crypto/SymmetricKey.h"

// The end-to-end encryption of planner fields, in the format every client of the account
// reads: one field is "ENC1:" + base64(12-byte nonce) + ":" + base64(AES-256-GCM ciphertext
// followed by its 16-byte tag), no associated data. Plain JSON text passes through reading
// unchanged, so plain and sealed fields can be read side by side.
namespace morvane::PlannerCrypto {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view prefix = "ENC1:";

// What reading an envelope or a key record can fail with. Carries no text for users;
// two failures are equal when their cases are.
class Failure : public std::exception {
public:
    enum Case : std::uint8_t { malformedEnvelope, noKey, authenticationFailed, badRecord };

    explicit Failure(Case failure) noexcept : case_(failure) {}
    [[nodiscard]] Case failure() const noexcept { return case_; }
    // The case's name: "malformedEnvelope".
    [[nodiscard]] const char* what() const noexcept override;

    friend bool operator==(const Failure& a, const Failure& b) noexcept { return a.case_ == b.case_; }

private:
    Case case_;
};

// The AES-GCM primitive refusing its input while sealing (a nonce of no bytes).
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True exactly when a text is present and begins with "ENC1:" (case-sensitive).
[[nodiscard]] bool isEncrypted(std::optional<std::string_view> text);

// The envelope of `plaintext` under a fresh random 12-byte nonce: never the same twice.
[[nodiscard]] std::string encryptField(std::string_view plaintext, const SymmetricKey& key);
// The same with the nonce bytes given, written exactly as given. Throws CipherError for
// an empty nonce.
[[nodiscard]] std::string encryptField(std::string_view plaintext, const SymmetricKey& key,
                                       std::span<const std::uint8_t> iv);

// The plaintext of an envelope, or the text itself when it does not begin with "ENC1:".
// Throws Failure: noKey (an envelope and no key, checked before the envelope is read),
// malformedEnvelope, authenticationFailed; never returns partial plaintext. Ill-formed
// UTF-8 in the plaintext comes back as U+FFFD.
[[nodiscard]] std::string decryptField(std::string_view text, const std::optional<SymmetricKey>& key);
[[nodiscard]] std::string decryptField(std::string_view text, const SymmetricKey& key);

// Forgiving base64 as browsers' atob reads it: ASCII white space ignored, "=" padding
// optional but only at the end, standard alphabet only. "YQ" -> "a"; "Y Q = =" -> "a";
// "YQ=a", "-_", "YQ===" -> none.
[[nodiscard]] std::optional<Bytes> forgivingBase64(std::string_view text);
// Standard base64 with "=" padding and no line breaks.
[[nodiscard]] std::string base64(std::span<const std::uint8_t> bytes);

// `count` bytes from the system's secure random source. A failing source stops the
// process: there is no weaker fallback.
[[nodiscard]] Bytes randomBytes(std::size_t count);
void fillRandom(std::span<std::uint8_t> out);

// ---- Key derivation, key wrapping and recovery codes ----

// The round count new key records get.
inline constexpr std::uint32_t defaultIterations = 600000;
// The most rounds a key record read from the cloud may ask for: a tampered count beyond
// this would stall every unlock for hours.
inline constexpr std::uint32_t maxIterations = 10'000'000;

// One sealed copy of the master key: base64 of its nonce and of ciphertext + tag.
struct Wrapped {
    std::string iv;
    std::string ct;
    friend bool operator==(const Wrapped&, const Wrapped&) = default;
};

// PBKDF2-HMAC-SHA256 of the secret's UTF-8 bytes, exactly as given, 32 bytes. Blocks for
// the whole derivation: callers off the main loop run it through offload().
[[nodiscard]] SymmetricKey deriveWrappingKey(std::string_view secret, std::span<const std::uint8_t> salt,
                                             std::uint32_t iterations);

// Seals the master key's 32 bytes under the wrapping key; a fresh nonce when none is given.
[[nodiscard]] Wrapped wrap(const SymmetricKey& masterKey, const SymmetricKey& with,
                           std::optional<std::span<const std::uint8_t>> iv = std::nullopt);
// The master key, or none when the copy is unreadable, does not verify or is not 32 bytes.
[[nodiscard]] std::optional<SymmetricKey> unwrap(const Wrapped& wrapped, const SymmetricKey& with);

// "ABCDEFGHJKLMNPQRSTUVWXYZ23456789": no I, O, 0 or 1.
[[nodiscard]] std::string_view recoveryAlphabet();
// Four groups of five alphabet characters joined by "-": "K7Q2M-…".
[[nodiscard]] std::string generateRecoveryCode();
// The grouped code of the first 20 bytes, each byte modulo 32. Needs at least 20 bytes.
[[nodiscard]] std::string recoveryCode(std::span<const std::uint8_t> from);
// Upper-cased (full Unicode mapping), then only A-Z and 0-9 kept: "abcde-fghjk" ->
// "ABCDEFGHJK". Look-alikes are not mapped, so an "O" typed for a "0" stays wrong.
[[nodiscard]] std::string normalizeRecoveryCode(std::string_view text);

}  // namespace morvane::PlannerCrypto
