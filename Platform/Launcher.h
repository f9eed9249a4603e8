#pragma once

#include <string>

namespace talvor {

// Hands an address to the user's default application for it: a browser, a mail program, or
// the program that opens a file's type. The answer is not awaited.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual void open(const std::string& url) = 0;
};

}  // namespace talvor
