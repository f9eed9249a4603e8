/*
 * Builds the card's widgets and connects the handlers for clicks, drags and drawing. make runs the
 * steps in a fixed order: makeFrame creates w_.content, and the header, bar, main row and music
 * row then pack themselves into it, so call order is the order from top to bottom. The handlers
 * capture this and read card_ when they run, so a later setContent reaches them without
 * reconnecting. A drag runs through pressed_ and dragging_ from press to release or, in a Wayland
 * session, is handed to the desktop and followed by configure events.
 */
#include "Platform/Linux/GtkFloatingPanel.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include <gdk/gdkx.h>

#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/SessionBackend.h"
#include "Platform/Linux/StyleSheet.h"
#include "Platform/Palette.h"

// The floating timer's card, made once by `make`: its window, the frame a drag starts on, the
// header, the progress bar, the main row and the music row.
namespace talvor {

namespace {

using namespace panelLook;

// Ellipsizing lets the label become narrower than its text, so a long name is shortened instead of
// pushing its neighbours. Single line mode keeps the height the same whatever the text is.
GtkWidget* label(const char* styleClass) {
    GtkWidget* made = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(made), 0);
    gtk_label_set_ellipsize(GTK_LABEL(made), PANGO_ELLIPSIZE_END);
    gtk_label_set_single_line_mode(GTK_LABEL(made), TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(made), styleClass);
    return made;
}

// `parts` side by side, each at its natural width.
GtkWidget* sideBySide(int spacing, std::initializer_list<GtkWidget*> parts) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, spacing);
    for (GtkWidget* part : parts) gtk_box_pack_start(GTK_BOX(box), part, FALSE, FALSE, 0);
    return box;
}

}  // namespace

// Passes the image back through `icon` for buttons whose symbol setContent changes later; without
// it the symbol stays as made. Centring keeps the button at its own height instead of stretching
// it to the row's.
GtkWidget* GtkFloatingPanel::iconButton(const char* symbol, const char* styleClass, GtkWidget** icon) {
    GtkWidget* button = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_focus_on_click(button, FALSE);
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    GtkWidget* image = gtk_image_new();
    setIcon(image, symbol, 14);
    gtk_container_add(GTK_CONTAINER(button), image);
    gtk_style_context_add_class(gtk_widget_get_style_context(button), styleClass);
    if (icon) *icon = image;
    return button;
}

void GtkFloatingPanel::make() {
    // A second call would build a second window and connect each handler again.
    if (window_) return;
    makeWindow();
    makeFrame();
    makeHeader();
    makeBar();
    makeMainRow();
    makeMusicRow();
    addStyleSheet(styleSheet_);
    // Created before setContent runs below, because applyStyle loads the card's colours into this
    // provider.
    css_ = GObjectHandle<GtkCssProvider>(gtk_css_provider_new());
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css_.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Shows the frame and what is in it, not the window, which stays hidden until orderFront. This
    // has to come before setContent: showing everything afterwards would reveal the parts that
    // setContent hides, such as the sign-in line or an absent music row.
    gtk_widget_show_all(w_.frame);
    // Fills the new widgets from the card already stored, which is the default one when none was
    // given yet.
    setContent(card_);
}

void GtkFloatingPanel::makeWindow() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, "Floating Timer");
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_stick(window);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    // Neither showing the window nor clicking it takes the keyboard focus from the window the user
    // is working in.
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_widget_set_app_paintable(window_, TRUE);
    GdkScreen* screen = gtk_widget_get_screen(window_);
    // Read once, here: applyStyle later takes the card's opacity and corner radius from it. The
    // visual with an alpha channel has to be set before the window is realized, since a realized
    // window cannot change its visual.
    composited_ = gdk_screen_is_composited(screen);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual && composited_)
        gtk_widget_set_visual(window_, visual);
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), "talvor-floating");
    panelLook::addEdge(window_);
    // Only a starting place; orderFront moves the window to origin_ before showing it.
    gtk_window_move(window, 0, 0);
}

