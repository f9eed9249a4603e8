#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback port held bound and never listened on while this lives: a site there is refused
// at once. A port only freed is handed to the next server to ask for one, this test's own or
// another's running beside it, which then answers or holds the site's requests.
class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;
    [[nodiscard]] int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

// A loopback HTTP server that stands in front of an emulator and misbehaves on request.
// Each request takes the next scripted step, else a fault of the seeded plan when one is set,
// else is forwarded; every request is logged as it arrived, with what became of it. Connections are kept alive for canned answers, so a client
// that reuses its connection is seen accepting once.
class FaultProxy {
public:
    struct Step {
        enum class Kind {
            forward,
            answer,
            rawBytes,
            closeWithoutAnswer,
            stall,
            forwardThenDrop,
            unauthenticated,
            endlessBody,
            endlessHeaders
        };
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
        // Answers 401 "UNAUTHENTICATED" to this request. (The identity emulator stamps tokens to
        // the second, so a refresh may hand back the same text: marking it expired for good
        // would refuse the refreshed token too; expireToken does that on purpose.)
        static Step unauthenticated() { return Step{Kind::unauthenticated, 0, "", "", {}}; }
        // A 200 whose body (or whose header lines) never end: bytes until the client hangs up.
        static Step endlessBody() { return Step{Kind::endlessBody, 200, "", "", {}}; }
        static Step endlessHeaders() { return Step{Kind::endlessHeaders, 200, "", "", {}}; }
    };

    struct Request {
        std::string method;
        std::string target;  // path and query, as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // What the proxy did with it, and the status the emulator answered (0: not forwarded,
        // or no answer). `arrived` and `finished` count on one clock shared by every proxy of
        // the process, so that the logs of several proxies interleave.
        Step::Kind taken = Step::Kind::forward;
        int upstreamStatus = 0;
        std::uint64_t arrived = 0;
        std::uint64_t finished = 0;
        std::chrono::steady_clock::duration took{};
        // What an endless answer sent before the client hung up.
        std::size_t bytesSent = 0;
        // The value of a header (names without case), or no value.
        [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
        [[nodiscard]] std::string path() const { return target.substr(0, target.find('?')); }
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
    // The ID token of a request ("Authorization: Bearer <token>"), or an empty text.
    [[nodiscard]] static std::string bearerOf(const Request& request);

    // Every later request carrying this ID token is answered 401 "UNAUTHENTICATED" in the
    // document service's error shape, before any scripted step or planned fault.
    void expireToken(std::string token);

    // Faults drawn at random, per request, for the requests whose path starts with
    // `pathPrefix`, after the scripted steps. Chances are per request; the rest pass.
    struct FaultPlan {
        std::uint32_t seed = 0;
        std::string pathPrefix;
        double dropAnswer = 0;       // forwarded, then the answer dropped
        double refuse = 0;           // closed without an answer, not forwarded
        double stall = 0;            // never answered (the client times out), not forwarded
        double unauthenticated = 0;  // 401 "UNAUTHENTICATED", for requests that carry a token
    };
    void setFaultPlan(FaultPlan plan);
    // No planned fault from now on (scripted steps and expired tokens still apply).
    void stopFaults();
    // How many requests a planned fault hit.
    [[nodiscard]] int faultsDrawn() const;
    [[nodiscard]] int accepts() const;

private:
    struct Scripted {
        Step step;
        std::string pathPrefix;
    };
    void acceptLoop();
    void serve(int client);
    // Logs the request and decides what to do with it; `index` is its place in the log.
    Step nextStep(const Request& request, std::size_t& index);
    // Forwards, answers the client unless told to drop the answer; gives the emulator's status.
    int forwardRequest(int client, const std::string& rawRequest, bool dropAnswer);

    int upstreamPort_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::deque<Scripted> steps_;
    std::vector<std::string> expired_;
    std::optional<FaultPlan> plan_;
    std::mt19937 random_;
    int faultsDrawn_ = 0;
    std::vector<Request> log_;
    std::vector<int> clients_;
    int accepts_ = 0;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace testsupport
