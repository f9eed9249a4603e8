#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback HTTP server that stands in front of an emulator and misbehaves on request.
// Each request takes the next scripted step (forwarding when none is left); every request
// is logged as it arrived. Connections are kept alive for canned answers, so a client
// that reuses its connection is seen accepting once.
class FaultProxy {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query, as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The value of a header (names without case), or no value.
        [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
        [[nodiscard]] std::string path() const { return target.substr(0, target.find('?')); }
    };

    struct Step {
        enum class Kind { forward, answer, rawBytes, closeWithoutAnswer, stall, forwardThenDrop };
        Kind kind = Kind::forward;
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::chrono::milliseconds delay{0};  // before forwarding or answering

        static Step forward(std::chrono::milliseconds delay = {}) { return Step{Kind::forward, 200, "", "", delay}; }
        static Step answer(int status, std::string body, std::string contentType = "application/json") {
            return Step{Kind::answer, status, std::move(body), std::move(contentType), {}};
        }
        static Step rawBytes(std::string bytes) { return Step{Kind::rawBytes, 0, std::move(bytes), "", {}}; }
        // Reads the request, then closes the connection without a word.
        static Step closeWithoutAnswer() { return Step{Kind::closeWithoutAnswer, 0, "", "", {}}; }
        // Reads the request and never answers (until the proxy stops).
        static Step stall() { return Step{Kind::stall, 0, "", "", {}}; }
        // Lets the emulator apply the request, then drops its answer.
        static Step forwardThenDrop() { return Step{Kind::forwardThenDrop, 0, "", "", {}}; }
    };

    // Forwards to 127.0.0.1:upstreamPort (0: no upstream; forwarding answers 502).
    explicit FaultProxy(int upstreamPort = 0);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // Steps for the next requests, in order. A step may be limited to paths that start with
    // `pathPrefix`; other requests are forwarded without using it up.
    void script(Step step, std::string pathPrefix = "");
    [[nodiscard]] std::vector<Request> log() const;
    [[nodiscard]] int accepts() const;

    // A loopback port that nothing listens on.
    [[nodiscard]] static int refusedPort();

private:
    struct Scripted {
        Step step;
        std::string pathPrefix;
    };
    void acceptLoop();
    void serve(int client);
    Step nextStep(const Request& request);
    bool forwardRequest(int client, const std::string& rawRequest, bool dropAnswer);

    int upstreamPort_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::deque<Scripted> steps_;
    std::vector<Request> log_;
    std::vector<int> clients_;
    int accepts_ = 0;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace testsupport
