#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Morvane/Crypto/SymmetricKey.h"

// AES-256-GCM without associated data, as the account's sealed fields and key copies use it.
namespace morvane::AESGCM {

inline constexpr std::size_t tagSize = 16;

// Ciphertext followed by the 16-byte tag; no value when the primitive refuses the nonce
// (no bytes, or more than it takes).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> seal(const SymmetricKey& key, std::span<const std::uint8_t> iv,
                                                            std::span<const std::uint8_t> plaintext);

// The plaintext of ciphertext + tag (`sealed` at least 16 bytes), or no value when the nonce
// is refused or the tag does not verify. Nothing of a failed opening is returned.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> open(const SymmetricKey& key, std::span<const std::uint8_t> iv,
                                                            std::span<const std::uint8_t> sealed);

// A byte buffer that is wiped before it is freed, for plaintext that must not linger.
struct WipedBytes {
    std::vector<std::uint8_t> bytes;
    ~WipedBytes();
};

}  // namespace morvane::AESGCM
