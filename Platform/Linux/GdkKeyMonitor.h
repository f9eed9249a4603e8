#pragma once

#include <functional>
#include <map>
#include <optional>

#include <gtk/gtk.h>

#include "Platform/KeyMonitor.h"

namespace talvor {

// Watches GDK's events through `gdk_event_handler_set` while a monitor is installed: key
// presses (other than modifier keys alone) and left-button presses go to the monitors, newest
// first; whatever none swallows goes on to `gtk_main_do_event`. GTK's own handler is back
// once the last monitor is removed. The page's window is `pageWindow`'s (none before it is
// made): its focus going away is told to the monitors. One at a time per process; main loop only.
class GdkKeyMonitor final : public KeyMonitor {
public:
    explicit GdkKeyMonitor(std::function<GtkWindow*()> pageWindow) : pageWindow_(std::move(pageWindow)) {}
    ~GdkKeyMonitor() override;
    GdkKeyMonitor(const GdkKeyMonitor&) = delete;
    GdkKeyMonitor& operator=(const GdkKeyMonitor&) = delete;

    Token install(Handler handler) override;
    void remove(Token token) override;
    [[nodiscard]] bool pageInFront() const override;

    // What a GDK event is to the monitors, or none when they do not see it. `event` is a
    // GdkEvent.
    [[nodiscard]] static std::optional<Event> eventFrom(const void* event);

private:
    static void filter(void* event, void* data);
    [[nodiscard]] std::optional<Event> focusLeftPage(const GdkEvent& event) const;

    std::function<GtkWindow*()> pageWindow_;
    std::map<Token, Handler> handlers_;
    Token last_ = 0;
};

}  // namespace talvor
