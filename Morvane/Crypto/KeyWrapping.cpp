/*
 * Turns secrets into wrapping keys, seals and opens a master key under them, and makes and
 * normalises recovery codes. A passphrase or normalised code goes through PBKDF2, and the
 * resulting key serves wrap() or unwrap(), which carry the nonce and sealed bytes as base64. Bad
 * input to unwrap() ends in an empty result, a refused nonce in wrap() throws, and a failing
 * derivation ends the process.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "Morvane/Crypto/AESGCM.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"

namespace morvane::PlannerCrypto {
namespace {

// Ends the process because deriveWrappingKey() has no way to report failure, and going on would
// mean using a key that was never derived.
[[noreturn]] void derivationFailed() {
    std::fputs("Talvor Planner: the key derivation failed\n", stderr);
    std::abort();
}

}  // namespace

SymmetricKey deriveWrappingKey(std::string_view secret, std::span<const std::uint8_t> salt, std::uint32_t iterations) {
    // The KDF interface takes a 64-bit round count; PKCS5 mode lifts the SP 800-132 floor
    // on salt and count, which older key records and published vectors go below.
    const std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr),
                                                                &EVP_KDF_free);
    if (!kdf) derivationFailed();
    const std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()),
                                                                            &EVP_KDF_CTX_free);
    if (!context) derivationFailed();
    // The parameter list stores pointers, not values, so these locals must stay alive until
    // EVP_KDF_derive returns.
    std::uint64_t rounds = iterations;
    int pkcs5 = 1;
    char digest[] = "SHA256";
    // A zero-length octet string needs a non-null pointer to be taken as given.
    static const std::uint8_t kNothing = 0;
    // The casts only satisfy the constructors' signatures; the derivation reads these buffers. A
    // length of 0 for the digest name means it is measured up to its terminator, and the end
    // marker closes the list.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(
            OSSL_KDF_PARAM_PASSWORD,
            const_cast<char*>(secret.empty() ? reinterpret_cast<const char*>(&kNothing) : secret.data()),
            secret.size()),
        OSSL_PARAM_construct_octet_string(
            OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.empty() ? &kNothing : salt.data()), salt.size()),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &rounds),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
        OSSL_PARAM_construct_end(),
    };
    std::uint8_t out[SymmetricKey::size];
    if (EVP_KDF_derive(context.get(), out, sizeof out, params) != 1) derivationFailed();
    // `out` has exactly the key's size, which the unchecked dereference below relies on. The stack
    // copy is wiped once the key has been made from it.
    auto key = SymmetricKey::fromBytes(out);
    OPENSSL_cleanse(out, sizeof out);
    return *key;
}

Wrapped wrap(const SymmetricKey& masterKey, const SymmetricKey& with, std::optional<std::span<const std::uint8_t>> iv) {
    // Declared outside the choice below because `nonce` only points into it. A caller that passes
    // its own nonce must not repeat one under the same key, which would break GCM.
    const Bytes fresh = iv ? Bytes() : randomBytes(12);
    const std::span<const std::uint8_t> nonce = iv ? *iv : std::span<const std::uint8_t>(fresh);
    const auto sealed = AESGCM::seal(with, nonce, masterKey.bytes());
    if (!sealed) throw CipherError("AES-GCM refused a nonce of " + std::to_string(nonce.size()) + " bytes");
    return {base64(nonce), base64(*sealed)};
}

std::optional<SymmetricKey> unwrap(const Wrapped& wrapped, const SymmetricKey& with) {
    const auto iv = forgivingBase64(wrapped.iv);
    const auto sealed = forgivingBase64(wrapped.ct);
    // A bare 16-byte tag would open to an empty text, which cannot be a key, so more than the tag
    // is required.
    if (!iv || !sealed || sealed->size() <= AESGCM::tagSize) return std::nullopt;
    auto plaintext = AESGCM::open(with, *iv, *sealed);
    if (!plaintext) return std::nullopt;
    const AESGCM::WipedBytes wiped{std::move(*plaintext)};
    return SymmetricKey::fromBytes(wiped.bytes);
}

std::string_view recoveryAlphabet() {
    // 32 characters, without I, O, 0 and 1, which are easily misread.
    static constexpr std::string_view kRecoveryAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    return kRecoveryAlphabet;
}

std::string generateRecoveryCode() {
    AESGCM::WipedBytes bytes{randomBytes(20)};
    return recoveryCode(bytes.bytes);
}

std::string recoveryCode(std::span<const std::uint8_t> from) {
    if (from.size() < 20) throw std::invalid_argument("a recovery code needs 20 bytes");
    std::string code;
    code.reserve(23);
    for (std::size_t i = 0; i < 20; ++i) {
        if (i == 5 || i == 10 || i == 15) code += '-';
        // 256 is a multiple of 32, so each character is equally likely for a random byte: 0, 32
        // and 224 all give A, and 255 gives 9. Twenty characters of 5 bits make 100 bits.
        code += recoveryAlphabet()[from[i] % 32];
    }
    return code;
}

// Case, dashes and spaces stop mattering: "abcde-fghjk" becomes "ABCDEFGHJK". Neither length nor
// alphabet is checked, so a mistyped code simply derives a key that does not open the copy. The
// result is still secret, and wiping it is up to the caller.
std::string normalizeRecoveryCode(std::string_view text) {
    std::string upper = text::toUpper(text::decodeUTF8(text));
    std::string code;
    for (char c : upper) {
        if (ascii::isUpper(c) || ascii::isDigit(c)) code += c;
    }
    OPENSSL_cleanse(upper.data(), upper.size());
    return code;
}

}  // namespace morvane::PlannerCrypto
