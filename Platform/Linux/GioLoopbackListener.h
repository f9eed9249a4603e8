#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/LoopbackListener.h"

namespace talvor {

// GIO's socket service on 127.0.0.1 only, serving on the main loop.
class GioLoopbackListener final : public LoopbackListener {
public:
    GioLoopbackListener();
    ~GioLoopbackListener() override;

    std::optional<int> listen(std::string path, std::function<void(std::string target)> received) override;
    void close() override;

    struct Service;

private:
    std::shared_ptr<Service> service_;
};

}  // namespace talvor
