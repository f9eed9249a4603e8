#include "Morvane/Crypto/SymmetricKey.h"

#include <algorithm>

#include <openssl/crypto.h>

#include "Morvane/Crypto/PlannerCrypto.h"

namespace morvane {

std::optional<SymmetricKey> SymmetricKey::fromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != size) return std::nullopt;
    SymmetricKey key;
    std::copy(bytes.begin(), bytes.end(), key.bytes_.begin());
    return key;
}

SymmetricKey SymmetricKey::generate() {
    SymmetricKey key;
    PlannerCrypto::fillRandom(key.bytes_);
    return key;
}

SymmetricKey& SymmetricKey::operator=(const SymmetricKey& other) noexcept {
    bytes_ = other.bytes_;
    return *this;
}

SymmetricKey::~SymmetricKey() {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

bool operator==(const SymmetricKey& a, const SymmetricKey& b) noexcept {
    return CRYPTO_memcmp(a.bytes_.data(), b.bytes_.data(), SymmetricKey::size) == 0;
}

}  // namespace morvane
