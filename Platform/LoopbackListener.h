#pragma once

#include <functional>
#include <optional>
#include <string>

namespace talvor {

// An HTTP listener on 127.0.0.1 for a browser's way back to the program: it waits for the one
// request to its path that its caller accepts, answers it with a short page telling the student
// to close the tab, and stops. Other paths are answered "not found". Any local program can
// reach it, so it holds few connections at once and each only briefly. Main loop only.
class LoopbackListener {
public:
    virtual ~LoopbackListener() = default;
    // Listens on a port the system picks; its number, or none when nothing can listen.
    // `received` runs for each request to the path, with its target (path and query): true
    // when it is the one awaited; a request it refuses is answered "bad request" and the
    // listener waits on.
    virtual std::optional<int> listen(std::string path, std::function<bool(const std::string& target)> received) = 0;
    // Stops listening and drops every connection still open.
    virtual void close() = 0;
};

}  // namespace talvor
