/*
 * Checks, row by row, how a window's reported facts are matched against desktop entries to give
 * one application id or none. The rows also fix a precedence: the flag for this program's own
 * window outranks a toolkit id, and a toolkit or sandbox id outranks a StartupWMClass match.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/WindowApplication.h"

namespace talvor {
namespace {

// Each entry is desktop id, StartupWMClass, program. Two of them mention Steam, and game has both
// a class and a program, so a match by the wrong rule shows as a different id.
const std::vector<DesktopEntryFacts> kEntries{
    {"org.example.Notes", "", "notes"}, {"steam", "Steam", "steam"},        {"com.valvesoftware.Steam", "", "flatpak"},
    {"chat-client", "", "ChatClient"},  {"game", "GameWindow", "launcher"},
};

TEST(WindowApplication, NamesTheWindowsApplicationByItsDesktopFileId) {
    struct Case {
        const char* what;
        WindowFacts window;
        std::optional<std::string> id;
    };
    const std::string huge(1 << 20, 'S');
    // Window fields run toolkit id, sandbox id, resource class, resource name, process program,
    // own-window flag. The ill-formed Steam literal is split in two because a hex escape takes
    // every hex digit that follows, and would swallow the a.
    const Case cases[] = {
        {"toolkit id first", {"org.example.Editor", "", "Steam", "steam", "steam"}, "org.example.Editor"},
        {"sandbox id", {"", "com.valvesoftware.Steam", "Steam", "steam", "bwrap"}, "com.valvesoftware.Steam"},
        {"StartupWMClass by resource class", {"", "", "Steam", "steamwebhelper", "steamwebhelper"}, "steam"},
        {"StartupWMClass by resource name", {"", "", "Other", "GameWindow", ""}, "game"},
        {"StartupWMClass is exact", {"", "", "gamewindow", "", ""}, std::nullopt},
        {"executable by class, any case", {"", "", "Notes", "notes-main", ""}, "org.example.Notes"},
        {"executable by the process's program", {"", "", "Xyz", "xyz", "chatclient"}, "chat-client"},
        {"an entry with StartupWMClass is not matched by program", {"", "", "launcher", "", "launcher"}, std::nullopt},
        {"unknown", {"", "", "Unheard", "unheard", "unheard"}, std::nullopt},
        {"nothing said", {}, std::nullopt},
        {"this program, whatever it says", {"org.example.Editor", "", "Steam", "", "", true}, "com.example.Self"},
        {"a megabyte of class names nothing", {"", "", huge, huge, huge}, std::nullopt},
        {"not UTF-8 names nothing",
         {"", "",
          "St\xff"
          "am",
          "\xfe", ""},
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(windowApplication(c.window, kEntries, "com.example.Self"), c.id) << c.what;
}

}  // namespace
}  // namespace talvor
