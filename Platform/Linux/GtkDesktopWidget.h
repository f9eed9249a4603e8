#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "Platform/Linux/SignalConnection.h"
#include "Platform/WidgetDrag.h"
#include "Platform/WidgetDrawing.h"

namespace talvor {

// Texts measured with the desktop's fonts, as GtkDesktopWidget sets them.
class PangoTextMeasure final : public TextMeasure {
public:
    PangoTextMeasure();
    ~PangoTextMeasure() override;
    PangoTextMeasure(const PangoTextMeasure&) = delete;
    PangoTextMeasure& operator=(const PangoTextMeasure&) = delete;
    [[nodiscard]] TextSize measure(const std::string& text, const FontSpec& font, double maxWidth) const override;

private:
    PangoContext* context_;
};

// One widget on the desktop: an undecorated window below the others, on every workspace, out of
// the task bar and the pager, drawing placed pieces in the program's light or dark look (the
// panels' own, `panelLook::isDark`; see `cardColours`) on a card
// with rounded corners (where no compositor runs, the window is shaped to the card). A click
// is reported where it landed; a press that moves drags the window, and where it comes to rest
// is reported (only then: see WidgetDrag).
class GtkDesktopWidget {
public:
    struct Events {
        std::function<void(double x, double y)> clicked;
        std::function<void(int x, int y)> moved;
    };

    GtkDesktopWidget(GtkApplication* application, const std::string& title, int x, int y, Events events);
    ~GtkDesktopWidget();
    GtkDesktopWidget(const GtkDesktopWidget&) = delete;
    GtkDesktopWidget& operator=(const GtkDesktopWidget&) = delete;

    // Shows these pieces in a widget of this size; `background` none takes the look's own fill.
    void draw(double width, double height, std::optional<Color> background, std::vector<DrawnPiece> pieces);
    // Draws the same pieces again, after the desktop's look changed.
    void repaint();

private:
    static gboolean onDraw(GtkWidget* area, cairo_t* cr, GtkDesktopWidget* self);
    static gboolean onPress(GtkWidget* area, GdkEventButton* event, GtkDesktopWidget* self);
    static gboolean onMotion(GtkWidget* area, GdkEventMotion* event, GtkDesktopWidget* self);
    static gboolean onRelease(GtkWidget* area, GdkEventButton* event, GtkDesktopWidget* self);
    static gboolean onConfigure(GtkWidget* window, GdkEventConfigure* event, GtkDesktopWidget* self);
    // The window's place now, told when a drag took it there.
    void placeNow();
    void paint(cairo_t* cr);
    // The window's shape: the card's outline unless a compositor shows its clear corners.
    void reshape();

    GtkWidget* window_;
    GtkWidget* area_;
    std::vector<SignalConnection> signals_;
    Events events_;
    double width_ = 0, height_ = 0;
    std::optional<Color> background_;
    std::vector<DrawnPiece> pieces_;
    WidgetDrag drag_;
    bool translucent_ = false;  // drawn with an alpha channel
};

}  // namespace talvor
