#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/OpenURLService.h"

namespace testsupport {

// Keeps each address asked for and its completion, which the test runs when it chooses.
class RecordingOpenURLService final : public talvor::OpenURLService {
public:
    void openInBackground(const std::string& url, std::function<void()> done) override {
        if (onOpen) onOpen(url);
        urls.push_back(url);
        pending.push_back(std::move(done));
    }
    // Completes the oldest open still pending.
    void completeNext() {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done();
    }

    std::vector<std::string> urls;
    std::vector<std::function<void()>> pending;
    std::function<void(const std::string&)> onOpen;
};

}  // namespace testsupport
