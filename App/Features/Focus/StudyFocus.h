#pragma once

// Focus/: the study focus the desktop's Focus filter asks for (this header) and the desktop's Do
// Not Disturb, which performs the filter on Linux (DoNotDisturbFocus).

#include <functional>
#include <optional>
#include <string>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/WebView.h"

namespace talvor {

// What the "Set Study Focus" filter asked for, brought to the page now or once it is usable:
// the page's Focus Mode opened while "Show only today" is on (and closed again only when this
// feature opened it), and today's next planned session started once per turn-on. The web host
// tells it every snapshot, also while the site is overridden. On Linux the desktop's Do Not
// Disturb performs the filter (DoNotDisturbFocus). Main loop only.
class StudyFocus final : public SnapshotConsumer {
public:
    // The web host as the Focus uses it.
    struct Page {
        std::function<morvane::Task<bool>(double seconds)> waitUntilReady;
        // A call in the page's own world, awaited, made whatever the page shows; none when there
        // is no page to call yet.
        std::function<morvane::Task<std::optional<WebView::Result>>(std::string body)> call;
        // A plain page call: evaluated only while the page is ready, nothing read back.
        std::function<void(const std::string& script)> evaluate;
        // Today's next planned session, through the page; its outcome is not read.
        std::function<morvane::Task<void>()> startNextSession;
    };

    // The page calls: whether the page shows its Focus Mode, and opening and closing it.
    static constexpr const char* kFocusModeShown = "return !!document.querySelector('#focus-mode.active')";
    static constexpr const char* kOpenFocusMode = "openFocusMode()";
    static constexpr const char* kCloseFocusMode = "closeFocusMode()";

    explicit StudyFocus(Page page) : page_(std::move(page)) {}

    morvane::Task<void> apply(bool showToday, bool startSession);
    void update(const SnapshotFacts& facts) override;

    // The filter was last performed with a switch on.
    [[nodiscard]] bool active() const { return active_; }

private:
    static morvane::Task<void> syncTask(StudyFocus& focus);
    morvane::Task<void> sync();

    Page page_;
    bool active_ = false;
    bool showToday_ = false;
    bool startPending_ = false;
    bool openedFocusMode_ = false;
    bool wasReady_ = false;
    bool applying_ = false;
};

// The Focus filter the desktop would show and perform: two switches handed to StudyFocus.
struct StudyFocusFilter {
    static constexpr const char* kTitle = "Set Study Focus";
    bool showToday = false;
    bool startSession = false;

    // "Only today", "Starts next session", both joined by ", ", or "Nothing set".
    [[nodiscard]] std::string subtitle() const;
    morvane::Task<void> perform(StudyFocus& focus) const;
};

}  // namespace talvor
