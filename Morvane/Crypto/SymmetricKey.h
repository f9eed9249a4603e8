#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace morvane {

// A 256-bit AES key. Its bytes are wiped when the value is destroyed or overwritten, so a
// key leaves no copy behind in freed memory; copies wipe their own bytes in turn.
class SymmetricKey {
public:
    static constexpr std::size_t size = 32;

    // Exactly 32 bytes make a key; any other length gives none.
    [[nodiscard]] static std::optional<SymmetricKey> fromBytes(std::span<const std::uint8_t> bytes);
    // 256 bits from the system's secure random source.
    [[nodiscard]] static SymmetricKey generate();

    SymmetricKey(const SymmetricKey& other) noexcept : bytes_(other.bytes_) {}
    SymmetricKey& operator=(const SymmetricKey& other) noexcept;
    ~SymmetricKey();

    [[nodiscard]] std::span<const std::uint8_t, size> bytes() const noexcept { return bytes_; }

    // In constant time.
    friend bool operator==(const SymmetricKey& a, const SymmetricKey& b) noexcept;

private:
    SymmetricKey() noexcept = default;
    std::array<std::uint8_t, size> bytes_{};
};

}  // namespace morvane
