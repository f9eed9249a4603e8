#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Features/QuickAdd/QuickAddForm.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/HotKeys.h"
#include "Platform/Selection.h"

namespace talvor {

// Add highlighted text: Super+Alt+Q opens quick add with what is highlighted in any other
// application, cleaned to one line. Keeps nothing between presses. Main loop only.
namespace SelectionQuickAdd {

inline constexpr const char* kName = "quickAddSelection";
inline const KeyCombination kKeys{KeyCombination::control | KeyCombination::option, "Q"};
// The selection's owner has this long to answer.
inline constexpr morvane::MainLoop::Duration kReadLimit{500};
// Without a way to synthesize a copy, the copy path waits this long for a clipboard change
// that does not come.
inline constexpr morvane::MainLoop::Duration kCopyWait{600};

struct Services {
    Selection& selection;
    // Whether one of this program's windows is active.
    std::function<bool()> selfInFront;
    // Opens the quick-add panel with its initial text and hint (the panel's own entry point).
    std::function<void(const std::string& text, std::optional<QuickAddHint> hint)> showQuickAdd;
};

void install(HotKeys& keys, Services services);
morvane::Task<void> run(Services services);

// Whitespace runs (Unicode White_Space) become single spaces, the ends trimmed; past 300
// characters the text is cut to 300 and then before its last space, when it has one.
[[nodiscard]] std::string oneLine(std::string_view text);

}  // namespace SelectionQuickAdd

}  // namespace talvor
