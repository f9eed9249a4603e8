/*
 * Sits on a loopback port between a client and an upstream server, logs each request and passes it
 * on, answers it itself or breaks the connection. One thread accepts connections and starts
 * another for each, which reads a request, has `nextStep` log it and choose what to do, acts on
 * that and then completes the log entry. The scripted steps, expired tokens, fault plan, log and
 * list of open clients are shared under one mutex, which is not held while a thread waits for the
 * network. Destruction wakes the threads and then joins them.
 */
#include "tests/support/services/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because `std::equal` gets no end for `b`. The casts matter
    // because `std::tolower` is undefined for negative values, which a plain char can hold.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // could end the whole test process. A send may take just part of the bytes, so the loop
        // goes on with the rest.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A 200 answer that never ends, in its body or in its header lines; how many bytes went out
// before the client hung up (or the proxy stopped, which shuts the socket).
std::size_t sendEndless(int fd, bool inHeaders) {
    // Neither form gives a length, and the header form never gets its blank line, so the client
    // can find no end in either.
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (!inHeaders) head += "Content-Type: application/json\r\n\r\n";
    std::string repeated;
    // Fills a block of at least 64 KiB to keep the number of sends low: a header line is 1010
    // bytes, so 65 of them make 65650.
    while (repeated.size() < 65536)
        repeated += inHeaders ? "X-Fill: " + std::string(1000, 'h') + "\r\n" : "[0,1,2,3,4,5,6,7],";
    std::size_t sent = 0;
    if (!sendAll(fd, head)) return sent;
    sent += head.size();
    while (sendAll(fd, repeated)) sent += repeated.size();
    // Counts whole blocks after the head; a block cut off by the hang-up is left out, so the
    // figure is a lower bound.
    return sent;
}

