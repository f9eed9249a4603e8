#include "Platform/Linux/GioLoopbackListener.h"

#include <gio/gio.h>

#include <utility>

#include "Platform/Linux/GObjectHandle.h"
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

struct GioLoopbackListener::Service {
    GObjectHandle<GSocketService> socket;
    SignalConnection incoming;
    std::string path;
    std::function<void(std::string)> received;

    void stop() {
        incoming.disconnect();
        if (!socket) return;
        g_socket_service_stop(socket.get());
        g_socket_listener_close(G_SOCKET_LISTENER(socket.get()));
        socket = {};
    }
};

namespace {

// One connection: its head read, then one answer written and the connection closed.
struct Exchange {
    std::weak_ptr<GioLoopbackListener::Service> service;
    GObjectHandle<GSocketConnection> connection;
    std::string head;
    char buffer[2048];
    std::string answer;

    void readMore();
    void respond();
};

void Exchange::readMore() {
    g_input_stream_read_async(
        g_io_stream_get_input_stream(G_IO_STREAM(connection.get())), buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* stream, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Exchange> self(static_cast<Exchange*>(data));
            const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
            if (count <= 0) return;
            self->head.append(self->buffer, static_cast<std::size_t>(count));
            if (self->head.find("\r\n\r\n") == std::string::npos && self->head.size() < kLongestHead)
                return self.release()->readMore();
            self.release()->respond();
        },
        this);
}

void Exchange::respond() {
    // "GET /path?query HTTP/1.1": only the service's path is its answer.
    const std::string line = head.substr(0, head.find("\r\n"));
    const std::size_t space = line.find(' ');
    const std::size_t end = space == std::string::npos ? space : line.find(' ', space + 1);
    const std::string method = line.substr(0, space);
    const std::string target = end == std::string::npos ? "" : line.substr(space + 1, end - space - 1);
    const std::string path = target.substr(0, target.find('?'));
    auto held = service.lock();
    if (method == "GET" && held && held->socket && path == held->path) {
        answer = response("200 OK", kClosePage);
        auto received = std::move(held->received);
        held->stop();
        if (received) received(target);
    } else {
        answer = response("404 Not Found", "");
    }
    g_output_stream_write_all_async(
        g_io_stream_get_output_stream(G_IO_STREAM(connection.get())), answer.data(), answer.size(), G_PRIORITY_DEFAULT,
        nullptr,
        [](GObject* stream, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Exchange> self(static_cast<Exchange*>(data));
            g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, nullptr);
            g_io_stream_close(G_IO_STREAM(self->connection.get()), nullptr, nullptr);
        },
        this);
}

}  // namespace

GioLoopbackListener::GioLoopbackListener() : service_(std::make_shared<Service>()) {}

GioLoopbackListener::~GioLoopbackListener() {
    close();
}

std::optional<int> GioLoopbackListener::listen(std::string path, std::function<void(std::string target)> received) {
    close();
    GObjectHandle<GSocketService> socket(g_socket_service_new());
    GObjectHandle<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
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
            auto* exchange = new Exchange{weak, GObjectHandle<GSocketConnection>::retain(connection), {}, {}, {}};
            exchange->readMore();
            return TRUE;
        });
    service_->socket = std::move(socket);
    g_socket_service_start(service_->socket.get());
    return port;
}

void GioLoopbackListener::close() {
    service_->stop();
    service_->received = nullptr;
}

}  // namespace talvor
