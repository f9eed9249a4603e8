#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// The cloud project and where its three services live: the production services over HTTPS,
// or one local emulator host serving all three over plain HTTP. Every base address ends in
// "/v1", never in a slash; callers append "/" and the call's path.
struct FirebaseConfig {
    FirebaseConfig(std::string apiKey, std::string projectId, std::optional<std::string> emulatorHost = std::nullopt)
        : apiKey(std::move(apiKey)), projectId(std::move(projectId)), emulatorHost(std::move(emulatorHost)) {}

    std::string apiKey;
    std::string projectId;
    std::optional<std::string> emulatorHost;  // an empty text is still an emulator host
    std::int64_t authEmulatorPort = 9099;     // identity and token calls
    std::int64_t firestoreEmulatorPort = 8080;

    // Built once; the API key is a setting of the build.
    [[nodiscard]] static const FirebaseConfig& production();
    [[nodiscard]] static FirebaseConfig emulator(std::string host, std::string projectId);

    [[nodiscard]] bool isEmulator() const noexcept { return emulatorHost.has_value(); }
    // "https://identitytoolkit.googleapis.com/v1", or on an emulator
    // "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1" (the emulator routes by the host segment).
    [[nodiscard]] std::string identityToolkit() const;
    [[nodiscard]] std::string secureToken() const;
    // "https://firestore.googleapis.com/v1", or "http://127.0.0.1:8080/v1".
    [[nodiscard]] std::string firestore() const;

    friend bool operator==(const FirebaseConfig&, const FirebaseConfig&) = default;
};

}  // namespace morvane
