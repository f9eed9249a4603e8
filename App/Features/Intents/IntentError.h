#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace talvor {

// The failures of the program's intents and entity queries; what() is the sentence shown.
class IntentError : public std::exception {
public:
    enum class Kind { alreadyDone, couldNotRead, notReady, timerRunning, noClass, unreachable };

    static IntentError alreadyDone(std::string title) { return IntentError(Kind::alreadyDone, std::move(title)); }
    static IntentError couldNotRead(std::string text) { return IntentError(Kind::couldNotRead, std::move(text)); }
    static IntentError notReady() { return IntentError(Kind::notReady, {}); }
    static IntentError timerRunning() { return IntentError(Kind::timerRunning, {}); }
    static IntentError noClass() { return IntentError(Kind::noClass, {}); }
    // The page is offline: the student is told so at once, never asked to sign in.
    static IntentError unreachable() { return IntentError(Kind::unreachable, {}); }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] const std::string& payload() const { return payload_; }
    // "“Essay” is already done."; couldNotRead shows its text as it is.
    [[nodiscard]] const std::string& sentence() const { return sentence_; }
    [[nodiscard]] const char* what() const noexcept override { return sentence_.c_str(); }

private:
    IntentError(Kind kind, std::string payload);

    Kind kind_;
    std::string payload_;
    std::string sentence_;
};

// An error the page threw at a page call with a result; its message is shown unchanged.
struct PageCallError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace talvor