void GtkFloatingPanel::movedByTheDesktop() {
    // A native Wayland window knows no place of its own: nothing to keep.
    GdkDisplay* display = gtk_widget_get_display(window_);
    // dragging_ without pressed_ is the state the motion handler leaves when it hands the drag to
    // the desktop. A drag made here has both set and a resting card has neither, so configure
    // events caused by setOrigin or a resize are not told as drags.
    if (!dragging_ || pressed_ || !GDK_IS_X11_DISPLAY(display)) return;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    // Configure events also come when only the size changed, or repeat the same place; those are
    // not reported.
    if (Point{double(x), double(y)} == origin_) return;
    // Updated before the callback, so that origin() already gives the new place if the callback
    // asks. The argument true means the drag has ended; here each new place is told that way,
    // because this path does not wait for a button release.
    origin_ = {double(x), double(y)};
    if (card_.drag) card_.drag(true);
}

// The card's background, which takes the presses that start a drag, and on it the sign-in line or
// the content.
void GtkFloatingPanel::makeFrame() {
    // An event box has a window of its own to receive presses, which a plain box lacks. Buttons on
    // the card handle their own presses, so clicking one does not start a drag.
    w_.frame = gtk_event_box_new();
    gtk_widget_add_events(w_.frame, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk_style_context_add_class(gtk_widget_get_style_context(w_.frame), "talvor-card");
    gtk_container_add(GTK_CONTAINER(window_), w_.frame);
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventButton*)>(
        w_.frame, "button-press-event", [this](GtkWidget*, GdkEventButton* event) -> gboolean {
            if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
            pressed_ = true;
            dragging_ = false;
            // Kept in screen coordinates: the window moves under the pointer during a drag, so
            // positions relative to the window would shift with it.
            pressX_ = event->x_root;
            pressY_ = event->y_root;
            pressButton_ = event->button;
            pressTime_ = event->time;
            return TRUE;
        }));
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventMotion*)>(
        w_.frame, "motion-notify-event", [this](GtkWidget*, GdkEventMotion* event) -> gboolean {
            // Motion is also delivered while no button is held, and after the desktop has taken
            // over a drag.
            if (!pressed_) return FALSE;
            // Small movements still count as a press. From 100, 100 to 101, 101 the distance is
            // about 1.41 and nothing happens; at 102, 100 it is 2 and the drag starts. Once
            // dragging_ is set the distance no longer matters, so moving back near the start does
            // not stop the drag.
            if (!dragging_ && std::hypot(event->x_root - pressX_, event->y_root - pressY_) < 2) return TRUE;
            dragging_ = true;
            if (startingSession().wayland) {
                // There no window may place itself while the pointer moves, XWayland's neither
                // (its window manager keeps them where it put them): the desktop moves it, as
                // it moves a window by its title bar, and the window's new place is told at
                // each of its configures.
                pressed_ = false;
                // The desktop is given the button, place and time of the original press, not of
                // this motion. dragging_ stays true, which is what lets movedByTheDesktop report
                // the places that follow.
                gtk_window_begin_move_drag(GTK_WINDOW(window_), int(pressButton_), int(std::lround(pressX_)),
                                           int(std::lround(pressY_)), pressTime_);
                return TRUE;
            }
            // Told with false at each motion while the drag goes on, and with true once at
            // release.
            if (card_.drag) card_.drag(false);
            return TRUE;
        }));
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventConfigure*)>(
        window_, "configure-event", [this](GtkWidget*, GdkEventConfigure*) -> gboolean {
            movedByTheDesktop();
            // Returning FALSE lets GTK's own configure handling run too.
            return FALSE;
        }));
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventButton*)>(
        w_.frame, "button-release-event", [this](GtkWidget*, GdkEventButton*) -> gboolean {
            // Copied before both flags are cleared, so the state is already at rest when the
            // callback runs. A press that never became a drag ends without a call.
            const bool ended = dragging_;
            pressed_ = dragging_ = false;
            if (ended && card_.drag) card_.drag(true);
            return TRUE;
        }));

    GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w_.frame), stack);
    w_.signIn = label("talvor-signin");
    gtk_label_set_xalign(GTK_LABEL(w_.signIn), 0.5);
    // The sign-in line and the content both expand, and setContent shows one of the two at a time,
    // so whichever is shown fills the card.
    gtk_box_pack_start(GTK_BOX(stack), w_.signIn, TRUE, TRUE, 0);
    w_.content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(stack), w_.content, TRUE, TRUE, 0);
}

