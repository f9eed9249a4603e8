#include "Platform/Linux/WnckDesktopApplications.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Without an X11 display (as on Wayland) other programs' windows are out of reach: the
// applications are the headless ones, and the log says so once.
namespace talvor {
namespace {

TEST(WnckDesktopApplications, WithoutAnX11DisplayTheyAreHeadlessAndSaySoOnce) {
    if (gdk_display_get_default()) GTEST_SKIP() << "this process opened a display";
    std::vector<std::string> lines;
    bool selfActive = true;
    const auto applications = WnckDesktopApplications::forDisplay(
        "com.example.Self", [&] { return selfActive; }, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_NE(applications, nullptr);
    EXPECT_EQ(dynamic_cast<WnckDesktopApplications*>(applications.get()), nullptr);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(applications->running(), std::vector<RunningApplication>{});
    ASSERT_TRUE(applications->frontmost());
    EXPECT_EQ(applications->frontmost()->id, "com.example.Self");
    selfActive = false;
    EXPECT_EQ(applications->frontmost(), std::nullopt);
}

}  // namespace
}  // namespace talvor
