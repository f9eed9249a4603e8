#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/GSourceHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/MenuBarWindow.h"
#include "Platform/MenuBarWindowState.h"

namespace talvor {

// The menu-bar panel as an undecorated GTK window 300 points wide, above other windows and out
// of the taskbar, at the top right of the work area; it hides when it loses the keyboard, as a
// menu does. Made on first use and kept; the window is held weakly, so a window destroyed
// elsewhere is simply made again. Styles are CSS classes ("menubar-panel", "panel-filled",
// "panel-tonal", "panel-segment", "selected", "panel-row" …); the dial is drawn with cairo.
class GtkMenuBarWindow final : public MenuBarWindow {
public:
    // `iconFolder` holds the program's own symbols (the cap of the message); `styleSheet` is the
    // panel's (menubar-panel.css).
    GtkMenuBarWindow(std::filesystem::path iconFolder, std::filesystem::path styleSheet);
    ~GtkMenuBarWindow() override;
    GtkMenuBarWindow(const GtkMenuBarWindow&) = delete;
    GtkMenuBarWindow& operator=(const GtkMenuBarWindow&) = delete;

    void setHandlers(MenuBarPanelActions actions, Events events) override;
    void setContent(const MenuBarPanelView& view) override;
    void setDial(const MenuBarPanelView::Dial& dial) override;
    void show() override;
    void close() override;
    [[nodiscard]] bool isVisible(WindowId window) const override;
    [[nodiscard]] Appearance appearance() const override;
    [[nodiscard]] std::size_t upNextRoom() const override;
    void resignFocus() override;
    void focusCustomMinutes() override;

    // The window, for tests; none before the first showing.
    [[nodiscard]] GtkWidget* window() const { return window_; }

private:
    void make();
    void makeMinutes();
    void rebuild();
    void restyle();
    [[nodiscard]] WindowId id() const;
    // The panel's parts, made anew on each drawing: the timer section (GtkMenuBarTimerSection.cpp),
    // Up Next (GtkMenuBarUpNext.cpp), the footer (GtkMenuBarFooter.cpp); the dial is drawn by
    // GtkMenuBarDial.cpp.
    GtkWidget* timerSection(const MenuBarPanelView::Timer& timer);
    GtkWidget* lengths(const std::vector<MenuBarPanelView::Segment>& segments);
    GtkWidget* controls(const std::vector<MenuBarPanelView::Button>& buttons);
    GtkWidget* pickerButton(const MenuBarPanelView::Picker& picker);
    GtkWidget* customBlock(const MenuBarPanelView::Custom& custom);
    GtkWidget* upNext(const MenuBarPanelView::UpNext& list);
    GtkWidget* upNextRow(const MenuBarPanelView::Row& row);
    GtkWidget* openButton(const MenuBarPanelView::Row& row, GtkWidget* whole);
    // Each row's hover look (its ground, its separator, the arrow for the due text) from where
    // the pointer is now.
    void refreshHover();
    void watchCrossings(GtkWidget* widget);
    // The list's scrolled window, kept across drawings, holding `rows`.
    GtkWidget* scrolling(const std::vector<MenuBarPanelView::Row>& rows);
    void updateRows(GtkBox* box, const std::vector<MenuBarPanelView::Row>& rows);
    GtkWidget* footer();
    // A button that opens `menu`; while the menu shows, the panel stays as it is.
    GtkWidget* popupButton(GtkWidget* label, GtkWidget* menu);
    gboolean drawDial(GtkWidget* area, cairo_t* cr) const;
    static gboolean fadeIn(gpointer self);
    bool keyPressed(const GdkEventKey* key);

    std::filesystem::path iconFolder_, styleSheet_;
    GtkWidget* window_ = nullptr;  // weak: emptied when the window goes
    GtkWidget* box_ = nullptr;
    GtkWidget* dial_ = nullptr;
    GtkWidget* minutes_ = nullptr;       // the custom length's field, kept across drawings
    GtkWidget* upNextScroll_ = nullptr;  // Up Next's scrolled window, kept across drawings too
    struct DrawnRow {
        MenuBarPanelView::Row row;
        GtkWidget* widget;  // in the scrolled window's box
    };
    std::vector<DrawnRow> drawnRows_;
    GObjectHandle<GtkCssProvider> colours_;  // the panel's colours, over the style sheet's
    std::string coloursText_;
    MenuBarPanelActions actions_;
    Events events_;
    MenuBarPanelView view_;
    bool hiddenView_ = false;  // a view came while the panel was off screen: drawn when it shows
    bool setting_ = false;     // a field or switch set from the view, not by the student
    MenuBarWindowState state_;
    GSourceHandle catchUp_;
    GSourceHandle hoverLook_;  // the rows' hover, looked at again once an update is laid out
    gint64 fadeStart_ = 0;
    GSourceHandle fadeTick_;
    std::vector<SignalConnection> settings_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for deferred actions
};

}  // namespace talvor
