/*
 * Keeps one account's session in memory and, when a path is given, in a file, and turns it into ID
 * tokens. A token request answers from the stored session when it can, joins a refresh already
 * running, or starts one and stores its result. The state sits behind a shared_ptr that the
 * coroutines hold too, so a pending refresh does not depend on the provider still existing.
 * Sign-in, sign-out and a finished refresh all save through the same step, memory first and file
 * second.
 */
#include "Morvane/Cloud/TokenProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <fstream>
#include <sstream>

#include "Morvane/Cloud/AuthError.h"
#include "Morvane/Cloud/CloudError.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"

namespace morvane {

namespace {

// Writes the whole text to a fresh owner-only file beside `file` and renames it over `file`,
// so that a reader sees the old session or the new one, never a part, and nobody else ever
// sees either. Returns whether it worked.
bool writeOwnerOnly(const std::filesystem::path& file, const std::string& text) {
    const std::string temporary = file.string() + ".tmp-XXXXXX";
    std::string name = temporary;
    // mkstemp fills in the X's of `name`, which from here on is the real path. Being in the same
    // folder keeps the rename within one file system, where it replaces the target in one step.
    const int fd = ::mkstemp(name.data());  // created 0600
    if (fd < 0) return false;
    bool written = ::fchmod(fd, 0600) == 0;
    // A write may take fewer bytes than offered, so the loop goes on from `done`. A result of 0
    // counts as failure, or the loop could spin forever.
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so the new name does not point at contents still
    // unwritten after a crash. `written` stands last here and below so that both calls run even
    // after a failed write, and the descriptor is closed.
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (written && ::rename(name.c_str(), file.c_str()) == 0) return true;
    ::unlink(name.c_str());
    return false;
}

}  // namespace

TokenProvider::TokenProvider(FirebaseAuthREST auth, std::optional<std::filesystem::path> file,
                             std::optional<AuthSession> session)
    : state_(std::make_shared<State>(State{std::move(auth), std::move(file), std::move(session), std::nullopt, 0})) {}

std::optional<AuthSession> TokenProvider::loadSaved(const std::filesystem::path& file, const FirebaseConfig& config) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const std::optional<JSONValue> parsed = JSONParser::parseOrNothing(text.str());
    if (!parsed) return std::nullopt;
    std::optional<AuthSession> session = AuthSession::fromJSON(*parsed);
    // A session made for the emulator is no use in production, nor the other way round.
    if (!session || session->emulator != config.isEmulator()) return std::nullopt;
    return session;
}

void TokenProvider::set(std::optional<AuthSession> session) {
    // Callers already waiting hold their own copy of the handle, so they still get their result.
    state_->refreshing.reset();
    store(*state_, std::move(session));
}

void TokenProvider::store(State& state, std::optional<AuthSession> session) {
    state.session = std::move(session);
    if (!state.file) return;
    std::error_code ignored;
    if (!state.session) {
        std::filesystem::remove(*state.file, ignored);
        return;
    }
    std::string text;
    JSONWriter::write(state.session->toJSON(), text);
    // A bare file name has no parent path, hence no folder to create.
    if (state.file->has_parent_path()) std::filesystem::create_directories(state.file->parent_path(), ignored);
    if (writeOwnerOnly(*state.file, text))
        std::filesystem::permissions(*state.file, std::filesystem::perms(0600), ignored);
}

Task<std::string> TokenProvider::idToken(bool forceRefresh) {
    return token(state_, forceRefresh);
}

// Both parameters are taken by value: they live in the coroutine's frame, where references could
// dangle across the suspension.
Task<AuthSession> TokenProvider::runRefresh(std::shared_ptr<State> state, AuthSession session) {
    co_return co_await state->auth.refresh(std::move(session));
}

Task<std::string> TokenProvider::token(std::shared_ptr<State> state, bool forceRefresh) {
    if (!state->session) throw CloudError(CloudError::Unauthenticated{});
    const AuthSession current = *state->session;
    if (!forceRefresh && !current.needsRefresh(state->auth.now())) co_return current.idToken;
    if (state->refreshing) {
        const TaskHandle<AuthSession> joined = *state->refreshing;
        const AuthSession fresh = co_await joined;  // its failure reaches this caller as it came
        co_return fresh.idToken;
    }
    const TaskHandle<AuthSession> started = spawn(runRefresh(state, current));
    // The marker is set before this coroutine first suspends, so a request that comes in meanwhile
    // joins instead of starting a second refresh.
    state->refreshing = started;
    // If refresh 1 is forgotten by set() and refresh 2 starts, the end of 1 finds the number at 2
    // and leaves the marker alone.
    const std::uint64_t number = ++state->refreshNumber;
    std::optional<AuthSession> fresh;
    std::exception_ptr failure;
    // The failure is kept rather than handled here, so that the marker is cleared on both
    // outcomes.
    try {
        fresh = co_await started;
    } catch (...) {
        failure = std::current_exception();
    }
    // A refresh forgotten by set() must not clear the marker of a newer one.
    if (state->refreshing && state->refreshNumber == number) state->refreshing.reset();
    if (fresh) {
        // The session may have changed during the wait: after a sign-out, or a sign-in under
        // another uid, the result goes to this caller but is not stored.
        if (state->session && state->session->uid == fresh->uid) store(*state, *fresh);
        co_return fresh->idToken;
    }
    try {
        // Thrown again so the handler can sort it by type; what is not an AuthError passes through
        // unchanged.
        std::rethrow_exception(failure);
    } catch (const AuthError& error) {
        if (error.isSignedOut()) throw CloudError(CloudError::Unauthenticated{});
        if (error.code == "NETWORK") throw CloudError(CloudError::Offline{});
        throw;
    }
}

}  // namespace morvane
