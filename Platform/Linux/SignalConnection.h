#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <glib-object.h>

namespace talvor {

// One signal handler, a C++ callable, connected for as long as this value lives:
//   SignalConnection clicked = SignalConnection::connect<void(GtkButton*)>(
//       button, "clicked", [this](GtkButton*) { press(); });
// `Handler` is the signal's handler type without the trailing user-data parameter. The
// handler is disconnected when the value goes, unless the object went first; the callable is
// destroyed with the connection. It must not throw: GLib's C frames lie between it and any
// catch, so an exception ends the program. `forObjectLifetime` connects one for the object's
// whole life instead, with no value to keep; `deferredForObjectLifetime` one that acts a turn
// later.
class SignalConnection {
public:
    SignalConnection() noexcept = default;
    SignalConnection(SignalConnection&& other) noexcept = default;
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        disconnect();
        instance_ = std::move(other.instance_);
        id_ = std::exchange(other.id_, 0);
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    template <class Handler, class F>
    [[nodiscard]] static SignalConnection connect(gpointer instance, const char* signal, F callable) {
        using Call = Trampoline<Handler, F>;
        SignalConnection connection;
        connection.id_ = g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(&Call::invoke),
                                               new F(std::move(callable)), &Call::release, GConnectFlags(0));
        connection.instance_.reset(new GWeakRef);
        g_weak_ref_init(connection.instance_.get(), instance);
        return connection;
    }

    // A handler that lives as long as the object by design (a widget's own parts, a menu's
    // items): the callable goes when the object does, and nothing disconnects it before.
    template <class Handler, class F>
    static void forObjectLifetime(gpointer instance, const char* signal, F callable) {
        using Call = Trampoline<Handler, F>;
        g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(&Call::invoke), new F(std::move(callable)),
                              &Call::release, GConnectFlags(0));
    }

    // Runs `action` on a later turn of the main loop, unless `alive` has gone by then: what the
    // user does may take widgets apart, the one whose signal tells it among them, which must not
    // happen inside that signal.
    static void later(std::weak_ptr<void> alive, std::function<void()> action) {
        struct Deferred {
            std::weak_ptr<void> alive;
            std::function<void()> action;
        };
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                auto* deferred = static_cast<Deferred*>(data);
                if (deferred->alive.lock()) deferred->action();
                return G_SOURCE_REMOVE;
            },
            new Deferred{std::move(alive), std::move(action)},
            +[](gpointer data) { delete static_cast<Deferred*>(data); });
    }

    // A handler for the object's whole life, of a signal that tells nothing but the object
    // ("clicked", "activate", "toggled"), whose `action` runs `later`.
    static void deferredForObjectLifetime(gpointer instance, const char* signal, std::weak_ptr<void> alive,
                                          std::function<void()> action) {
        forObjectLifetime<void(gpointer)>(
            instance, signal,
            [alive = std::move(alive), action = std::move(action)](gpointer) { later(alive, action); });
    }

    void disconnect() noexcept {
        if (!instance_) return;
        if (gpointer alive = g_weak_ref_get(instance_.get())) {
            g_signal_handler_disconnect(alive, id_);
            g_object_unref(alive);
        }
        instance_.reset();
        id_ = 0;
    }

private:
    template <class Handler, class F>
    struct Trampoline;
    template <class R, class... Args, class F>
    struct Trampoline<R(Args...), F> {
        static R invoke(Args... args, gpointer data) noexcept { return (*static_cast<F*>(data))(args...); }
        static void release(gpointer data, GClosure*) noexcept { delete static_cast<F*>(data); }
    };
    // A weak reference does not survive a move of its own storage: it stays on the heap.
    struct WeakRefRelease {
        void operator()(GWeakRef* ref) const noexcept {
            g_weak_ref_clear(ref);
            delete ref;
        }
    };

    std::unique_ptr<GWeakRef, WeakRefRelease> instance_;
    gulong id_ = 0;
};

}  // namespace talvor