// Reads one request (head and a body of Content-Length bytes) from the buffer and the socket.
std::optional<std::string> readRequest(int fd, std::string& buffer) {
    // Tries the buffer before the socket, since the previous read may already have brought in this
    // request. Each pass that finds it incomplete receives more and looks again from the start.
    for (;;) {
        const std::size_t headEnd = buffer.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            std::size_t length = 0;
            std::size_t at = 0;
            const std::string head = buffer.substr(0, headEnd);
            while ((at = head.find("\r\n", at)) != std::string::npos) {
                at += 2;
                const std::size_t colon = head.find(':', at);
                // `head` stops before the blank line, so its last line has no line break and this
                // is npos; `substr` then clamps the value to the end of the head.
                const std::size_t lineEnd = head.find("\r\n", at);
                if (colon != std::string::npos && colon < lineEnd &&
                    sameIgnoringCase(head.substr(at, colon - at), "content-length")) {
                    length = std::stoul(head.substr(colon + 1, lineEnd - colon - 1));
                }
            }
            // The 4 is the blank line's "\r\n\r\n". With the head ending at 34 and a
            // Content-Length of 5 the request is 43 bytes; without that header the body counts as
            // empty.
            const std::size_t total = headEnd + 4 + length;
            if (buffer.size() >= total) {
                std::string request = buffer.substr(0, total);
                // Bytes past this request stay in the buffer for the next call on the same
                // connection.
                buffer.erase(0, total);
                return request;
            }
        }
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Appends whatever one receive brings; false means the peer closed or the read failed, and the
// buffer is then unchanged.
bool receiveMore(int fd, std::string& buffer) {
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

// Reads one whole answer: by its Content-Length, its chunks, or up to the close. The
// emulators keep connections open whatever the request asked.
void readResponse(int fd, std::string& answer) {
    std::size_t headEnd;
    while ((headEnd = answer.find("\r\n\r\n")) == std::string::npos) {
        if (!receiveMore(fd, answer)) return;
    }
    std::string head = answer.substr(0, headEnd);
    // Only this copy of the head is lowered, for the searches below; the answer itself is relayed
    // with its own spelling.
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t bodyStart = headEnd + 4;
    if (const std::size_t at = head.find("\r\ncontent-length:"); at != std::string::npos) {
        // 17 is the length of the searched text, line break and colon included. Starting the
        // search at the line break keeps a longer name that merely ends in content-length from
        // matching.
        const std::size_t length = std::stoul(head.substr(at + 17));
        while (answer.size() < bodyStart + length && receiveMore(fd, answer)) {}
        return;
    }
    if (head.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
        for (std::size_t at = bodyStart;;) {
            std::size_t lineEnd;
            while ((lineEnd = answer.find("\r\n", at)) == std::string::npos) {
                if (!receiveMore(fd, answer)) return;
            }
            // Chunk sizes are hexadecimal, so "1a" is 26 bytes; parsing stops at the first
            // character that is no digit, which skips a chunk extension.
            const std::size_t size = std::stoul(answer.substr(at, lineEnd - at), nullptr, 16);
            // Steps over the size line's break, the data and the data's own break. For
            // "5\r\nhello\r\n0\r\n\r\n" the first chunk ends at 10 and the last at 15, the blank
            // line included.
            const std::size_t next = lineEnd + 2 + size + 2;
            while (answer.size() < next) {
                if (!receiveMore(fd, answer)) return;
            }
            if (size == 0) return;
            at = next;
        }
    }
    // With neither a length nor chunks, only the close marks the end of the body.
    while (receiveMore(fd, answer)) {}
}

// Needs a complete head, which `readRequest` guarantees: the positions found here are used without
// a check for npos.
FaultProxy::Request parse(const std::string& raw) {
    FaultProxy::Request request;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    const std::size_t firstLineEnd = raw.find("\r\n");
    const std::string firstLine = raw.substr(0, firstLineEnd);
    const std::size_t space = firstLine.find(' ');
    request.method = firstLine.substr(0, space);
    // The target lies between the first and the last space: in "GET /a?b=1 HTTP/1.1" these are at
    // 3 and 10, which leaves the six characters "/a?b=1".
    request.target = firstLine.substr(space + 1, firstLine.rfind(' ') - space - 1);
    // The last header's line break is also the start of the blank line, so `at` ends at `headEnd`
    // + 2 and the loop stops. A request without headers starts there and skips the loop.
    for (std::size_t at = firstLineEnd + 2; at < headEnd;) {
        const std::size_t lineEnd = raw.find("\r\n", at);
        const std::size_t colon = raw.find(':', at);
        if (colon < lineEnd) {
            std::string value = raw.substr(colon + 1, lineEnd - colon - 1);
            // A value of nothing but spaces gives npos here, which erases it all.
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(raw.substr(at, colon - at), value);
        }
        at = lineEnd + 2;
    }
    request.body = raw.substr(headEnd + 4);
    return request;
}

// The request as the emulator gets it: one request per connection, so its answer ends at the close.
std::string forUpstream(const std::string& raw) {
    const FaultProxy::Request request = parse(raw);
    std::string out = request.method + " " + request.target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : request.headers) {
        // The client's own Connection header is dropped so that the close added below is the only
        // one.
        if (sameIgnoringCase(name, "connection")) continue;
        out += name + ": " + value + "\r\n";
    }
    out += "Connection: close\r\n\r\n" + request.body;
    return out;
}

// The answer as the client gets it: the proxy closes the connection after relaying it, so it
// says so. The emulators answer by length and leave the connection open; without the word a
// client would put it back in its pool, and reuse it for its next request before the close
// reaches it when the machine is busy: a commit then fails as if the network were down.
std::string closingAnswer(const std::string& answer) {
    const std::size_t headEnd = answer.find("\r\n\r\n");
    const std::size_t firstLineEnd = answer.find("\r\n");
    // An answer without a complete head goes through untouched. That includes the empty one left
    // by a failed connection, for which the client sees just the close.
    if (!answer.starts_with("HTTP/") || headEnd == std::string::npos) return answer;
    std::string out = answer.substr(0, firstLineEnd + 2);
    for (std::size_t at = firstLineEnd + 2; at < headEnd;) {
        const std::size_t lineEnd = answer.find("\r\n", at);
        const std::size_t colon = answer.find(':', at);
        const std::string_view name(answer.data() + at, (colon < lineEnd ? colon : lineEnd) - at);
        if (!sameIgnoringCase(name, "connection") && !sameIgnoringCase(name, "keep-alive")) {
            // Copies the line with its break, in the upstream's spelling and order.
            out.append(answer, at, lineEnd + 2 - at);
        }
        at = lineEnd + 2;
    }
    out += "Connection: close\r\n";
    // `headEnd` is where the last header's line break starts, so two further on come the blank
    // line and the body, which close the head after the added header.
    out.append(answer, headEnd + 2);
    return out;
}

// One clock for every proxy of the process, so that several logs can be read in one order.
std::uint64_t tick() {
    // Atomic because connection threads of several proxies draw from it, each under its own
    // proxy's mutex at most. The first value is 1.
    static std::atomic<std::uint64_t> ticks{0};
    return ++ticks;
}

// The status code of an answer's first line, or 0.
int statusOf(const std::string& answer) {
    if (!answer.starts_with("HTTP/")) return 0;
    const std::size_t space = answer.find(' ');
    // `atoi` stops at the space after the code: "HTTP/1.1 404 Not Found" gives 404.
    return space == std::string::npos ? 0 : std::atoi(answer.c_str() + space + 1);
}

std::string statusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

// Names match in any case, and the first of several equal ones wins.
std::optional<std::string> FaultProxy::Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

// Gives an empty string both for a missing header and for another scheme, so callers read empty as
// no token. The prefix is matched with its exact case.
std::string FaultProxy::bearerOf(const Request& request) {
    const std::optional<std::string> value = request.header("authorization");
    constexpr std::string_view prefix = "Bearer ";
    return value && value->starts_with(prefix) ? value->substr(prefix.size()) : std::string();
}

void FaultProxy::expireToken(std::string token) {
    std::lock_guard lock(mutex_);
    expired_.push_back(std::move(token));
}

void FaultProxy::setFaultPlan(FaultPlan plan) {
    std::lock_guard lock(mutex_);
    // Seeding again restarts the sequence, so setting the same plan twice gives the same draws.
    random_.seed(plan.seed);
    plan_ = std::move(plan);
}

// Ends just the random faults; scripted steps and expired tokens stay in force.
void FaultProxy::stopFaults() {
    std::lock_guard lock(mutex_);
    plan_.reset();
}

int FaultProxy::faultsDrawn() const {
    std::lock_guard lock(mutex_);
    return faultsDrawn_;
}

FaultProxy::FaultProxy(int upstreamPort) : upstreamPort_(upstreamPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays 0, which lets the system pick a free one; `getsockname` below reads back
    // which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started last, because the loop accepts on `listener_` as soon as it runs.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultProxy::~FaultProxy() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock and before anything is woken, so that each thread finds it true when
        // it looks. Shutting the clients down ends their blocked reads and sends.
        stopping_ = true;
        for (const int client : clients_) ::shutdown(client, SHUT_RDWR);
    }
    stopped_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // The acceptor is joined first since it adds to `threads_`. The lock is no longer held here:
    // the connection threads need it to finish.
    acceptor_.join();
    for (std::thread& thread : threads_) thread.join();
}

