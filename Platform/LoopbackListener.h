#pragma once

#include <functional>
#include <optional>
#include <string>

namespace talvor {

// An HTTP listener on 127.0.0.1 for a browser's way back to the program: it takes one request
// to its path, answers it with a short page telling the student to close the tab, and stops.
// Other paths are answered "not found". Main loop only.
class LoopbackListener {
public:
    virtual ~LoopbackListener() = default;
    // Listens on a port the system picks; its number, or none when nothing can listen.
    // `received` runs once, with the request's target (path and query).
    virtual std::optional<int> listen(std::string path, std::function<void(std::string target)> received) = 0;
    virtual void close() = 0;
};

}  // namespace talvor
