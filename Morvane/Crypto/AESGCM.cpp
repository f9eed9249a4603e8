#include "Morvane/Crypto/AESGCM.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace morvane::AESGCM {
namespace {

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// The nonce length is set before key and nonce, as GCM with a nonce other than 12 bytes
// requires. False when the primitive refuses it.
bool start(EVP_CIPHER_CTX* context, bool encrypting, const SymmetricKey& key, std::span<const std::uint8_t> iv) {
    if (iv.empty() || iv.size() > INT_MAX) return false;
    if (EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypting ? 1 : 0) != 1) return false;
    if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1) return false;
    return EVP_CipherInit_ex(context, nullptr, nullptr, key.bytes().data(), iv.data(), encrypting ? 1 : 0) == 1;
}

// Runs the data through in pieces an int can count. Nothing is passed for empty input: an
// update with no output buffer would count as associated data.
bool update(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> in, std::uint8_t* out) {
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    for (std::size_t done = 0; done < in.size();) {
        const std::size_t piece = std::min(kPiece, in.size() - done);
        int written = 0;
        if (EVP_CipherUpdate(context, out + done, &written, in.data() + done, static_cast<int>(piece)) != 1)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> seal(const SymmetricKey& key, std::span<const std::uint8_t> iv,
                                              std::span<const std::uint8_t> plaintext) {
    const Context context(EVP_CIPHER_CTX_new());
    if (!context || !start(context.get(), true, key, iv)) return std::nullopt;
    std::vector<std::uint8_t> sealed(plaintext.size() + tagSize);
    int finalLength = 0;
    if (!update(context.get(), plaintext, sealed.data()) ||
        EVP_EncryptFinal_ex(context.get(), sealed.data() + plaintext.size(), &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagSize),
                            sealed.data() + plaintext.size()) != 1) {
        return std::nullopt;
    }
    return sealed;
}

std::optional<std::vector<std::uint8_t>> open(const SymmetricKey& key, std::span<const std::uint8_t> iv,
                                              std::span<const std::uint8_t> sealed) {
    if (sealed.size() < tagSize) return std::nullopt;
    const Context context(EVP_CIPHER_CTX_new());
    if (!context || !start(context.get(), false, key, iv)) return std::nullopt;
    const std::span<const std::uint8_t> ciphertext = sealed.first(sealed.size() - tagSize);
    std::vector<std::uint8_t> tag(sealed.end() - tagSize, sealed.end());
    WipedBytes plaintext{std::vector<std::uint8_t>(ciphertext.size())};
    int finalLength = 0;
    // The expected tag goes in before the final step, which checks it.
    if (!update(context.get(), ciphertext, plaintext.bytes.data()) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plaintext.bytes.data() + ciphertext.size(), &finalLength) != 1) {
        return std::nullopt;
    }
    return std::move(plaintext.bytes);
}

WipedBytes::~WipedBytes() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

}  // namespace morvane::AESGCM
