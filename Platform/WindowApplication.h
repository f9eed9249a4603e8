#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// What a window says about the program that drew it, as the window system reports it. Any text
// may be empty (not said) and need not be UTF-8.
struct WindowFacts {
    std::string gtkApplicationId;         // the toolkit's application id, when the program has one
    std::string flatpakId;                // the sandbox's application id, when it runs in one
    std::string className, instanceName;  // the window's class: resource class and name
    std::string executable;               // the file name of the process's program, without its folder
    bool ownProcess = false;              // drawn by this program
};

// One installed desktop entry, as the mapping reads it.
struct DesktopEntryFacts {
    std::string id;              // desktop-file id without ".desktop"
    std::string startupWMClass;  // empty when the entry names no window class
    std::string executable;      // the file name of the program it runs, without its folder
    bool terminal = false;       // of the category TerminalEmulator
};

// The desktop-file id (without ".desktop") of the application that drew a window; `ownId` for
// this program's own windows, and none when nothing names it. In this order: the toolkit's id,
// the sandbox's id, the first entry whose StartupWMClass equals the window's class (resource
// class, then name), then the first entry without one whose program's file name equals the
// window's class or the process's program, ignoring ASCII case.
//   {gtkApplicationId "org.example.Editor"}            -> "org.example.Editor"
//   {className "Steam"} with steam.desktop (StartupWMClass=Steam) -> "steam"
[[nodiscard]] std::optional<std::string> windowApplication(const WindowFacts& window,
                                                           const std::vector<DesktopEntryFacts>& entries,
                                                           std::string_view ownId);

}  // namespace talvor
