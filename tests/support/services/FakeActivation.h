/*
 * Turns activation requests into lines of the CallLog it is given, so a test can check their order
 * among the calls of other fakes on that log.
 */
#pragma once

#include <string>

#include "Platform/Activation.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// The program's activation: its calls logged.
class FakeActivation final : public talvor::Activation {
public:
    explicit FakeActivation(CallLog& log) : log_(log) {}
    void setPolicy(Policy policy) override {
        log_.add(std::string("activation.policy ") + (policy == Policy::regular ? "regular" : "accessory"));
    }
    void activate() override { log_.add("activation.activate"); }

private:
    CallLog& log_;
};

}  // namespace testsupport
