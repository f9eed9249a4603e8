#pragma once

#include <utility>

#include <glib.h>

namespace talvor {

// Owns one source on the default main context, by its id: removed on destruction or `reset`,
// moved but never copied.
//   poll_ = GSourceHandle(g_timeout_add_seconds(5, &Watcher::poll, this));
// A source whose callback returns G_SOURCE_REMOVE ends by itself: that callback calls
// `release` first, so that the id, which GLib may give again, is not removed later.
class GSourceHandle {
public:
    GSourceHandle() noexcept = default;
    // Takes over a source just added; 0 is none.
    explicit GSourceHandle(guint id) noexcept : id_(id) {}
    GSourceHandle(GSourceHandle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    GSourceHandle& operator=(GSourceHandle&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    GSourceHandle(const GSourceHandle&) = delete;
    GSourceHandle& operator=(const GSourceHandle&) = delete;
    ~GSourceHandle() { reset(); }

    // Removes the source, if there is one.
    void reset() noexcept {
        if (id_) g_source_remove(std::exchange(id_, 0));
    }
    // Lets go of the source without removing it: its callback is ending it.
    guint release() noexcept { return std::exchange(id_, 0); }

    [[nodiscard]] guint get() const noexcept { return id_; }
    explicit operator bool() const noexcept { return id_ != 0; }

private:
    guint id_ = 0;
};

}  // namespace talvor
