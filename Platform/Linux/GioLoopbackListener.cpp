/*
 * Listens on a loopback port for an HTTP request to one path and stops listening once the caller
 * accepts one. A connection goes from `accept` to `start`, through `readMore` until its head is
 * complete, then to `respond` and `finish`. The listener owns the `Service`, which lists its open
 * exchanges, while they point back to it weakly. An exchange taken off that list lives on through
 * the reference its running operation holds, so it can outlast the listener.
 */
#include "Platform/Linux/GioLoopbackListener.h"

#include <gio/gio.h>

#include <algorithm>
#include <list>
#include <utility>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/GSourceHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

namespace {

// A request's head is a few hundred bytes; a longer one is refused.
constexpr std::size_t kLongestHead = 16 * 1024;

constexpr const char* kClosePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Talvor Planner</title></head>"
    "<body style=\"font: 16px system-ui, sans-serif; margin: 3em; text-align: center\">"
    "<p>You can close this tab and go back to Talvor Planner.</p></body></html>";

std::string response(const char* status, const std::string& body) {
    return std::string("HTTP/1.1 ") + status +
           "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close"
           "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

// One connection: its head read, then one answer written and the connection closed. Exactly
// one read or write is under way from its start to its end; that operation's completion owns a
// reference, and the last one closes the connection.
struct GioLoopbackListener::Exchange : std::enable_shared_from_this<Exchange> {
    // Weak, as the service's list holds the exchanges: a strong pointer back would keep both
    // alive.
    std::weak_ptr<Service> service;
    GObjectHandle<GSocketConnection> connection;
    GObjectHandle<GCancellable> cancellable{g_cancellable_new()};
    // Runs from `start` until the exchange ends, so it limits the writing of the answer too.
    GSourceHandle deadline;
    bool answering = false;
    bool ended = false;
    std::string head;
    // A member, as GIO fills it after `readMore` has returned; `answer` likewise has to last until
    // its write completes.
    char buffer[2048];
    std::string answer;

    Exchange(std::weak_ptr<Service> service, GSocketConnection* connection)
        : service(std::move(service)), connection(GObjectHandle<GSocketConnection>::retain(connection)) {}

    void start();
    void readMore();
    void respond();
    // Cancels what is under way; its completion closes the connection.
    void end();
    // From the last completion.
    void finish();
    void forget();
};

struct GioLoopbackListener::Service {
    GObjectHandle<GSocketService> socket;
    SignalConnection incoming;
    std::string path;
    std::function<bool(const std::string&)> received;
    // Oldest first.
    std::list<std::shared_ptr<Exchange>> open;

    // May be called again, or with nothing open. The loop goes over a copy of the list because
    // `end` takes exchanges out of `open`.
    void stop() {
        incoming.disconnect();
        received = nullptr;
        if (socket) {
            g_socket_service_stop(socket.get());
            // Stopping the service only pauses accepting; closing the listener gives up the port.
            g_socket_listener_close(G_SOCKET_LISTENER(socket.get()));
            socket = {};
        }
        // An answer being written ends by itself, within its time.
        for (const auto& exchange : std::list(open))
            if (!exchange->answering) exchange->end();
    }

    void accept(GSocketConnection* connection, const std::weak_ptr<Service>& self) {
        open.push_back(std::make_shared<Exchange>(self, connection));
        // A reference of its own: when all the others are answering, the new connection is the one
        // ended below. Its `start` then begins a read that is already cancelled, whose completion
        // closes it.
        const std::shared_ptr<Exchange> added = open.back();
        if (open.size() > kMostOpen) {
            // The oldest connection still reading makes room; those being answered are passed
            // over.
            const auto reading = std::find_if(open.begin(), open.end(), [](const auto& e) { return !e->answering; });
            (reading != open.end() ? *reading : open.front())->end();
        }
        added->start();
    }
};

namespace {

using Held = std::shared_ptr<GioLoopbackListener::Exchange>;

// What an operation's completion is given: a reference of its own.
gpointer hold(GioLoopbackListener::Exchange& exchange) {
    // Each hold is freed by exactly one completion, which GIO calls after a cancel as well.
    return new Held(exchange.shared_from_this());
}

}  // namespace

void GioLoopbackListener::Exchange::start() {
    // The timer holds the exchange weakly, so a waiting deadline does not keep a finished one
    // alive.
    deadline = GSourceHandle(g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::chrono::milliseconds(kHeadTime).count()),
        [](gpointer data) -> gboolean {
            if (const Held self = static_cast<std::weak_ptr<Exchange>*>(data)->lock()) {
                // Returning G_SOURCE_REMOVE ends this source, so its id is let go before `end`
                // resets the deadline.
                self->deadline.release();
                self->end();
            }
            return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<Exchange>(weak_from_this()),
        [](gpointer data) { delete static_cast<std::weak_ptr<Exchange>*>(data); }));
    readMore();
}

void GioLoopbackListener::Exchange::readMore() {
    g_input_stream_read_async(
        g_io_stream_get_input_stream(G_IO_STREAM(connection.get())), buffer, sizeof buffer, G_PRIORITY_DEFAULT,
        cancellable.get(),
        [](GObject* stream, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Held> held(static_cast<Held*>(data));
            Exchange& self = **held;
            GError* error = nullptr;
            const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
            if (error) g_error_free(error);
            // 0 means the other side closed, -1 an error or a cancel. `ended` is tested as well,
            // since a read may have succeeded just before `end` was called.
            if (count <= 0 || self.ended) return self.finish();
            self.head.append(self.buffer, static_cast<std::size_t>(count));
            // The whole head is searched, as the blank line may be split between two reads. With
            // the size tested after each append, the head stops at 16383 + 2048 = 18431 bytes at
            // most.
            if (self.head.find("\r\n\r\n") == std::string::npos && self.head.size() < kLongestHead)
                return self.readMore();
            self.respond();
        },
        hold(*this));
}

void GioLoopbackListener::Exchange::respond() {
    // Set before `received` is called, so that a `stop` from inside it leaves this exchange to
    // write its answer.
    answering = true;
    // "GET /path?query HTTP/1.1": only the service's path is its answer.
    const std::string line = head.substr(0, head.find("\r\n"));
    // For "GET /done?code=5 HTTP/1.1" `space` is 3 and `end` is 16, so the target is the 12
    // characters "/done?code=5" and the path "/done". A line without a second space gives an empty
    // target.
    const std::size_t space = line.find(' ');
    const std::size_t end = space == std::string::npos ? space : line.find(' ', space + 1);
    const std::string method = line.substr(0, space);
    const std::string target = end == std::string::npos ? "" : line.substr(space + 1, end - space - 1);
    const std::string path = target.substr(0, target.find('?'));
    // Keeps the service alive through the call to `received`, even if the listener is destroyed in
    // it.
    const std::shared_ptr<Service> held = service.lock();
    if (method == "GET" && held && held->socket && held->received && path == held->path) {
        // A copy: the caller may close the listener from inside.
        const auto received = held->received;
        // The caller gets the target with its query. Accepting it ends the listening; after a
        // refusal the service goes on waiting for another request.
        if (received(target)) {
            answer = response("200 OK", kClosePage);
            held->stop();
        } else {
            answer = response("400 Bad Request", "");
        }
    } else {
        answer = response("404 Not Found", "");
    }
    g_output_stream_write_all_async(
        g_io_stream_get_output_stream(G_IO_STREAM(connection.get())), answer.data(), answer.size(), G_PRIORITY_DEFAULT,
        cancellable.get(),
        [](GObject* stream, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Held> held(static_cast<Held*>(data));
            // The outcome of the write does not matter: the connection is closed either way.
            g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, nullptr);
            (*held)->finish();
        },
        hold(*this));
}

