#include "Platform/Linux/GtkWindows.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/IconSearchPath.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

// The program's windows on the test's display, with no window manager: the test hands the
// focus around as one would.
namespace talvor {
namespace {

using namespace std::chrono_literals;

// The logo's renderings the build made, among the program's resources beside its bin folder.
std::filesystem::path builtLogos() {
    return std::filesystem::path(testsupport::plannerProgram()).parent_path().parent_path() / "share" /
           "talvor-planner";
}

GtkWidget* shownWindow(const char* title) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    // On the screen, which the focus needs: the X server has told GTK the window is mapped.
    bool onScreen = false;
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer shown) -> gboolean {
                         *static_cast<bool*>(shown) = true;
                         return FALSE;
                     }),
                     &onScreen);
    gtk_widget_show_all(window);
    testsupport::iterateUntil([&] { return onScreen; }, testsupport::kEventWait);
    g_signal_handlers_disconnect_by_data(window, &onScreen);
    return window;
}

bool focus(GtkWidget* window) {
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(testsupport::xWindowOf(window)));
    return testsupport::iterateUntil([&] { return gtk_window_is_active(GTK_WINDOW(window)) != FALSE; },
                                     testsupport::kEventWait);
}

// Whether the activations come to `count` and stay there while the focus settles.
bool stillActivated(const int& activations, int count) {
    const auto counted = [&] { return activations == count; };
    return testsupport::iterateUntil(counted, testsupport::kEventWait) &&
           testsupport::stillAfter(300ms, counted, testsupport::loopMoment);
}

TEST(GtkWindows, AnyOfTheProgramsWindowsTakingTheFocusActivatesTheProgramOnce) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkApplication* application = gtk_application_new("com.talvorplanner.WindowsTest", G_APPLICATION_NON_UNIQUE);
    {
        GtkWindows windows(application, std::filesystem::path(testsupport::resourcesDir()) / "main-window.css");
        int activations = 0;
        windows.setBecameActive([&] { ++activations; });
        // A panel, not the main window, is the first to take the focus.
        GtkWidget* panel = shownWindow("Panel");
        ASSERT_TRUE(focus(panel));
        EXPECT_TRUE(stillActivated(activations, 1)) << activations;
        // From one of the program's windows to another: still the one activation.
        GtkWidget* another = shownWindow("Another");
        ASSERT_TRUE(focus(another));
        EXPECT_TRUE(stillActivated(activations, 1)) << activations;
        // The focus leaves the program, then comes back.
        gtk_widget_destroy(another);
        gtk_widget_destroy(panel);
        EXPECT_TRUE(stillActivated(activations, 1)) << activations;
        GtkWidget* back = shownWindow("Back");
        ASSERT_TRUE(focus(back));
        EXPECT_TRUE(stillActivated(activations, 2)) << activations;
        gtk_widget_destroy(back);
    }
    g_object_unref(application);
}

