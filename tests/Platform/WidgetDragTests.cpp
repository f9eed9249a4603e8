#include "Platform/WidgetDrag.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace talvor {

namespace {

using Place = std::optional<std::pair<int, int>>;

// A widget asked for at 24,449 as the window manager maps it: a reading while it reparents the
// window says 0,0, then it is where it was asked for or where the manager chose. None of that is
// the student's, so none of it takes the widget's place from it.
TEST(WidgetDrag, WhereTheWindowManagerPutsTheWindowIsNotANewPlace) {
    WidgetDrag drag(24, 449);
    EXPECT_EQ(drag.windowAt(0, 0), Place());
    EXPECT_EQ(drag.windowAt(24, 449), Place());
    EXPECT_EQ(drag.windowAt(30, 460), Place());
    // A click is no drag either.
    drag.pressed(100, 500);
    EXPECT_TRUE(drag.released());
    EXPECT_EQ(drag.windowAt(0, 0), Place());
}

// A press that moves past the threshold drags from where it began; each place the window comes
// to after is the widget's, once; the release ends no click, and the next press ends the drag.
TEST(WidgetDrag, APressThatMovesDragsAndWhereTheWindowComesToIsTheNewPlace) {
    WidgetDrag drag(24, 51);
    drag.pressed(100, 100);
    EXPECT_EQ(drag.pointerMoved(102, 102), std::nullopt);  // under the threshold: still a click
    EXPECT_EQ(drag.pointerMoved(104, 100), (std::optional<std::pair<double, double>>{{100, 100}}));
    EXPECT_EQ(drag.pointerMoved(140, 120), std::nullopt);  // the window manager has the drag
    EXPECT_EQ(drag.windowAt(24, 51), Place());
    EXPECT_EQ(drag.windowAt(60, 70), Place({60, 70}));
    EXPECT_EQ(drag.windowAt(60, 70), Place());
    EXPECT_FALSE(drag.released());
    // The manager's last move may come after the release.
    EXPECT_EQ(drag.windowAt(64, 71), Place({64, 71}));

    drag.pressed(200, 150);
    EXPECT_EQ(drag.windowAt(0, 0), Place());
    EXPECT_TRUE(drag.released());
    EXPECT_FALSE(drag.released());  // a release without its press
}

}  // namespace
}  // namespace talvor