// Only asks for the end: the running operation completes as cancelled, and that completion calls
// `finish`.
void GioLoopbackListener::Exchange::end() {
    if (ended) return;
    ended = true;
    forget();
    g_cancellable_cancel(cancellable.get());
}

// Also runs after `end`; the second `forget` then finds no timer and no list entry.
void GioLoopbackListener::Exchange::finish() {
    ended = true;
    forget();
    g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
}

void GioLoopbackListener::Exchange::forget() {
    deadline.reset();
    // The list may hold one of the last references, so callers need one of their own to go on
    // using the exchange.
    if (const auto held = service.lock()) held->open.remove(shared_from_this());
}

GioLoopbackListener::GioLoopbackListener() : service_(std::make_shared<Service>()) {}

// Answers still being written finish without the listener.
GioLoopbackListener::~GioLoopbackListener() {
    close();
}

// Gives the port, or none when it cannot be bound. Calling it again first closes the earlier
// listening.
std::optional<int> GioLoopbackListener::listen(std::string path,
                                               std::function<bool(const std::string& target)> received) {
    close();
    GObjectHandle<GSocketService> socket(g_socket_service_new());
    GObjectHandle<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    // Port 0 lets the system choose a free one, which is read back from `bound`.
    GObjectHandle<GSocketAddress> any(g_inet_socket_address_new(loopback.get(), 0));
    GSocketAddress* bound = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(socket.get()), any.get(), G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr))
        return std::nullopt;
    const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    service_->path = std::move(path);
    service_->received = std::move(received);
    service_->incoming = SignalConnection::connect<gboolean(GSocketService*, GSocketConnection*, GObject*)>(
        socket.get(), "incoming",
        [weak = std::weak_ptr(service_)](GSocketService*, GSocketConnection* connection, GObject*) -> gboolean {
            // Weak, because the service itself keeps this connection.
            if (const auto service = weak.lock()) service->accept(connection, weak);
            return TRUE;
        });
    service_->socket = std::move(socket);
    // Started last, when the path, the callback and the signal are in place for the first
    // connection.
    g_socket_service_start(service_->socket.get());
    return port;
}

void GioLoopbackListener::close() {
    service_->stop();
}

}  // namespace talvor