// Header: the label, then the song at the trailing end.
void GtkFloatingPanel::makeHeader() {
    GtkWidget* headerRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_size_request(headerRow, -1, 32);
    gtk_widget_set_margin_start(headerRow, 20);
    gtk_widget_set_margin_end(headerRow, 14);
    w_.header = label("talvor-header");
    // The header label takes the spare width, which pushes the song button to the far end.
    gtk_box_pack_start(GTK_BOX(headerRow), w_.header, TRUE, TRUE, 0);
    w_.song = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(w_.song), GTK_RELIEF_NONE);
    gtk_widget_set_focus_on_click(w_.song, FALSE);
    gtk_widget_set_valign(w_.song, GTK_ALIGN_CENTER);
    w_.songIcon = gtk_image_new();
    w_.songLabel = label("talvor-song");
    // Caps the width a song title asks for; a longer one ends in an ellipsis.
    gtk_label_set_max_width_chars(GTK_LABEL(w_.songLabel), 24);
    GtkWidget* chevron = gtk_image_new();
    setIcon(chevron, "chevron.down", 8);
    gtk_container_add(GTK_CONTAINER(w_.song), sideBySide(6, {w_.songIcon, w_.songLabel, chevron}));
    gtk_box_pack_end(GTK_BOX(headerRow), w_.song, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(w_.content), headerRow, FALSE, FALSE, 0);
    signals_.push_back(SignalConnection::connect<void(GtkButton*)>(w_.song, "clicked", [this](GtkButton*) {
        // The song is optional in each card, so it is checked again at the click.
        if (card_.headerSong) popUp(w_.song, card_.headerSong->menu);
    }));
}

// The progress bar, as wide as the card.
void GtkFloatingPanel::makeBar() {
    w_.bar = gtk_drawing_area_new();
    gtk_widget_set_size_request(w_.bar, -1, 3);
    gtk_box_pack_start(GTK_BOX(w_.content), w_.bar, FALSE, FALSE, 0);
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        w_.bar, "draw", [this](GtkWidget* widget, cairo_t* cairo) -> gboolean {
            const Color text = palette::textFor(card_.dark);
            const double width = gtk_widget_get_allocated_width(widget);
            cairo_set_source_rgba(cairo, text.red, text.green, text.blue, 0.1);
            cairo_rectangle(cairo, 0, 0, width, 3);
            cairo_fill(cairo);
            const Color& accent = card_.accent;
            cairo_set_source_rgba(cairo, accent.red, accent.green, accent.blue, card_.barOpacity);
            // barWidth is measured on a card of card_.width and scaled to the width the widget
            // really got: 120 on a card of 320 is drawn as 120 when the widget is 320 wide, and as
            // 132 when it is 352. The cap keeps the bar within its track.
            cairo_rectangle(cairo, 0, 0, std::min(width, card_.barWidth * width / card_.width), 3);
            cairo_fill(cairo);
            return TRUE;
        }));
}

