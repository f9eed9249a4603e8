#pragma once

// QuickAdd/: the quick-add panel (this header), the form it shows with the page's scripts it
// runs (QuickAddForm), and what the form says about a parsed line (QuickAddTexts).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/QuickAdd/QuickAddForm.h"
#include "App/Services/HotKeyTable.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/DesktopApplications.h"
#include "Platform/HotKeys.h"
#include "Platform/QuickAddWindow.h"

namespace talvor {

// The one floating panel of quick add: the "quickAdd" hot key toggles it; every caller (the
// URL router's "add", opened files, the hot key) shows a fresh form in it. The window is built
// once; it stays when focus settles elsewhere within 2 s of showing, and hides after that.
// Closed by its close action or the hot key, it brings back the application it was opened over
// when the caller named one and it still runs. Main loop only.
class QuickAddPanel {
public:
    struct Dependencies {
        QuickAddWindow& window;
        HotKeys& hotKeys;
        QuickAddForm::Dependencies form;
        // "Open Settings" beside the accessibility hint.
        std::function<void()> openAccessibilitySettings;
        // Where the application to return to is brought back; none: nothing is.
        DesktopApplications* applications = nullptr;
    };

    static constexpr const char* kHotKeyName = hotKeyTable::quickAdd.name;
    static constexpr morvane::MainLoop::Duration kSettleTime{2'000};
    static constexpr double kTopFraction = 0.22;

    explicit QuickAddPanel(Dependencies dependencies);
    QuickAddPanel(const QuickAddPanel&) = delete;
    QuickAddPanel& operator=(const QuickAddPanel&) = delete;

    // Super+Alt+Space; false when the desktop would not bind it.
    bool install();
    // `returnTo`: the application to bring back when the panel is closed, replacing any earlier.
    void show(std::string text, std::vector<PendingAttachment> attachments, bool existing,
              std::optional<RunningApplication> returnTo = std::nullopt,
              std::optional<QuickAddHint> hint = std::nullopt);
    void close();
    void hotKey();
    // The window lost the focus.
    void resigned();

    [[nodiscard]] const std::shared_ptr<QuickAddForm>& form() const { return form_; }

private:
    void redraw();

    Dependencies deps_;
    morvane::MainLoop& loop_;
    std::shared_ptr<QuickAddForm> form_;
    std::optional<morvane::MainLoop::Duration> shownAt_;
    std::optional<RunningApplication> returnTo_;
    std::optional<bool> signedIn_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace talvor
