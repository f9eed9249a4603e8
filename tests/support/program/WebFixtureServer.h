#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback HTTP server of the files in one folder, for the shell's end-to-end tests: GET of
// a path answers the file under it, with its type, else 404. One request per connection.
// The paths asked for are kept in order.
class WebFixtureServer {
public:
    explicit WebFixtureServer(std::filesystem::path root);
    ~WebFixtureServer();
    WebFixtureServer(const WebFixtureServer&) = delete;
    WebFixtureServer& operator=(const WebFixtureServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    [[nodiscard]] std::string url(std::string_view path) const;
    [[nodiscard]] std::vector<std::string> requests() const;
    // The request heads in order, the request line and the headers as sent.
    [[nodiscard]] std::vector<std::string> heads() const;
    // Requests for `path` from now on get no answer (until the server goes).
    void stall(const std::string& path);
    // Requests for `path` from now on are answered only after `delay`.
    void hold(const std::string& path, std::chrono::milliseconds delay);
    // Requests for `path` from now on are answered only once `release` lets them go (or the
    // server goes): for a test that looks at what happens while an answer is on its way.
    void holdUntilReleased(const std::string& path);
    void release(const std::string& path);

private:
    void acceptLoop();
    void serve(int client);

    const std::filesystem::path root_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> heads_;
    std::set<std::string> stalled_;
    std::map<std::string, std::chrono::milliseconds> held_;
    std::set<std::string> waiting_;  // held until released
    std::condition_variable released_;
    bool closing_ = false;
    std::set<int> open_;  // connections being served, closed early on destruction
    std::vector<std::thread> connections_;
};

}  // namespace testsupport