// The main row: open, the title over the class, the assignment, the time, the main button and
// more.
void GtkFloatingPanel::makeMainRow() {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    gtk_widget_set_margin_start(row, 16);
    gtk_widget_set_margin_end(row, 16);
    gtk_box_pack_start(GTK_BOX(w_.content), row, TRUE, TRUE, 0);
    w_.open = iconButton("arrow.up.left.and.arrow.down.right", "talvor-icon");
    // Looks the action up at the click instead of capturing it now, since the card in place when
    // the button is made is soon replaced.
    onClick(w_.open, [this] {
        if (card_.open.action) card_.open.action();
    });
    gtk_box_pack_start(GTK_BOX(row), w_.open, FALSE, FALSE, 0);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    w_.title = label("talvor-title");
    gtk_box_pack_start(GTK_BOX(column), w_.title, FALSE, FALSE, 0);
    makeClassButton();
    gtk_box_pack_start(GTK_BOX(column), w_.classButton, FALSE, FALSE, 0);
    // The column alone expands, so the title and class get the width that the buttons and the time
    // leave over.
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 0);
    w_.assignment = iconButton("square.and.pencil", "talvor-icon");
    signals_.push_back(SignalConnection::connect<void(GtkButton*)>(
        w_.assignment, "clicked", [this](GtkButton*) { popUp(w_.assignment, card_.assignmentMenu); }));
    gtk_box_pack_start(GTK_BOX(row), w_.assignment, FALSE, FALSE, 0);
    // Not made with label(), whose ellipsis would let the time be cut. It keeps its full width and
    // the title beside it is shortened instead.
    w_.time = gtk_label_new("");
    gtk_style_context_add_class(gtk_widget_get_style_context(w_.time), "talvor-time");
    gtk_box_pack_start(GTK_BOX(row), w_.time, FALSE, FALSE, 0);
    w_.main = iconButton("play.fill", "talvor-main", &w_.mainIcon);
    // The same size setContent gives this icon, in place of the 14 that iconButton sets.
    gtk_image_set_pixel_size(GTK_IMAGE(w_.mainIcon), 18);
    onClick(w_.main, [this] {
        if (card_.main.action) card_.main.action();
    });
    gtk_box_pack_start(GTK_BOX(row), w_.main, FALSE, FALSE, 0);
    w_.more = iconButton("ellipsis", "talvor-icon");
    panelLook::setHelp(w_.more, "More");
    signals_.push_back(SignalConnection::connect<void(GtkButton*)>(
        w_.more, "clicked", [this](GtkButton*) { popUp(w_.more, card_.moreMenu); }));
    gtk_box_pack_start(GTK_BOX(row), w_.more, FALSE, FALSE, 0);
}

// The class's dot and name, which open the class menu.
void GtkFloatingPanel::makeClassButton() {
    w_.classButton = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(w_.classButton), GTK_RELIEF_NONE);
    gtk_widget_set_focus_on_click(w_.classButton, FALSE);
    // Keeps the button as wide as its dot, name and chevron, so the empty space beside it still
    // belongs to the card and can start a drag.
    gtk_widget_set_halign(w_.classButton, GTK_ALIGN_START);
    gtk_style_context_add_class(gtk_widget_get_style_context(w_.classButton), "talvor-class");
    w_.classDot = gtk_drawing_area_new();
    gtk_widget_set_size_request(w_.classDot, 7, 7);
    gtk_widget_set_valign(w_.classDot, GTK_ALIGN_CENTER);
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        w_.classDot, "draw", [this](GtkWidget*, cairo_t* cairo) -> gboolean {
            const Color text = palette::textFor(card_.dark);
            const Color dot = card_.classDot.value_or(Color{text.red, text.green, text.blue, 0.6});
            // A class colour brings its own opacity. Without one the dot takes the text colour at
            // 0.6 times greyDotOpacity, so 0.5 there gives 0.3.
            const double opacity = card_.classDot ? dot.opacity : 0.6 * card_.greyDotOpacity;
            cairo_set_source_rgba(cairo, dot.red, dot.green, dot.blue, opacity);
            // Centre and radius of 3.5 fill the 7 by 7 area requested above.
            cairo_arc(cairo, 3.5, 3.5, 3.5, 0, 2 * M_PI);
            cairo_fill(cairo);
            return TRUE;
        }));
    w_.className = label("talvor-classname");
    GtkWidget* chevron = gtk_image_new();
    setIcon(chevron, "chevron.down", 8);
    gtk_container_add(GTK_CONTAINER(w_.classButton), sideBySide(5, {w_.classDot, w_.className, chevron}));
    signals_.push_back(SignalConnection::connect<void(GtkButton*)>(
        w_.classButton, "clicked", [this](GtkButton*) { popUp(w_.classButton, card_.classMenu); }));
}

