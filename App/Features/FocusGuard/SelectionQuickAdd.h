#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/HotKeyTable.h"
#include "App/Services/PendingAttachment.h"
#include "App/Services/QuickAddHint.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/DesktopApplications.h"
#include "Platform/HotKeys.h"
#include "Platform/Keyboard.h"
#include "Platform/Pasteboard.h"
#include "Platform/ScriptRunner.h"
#include "Platform/Selection.h"

namespace talvor {

// Add highlighted text: Super+Alt+Q opens quick add with what is highlighted in any other
// application, cleaned to one line. Keeps nothing between presses. Main loop only.
namespace SelectionQuickAdd {

inline constexpr const char* kName = hotKeyTable::quickAddSelection.name;
inline const KeyCombination kKeys = hotKeyTable::quickAddSelection.keys();
// The selection's owner has this long to answer.
inline constexpr morvane::MainLoop::Duration kReadLimit{500};
// The copy path looks every 25 ms: 20 times for the hot key's modifiers to be let go (500 ms at
// most), then 24 times for the clipboard to change after the copy key (600 ms at most).
inline constexpr morvane::MainLoop::Duration kLook{25};
inline constexpr int kModifierLooks = 20, kCopyLooks = 24;

struct Services {
    Selection& selection;
    // The copy path: the clipboard is saved, the copy key posted, the copied text read, and the
    // saved contents written back.
    Pasteboard& pasteboard;
    Keyboard& keyboard;
    // The application in front, and the scripts that read a supported browser's front tab,
    // which is attached as a link unless it is on the planner's own site.
    DesktopApplications& applications;
    ScriptRunner& scripts;
    // Whether one of this program's windows is active.
    std::function<bool()> selfInFront;
    std::function<std::string()> siteURL;
    // Opens the quick-add panel with its initial text, attachments, the application to return
    // to and hint (the panel's own entry point).
    std::function<void(const std::string& text, std::vector<PendingAttachment> attachments,
                       std::optional<RunningApplication> returnTo, std::optional<QuickAddHint> hint)>
        showQuickAdd;
    // The address and title of the front tab that the browsers' extension reported for this
    // application, or none; with one, no script is run.
    struct ReportedTab {
        std::string address, title;
    };
    std::function<std::optional<ReportedTab>(const RunningApplication& front)> reportedTab{};
};

// A press while a run is still under way is ignored, so that two runs never interleave their
// clipboard saves and write-backs.
void install(HotKeys& keys, Services services);
morvane::Task<void> run(Services services);

// Whitespace runs (Unicode White_Space) become single spaces, the ends trimmed; past 300
// characters the text is cut to 300 and then before its last space, when it has one.
[[nodiscard]] std::string oneLine(std::string_view text);

}  // namespace SelectionQuickAdd

}  // namespace talvor
