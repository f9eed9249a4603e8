#pragma once

#include <memory>

#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/services/FaultProxy.h"

namespace testsupport {

// The program started behind a proxy that refuses its page until the test stops the proxy's
// faults: the way to an offline start that the page's own reload later ends.
inline std::unique_ptr<FaultProxy> startWithThePageRefused(ProgramOnStub& stub) {
    auto proxy = std::make_unique<FaultProxy>(stub.server.port());
    proxy->setFaultPlan({.seed = 1, .pathPrefix = "/planner.html", .refuse = 1});
    stub.throughProxy(proxy->host());
    stub.start();
    return proxy;
}

}  // namespace testsupport
