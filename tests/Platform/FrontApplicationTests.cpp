#include "Platform/FrontApplication.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {
namespace {

TEST(FrontApplication, AnApplicationComesToTheFrontOnceWhateverItsWindowsDo) {
    FrontApplication front;
    const std::optional<std::string> editor = "org.example.Editor";
    EXPECT_TRUE(front.windowActivated(editor, 41));
    // A thousand windows opened and activated in turn by the application already in front.
    int cameForward = 0;
    for (int window = 0; window < 1000; ++window) cameForward += front.windowActivated(editor, 41) ? 1 : 0;
    EXPECT_EQ(cameForward, 0);

    struct Step {
        const char* what;
        std::optional<std::string> id;
        std::optional<std::int64_t> processId;
        bool comesForward;
    };
    const Step steps[] = {
        {"another application", "org.example.Player", 52, true},
        {"back to the first", editor, 41, true},
        {"a second instance of it", editor, 77, true},
        {"a window the desktop names no application for", std::nullopt, 77, true},
        {"nor a process", std::nullopt, std::nullopt, true},
        {"the same unknown again", std::nullopt, std::nullopt, false},
    };
    for (const Step& step : steps)
        EXPECT_EQ(front.windowActivated(step.id, step.processId), step.comesForward) << step.what;

    // Every window minimised and the desktop left with none active: the same application coming
    // back comes to the front again.
    EXPECT_TRUE(front.windowActivated(editor, 41));
    front.noWindowActive();
    EXPECT_TRUE(front.windowActivated(editor, 41));
}

}  // namespace
}  // namespace talvor
