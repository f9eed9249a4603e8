#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Morvane/Cloud/AuthSession.h"
#include "Morvane/Cloud/FirebaseAuthREST.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {

// Holds the signed-in account's session, hands out ID tokens, and refreshes them through the
// identity client when fewer than 300 seconds are left: one refresh at a time, shared by every
// caller that needs it. Lives on the main loop (all of its state is touched there only); share
// one provider between clients through a shared_ptr.
//
// The session is kept in a file (when given) that only the owner may read: written whole
// through a temporary file created 0600, then renamed over the old one; its folder gets the
// default permissions. File problems never fail an operation.
class TokenProvider {
public:
    TokenProvider(FirebaseAuthREST auth, std::optional<std::filesystem::path> file,
                  std::optional<AuthSession> session = std::nullopt);
    TokenProvider(const TokenProvider&) = delete;
    TokenProvider& operator=(const TokenProvider&) = delete;

    // The session saved at `file` when it reads back whole and was made under the same kind
    // of configuration (emulator or production); the file is left as it is either way.
    [[nodiscard]] static std::optional<AuthSession> loadSaved(const std::filesystem::path& file,
                                                              const FirebaseConfig& config);

    // Signs in (a session) or out (none), saving or deleting the file. A refresh in flight is
    // forgotten, not cancelled: its result is not stored.
    void set(std::optional<AuthSession> session);
    [[nodiscard]] const std::optional<AuthSession>& session() const noexcept { return state_->session; }

    // A valid ID token: the stored one while 300 seconds or more are left and no refresh is
    // forced, else a refreshed one. Fails with CloudError::Unauthenticated when signed out.
    // The caller that starts a refresh gets its failure translated (a signed-out code:
    // Unauthenticated; no network: Offline); callers that join it get the failure as it came.
    [[nodiscard]] Task<std::string> idToken(bool forceRefresh = false);

private:
    struct State {
        FirebaseAuthREST auth;
        std::optional<std::filesystem::path> file;
        std::optional<AuthSession> session;
        std::optional<TaskHandle<AuthSession>> refreshing;
        std::uint64_t refreshNumber = 0;  // which refresh `refreshing` is
    };

    // Keeps the session and saves or deletes the file; the refresh marker is the caller's business.
    static void store(State& state, std::optional<AuthSession> session);
    static Task<AuthSession> runRefresh(std::shared_ptr<State> state, AuthSession session);
    static Task<std::string> token(std::shared_ptr<State> state, bool forceRefresh);

    std::shared_ptr<State> state_;
};

}  // namespace morvane
