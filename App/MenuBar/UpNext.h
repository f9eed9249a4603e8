#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/MenuBar/UpNextFades.h"
#include "App/Services/DueText.h"
#include "App/Services/PlannerSnapshot.h"
#include "App/Services/SnapshotFacts.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Color.h"
#include "Platform/SystemBeep.h"
#include "Platform/Windows.h"

namespace talvor {

// The panel's Up Next list: the page's `next` in its order minus the rows hidden after a tick,
// each row opening its item in the planner, and a tick that completes the item with eight
// seconds to take it back. A tick or an Undo that cannot reach the page (not ready) beeps and
// changes nothing, so the list never shows a completion the page did not get. The tick fills,
// the row fades out at its hiding and back in at Undo, and the Undo bar fades in and out, each
// over the curve its change takes (UpNextFades); rows a snapshot adds or drops come and go at
// once. Main loop only.
class UpNext {
public:
    struct Row {
        PlannerSnapshot::Item item;
        std::optional<std::string> className;
        std::optional<Color> bar;  // the class's colour; none: the secondary colour at 0.4
        std::string due;           // "Today", "Tomorrow", "Tue, Mar 12", or ""
        std::string tickName;      // the tick's accessible name: "Mark Essay done"
        bool ticked = false;
        bool separator = false;
        double opacity = 1;  // below 1 while it fades in or out
        double fill = 0;     // the tick's: 0 the open circle, 1 the filled check
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct View {
        std::string title = "Up Next";
        std::string count;  // "Nothing due today", "1 due today", "12 due today"
        bool countInIndigo = false;
        std::vector<Row> rows;
        bool caughtUp = false;                // "You’re all caught up."
        std::optional<std::string> undoText;  // "“Essay” done"
        double undoOpacity = 1;
        Color indigo;
    };
    using Clock = DueClock;
    struct LastDone {
        std::string id, title;
        friend bool operator==(const LastDone&, const LastDone&) = default;
    };

    struct Motion {
        std::function<bool()> reduceMotion;  // the desktop's setting, asked at each change
        std::function<void()> changed;       // the hiding step or the expiry changed the list
        std::function<bool()> onScreen;      // whether the panel shows, its frames to come
    };

    UpNext(WebController& web, Windows& windows, SystemBeep& beep, Motion motion = {});
    ~UpNext();
    UpNext(const UpNext&) = delete;
    UpNext& operator=(const UpNext&) = delete;

    // At most `room` rows, the first of the list: what the panel's height shows, with the due
    // dates `facts` read from `snapshot`. Built in time that grows with the rows drawn, however
    // long `next` is.
    [[nodiscard]] View view(const PlannerSnapshot& snapshot, const SnapshotFacts& facts, bool dark, const Clock& clock,
                            std::size_t room = std::numeric_limits<std::size_t>::max()) const;
    // Each drawing: when the identifiers of `next` change, hidden rows that left it are forgotten,
    // and so are their fades.
    void drawn(const PlannerSnapshot& snapshot);
    // Each frame of the panel that reached the screen, showing what the last drawing drew.
    void painted();
    // Seconds until the next fade ends; none while nothing moves.
    [[nodiscard]] std::optional<double> nextFadeEnd() const { return fades_.nextEnd(now()); }

    void markDone(const PlannerSnapshot::Item& item);
    void undo(const LastDone& shown);
    void open(const PlannerSnapshot::Item& item);

    [[nodiscard]] const std::optional<LastDone>& lastDone() const { return lastDone_; }
    [[nodiscard]] const std::set<std::string>& collapsed() const { return collapsed_; }

private:
    [[nodiscard]] double now() const;
    [[nodiscard]] bool reduceMotion() const { return motion_.reduceMotion && motion_.reduceMotion(); }
    void changed() const;
    void setLastDone(std::optional<LastDone> done, UpNextFades::Change change);
    void hide(const std::string& id);

    WebController& web_;
    Windows& windows_;
    SystemBeep& beep_;
    morvane::MainLoop& loop_;
    Motion motion_;
    UpNextFades fades_;
    std::string barText_;  // the Undo bar's, kept while it fades out
    std::optional<LastDone> lastDone_;
    std::set<std::string> collapsed_;
    std::optional<morvane::TimerId> undoWork_;
    std::vector<morvane::TimerId> hideSteps_;
    // Whether the last drawing, and then a frame on screen, showed the done tick of `lastDone_`
    // filled; the row whose hiding waits for that frame.
    bool doneDrawn_ = false, doneShown_ = false;
    std::optional<std::string> hideWaits_;
    std::optional<std::vector<std::string>> nextIds_;
};

}  // namespace talvor