// The welcome holds the keyboard's focus: the first Tab shows its ring on "Get started", with
// the band's buttons, the menu bar and a page under it that could take the focus.
TEST(GtkWindows, TheWelcomesFocusShowsOnTheFirstTab) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkApplication* application = gtk_application_new("com.talvorplanner.FocusTest", G_APPLICATION_NON_UNIQUE);
    ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
    {
        GtkWindows windows(application, std::filesystem::path(testsupport::resourcesDir()) / "main-window.css");
        GtkWidget* page = gtk_entry_new();  // stands for the web view
        windows.setWebView(page);
        MainWindowView::Welcome welcome{{0.98, 0.98, 0.98, 1}, {0.04, 0.04, 0.04, 1}, {1, 1, 1, 1},
                                        "Your plan",           "Get started",         true};
        windows.showWelcome(welcome, [] {});
        windows.showMainWindow();
        windows.pageRequested();
        windows.showPage();
        GList* made = gtk_application_get_windows(application);
        ASSERT_NE(made, nullptr);
        GtkWindow* window = GTK_WINDOW(made->data);
        testsupport::iterateUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }, testsupport::kEventWait);
        focus(GTK_WIDGET(window));
        GtkWidget* button = gtk_window_get_focus(window);
        ASSERT_TRUE(button && GTK_IS_BUTTON(button));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "Get started");
        testsupport::runCommand("xdotool key Tab");
        EXPECT_TRUE(
            testsupport::iterateUntil([&] { return gtk_window_get_focus_visible(window); }, testsupport::kEventWait));
        EXPECT_EQ(gtk_window_get_focus(window), button);
        // The welcome's button, faded in over the page.
        EXPECT_TRUE(testsupport::iterateUntil(
            [&] { return testsupport::pixelsOf(testsupport::xWindowOf(GTK_WIDGET(window)), 0x0A0A0A) > 5000; },
            testsupport::kEventWait));
        testsupport::settleForScreenshot(300ms, testsupport::loopMoment);
        EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(GTK_WIDGET(window)), "welcome-focus"));
        // Shift-Tab too: once the window has taken the key (counted as it comes, before any
        // handler, the welcome's own among them, can keep it; they all run in that turn), still on
        // the button.
        struct BackTabs {
            GtkWindow* window;
            int count = 0;
        } backTabs{window};
        const guint keySignal = g_signal_lookup("key-press-event", GTK_TYPE_WIDGET);
        const gulong counting = g_signal_add_emission_hook(
            keySignal, 0,
            [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
                auto* seen = static_cast<BackTabs*>(data);
                const auto* key = static_cast<const GdkEventKey*>(g_value_get_boxed(&values[1]));
                if (g_value_get_object(&values[0]) == seen->window && key &&
                    (key->keyval == GDK_KEY_ISO_Left_Tab || key->keyval == GDK_KEY_Tab))
                    ++seen->count;
                return TRUE;
            },
            &backTabs, nullptr);
        testsupport::runCommand("xdotool key shift+Tab");
        EXPECT_TRUE(testsupport::iterateUntil([&] { return backTabs.count > 0; }, testsupport::kEventWait));
        EXPECT_EQ(gtk_window_get_focus(window), button);
        g_signal_remove_emission_hook(keySignal, counting);
    }
    g_object_unref(application);
}

Color rgb(std::uint32_t colour) {
    return {(colour >> 16 & 0xff) / 255.0, (colour >> 8 & 0xff) / 255.0, (colour & 0xff) / 255.0, 1};
}

// Runs the loop until what the window shows meets `done` (looked at every tenth of a second, a
// screenful at a time), or a generous while has passed: whether it did.
template <class F>
bool shows(F done) {
    auto looked = std::chrono::steady_clock::now() - 100ms;
    return testsupport::iterateUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - looked < 100ms) return false;
            looked = now;
            return done();
        },
        testsupport::kEventWait);
}

// How many times GTK has drawn a window: the event a test that reads its pixels waits for.
class Draws {
public:
    explicit Draws(GtkWidget* window) : window_(window) {
        handler_ = g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
                                        ++*static_cast<int*>(count);
                                        return FALSE;
                                    }),
                                    &count_);
    }
    ~Draws() { g_signal_handler_disconnect(window_, handler_); }
    Draws(const Draws&) = delete;
    Draws& operator=(const Draws&) = delete;

    int count() const { return count_; }
    // Runs the loop until GTK has drawn the window `more` times from now: whether it has.
    bool awaitMore(int more) const {
        const int until = count_ + more;
        return testsupport::iterateUntil([&] { return count_ >= until; }, testsupport::kEventWait);
    }

private:
    GtkWidget* window_;
    gulong handler_ = 0;
    int count_ = 0;
};

