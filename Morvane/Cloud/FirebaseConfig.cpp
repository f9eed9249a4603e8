/*
 * Picks the production or emulator address of each service, depending on whether an emulator host
 * is set.
 */
#include "Morvane/Cloud/FirebaseConfig.h"

#include <string_view>

#ifndef TALVOR_CLOUD_API_KEY
#error "TALVOR_CLOUD_API_KEY comes from the build configuration"
#endif

namespace morvane {

namespace {

constexpr std::string_view kIdentityHost = "identitytoolkit.googleapis.com";
constexpr std::string_view kSecureTokenHost = "securetoken.googleapis.com";
constexpr std::string_view kFirestoreHost = "firestore.googleapis.com";

// Dereferences emulatorHost, so callers check isEmulator() first.
std::string emulatorBase(const FirebaseConfig& config, std::int64_t port) {
    return "http://" + *config.emulatorHost + ":" + std::to_string(port);
}

std::string identityBase(const FirebaseConfig& config, std::string_view host) {
    if (!config.isEmulator()) return "https://" + std::string(host) + "/v1";
    // Identity and token calls share one port here; the host segment tells them apart.
    return emulatorBase(config, config.authEmulatorPort) + "/" + std::string(host) + "/v1";
}

}  // namespace

const FirebaseConfig& FirebaseConfig::production() {
    // Made on the first call, which C++ guards against concurrent callers; the reference stays
    // valid until the program exits.
    static const FirebaseConfig config(TALVOR_CLOUD_API_KEY, "talvor-planner");
    return config;
}

FirebaseConfig FirebaseConfig::emulator(std::string host, std::string projectId) {
    // The ports keep their defaults, 9099 and 8080.
    return FirebaseConfig("stub-emu-val", std::move(projectId), std::move(host));
}

std::string FirebaseConfig::identityToolkit() const {
    return identityBase(*this, kIdentityHost);
}

std::string FirebaseConfig::secureToken() const {
    return identityBase(*this, kSecureTokenHost);
}

std::string FirebaseConfig::firestore() const {
    if (!isEmulator()) return "https://" + std::string(kFirestoreHost) + "/v1";
    // Firestore has a port to itself, so no host segment is needed.
    return emulatorBase(*this, firestoreEmulatorPort) + "/v1";
}

}  // namespace morvane
