#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/Windows.h"

namespace talvor {

// The program's windows as GTK windows of the application. The main window ("Talvor
// Planner", 1280 by 848 at first, never under 900 by 600) holds the web view's widget once
// the web host has built it.
class GtkWindows final : public Windows {
public:
    explicit GtkWindows(GtkApplication* application);
    ~GtkWindows() override;

    void showMainWindow() override;
    void closeMainWindow() override;
    [[nodiscard]] bool isActive() const override;
    void setWebView(GtkWidget* webView);
    // Called when one of the program's windows takes the focus while none had it.
    void setBecameActive(std::function<void()> becameActive) { becameActive_ = std::move(becameActive); }

private:
    GtkApplication* application_;
    GObjectHandle<GtkWidget> webView_;
    GtkWidget* mainWindow_ = nullptr;  // GTK owns a toplevel until it is destroyed
    SignalConnection mainWindowDestroyed_;
    SignalConnection mainWindowDeleted_;
    SignalConnection mainWindowFocus_;
    std::function<void()> becameActive_;
    bool active_ = false;
};

}  // namespace talvor