// The window's first frame at the start is the loading screen's ground, over a page that has
// drawn nothing yet (WebKit's view shows black until its first frame comes): its logo and bar
// wait their 0.4 s, the ground does not. The ground is there the moment the window is mapped,
// before the toolkit has laid out or drawn anything, and the first frame drawn keeps it.
TEST(GtkWindows, TheFirstFrameIsTheLoadingScreensGround) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkApplication* application = gtk_application_new("com.talvorplanner.FirstFrameTest", G_APPLICATION_NON_UNIQUE);
    ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
    constexpr std::uint32_t kGround = 0x0a0a0d;
    {
        GtkWindows windows(application, std::filesystem::path(testsupport::resourcesDir()) / "main-window.css");
        GtkWidget* page = gtk_drawing_area_new();
        windows.setWebView(page);
        // Counted as the page draws, after what the window may keep from it.
        int pageDrawn = 0;
        g_signal_connect(page, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cairo, gpointer drawn) -> gboolean {
                             ++*static_cast<int*>(drawn);
                             cairo_set_source_rgb(cairo, 0, 0, 0);
                             cairo_paint(cairo);
                             return TRUE;
                         }),
                         &pageDrawn);
        windows.setBand([](double width) { return std::vector<MainWindowView::Fill>{{0, width, rgb(kGround)}}; });
        // As the program starts: the screen up, nothing on it yet.
        windows.showLoading({rgb(kGround), rgb(0x28282f), rgb(0x8b86ff), false, false, false, true, "Wait"});
        windows.showMainWindow();
        windows.pageRequested();
        GList* made = gtk_application_get_windows(application);
        ASSERT_NE(made, nullptr);
        GtkWidget* window = GTK_WIDGET(made->data);
        struct Seen {
            gint64 mapped = 0, drawn = 0;
            std::vector<std::uint32_t> atMap;  // the middle row, as the map left it
            bool drawnAtMap = false;
        } seen;
        g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* window, GdkEvent*, gpointer at) -> gboolean {
                             auto& seen = *static_cast<Seen*>(at);
                             seen.mapped = g_get_monotonic_time();
                             seen.drawnAtMap = seen.drawn != 0;
                             seen.atMap = testsupport::pixelRow(testsupport::xWindowOf(window), 400);
                             return FALSE;
                         }),
                         &seen);
        g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer at) -> gboolean {
                                   auto& seen = *static_cast<Seen*>(at);
                                   if (!seen.drawn) seen.drawn = g_get_monotonic_time();
                                   return FALSE;
                               }),
                               &seen);
        ASSERT_TRUE(testsupport::iterateUntil([&] { return seen.mapped && seen.drawn; }, testsupport::kEventWait));
        EXPECT_FALSE(seen.drawnAtMap);
        ASSERT_GT(seen.atMap.size(), 1000u);
        EXPECT_EQ(seen.atMap[100], kGround) << std::hex << seen.atMap[100];
        EXPECT_EQ(seen.atMap[1000], kGround) << std::hex << seen.atMap[1000];
        // What the first frame put there, before anything else can have moved.
        const std::vector<std::uint32_t> middle = testsupport::pixelRow(testsupport::xWindowOf(window), 400);
        EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(window), "first-frame"));
        ASSERT_GT(middle.size(), 1000u);
        EXPECT_EQ(middle[100], kGround) << std::hex << middle[100];
        EXPECT_EQ(middle[1000], kGround) << std::hex << middle[1000];
        std::printf("first frame drawn %.1f ms after the map\n", (seen.drawn - seen.mapped) / 1000.0);
        // Under the opaque ground the page is not drawn, not even as the logo and the bar come in
        // over it, the whole screen drawn anew; once the screen leaves, it is.
        const Draws draws(window);
        windows.showLoading({rgb(kGround), rgb(0x28282f), rgb(0x8b86ff), true, true, false, true, "Wait"});
        EXPECT_TRUE(draws.awaitMore(5));
        EXPECT_EQ(pageDrawn, 0);
        windows.showPage();
        EXPECT_TRUE(testsupport::iterateUntil(
            [&] {
                const std::vector<std::uint32_t> row = testsupport::pixelRow(testsupport::xWindowOf(window), 400);
                return row.size() > 1000 && row[100] == 0 && row[1000] == 0;
            },
            testsupport::kEventWait));
        EXPECT_GT(pageDrawn, 0);
    }
    g_object_unref(application);
}

