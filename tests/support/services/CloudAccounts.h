#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "Morvane/Cloud/FirebaseAuthREST.h"
#include "Morvane/Cloud/FirebaseConfig.h"

namespace testsupport {

// An e-mail address no other test, run or process has used: every test signs up its own account.
inline std::string freshEmail(const std::string& name) {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    return name + "-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" + std::to_string(++counter) +
           "@example.com";
}

// A wall clock that a test can move: real time plus an offset, in milliseconds since 1970.
class MovableClock {
public:
    MovableClock() : offset_(std::make_shared<double>(0)) {}
    [[nodiscard]] morvane::FirebaseAuthREST::Clock clock() const {
        return [offset = offset_] { return morvane::FirebaseAuthREST::systemClock()() + *offset; };
    }
    void advance(double ms) { *offset_ += ms; }
    [[nodiscard]] double now() const { return clock()(); }

private:
    std::shared_ptr<double> offset_;
};

// An emulator configuration whose identity calls go to `authPort` and document calls to `firestorePort`.
inline morvane::FirebaseConfig emulatorConfig(const std::string& project, int authPort, int firestorePort = 0) {
    morvane::FirebaseConfig config = morvane::FirebaseConfig::emulator("127.0.0.1", project);
    config.authEmulatorPort = authPort;
    config.firestoreEmulatorPort = firestorePort;
    return config;
}

}  // namespace testsupport
