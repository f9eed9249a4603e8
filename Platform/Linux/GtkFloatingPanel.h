#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "Platform/FloatingPanel.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// The floating timer as an undecorated GTK window: kept above, on every workspace, out of the
// task bar, not focused when it maps; its corners are rounded where a compositor draws
// transparency. Its widgets are made once and changed in place, so that a redraw each second
// never takes a click or a drag away; every button and menu item runs the latest card's action.
class GtkFloatingPanel final : public FloatingPanel {
public:
    // `styleSheet`: the panel's (floating-timer.css).
    explicit GtkFloatingPanel(std::filesystem::path styleSheet) : styleSheet_(std::move(styleSheet)) {}
    ~GtkFloatingPanel() override;
    GtkFloatingPanel(const GtkFloatingPanel&) = delete;
    GtkFloatingPanel& operator=(const GtkFloatingPanel&) = delete;

    void make() override;
    void setContent(const FloatingTimerCard& card) override;
    [[nodiscard]] bool isVisible() const override;
    void orderFront() override;
    void orderOut() override;
    [[nodiscard]] Point origin() const override { return origin_; }
    void setOrigin(Point origin) override;
    [[nodiscard]] std::optional<Rect> workArea() const override;
    [[nodiscard]] Point pointer() const override;
    [[nodiscard]] bool isDark() const override;

    // The window, for tests; none before `make`.
    [[nodiscard]] GtkWidget* window() const { return window_; }

private:
    struct Widgets {
        GtkWidget *frame, *signIn, *content;
        GtkWidget *header, *song, *songIcon, *songLabel;
        GtkWidget *bar, *open, *title, *classButton, *classDot, *className, *assignment, *time, *main, *mainIcon, *more;
        GtkWidget *rowDivider, *row, *art, *artPicture, *rowName, *rowArtist, *rowButtons[3], *rowIcons[3];
    };

    // The card's parts, made once by `make`, top to bottom (GtkFloatingPanelCard.cpp).
    void makeWindow();
    void makeFrame();
    // Tells the card where the desktop left the window after a drag it carried out.
    void movedByTheDesktop();
    void makeHeader();
    void makeBar();
    void makeMainRow();
    void makeClassButton();
    void makeMusicRow();
    void makeArtwork();
    GtkWidget* iconButton(const char* symbol, const char* styleClass, GtkWidget** icon = nullptr);
    static void setIcon(GtkWidget* image, const std::string& symbol, int size);
    void onClick(GtkWidget* button, std::function<void()> action);
    void popUp(GtkWidget* button, const std::vector<FloatingTimerCard::Item>& items);
    void applyStyle();

    std::filesystem::path styleSheet_;
    GtkWidget* window_ = nullptr;  // GTK owns a toplevel until it is destroyed
    Widgets w_{};
    GObjectHandle<GtkCssProvider> css_;
    std::string loadedCSS_;
    std::vector<SignalConnection> signals_;
    FloatingTimerCard card_;
    Point origin_;
    bool composited_ = false;
    bool artSymbol_ = true;  // the note symbol shows in the artwork's square
    // A press on the card's background, and whether it has moved past 2 points since.
    bool pressed_ = false, dragging_ = false;
    double pressX_ = 0, pressY_ = 0;
    // The press a drag the desktop carries out starts from (a Wayland session's).
    guint pressButton_ = 0;
    guint32 pressTime_ = 0;
};

}  // namespace talvor