// Work that would hold the first frame back (the windows' icon) waits for it: with the main window
// showing, it runs once, after the window's first frame is drawn; with none, on a later turn.
TEST(GtkWindows, WorkAfterTheFirstFrameRunsOnceTheFrameIsDrawn) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkApplication* application = gtk_application_new("com.talvorplanner.AfterFrameTest", G_APPLICATION_NON_UNIQUE);
    ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
    {
        GtkWindows windows(application, std::filesystem::path(testsupport::resourcesDir()) / "main-window.css");
        int early = 0;
        windows.afterFirstFrame([&] { ++early; });
        EXPECT_EQ(early, 0);
        EXPECT_TRUE(testsupport::iterateUntil([&] { return early == 1; }, testsupport::kEventWait));

        windows.setWebView(gtk_drawing_area_new());
        windows.showMainWindow();
        windows.pageRequested();
        GtkWidget* window = GTK_WIDGET(gtk_application_get_windows(application)->data);
        struct Seen {
            int drawn = 0, ran = 0, drawnWhenRan = -1;
        } seen;
        g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer at) -> gboolean {
                                   ++static_cast<Seen*>(at)->drawn;
                                   return FALSE;
                               }),
                               &seen);
        windows.afterFirstFrame([&] {
            if (seen.ran++ == 0) seen.drawnWhenRan = seen.drawn;
        });
        ASSERT_TRUE(testsupport::iterateUntil([&] { return seen.ran > 0; }, testsupport::kEventWait));
        EXPECT_GE(seen.drawnWhenRan, 1);
        // Once drawn, later work waits for nothing but a later turn.
        int late = 0;
        windows.afterFirstFrame([&] { ++late; });
        EXPECT_EQ(late, 0);
        EXPECT_TRUE(testsupport::iterateUntil([&] { return late == 1; }, testsupport::kEventWait));
        gtk_widget_queue_draw(window);
        EXPECT_TRUE(testsupport::stillAfter(
            300ms, [&] { return seen.ran == 1 && early == 1 && late == 1; }, testsupport::loopMoment));
    }
    g_object_unref(application);
}

