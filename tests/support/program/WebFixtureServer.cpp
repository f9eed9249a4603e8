/*
 * Answers GET requests from a folder over loopback HTTP, with one thread accepting and one more
 * per connection. The constructor binds, listens and starts accepting; each connection then reads
 * one request head, records it, goes through whatever stall, delay or hold is set for its path,
 * and sends the file or a 404. The test's calls and the connection threads share the records, path
 * settings and open sockets under one mutex, and a condition variable wakes held answers.
 * Destruction ends accepting first, then unblocks and joins the connections.
 */
#include "tests/support/program/WebFixtureServer.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

std::string contentType(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".html") return "text/html; charset=utf-8";
    if (extension == ".js") return "text/javascript; charset=utf-8";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".json") return "application/json";
    if (extension == ".png") return "image/png";
    return "application/octet-stream";
}

void sendAll(int fd, const std::string& bytes) {
    // One send may take only part of the bytes, so the rest goes in later rounds. MSG_NOSIGNAL
    // turns a client that has gone into an error return instead of a SIGPIPE, which would end the
    // test process.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<std::size_t>(sent);
    }
}

}  // namespace

WebFixtureServer::WebFixtureServer(std::filesystem::path root) : root_(std::move(root)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one, which getsockname reads back
    // below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0) {
        throw std::runtime_error("the web fixture server cannot listen");
    }
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

WebFixtureServer::~WebFixtureServer() {
    ::shutdown(listener_, SHUT_RDWR);
    // Joined before the connections are touched: from here on open_ and connections_ gain no
    // entries.
    acceptor_.join();
    ::close(listener_);
    {
        // A connection the client keeps open without asking anything must not hold us up.
        std::lock_guard lock(mutex_);
        for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
        closing_ = true;
    }
    released_.notify_all();
    // Joined without the lock, which serve needs once more before it ends.
    for (std::thread& connection : connections_) connection.join();
}

std::string WebFixtureServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> WebFixtureServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> WebFixtureServer::heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
}

void WebFixtureServer::stall(const std::string& path) {
    std::lock_guard lock(mutex_);
    stalled_.insert(path);
}

void WebFixtureServer::hold(const std::string& path, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    held_[path] = delay;
}

void WebFixtureServer::holdUntilReleased(const std::string& path) {
    std::lock_guard lock(mutex_);
    waiting_.insert(path);
}

void WebFixtureServer::release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        waiting_.erase(path);
    }
    released_.notify_all();
}

void WebFixtureServer::acceptLoop() {
    for (;;) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::lock_guard lock(mutex_);
        open_.insert(client);
        connections_.emplace_back([this, client] { serve(client); });
    }
}

void WebFixtureServer::serve(int client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    std::istringstream line(head.substr(0, head.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    // "/planner.html?day=2" becomes "/planner.html"; without a '?', find gives npos and the whole
    // target stays.
    const std::string path = target.substr(0, target.find('?'));
    bool stalled = false;
    std::chrono::milliseconds delay{0};
    if (!method.empty()) {
        std::lock_guard lock(mutex_);
        requests_.push_back(path);
        heads_.push_back(head.substr(0, head.find("\r\n\r\n")));
        // Stall and delay are fixed on arrival, while waiting_ is looked at after the delay, so
        // release can free a request that is already here.
        stalled = stalled_.contains(path);
        if (const auto found = held_.find(path); found != held_.end()) delay = found->second;
    }
    std::this_thread::sleep_for(delay);
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return closing_ || !waiting_.contains(path); });
    }
    // Held open without an answer until the client or the server's end closes it.
    if (stalled) {
        while (::recv(client, buffer, sizeof buffer, 0) > 0) {}
        method.clear();
    }
    std::string answer;
    // relative_path drops the leading slash: joining an absolute path would replace root_ instead
    // of extending it.
    const std::filesystem::path file = root_ / std::filesystem::path(path).relative_path();
    std::ifstream in(file, std::ios::binary);
    // A stream may open on a directory, so "/" needs the regular file test to get its 404.
    if (method == "GET" && path.find("..") == std::string::npos && in && std::filesystem::is_regular_file(file)) {
        std::ostringstream body;
        body << in.rdbuf();
        answer = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType(file) +
                 "\r\nCache-Control: no-store\r\nContent-Length: " + std::to_string(body.str().size()) +
                 "\r\nConnection: close\r\n\r\n" + body.str();
    } else {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    if (!method.empty()) sendAll(client, answer);
    {
        std::lock_guard lock(mutex_);
        // Forgotten before the close: the kernel may reuse the number at once, and the destructor
        // must not shut down an unrelated descriptor.
        open_.erase(client);
    }
    ::close(client);
}

}  // namespace testsupport
