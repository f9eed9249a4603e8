#pragma once

#include <utility>

#include <glib-object.h>

namespace talvor {

// Owns one reference to a GObject: released on destruction, added on copy. A floating
// reference (a new widget) is taken over by sinking it.
//   GObjectHandle<WebKitWebView> view(WEBKIT_WEB_VIEW(webkit_web_view_new()));
//   auto borrowed = GObjectHandle<GtkWidget>::retain(child);  // a reference of its own
template <class T>
class GObjectHandle {
public:
    GObjectHandle() noexcept = default;
    // Takes over the reference the caller holds: a new object, or a transfer-full result.
    explicit GObjectHandle(T* owned) noexcept : object_(owned) {
        if (object_ && g_object_is_floating(object_)) g_object_ref_sink(object_);
    }
    // Adds a reference of its own to an object it was lent.
    [[nodiscard]] static GObjectHandle retain(T* borrowed) noexcept {
        if (borrowed) g_object_ref_sink(borrowed);
        return GObjectHandle(borrowed, Retained{});
    }

    GObjectHandle(const GObjectHandle& other) noexcept : object_(other.object_) {
        if (object_) g_object_ref(object_);
    }
    GObjectHandle(GObjectHandle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectHandle& operator=(GObjectHandle other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectHandle() {
        if (object_) g_object_unref(object_);
    }

    [[nodiscard]] T* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    struct Retained {};
    GObjectHandle(T* object, Retained) noexcept : object_(object) {}

    T* object_ = nullptr;
};

}  // namespace talvor
