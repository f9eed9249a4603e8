#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "Platform/Linux/SignalConnection.h"
#include "Platform/SignInWindow.h"

namespace talvor {

// A small dialog over the main window: "Continue in your browser", and Cancel. Main loop only.
class GtkSignInWindow final : public SignInWindow {
public:
    // `parent`: the window it opens over (none: on its own).
    explicit GtkSignInWindow(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}
    ~GtkSignInWindow() override { close(); }

    void show(std::function<void()> cancel) override;
    void present() override;
    void close() override;

    // The open window, for tests.
    [[nodiscard]] GtkWidget* widget() const { return dialog_; }

private:
    std::function<GtkWindow*()> parent_;
    GtkWidget* dialog_ = nullptr;
    SignalConnection answered_;
    std::function<void()> cancel_;
};

}  // namespace talvor
