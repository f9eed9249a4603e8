#pragma once

// FocusGuard/: the distraction shield (this header) and its settings (ShieldSettings), the idle
// watcher (IdleWatcher) and quick add from highlighted text (SelectionQuickAdd).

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
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/DesktopApplications.h"
#include "Platform/NotePanel.h"
#include "Platform/ScriptRunner.h"

namespace talvor {

// The note shown when the shield hides or quits a blocked application: why, how long, and the
// way back. Its detail line follows the snapshot and the clock while it is shown.
struct ShieldNote {
    std::string appName;
    bool strict = false;
    bool canAllow = false;
    std::function<void()> back, allow;

    // "Steam is hidden until it ends (25:00 left)."; ends in "." without a snapshot.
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
// an application still running after its last request to quit is hidden. Learns the
// timer only from snapshots; changes nothing in the planner. Main loop only.
//
// On Linux no browser lets another program read or rewrite its tab: over the headless script
// runner the site check finds nothing to act on.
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
    void update(const std::optional<PlannerSnapshot>& snapshot, const SnapshotFacts& facts) override;

    // One blocked application, known by its identifier (compared exactly).
    struct BlockedApp {
        std::string bundleId, name;
        friend bool operator==(const BlockedApp&, const BlockedApp&) = default;
    };

    // The blocked applications under "shieldApps": the UTF-8 text of a compact JSON array of
    // {"bundleId","name"}; missing or undecodable as a whole reads as the empty list.
    [[nodiscard]] static std::vector<BlockedApp> apps(const Defaults& defaults);
    static void setApps(Defaults& defaults, const std::vector<BlockedApp>& apps);
    // The blocked sites under "shieldSites": empty unless every member is a text.
    [[nodiscard]] static std::vector<std::string> sites(const Defaults& defaults);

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
    // The first site that is the address's host or a parent of it, as stored; none for an
    // address without a host.
    [[nodiscard]] static std::optional<std::string> blockedSite(std::string_view address,
                                                                const std::vector<std::string>& sites);
    // The scripts that read and replace the address of a browser's front tab.
    [[nodiscard]] static std::string readScript(const Browser& browser);
    [[nodiscard]] static std::string writeScript(const Browser& browser, std::string_view pageAddress);

    // The page put in place of a blocked site: "__SITE__" is the site, "__SECS__" the whole
    // seconds it counts down by style animations alone, then it shows "done".
    static const char* const sessionPageHTML;
    // The page as a data: address (standard Base64, no line breaks); seconds below 1 count 1.
    [[nodiscard]] static std::string sessionPage(std::string_view site, long long secondsLeft);

private:
    [[nodiscard]] bool focusing() const;
    [[nodiscard]] bool strict() const;
    [[nodiscard]] bool allowed(const std::string& bundleId) const;
    void activated(const std::optional<std::string>& bundleId, std::optional<std::int64_t> processId);
    void hide(const RunningApplication& app, int attempt);
    void quit(const RunningApplication& app, int attempt);
    void allow(const std::string& bundleId);
    void recheck(const std::string& bundleId);
    void showNote(const std::string& bundleId);
    void closeNote();
    void refreshNote();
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