// Holds a port by binding it without ever listening, so a connection to it is refused while no
// other server can take it. The port is free again once the object is gone.
RefusedPort::RefusedPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without SO_REUSEADDR, which would let a server that sets it take the port all the same.
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("no loopback port can be held");
    socklen_t size = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
}

RefusedPort::~RefusedPort() {
    ::close(socket_);
}

void FaultProxy::script(Step step, std::string pathPrefix) {
    std::lock_guard lock(mutex_);
    steps_.push_back(Scripted{std::move(step), std::move(pathPrefix)});
}

// Returns a copy, which the caller can read while connections go on adding entries.
std::vector<FaultProxy::Request> FaultProxy::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

// Counts connections, not requests: two requests over one kept-open connection count once.
int FaultProxy::accepts() const {
    std::lock_guard lock(mutex_);
    return accepts_;
}

void FaultProxy::acceptLoop() {
    for (;;) {
        const int client = ::accept(listener_, nullptr, nullptr);
        // Taken after `accept` returns, so a waiting acceptor blocks nobody. A client is either
        // listed before the destructor shuts the list down, or finds `stopping_` set and is closed
        // here.
        std::lock_guard lock(mutex_);
        if (client < 0 || stopping_) {
            if (client >= 0) ::close(client);
            if (stopping_) return;
            continue;
        }
        ++accepts_;
        clients_.push_back(client);
        threads_.emplace_back([this, client] { serve(client); });
    }
}

// Logs the request and decides its fate in a fixed order: expired token, scripted step, fault
// plan, plain forwarding. `index` tells the caller which log entry to complete; a reference would
// not do, as other threads append and may move the entries.
FaultProxy::Step FaultProxy::nextStep(const Request& request, std::size_t& index) {
    std::lock_guard lock(mutex_);
    index = log_.size();
    log_.push_back(request);
    log_.back().arrived = tick();
    const auto decided = [&](Step step) {
        log_[index].taken = step.kind;
        return step;
    };
    const std::string token = bearerOf(request);
    // Comes before the script, so a request with an expired token uses up neither a scripted step
    // nor a random draw.
    if (!token.empty() && std::find(expired_.begin(), expired_.end(), token) != expired_.end()) {
        return decided(Step::unauthenticated());
    }
    // Takes the oldest step whose prefix fits, not simply the oldest: with steps for "/a" and then
    // "/b", a request for "/b" takes the second and leaves the first waiting.
    const auto found = std::find_if(steps_.begin(), steps_.end(), [&](const Scripted& scripted) {
        return request.path().starts_with(scripted.pathPrefix);
    });
    if (found != steps_.end()) {
        Step step = found->step;
        steps_.erase(found);
        return decided(std::move(step));
    }
    if (!plan_ || !request.path().starts_with(plan_->pathPrefix)) return decided(Step::forward());
    // One draw per request whatever it decides, so a seed replays the same plan.
    double draw = std::uniform_real_distribution<double>(0, 1)(random_);
    // The chances lie end to end on the range from 0 to 1, so at most one fault is chosen and
    // their sum should not pass 1.
    for (const auto& [chance, step] :
         {std::pair{plan_->dropAnswer, Step::forwardThenDrop()}, std::pair{plan_->refuse, Step::closeWithoutAnswer()},
          std::pair{plan_->stall, Step::stall()}, std::pair{plan_->unauthenticated, Step::unauthenticated()}}) {
        if (draw < chance) {
            // A fault that needs a token falls back to passing when the request carries none.
            if (step.kind == Step::Kind::unauthenticated && token.empty()) break;
            ++faultsDrawn_;
            return decided(step);
        }
        // Moves the draw to the start of the next chance: with 0.1 for dropping and 0.2 for
        // refusing, a draw of 0.25 becomes 0.15, which is below 0.2 and refuses.
        draw -= chance;
    }
    return decided(Step::forward());
}

