/*
 * Checks the base URLs that a configuration derives for the identity, token and document services.
 * Production uses fixed HTTPS hosts, while an emulator configuration builds plain HTTP addresses
 * from its host and two ports. The URLs follow the fields as they stand when asked for, so
 * changing a port later takes effect.
 */
#include "Morvane/Cloud/FirebaseConfig.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(FirebaseConfig, ProductionBasesAreHTTPSWithoutTrailingSlash) {
    const FirebaseConfig& production = FirebaseConfig::production();
    EXPECT_FALSE(production.isEmulator());
    EXPECT_EQ(production.projectId, "talvor-planner");
    EXPECT_EQ(production.apiKey.size(), 39u);
    EXPECT_EQ(production.identityToolkit(), "https://identitytoolkit.googleapis.com/v1");
    EXPECT_EQ(production.secureToken(), "https://securetoken.googleapis.com/v1");
    EXPECT_EQ(production.firestore(), "https://firestore.googleapis.com/v1");
    // Compares addresses: repeated calls hand out the same object, so a change has to be made on a
    // copy.
    EXPECT_EQ(&production, &FirebaseConfig::production());
    FirebaseConfig copy = production;
    EXPECT_EQ(copy, production);
    copy.emulatorHost = "";
    EXPECT_NE(copy, production);  // an empty host is still a host
}

TEST(FirebaseConfig, EmulatorBasesFollowTheirPorts) {
    FirebaseConfig config = FirebaseConfig::emulator("127.0.0.1", "demo-x");
    EXPECT_TRUE(config.isEmulator());
    EXPECT_EQ(config.apiKey, "stub-emu-val");
    EXPECT_EQ(config.identityToolkit(), "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1");
    EXPECT_EQ(config.secureToken(), "http://127.0.0.1:9099/securetoken.googleapis.com/v1");
    EXPECT_EQ(config.firestore(), "http://127.0.0.1:8080/v1");

    // The identity and token services share this port, so both URLs move and the document URL
    // stays.
    config.authEmulatorPort = 19099;
    EXPECT_EQ(config.identityToolkit(), "http://127.0.0.1:19099/identitytoolkit.googleapis.com/v1");
    EXPECT_EQ(config.secureToken(), "http://127.0.0.1:19099/securetoken.googleapis.com/v1");
    EXPECT_EQ(config.firestore(), "http://127.0.0.1:8080/v1");
    // Moves the document URL alone.
    config.firestoreEmulatorPort = 18080;
    EXPECT_EQ(config.firestore(), "http://127.0.0.1:18080/v1");
    EXPECT_EQ(config.secureToken(), "http://127.0.0.1:19099/securetoken.googleapis.com/v1");

    // Being an emulator depends on a host being set, not on its text, so the URL is built with
    // nothing before the colon.
    const FirebaseConfig empty = FirebaseConfig::emulator("", "demo-x");
    EXPECT_TRUE(empty.isEmulator());
    EXPECT_EQ(empty.firestore(), "http://:8080/v1");
}

}  // namespace
}  // namespace morvane
