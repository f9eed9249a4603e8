#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/MainWindowView.h"
#include "Platform/Windows.h"

namespace talvor {

// The program's windows as GTK windows of the application. The main window ("Talvor
// Planner", 1280 by 848 at first, never under 900 by 600) has the title band as its title bar
// (28 pixels, the window buttons kept, dragged and double-clicked as a title bar is) and over
// the web view, once the web host has built it, the loading or the offline screen, which fade
// in and out, and the welcome. Closing the window keeps the web view, which the next main
// window holds again without reloading.
class GtkWindows final : public Windows, public MainWindowView {
public:
    // `styleSheet`: the window's (main-window.css).
    GtkWindows(GtkApplication* application, std::filesystem::path styleSheet);
    ~GtkWindows() override;

    void showMainWindow() override;
    void closeMainWindow() override;
    [[nodiscard]] bool isActive() const override;
    void setWebView(GtkWidget* webView);
    // Called when one of the program's windows takes the focus while none had it.
    void setBecameActive(std::function<void()> becameActive) { becameActive_ = std::move(becameActive); }

    void setBand(std::function<std::vector<Fill>(double width)> fills) override;
    void setBandHeight(double height) override;
    void setFullScreenObserver(
        std::function<void(const std::optional<std::string>& window, bool fullScreen)> observer) override;
    // Through GTK's dark-variant setting, for all the program's windows: GTK 3 has no other.
    void setAppearance(std::optional<bool> dark) override;
    [[nodiscard]] bool desktopDark() const override;
    void showLoading(const Loading& loading) override;
    void showOffline(const Offline& offline, std::function<void()> tryAgain) override;
    void showPage() override;
    void showWelcome(const Welcome& welcome, std::function<void()> dismiss) override;
    void hideWelcome() override;
    [[nodiscard]] bool reduceMotion() const override;

private:
    enum class Screen { loading, offline, page };
    void makeMainWindow();
    // `animated`: the screens fade in and out (0.25 s), else they are there at once.
    void showScreen(bool animated = true);
    void drawLoading(cairo_t* cairo, int width, int height) const;

    GtkApplication* application_;
    std::filesystem::path styleSheet_;
    GObjectHandle<GtkWidget> webView_;
    GtkWidget* mainWindow_ = nullptr;  // GTK owns a toplevel until it is destroyed
    GtkWidget* band_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    GtkWidget* loadingArea_ = nullptr;
    GtkWidget* offlineBox_ = nullptr;
    GtkWidget* offlineTitle_ = nullptr;
    GtkWidget* offlineSentence_ = nullptr;
    GtkWidget* tryAgainButton_ = nullptr;
    GtkWidget* welcomeBox_ = nullptr;
    GtkWidget* welcomeButton_ = nullptr;
    std::vector<SignalConnection> windowSignals_;
    static gboolean focusMoved(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer self);
    std::function<void()> becameActive_;
    bool active_ = false;                               // one of the program's windows has the focus
    std::vector<std::pair<guint, gulong>> focusHooks_;  // signal, hook
    guint focusCheck_ = 0;

    std::function<std::vector<Fill>(double width)> bandFills_;
    Screen screen_ = Screen::loading;
    Loading loading_;
    Offline offline_;
    std::function<void()> tryAgain_;
    std::optional<Welcome> welcome_;
    std::function<void()> dismissWelcome_;
    void showWelcomeScreen(bool animated = true);
    std::function<void(const std::optional<std::string>& window, bool fullScreen)> fullScreenObserver_;
    double bandHeight_ = 28;
    // The desktop's own dark preference (GTK's setting or the portal's colour scheme), kept
    // from before the page first forced one.
    [[nodiscard]] bool desktopPrefersDark(GtkSettings* settings) const;
    mutable std::optional<bool> desktopPrefersDark_;
};

}  // namespace talvor
