#pragma once

// FocusGuard/: the distraction shield (this header) and its settings (ShieldSettings), the tabs
// the browsers' extension reports and asks about (BrowserTabs), the idle watcher (IdleWatcher)
// and quick add from highlighted text (SelectionQuickAdd).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/Observed.h"
#include "App/Web/PageBridge.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/BrowserExtensions.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/DesktopApplications.h"
#include "Platform/NotePanel.h"
#include "Platform/ScriptRunner.h"

namespace talvor {

// The note shown when the shield hides or quits a blocked application: why, how long, and the
// way back. Its detail line follows the snapshot, the clock and, in strict mode, what became of
// the application: a program may decline to quit, and the note never says "closed" over one
// still running.
struct ShieldNote {
    // Strict mode's outcome so far: ended; minimised; asked to quit and still running; asking
    // the student something (whether to save, say) and so left running.
    enum class Outcome { closed, hidden, asked, asking };

    std::string appName;
    bool strict = false;
    bool canAllow = false;
    std::function<void()> back, allow;
    Outcome outcome = Outcome::closed;

    // "Steam is hidden until it ends (25:00 left)."; strict, by the outcome: "… is closed until
    // it ends …", "… is hidden until it ends …", "Steam was asked to quit (25:00 left).",
    // "Steam is asking you something, so it stays open (25:00 left)."; ends in "." without a
    // snapshot.
    [[nodiscard]] std::string detail(const std::optional<PlannerSnapshot>& snapshot,
                                     PlannerSnapshot::Instant now) const;
    // The allow button ("5 More Minutes" strict, else "Allow for 5 Minutes") when it may, and
    // "Back to Work" as the default button.
    [[nodiscard]] NoteView view(const std::optional<PlannerSnapshot>& snapshot, PlannerSnapshot::Instant now) const;
};

// Keeps chosen applications and sites out of the way while the page's timer runs a focus
// period: a blocked application that comes to the front is hidden (strict: asked to quit) with
// a note offering five minutes, one already running is swept when the period begins, and a
// blocked site in a supported browser's front tab gives way to a countdown page. In strict mode
// an application is only ever asked, never forced: once it shows a dialog of its own it is
// asked no more, and one still running after the last of its ten requests is hidden, its
// unsaved work kept; a terminal, or an application whose process its window cannot tell, is
// only hidden. Only the student's own applications are touched, never another user's. Learns
// the timer only from snapshots; changes nothing in the planner.
// Main loop only.
//
// On Linux no browser lets another program read or rewrite its tab: the browsers' extension
// watches the front tab itself and asks `siteWatch` and `pageFor` (BrowserTabs), while the
// script runner's site check finds nothing to act on.
class DistractionShield final : public SnapshotConsumer {
public:
    struct Services {
        WebController& web;
        const Defaults& defaults;
        DesktopApplications& applications;
        ScriptRunner& scripts;
        NotePanel& panel;
        // The one-second clock the note's countdown follows.
        Observed<PlannerSnapshot::Instant>& clock;
        const Clock& wallClock;
    };

    static constexpr int kHideAttempts = 15;
    static constexpr int kQuitAttempts = 10;
    static constexpr morvane::MainLoop::Duration kFirstHide{100}, kNextHide{150}, kNextQuit{500};
    static constexpr morvane::MainLoop::Duration kSiteWatch{1500};
    static constexpr morvane::MainLoop::Duration kNoteShown{6000};
    static constexpr std::chrono::seconds kAllowance{300}, kRecheck{301};

    explicit DistractionShield(Services services);
    ~DistractionShield() override;
    DistractionShield(const DistractionShield&) = delete;
    DistractionShield& operator=(const DistractionShield&) = delete;

    // Listens to the desktop's activations and launches, for the life of the shield.
    void install();
    // The snapshot consumer: a focus period begins on entering "running" (a sweep of the
    // running blocked applications); any other state closes the note.
    void update(const SnapshotFacts& facts) override;

    // One blocked application, known by its identifier (compared exactly).
    struct BlockedApp {
        std::string bundleId, name;
        friend bool operator==(const BlockedApp&, const BlockedApp&) = default;
    };

    // The blocked applications under `ShellDefaults::shieldApps`: the UTF-8 text of a compact
    // JSON array of {"bundleId","name"}; missing or undecodable as a whole reads as the empty
    // list. The blocked sites are `ShellDefaults::shieldSites`.
    [[nodiscard]] static std::vector<BlockedApp> apps(const Defaults& defaults);
    static void setApps(Defaults& defaults, const std::vector<BlockedApp>& apps);

