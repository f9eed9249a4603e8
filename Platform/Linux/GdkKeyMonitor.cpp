/*
 * Puts itself in GTK's place as GDK's event handler while at least one monitor is installed.
 * `filter` turns each event into a key, a click or a lost focus, offers it to the handlers from
 * the newest to the oldest, and gives it to GTK unless one swallows it. Events that mean nothing
 * to the monitors go straight to GTK.
 */
#include "Platform/Linux/GdkKeyMonitor.h"

#include <gtk/gtk.h>

#include <vector>

#include "Platform/Linux/KeyNames.h"

namespace talvor {

namespace {

// GDK has a single handler and no way to read the one before, so GTK's is put back as one that
// forwards to its dispatcher.
void restoreGtk() {
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
}

}  // namespace

// GDK holds a plain pointer to this monitor as the filter's data, so the filter must be gone
// before the object is.
GdkKeyMonitor::~GdkKeyMonitor() {
    if (!handlers_.empty()) restoreGtk();
}

KeyMonitor::Token GdkKeyMonitor::install(Handler handler) {
    if (handlers_.empty())
        gdk_event_handler_set([](GdkEvent* event, gpointer data) { GdkKeyMonitor::filter(event, data); }, this,
                              nullptr);
    // Tokens count up from 1, so the map's order is the order of installing, which `filter` walks
    // backwards.
    handlers_[++last_] = std::move(handler);
    return last_;
}

void GdkKeyMonitor::remove(Token token) {
    // An unknown token erases nothing, so removing one twice leaves GDK's handler alone.
    if (handlers_.erase(token) && handlers_.empty()) restoreGtk();
}

bool GdkKeyMonitor::pageInFront() const {
    GtkWindow* window = pageWindow_ ? pageWindow_() : nullptr;
    return window && gtk_widget_get_mapped(GTK_WIDGET(window)) && gtk_window_is_active(window);
}

std::optional<KeyMonitor::Event> GdkKeyMonitor::focusLeftPage(const GdkEvent& event) const {
    if (event.type != GDK_FOCUS_CHANGE || event.focus_change.in) return std::nullopt;
    GtkWindow* window = pageWindow_ ? pageWindow_() : nullptr;
    GdkWindow* page = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    // The event may name a child window, so its toplevel is what is compared with the page's.
    if (!page || !event.focus_change.window || gdk_window_get_toplevel(event.focus_change.window) != page)
        return std::nullopt;
    return Event{Event::Kind::focusLost, {}};
}

std::optional<KeyMonitor::Event> GdkKeyMonitor::eventFrom(const void* raw) {
    const auto* event = static_cast<const GdkEvent*>(raw);
    if (event->type == GDK_BUTTON_PRESS && event->button.button == 1) return Event{Event::Kind::click, {}};
    if (event->type != GDK_KEY_PRESS || event->key.is_modifier) return std::nullopt;
    const gchar* name = gdk_keyval_name(event->key.keyval);
    if (!name) return std::nullopt;
    return Event{Event::Kind::key, {name, keynames::modifiersFrom(event->key.state)}};
}

void GdkKeyMonitor::filter(void* raw, void* data) {
    auto& monitor = *static_cast<GdkKeyMonitor*>(data);
    auto event = eventFrom(raw);
    if (!event) event = monitor.focusLeftPage(*static_cast<const GdkEvent*>(raw));
    // Returning on a swallow keeps the event from the older handlers as well as from GTK.
    if (event) {
        // A handler may remove its own monitor, and with the last one this filter.
        std::vector<Handler> handlers;
        for (auto it = monitor.handlers_.rbegin(); it != monitor.handlers_.rend(); ++it) handlers.push_back(it->second);
        for (const Handler& handler : handlers)
            if (handler(*event) == Verdict::swallow) return;
    }
    gtk_main_do_event(static_cast<GdkEvent*>(raw));
}

}  // namespace talvor
