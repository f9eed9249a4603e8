#include "Platform/DisplaySession.h"

#include <gtest/gtest.h>

#include <map>

namespace talvor {
namespace {

DisplaySession sessionOf(const std::map<std::string, std::string>& environment) {
    return DisplaySession::of([&](const std::string& name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
    });
}

TEST(DisplaySession, WindowsGoToXWaylandOnlyOnAWaylandSessionThatHasIt) {
    struct Case {
        const char* session;
        std::map<std::string, std::string> environment;
        DisplaySession expected;
    };
    const Case cases[] = {
        {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, {true, "x11"}},
        {"Wayland without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {true, std::nullopt}},
        {"Wayland, DISPLAY empty", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, {true, std::nullopt}},
        // Whoever started it chose: GDK follows GDK_BACKEND, and the session is still Wayland's.
        {"Wayland, GDK_BACKEND=wayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"GDK_BACKEND", "wayland"}},
         {true, std::nullopt}},
        {"Wayland, GDK_BACKEND=x11",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"GDK_BACKEND", "x11"}},
         {true, std::nullopt}},
        {"X11", {{"DISPLAY", ":0"}}, {false, std::nullopt}},
        {"X11, WAYLAND_DISPLAY empty", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}}, {false, std::nullopt}},
        {"no display", {}, {false, std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(sessionOf(c.environment), c.expected) << c.session;
}

TEST(DisplaySession, AWorkAreaAsLargeAsTheMonitorLeavesRoomForTheBarsOnWaylandOnly) {
    using Area = DisplaySession::Area;
    const Area monitor{0, 0, 1366, 768};
    const DisplaySession wayland{true, "x11"}, x11{false, std::nullopt};
    // The whole monitor, as GDK reports it on Wayland: the bars' margins come off.
    EXPECT_EQ(wayland.workArea(monitor, monitor), (Area{0, 40, 1366, 672}));
    // A second monitor to the right keeps its own origin.
    EXPECT_EQ(wayland.workArea({1366, 0, 1440, 900}, {1366, 0, 1440, 900}), (Area{1366, 40, 1440, 804}));
    // A window manager that told where its bars are (mutter's XWayland) is believed.
    EXPECT_EQ(wayland.workArea(monitor, {0, 32, 1366, 736}), (Area{0, 32, 1366, 736}));
    // On X11 the work area is the window manager's, whole monitor or not.
    EXPECT_EQ(x11.workArea(monitor, monitor), monitor);
    // A monitor too small for the margins keeps what it has.
    EXPECT_EQ(wayland.workArea({0, 0, 90, 90}, {0, 0, 90, 90}), (Area{0, 0, 90, 90}));
}

}  // namespace
}  // namespace talvor