// The welcome, the loading screen and the band as the main window moves them on its frame clock,
// with the desktop's animations on and then off: each comes to rest where it is going.
TEST(GtkWindows, TheMainWindowsScreensMoveOnTheFrameClockAndComeToRest) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
    GtkApplication* application = gtk_application_new("com.talvorplanner.MotionTest", G_APPLICATION_NON_UNIQUE);
    ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
    constexpr std::uint32_t kBand = 0xd02030, kButton = 0x0a0a0a, kTrack = 0xececf0, kPrimary = 0x4f46e5;
    {
        GtkWindows windows(application, std::filesystem::path(testsupport::resourcesDir()) / "main-window.css",
                           builtLogos());
        windows.setBand([](double width) { return std::vector<MainWindowView::Fill>{{0, width, rgb(kBand)}}; });
        MainWindowView::Loading loading{rgb(0xfafafb), rgb(kTrack), rgb(kPrimary), true, true, false, true, "Wait"};
        windows.showLoading(loading);
        MainWindowView::Welcome welcome{rgb(0xfafafb), rgb(kButton), rgb(0xffffff), "Your plan", "Get started", true};
        windows.showWelcome(welcome, [] {});
        windows.showMainWindow();
        // Drawn in a later turn of the loop, on the window's frame clock.
        GList* made = gtk_application_get_windows(application);
        ASSERT_NE(made, nullptr);
        const Draws draws(GTK_WIDGET(made->data));
        const unsigned long window = testsupport::xWindowOf(GTK_WIDGET(made->data));
        // GTK draws it, then the X server shows what it drew.
        const bool drawnByGtk = draws.awaitMore(1);
        if (!drawnByGtk || !testsupport::waitUntilDrawn(window, testsupport::kEventWait)) {
            // Seen on a very loaded machine: what the window showed instead.
            testsupport::saveScreenshot(window, "motion-not-drawn");
            FAIL() << "not drawn (" << draws.count() << " draws by GTK): "
                   << testsupport::runCommand("xwininfo -id " + std::to_string(window)).value_or("");
        }

        // The welcome's button fades in with the heading, which rises into place.
        EXPECT_TRUE(shows([&] { return testsupport::pixelsOf(window, kButton) > 12'000; }))
            << "all of its 360 by 40, opaque";
        EXPECT_TRUE(testsupport::saveScreenshot(window, "motion-welcome-in"));

        // Gone, it uncovers the loading screen, whose bar's highlight sweeps along the track.
        windows.hideWelcome();
        EXPECT_TRUE(shows([&] { return testsupport::pixelsOf(window, kButton) == 0; }));
        // Looked at as often as a busy machine lets the loop run: three places at least.
        std::set<int> sweep;
        EXPECT_TRUE(shows([&] {
            if (const auto at = testsupport::firstPixelOf(window, kPrimary)) sweep.insert(at->first);
            return sweep.size() >= 3;
        })) << sweep.size();
        EXPECT_GT(testsupport::pixelsOf(window, kTrack), 0u);  // beside the highlight
        EXPECT_TRUE(testsupport::saveScreenshot(window, "motion-loading-sweep"));

        // The band folds away and comes back whole.
        const std::size_t band = testsupport::pixelsOf(window, kBand);
        EXPECT_GT(band, 0u);
        windows.setBandHeight(0);
        EXPECT_TRUE(shows([&] { return testsupport::pixelsOf(window, kBand) == 0; }));
        EXPECT_TRUE(testsupport::saveScreenshot(window, "motion-band-folded"));
        windows.setBandHeight(28);
        EXPECT_TRUE(shows([&] { return testsupport::pixelsOf(window, kBand) == band; }));

        // With the desktop's animations off: the bar stands still, half seen across the track,
        // and the band goes at once.
        g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
        loading.moving = false;
        windows.showLoading(loading);
        windows.setBandHeight(0);
        // At once: in the first frame GTK draws after the change.
        ASSERT_TRUE(draws.awaitMore(1)) << draws.count();
        EXPECT_EQ(testsupport::pixelsOf(window, kPrimary), 0u);
        EXPECT_EQ(testsupport::pixelsOf(window, kTrack), 0u);  // all under the half-seen bar
        EXPECT_EQ(testsupport::pixelsOf(window, kBand), 0u);
        EXPECT_TRUE(testsupport::saveScreenshot(window, "motion-loading-still"));

        // New colours for a screen already up reach the whole of its ground, not only what moves.
        constexpr std::uint32_t kNewGround = 0x202028;
        loading.background = rgb(kNewGround);
        windows.showLoading(loading);
        EXPECT_TRUE(shows([&] { return testsupport::pixelsOf(window, kNewGround) > 900'000; }))
            << testsupport::pixelsOf(window, kNewGround);
        g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
    }
    g_object_unref(application);
}

// The logo the loading screen and the windows' icon draw is the build's rendering of the SVG at
// each size they draw it, pixel for pixel what the icon theme draws from the SVG itself (the
// loading screen's 58 px and its double exactly that size, the icon's 48 px as the theme gives a
// window): the program looks the same without the SVG library.
TEST(ProgramLogo, TheBuildsRenderingsAreTheIconThemesDrawingsOfTheSvg) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkIconTheme* theme = gtk_icon_theme_new();
    gtk_icon_theme_set_search_path(theme, nullptr, 0);
    gtk_icon_theme_append_search_path(theme, testsupport::resourcesDir().c_str());
    for (const auto& [size, flags] : {std::pair{48, GtkIconLookupFlags(0)}, std::pair{58, GTK_ICON_LOOKUP_FORCE_SIZE},
                                      std::pair{116, GTK_ICON_LOOKUP_FORCE_SIZE}}) {
        SCOPED_TRACE(size);
        const GObjectHandle<GdkPixbuf> built = loadLogo(builtLogos(), size);
        const GObjectHandle<GdkPixbuf> drawn(
            gtk_icon_theme_load_icon(theme, "com.talvorplanner.TalvorPlanner", size, flags, nullptr));
        ASSERT_TRUE(built);
        ASSERT_TRUE(drawn);
        ASSERT_EQ(gdk_pixbuf_get_width(built.get()), size);
        ASSERT_EQ(gdk_pixbuf_get_height(built.get()), size);
        ASSERT_EQ(gdk_pixbuf_get_width(drawn.get()), size);
        ASSERT_EQ(gdk_pixbuf_get_n_channels(built.get()), gdk_pixbuf_get_n_channels(drawn.get()));
        const int row = size * gdk_pixbuf_get_n_channels(built.get());
        int differing = 0;
        for (int y = 0; y < size; ++y) {
            const guchar* a = gdk_pixbuf_read_pixels(built.get()) + y * gdk_pixbuf_get_rowstride(built.get());
            const guchar* b = gdk_pixbuf_read_pixels(drawn.get()) + y * gdk_pixbuf_get_rowstride(drawn.get());
            differing += !std::equal(a, a + row, b);
        }
        EXPECT_EQ(differing, 0) << "rows";
    }
    EXPECT_FALSE(loadLogo(builtLogos(), 57)) << "a size the build does not render";
    g_object_unref(theme);
}

}  // namespace
}  // namespace talvor
