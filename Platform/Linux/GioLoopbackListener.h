#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/LoopbackListener.h"

namespace talvor {

// GIO's socket service on 127.0.0.1 only, serving on the main loop. A browser sends its request
// as soon as it connects: a connection that has not sent its head within `kHeadTime` is
// dropped, and past `kMostOpen` connections the oldest still sending goes, so that idle
// connections of another program neither use up the process's descriptors nor crowd out the
// browser.
class GioLoopbackListener final : public LoopbackListener {
public:
    static constexpr std::chrono::seconds kHeadTime{10};
    static constexpr std::size_t kMostOpen = 16;

    GioLoopbackListener();
    ~GioLoopbackListener() override;

    std::optional<int> listen(std::string path, std::function<bool(const std::string& target)> received) override;
    void close() override;

    struct Service;
    struct Exchange;

private:
    std::shared_ptr<Service> service_;
};

}  // namespace talvor