// The music row, under a divider.
void GtkFloatingPanel::makeMusicRow() {
    w_.rowDivider = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_box_pack_start(GTK_BOX(w_.content), w_.rowDivider, FALSE, FALSE, 0);
    w_.row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    gtk_widget_set_size_request(w_.row, -1, 48);
    gtk_widget_set_margin_start(w_.row, 20);
    gtk_widget_set_margin_end(w_.row, 12);
    // Needs w_.row to exist, and comes before the names and buttons so that the artwork stands
    // first in the row.
    makeArtwork();
    GtkWidget* names = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    gtk_widget_set_valign(names, GTK_ALIGN_CENTER);
    w_.rowName = label("talvor-row-name");
    w_.rowArtist = label("talvor-row-artist");
    // A long title is cut at the card's edge: it never widens the card.
    for (GtkWidget* line : {w_.rowName, w_.rowArtist}) gtk_label_set_max_width_chars(GTK_LABEL(line), 12);
    gtk_box_pack_start(GTK_BOX(names), w_.rowName, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(names), w_.rowArtist, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(w_.row), names, TRUE, TRUE, 0);
    for (int i = 0; i < 3; ++i) {
        // The symbol is a stand-by until setContent sets the card's own through rowIcons.
        w_.rowButtons[i] = iconButton("play.fill", "talvor-icon", &w_.rowIcons[i]);
        onClick(w_.rowButtons[i], [this, i] {
            // The index is checked at the click, as the row may be gone or list fewer than three
            // buttons by then.
            if (card_.musicRow && std::size_t(i) < card_.musicRow->buttons.size())
                if (const auto& action = card_.musicRow->buttons[std::size_t(i)].action) action();
        });
        gtk_box_pack_start(GTK_BOX(w_.row), w_.rowButtons[i], FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(w_.content), w_.row, FALSE, FALSE, 0);
}

// The artwork's square: the faint square (with the note symbol when the song has no artwork
// address), and over it the picture once loaded, cut to the square's rounded corners.
void GtkFloatingPanel::makeArtwork() {
    GtkWidget* square = gtk_overlay_new();
    gtk_widget_set_valign(square, GTK_ALIGN_CENTER);
    w_.art = gtk_image_new();
    // Matches artSymbol_, which starts as true; setContent changes the image only when that flag
    // differs from the card.
    setIcon(w_.art, "music.note", 13);
    gtk_widget_set_size_request(w_.art, 30, 30);
    gtk_style_context_add_class(gtk_widget_get_style_context(w_.art), "talvor-art");
    gtk_container_add(GTK_CONTAINER(square), w_.art);
    w_.artPicture = gtk_drawing_area_new();
    gtk_widget_set_size_request(w_.artPicture, 30, 30);
    // An overlay child lies on top without adding to the size, so the picture covers the square
    // exactly.
    gtk_overlay_add_overlay(GTK_OVERLAY(square), w_.artPicture);
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        w_.artPicture, "draw", [this](GtkWidget* widget, cairo_t* cairo) -> gboolean {
            const std::shared_ptr<const Picture> picture = card_.musicRow ? card_.musicRow->artwork : nullptr;
            // Painting nothing leaves the square below visible, which is what shows until a
            // picture has loaded.
            if (!picture || picture->width <= 0 || picture->height <= 0) return FALSE;
            const double width = gtk_widget_get_allocated_width(widget),
                         height = gtk_widget_get_allocated_height(widget);
            // cairo reads the rows in place; the card holds the picture while it draws.
            auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture->pixels.data()));
            // The stride is width times 4 bytes, so the rows must follow each other without
            // padding: a picture 60 wide has rows of 240 bytes.
            cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, picture->width,
                                                                           picture->height, picture->width * 4);
            // The clip is set before scaling, so the radius of 6 is in widget units. Scaled first,
            // a 60 by 60 picture in the 30 by 30 square would have its corners halved to 3.
            panelLook::roundedRectangle(cairo, width, height, 6);
            cairo_clip(cairo);
            // Each axis has its own factor, so the picture fills the square whatever its
            // proportions: 60 by 30 is scaled by 0.5 across and 1 down.
            cairo_scale(cairo, width / picture->width, height / picture->height);
            cairo_set_source_surface(cairo, surface, 0, 0);
            cairo_paint(cairo);
            cairo_surface_destroy(surface);
            return FALSE;
        }));
    gtk_box_pack_start(GTK_BOX(w_.row), square, FALSE, FALSE, 0);
}

}  // namespace talvor