int FaultProxy::forwardRequest(int client, const std::string& rawRequest, bool dropAnswer) {
    // Port 0 means there is no upstream: requests that would be forwarded get a 502, and 0 is
    // returned as the upstream's status.
    if (upstreamPort_ == 0) {
        sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return 0;
    }
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(upstreamPort_));
    std::string answer;
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        sendAll(upstream, forUpstream(rawRequest))) {
        readResponse(upstream, answer);
    }
    ::close(upstream);
    // The answer has been read by now even when it is dropped, so the upstream may have carried
    // out the request while the client sees just a close. The status is returned either way.
    if (!dropAnswer) sendAll(client, closingAnswer(answer));
    return statusOf(answer);
}

// Handles one connection, request after request, until a step closes it, the client hangs up or
// the proxy stops. `buffer` lives across requests because a read can bring in part of the next
// one.
void FaultProxy::serve(int client) {
    std::string buffer;
    for (;;) {
        const std::optional<std::string> raw = readRequest(client, buffer);
        if (!raw) break;
        const auto start = std::chrono::steady_clock::now();
        const Request request = parse(*raw);
        std::size_t index = 0;
        const Step step = nextStep(request, index);
        if (step.delay.count() > 0) {
            std::unique_lock lock(mutex_);
            // Waiting on the condition lets the mutex go and ends early when the proxy stops; the
            // log entry is then left uncompleted.
            if (stopped_.wait_for(lock, step.delay, [this] { return stopping_; })) break;
        }
        // Stays false for each step that ends the connection. The two answers with a
        // Content-Length set it, provided the send went through.
        bool keepOpen = false;
        int upstreamStatus = 0;
        switch (step.kind) {
            case Step::Kind::forward:
                // The emulator closes after each answer: so does this connection.
                upstreamStatus = forwardRequest(client, *raw, false);
                break;
            case Step::Kind::forwardThenDrop:
                upstreamStatus = forwardRequest(client, *raw, true);
                break;
            case Step::Kind::unauthenticated: {
                const std::string body =
                    R"({"error":{"code":401,"message":"Request had invalid authentication credentials.",)"
                    R"("status":"UNAUTHENTICATED"}})";
                keepOpen = sendAll(client,
                                   "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                                   "Content-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n" + body);
                break;
            }
            case Step::Kind::answer:
                keepOpen = sendAll(client, "HTTP/1.1 " + std::to_string(step.status) + " " + statusText(step.status) +
                                               "\r\nContent-Type: " + step.contentType + "\r\nContent-Length: " +
                                               std::to_string(step.body.size()) + "\r\n\r\n" + step.body);
                break;
            case Step::Kind::rawBytes:
                // Sent as it stands, with no status line or length added; the close marks its end.
                sendAll(client, step.body);
                break;
            case Step::Kind::closeWithoutAnswer:
                break;
            case Step::Kind::endlessBody:
            case Step::Kind::endlessHeaders: {
                const std::size_t sent = sendEndless(client, step.kind == Step::Kind::endlessHeaders);
                // Released at the end of this case, before the block below takes the same mutex.
                std::lock_guard lock(mutex_);
                log_[index].bytesSent = sent;
                break;
            }
            case Step::Kind::stall: {
                std::unique_lock lock(mutex_);
                stopped_.wait_for(lock, std::chrono::seconds(20), [this] { return stopping_; });
                break;
            }
        }
        {
            // Runs after the answer went out, so a client can have its answer slightly before the
            // entry is complete. `took` includes the step's delay, but not the reading of the
            // request.
            std::lock_guard lock(mutex_);
            log_[index].upstreamStatus = upstreamStatus;
            log_[index].finished = tick();
            log_[index].took = std::chrono::steady_clock::now() - start;
        }
        if (!keepOpen) break;
    }
    // Unlisting and closing happen under one lock, so the destructor cannot shut down a descriptor
    // number that has been closed and given to another socket.
    std::lock_guard lock(mutex_);
    clients_.erase(std::find(clients_.begin(), clients_.end(), client));
    ::close(client);
}

}  // namespace testsupport
