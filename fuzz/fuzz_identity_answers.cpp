// Reads arbitrary bytes as an identity-service answer, a saved session and an ID token. Each
// must give a session, an AuthError or no value; a session read back from its saved form must
// be the same session.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Morvane/Cloud/AuthError.h"
#include "Morvane/Cloud/AuthSession.h"
#include "Morvane/Cloud/FirebaseAuthREST.h"
#include "Morvane/Cloud/HTTPClient.h"
#include "Morvane/JSON/JSONParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const FirebaseAuthREST auth(FirebaseConfig::emulator("127.0.0.1", "demo-fuzz"), HTTPClient(),
                                       [] { return 1.8e12; });
    if (const auto answer = HTTPClient::jsonObject(bytes)) {
        try {
            const AuthSession session = auth.readSession(*answer, "password", std::nullopt);
            if (AuthSession::fromJSON(session.toJSON()) != session) std::abort();
        } catch (const AuthError& error) {
            if (error.code != "BAD_RESPONSE") std::abort();
        }
        if (const auto saved = AuthSession::fromJSON(JSONValue(*answer))) {
            if (AuthSession::fromJSON(saved->toJSON()) != saved) std::abort();
        }
    }
    (void)AuthSession::claim("auth_time", bytes);
    (void)AuthError::from(bytes);
    return 0;
}
