#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/GSourceHandle.h"
#include "Platform/Linux/GtkAppearance.h"
#include "Platform/Linux/GtkFocusWatch.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/MainWindowMotion.h"
#include "Platform/MainWindowView.h"
#include "Platform/WindowFit.h"
#include "Platform/Windows.h"

namespace talvor {

// The program's windows as GTK windows of the application. The main window ("Talvor
// Planner", 1280 by 848 at first, never under 900 by 600, each less where the whole window would
// not fit the work area) has the title band as its title bar
// (28 pixels, the window buttons kept, dragged and double-clicked as a title bar is) and over
// the web view, once the web host has built it, the loading or the offline screen, which fade
// in and out, and the welcome; their motion runs on the window's frame clock while something
// moves. Closing the window keeps the web view, which the next main window holds again without
// reloading. The main window and its band are in GtkWindows.cpp, its screens and their motion in
// GtkWindowsScreens.cpp.
class GtkWindows final : public Windows, public MainWindowView {
public:
    // `styleSheet`: the window's (main-window.css); `logos`: the folder of the logo's renderings
    // (loadLogo), without which the loading screen draws the logo from the icon theme's SVG.
    GtkWindows(GtkApplication* application, std::filesystem::path styleSheet, std::filesystem::path logos = {});
    ~GtkWindows() override;

    void showMainWindow() override;
    void closeMainWindow() override;
    [[nodiscard]] bool isActive() const override;
    void setWebView(GtkWidget* webView);
    // The menu bar, the window buttons and the web view join the main window once its page has
    // been asked for: laid out at its first showing, their text and icons would hold its first
    // frame, and with it the request, back (15 ms).
    void pageRequested();
    // For work the student does not see, which would hold that frame back.
    void afterFirstFrame(std::function<void()> then) override;
    // Called when one of the program's windows takes the focus while none had it.
    void setBecameActive(std::function<void()> becameActive) { focusWatch_.setBecameActive(std::move(becameActive)); }
    // Called after the student closed the main window (its close button, or the desktop's).
    void setClosedByStudent(std::function<void()> closed) { closedByStudent_ = std::move(closed); }

    void setBand(std::function<std::vector<Fill>(double width)> fills) override;
    void setBandHeight(double height) override;
    void setFullScreenObserver(
        std::function<void(const std::optional<std::string>& window, bool fullScreen)> observer) override;
    // Through GTK's dark-variant setting, for all the program's windows: GTK 3 has no other.
    void setAppearance(std::optional<bool> dark) override { appearance_.setForced(dark); }
    void setDesktopAppearanceObserver(std::function<void()> changed) override {
        appearance_.setDesktopChanged(std::move(changed));
    }
    [[nodiscard]] bool desktopDark() const override { return appearance_.desktopDark(); }
    void showLoading(const Loading& loading) override;
    void showOffline(const Offline& offline, std::function<void()> tryAgain) override;
    void showPage() override;
    void showWelcome(const Welcome& welcome, std::function<void()> dismiss) override;
    void hideWelcome() override;
    [[nodiscard]] bool reduceMotion() const override;

private:
    enum class Screen { loading, offline, page };
    // The main window and its band.
    void makeMainWindow();
    static constexpr WindowFit kFirstSize{1280, 848};
    void sizeMainWindow();
    // The first size again, with what the window adds around it (its band, its border, its
    // shadow) measured and taken off the work area, before the window shows.
    void fitWholeWindow();
    void makeBand();
    void connectWindowSignals();
    // The window's title, and the window buttons and the menu bar once the page was asked for.
    void setFurniture();
    // The window's parts are gone with it.
    void forgetWindow();
    void runAfterFirstFrame();
    // Puts the web view in the main window once both are there and the page was asked for.
    void holdWebView();
    // Whether the loading screen hides the web view whole, which then draws nothing.
    [[nodiscard]] bool loadingCoversWebView() const;
    // The screens over the web view and their motion.
    void makeScreens();
    void makeOfflineScreen();
    void makeWelcomeScreen();
    // A new window's screens come in as its motion starts.
    void startScreens();
    void showScreen();
    void drawLoading(cairo_t* cairo, int width, int height);
    void drawLoadingStack(cairo_t* cairo, double centre, double top, PangoLayout* hint, int hintWidth);
    void drawLoadingLogo(cairo_t* cairo, double centreX, double centreY);
    // The loading screen's background as the main window's own, which the display paints the
    // moment it maps the window, before the toolkit has laid out or drawn anything.
    void paintWindowGround();
    // Runs the screens' motion on the window's frame clock until it settles.
    void animate();
    void applyFrame(double now);
    static gboolean frameTick(GtkWidget* window, GdkFrameClock* clock, gpointer self);

    GtkApplication* application_;
    std::filesystem::path styleSheet_;
    std::filesystem::path logos_;
    GObjectHandle<GtkWidget> webView_;
    SignalConnection webViewDraw_;
    GtkWidget* mainWindow_ = nullptr;  // GTK owns a toplevel until it is destroyed
    GtkWidget* band_ = nullptr;
    GtkWidget* bandHolder_ = nullptr;  // the band's title-bar slot, which folds it away
    GtkWidget* overlay_ = nullptr;
    GtkWidget* loadingArea_ = nullptr;
    GtkWidget* offlineBox_ = nullptr;
    GtkWidget* offlineTitle_ = nullptr;
    GtkWidget* offlineSentence_ = nullptr;
    GtkWidget* tryAgainButton_ = nullptr;
    GtkWidget* welcomeBox_ = nullptr;
    GtkWidget* welcomeHeading_ = nullptr;
    GtkWidget* welcomeButton_ = nullptr;
    MainWindowMotion motion_;
    MainWindowMotion::Frame frame_;  // as last applied
    guint tick_ = 0;
    GSourceHandle nextFrame_;     // an idle that asks for the next frame
    bool onScreen_ = false;       // the main window has been mapped since it was made
    bool pageRequested_ = false;  // the page has been asked for once
    struct SurfaceRelease {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    std::unique_ptr<cairo_surface_t, SurfaceRelease> logo_;  // the loading screen's, drawn each frame
    int logoScale_ = 0;                                      // the window's scale factor it was made for
    std::vector<SignalConnection> windowSignals_;
    bool firstFrameDrawn_ = false;
    std::vector<std::function<void()>> afterFirstFrame_;
    std::function<void()> closedByStudent_;

    std::function<std::vector<Fill>(double width)> bandFills_;
    Screen screen_ = Screen::loading;
    Loading loading_;
    Offline offline_;
    std::function<void()> tryAgain_;
    std::optional<Welcome> welcome_;
    std::function<void()> dismissWelcome_;
    void showWelcomeScreen();
    std::function<void(const std::optional<std::string>& window, bool fullScreen)> fullScreenObserver_;
    double bandHeight_ = 28;
    GtkAppearance appearance_;
    GtkFocusWatch focusWatch_;
};

}  // namespace talvor
