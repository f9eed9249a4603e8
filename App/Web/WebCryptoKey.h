#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Files.h"
#include "Platform/Keychain.h"

namespace talvor {

// The user's web-crypto master key: kept as raw bytes in "webcrypto-master-key" of the
// program's support folder, taken over once from the keychain item "<name> WebCrypto Master
// Key" when the file does not exist yet, else 16 fresh random bytes; then held for the rest of
// the process. WebKitGTK asks for none today (its stored keys are wrapped without one), so
// nothing in the program consumes it yet. Callable from any thread; requests are serialised.
class WebCryptoKey {
public:
    using Bytes = std::string;
    static constexpr std::size_t kMinimumLength = 16;

    struct Dependencies {
        std::filesystem::path supportFolder;  // "Talvor Planner" in the user's data folder
        const Keychain& keychain;
        Files& files;
        std::string bundleName = "Talvor Planner";
        // 16 bytes from the secure generator; none when it fails.
        std::function<std::optional<Bytes>()> newKey = randomKey;
    };

    explicit WebCryptoKey(Dependencies dependencies);

    // The key, or none when none can be had; a failure is retried by the next request.
    [[nodiscard]] std::optional<Bytes> masterKey();

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // The key in a keychain item's data: Base64 text of at least 16 bytes, else the data
    // itself when that is long enough; none otherwise.
    [[nodiscard]] static std::optional<Bytes> keyFromItem(const std::string& data);
    [[nodiscard]] static std::optional<Bytes> randomKey();

private:
    Dependencies deps_;
    std::filesystem::path file_;
    std::mutex lock_;
    std::optional<Bytes> cached_;
};

}  // namespace talvor
