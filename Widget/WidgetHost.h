#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/locid.h>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Log.h"
#include "Widget/HeadlessWidgetCenter.h"
#include "Widget/WidgetView.h"

namespace talvor {

// A widget the student placed on the desktop: its kind, family and top-left corner.
struct ShownWidget {
    std::string kind;
    WidgetFamily family = WidgetFamily::systemSmall;
    double x = 0, y = 0;
    friend bool operator==(const ShownWidget&, const ShownWidget&) = default;
};

// Runs the shown widgets' timelines as the desktop's widget system would: a reload runs the
// kind's provider on the feed and tick files; each widget is drawn anew at its timeline's entry
// dates, when its reload policy comes due, when the local day changes, every second while a live
// countdown shows, and whenever it is reloaded. Main loop only.
class WidgetHost {
public:
    struct Services {
        WidgetEnvironment environment;
        morvane::MainLoop& loop;
        icu::Locale locale;
        // Draws one shown widget's view.
        std::function<void(const ShownWidget&, const WidgetView&)> draw;
        // One line per reload, for whoever debugs the host.
        Log debug;
        // What the student's session log should say: a feed that cannot be read.
        Log warn;
    };

    explicit WidgetHost(Services services);
    ~WidgetHost();
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    // Shows these widgets (kinds of ours only), reloading every kind shown.
    void show(std::vector<ShownWidget> widgets);
    // A new timeline for each kind named, as after the program asked or a button ran: one kind
    // or several, separated by spaces, each drawn once. Other kinds, and kinds not shown, are
    // left alone.
    void reload(std::string_view kinds);
    // New timelines for every kind shown, as after the feed changed. A feed that is there but
    // cannot be read (not JSON, too large, not a plain file) is said once in `warn`, and the
    // widgets keep what they drew last; a feed that is gone gives the sign-in prompts.
    void reloadAll();
    // The feed's file changed on disk. The program names the kinds its change touched in a
    // reload of its own, before or just after the file's events: once it had `kFeedSettle` to
    // do so, each kind shown that has not read the feed as it is now is reloaded, once.
    void feedChanged();
    static constexpr morvane::MainLoop::Duration kFeedSettle{200};
    // A button's intent failed (a tick that could not be written): the kind shows, for
    // `kFailureShown` seconds, that nothing was done, in place of its view; then its view again.
    void intentFailed(std::string_view kind, std::string_view intent);
    static constexpr double kFailureShown = 8;

    [[nodiscard]] const std::vector<ShownWidget>& shown() const { return shown_; }
    // What the widget shows now: its timeline's latest entry not after now.
    [[nodiscard]] WidgetView view(const ShownWidget& widget) const;
    // When the host next wakes by itself (seconds since 1970), or never.
    [[nodiscard]] std::optional<double> nextWake() const;

private:
    // The feed's text, hashed: what a kind's timeline was made from.
    using FeedStamp = std::optional<std::size_t>;
    [[nodiscard]] FeedStamp feedStamp() const;
    void reloadKind(std::string_view kind, FeedStamp feed);
    // Reloads and draws these kinds, which show.
    void reloadShown(const std::vector<std::string_view>& kinds);
    // Whether the feed is there but cannot be read; said once per spell.
    [[nodiscard]] bool feedIsDamaged();
    void drawAll();
    void schedule();
    void wake();
    // The reload date of the kind's timeline, or none (never, or no timeline yet).
    [[nodiscard]] std::optional<double> reloadDate(std::string_view kind) const;
    [[nodiscard]] std::vector<double> entryDates(std::string_view kind) const;

    Services services_;
    HeadlessWidgetCenter timelines_;
    std::vector<ShownWidget> shown_;
    double day_ = 0;  // the start of the local day last drawn
    bool live_ = false;
    bool damaged_ = false;
    std::optional<morvane::TimerId> timer_;
    std::optional<morvane::TimerId> settle_;
    std::map<std::string, FeedStamp, std::less<>> read_;  // by kind
    // By kind: what failed, and until when (seconds since 1970) it shows.
    struct Failure {
        std::string words;
        double until = 0;
    };
    std::map<std::string, Failure, std::less<>> failures_;
};

}  // namespace talvor
