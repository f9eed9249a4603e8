#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Platform/Motion.h"

namespace talvor {

// How Up Next's rows, ticks and Undo bar fade as the list's state changes: each change moves
// them with its own curve from wherever they stand. Times are seconds on the main loop's clock.
// The ease-in-out changes (a row hiding, an Undo) are left out while reduce motion is on, the
// ease-out ones (a tick, Undo's expiry) never are. Main loop only.
class UpNextFades {
public:
    enum class Change { tick, hide, expiry, undo };
    [[nodiscard]] static motion::Timing timing(Change change, bool reduceMotion);

    // Each moves from `from` when it stands still, else from where it is.
    void row(const std::string& id, double from, double to, Change change, double now, bool reduceMotion);
    void fill(const std::string& id, double from, double to, Change change, double now, bool reduceMotion);
    void bar(double to, Change change, double now, bool reduceMotion);

    // Where each stands at `now`: a row not fading stands at 1, a tick not moving at `still`.
    [[nodiscard]] double row(const std::string& id, double now) const;
    [[nodiscard]] bool rowFading(const std::string& id, double now) const;
    [[nodiscard]] double fill(const std::string& id, double still, double now) const;
    [[nodiscard]] double bar(double now) const { return bar_.value.at(now); }
    [[nodiscard]] bool barFading(double now) const { return !bar_.value.settled(now); }

    // Forgets what has come to rest and the items that left the list (`listed`); with reduce
    // motion on, the fades it leaves out end where they go.
    void settle(double now, bool reduceMotion, const std::set<std::string>& listed);
    // Seconds until the next fade ends; none while nothing moves.
    [[nodiscard]] std::optional<double> nextEnd(double now) const;

private:
    struct Fade {
        motion::Transition value;
        double end = 0;
        bool followsMotion = false;
        void to(double target, Change change, double now, bool reduceMotion);
    };
    static void move(std::map<std::string, Fade>& fades, const std::string& id, double from, double to, Change change,
                     double now, bool reduceMotion);

    std::map<std::string, Fade> rows_, fills_;
    Fade bar_{motion::Transition(0)};
};

}  // namespace talvor