    struct Browser {
        std::string_view bundleId, tabProperty;
    };
    // In this order; the first row whose identifier equals exactly counts.
    static constexpr Browser browsers[] = {
        {"com.apple.Safari", "current tab"},          {"com.google.Chrome", "active tab"},
        {"com.brave.Browser", "active tab"},          {"com.microsoft.edgemac", "active tab"},
        {"company.thebrowser.Browser", "active tab"}, {"com.vivaldi.Vivaldi", "active tab"},
        {"at.studio.AsideBrowser", "active tab"},
    };

    // What the student typed, as a bare lower-case domain, or none:
    //   " WWW.Example.org:8080/path?q#f " -> "example.org", "www.www.example.org" -> "www.example.org",
    //   "example..org", ".example.org", "a@b.org", "word" -> none.
    [[nodiscard]] static std::optional<std::string> domain(std::string_view typed);
    // The first site that is the address's host (one final dot dropped; an IPv4 address in its
    // IPv6-mapped form as that IPv4 address) or a parent of it, as stored; a "view-source:"
    // address's is its page's. None for an address without a host.
    [[nodiscard]] static std::optional<std::string> blockedSite(std::string_view address,
                                                                const std::vector<std::string>& sites);
    // The scripts that read and replace the address of a browser's front tab.
    [[nodiscard]] static std::string readScript(const Browser& browser);
    [[nodiscard]] static std::string writeScript(const Browser& browser, std::string_view pageAddress);

    // The page put in place of a blocked site: "__SITE__" is the site (escaped for HTML, the
    // apostrophe and "=" too), "__SECS__" the whole
    // seconds it counts down by style animations alone, then it shows "done".
    static const char* const sessionPageHTML;
    // The page as a data: address (standard Base64, no line breaks); seconds below 1 count 1.
    [[nodiscard]] static std::string sessionPage(std::string_view site, long long secondsLeft);

    // Whether the shield is focusing, the blocked sites and the seconds left now: what a
    // browser's own watch of its front tab goes by.
    [[nodiscard]] BrowserExtensions::Shield siteWatch() const;
    // The blocked site and its page for a tab's address while the shield is focusing, or none.
    [[nodiscard]] std::optional<BrowserExtensions::Page> pageFor(std::string_view address) const;

private:
    [[nodiscard]] bool focusing() const;
    [[nodiscard]] bool strict() const;
    [[nodiscard]] bool allowed(const std::string& bundleId) const;
    void activated(const std::optional<std::string>& bundleId, std::optional<std::int64_t> processId);
    // Strict mode quits, but never a terminal (the jobs in it would end) nor what cannot tell its
    // process. Hiding is the rest.
    [[nodiscard]] bool quits(const RunningApplication& app) const;
    // Hides or quits a blocked application; another user's is left alone.
    void keepAway(const RunningApplication& app);
    void hide(const RunningApplication& app, int attempt);
    // `asking`: the application has shown a dialog since this loop began: asked no more.
    void quit(const RunningApplication& app, int attempt, bool asking = false);
    void allow(const std::string& bundleId);
    void recheck(const std::string& bundleId);
    void showNote(const std::string& bundleId);
    void closeNote();
    void refreshNote();
    [[nodiscard]] ShieldNote::Outcome outcomeOf(const std::string& bundleId) const;
    // The note for `bundleId`, if up, says at once what became of it.
    void noteFollows(const std::string& bundleId);
    void startSiteWatch();
    void stopSiteWatch();
    void checkFrontTab();
    std::optional<std::string> run(const std::string& source, const std::optional<std::string>& cacheKey);

    Services services_;
    morvane::MainLoop& loop_;
    std::optional<std::string> lastState_;
    std::map<std::string, PlannerSnapshot::Instant> allowedUntil_;
    int allowsUsed_ = 0;
    // The note on screen, by the number it was shown under; none while no note is up.
    std::optional<std::uint64_t> panel_;
    std::uint64_t notesShown_ = 0;
    std::optional<ShieldNote> note_;
    std::optional<std::string> noteFor_;
    std::optional<morvane::TimerId> siteTimer_;
    std::map<std::string, std::shared_ptr<ScriptRunner::Script>> scripts_;
    // Delayed steps hold this weakly: once the shield is gone they do nothing.
    std::shared_ptr<DistractionShield*> self_;
};

}  // namespace talvor
