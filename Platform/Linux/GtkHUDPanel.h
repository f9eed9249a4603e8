#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <utility>

#include "Platform/HUDPanel.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// The on-screen display as a GTK popup: outside the window manager's focus and stacking
// (so it never takes the keyboard and stays above), on every workspace, with an empty input
// shape so that clicks reach the window beneath. Made on the first content, then kept.
class GtkHUDPanel final : public HUDPanel {
public:
    // `styleSheet`: the display's (timer-display.css).
    explicit GtkHUDPanel(std::filesystem::path styleSheet) : styleSheet_(std::move(styleSheet)) {}
    ~GtkHUDPanel() override;
    GtkHUDPanel(const GtkHUDPanel&) = delete;
    GtkHUDPanel& operator=(const GtkHUDPanel&) = delete;

    [[nodiscard]] bool isDark() const override;
    Size setContent(const TimerHUDView& view) override;
    [[nodiscard]] std::optional<Rect> workArea() const override;
    void setFrame(const Rect& frame) override;
    [[nodiscard]] double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override;
    void orderFront() override;
    void orderOut() override;

    // The popup, for tests; none before the first content.
    [[nodiscard]] GtkWidget* window() const { return window_; }

private:
    void make();

    std::filesystem::path styleSheet_;
    GtkWidget* window_ = nullptr;  // GTK owns a toplevel until it is destroyed
    GObjectHandle<GtkCssProvider> css_;
    SignalConnection draw_;
    TimerHUDView view_;
    bool composited_ = false;
    double alpha_ = 1;
};

}  // namespace talvor
