#pragma once

#include <functional>
#include <string>

namespace talvor {

// The student's default web browser.
class DefaultBrowser {
public:
    virtual ~DefaultBrowser() = default;
    // `done` runs once on the main loop: whether the browser was started with `url`.
    virtual void openInBrowser(const std::string& url, std::function<void(bool opened)> done) = 0;
};

}  // namespace talvor
