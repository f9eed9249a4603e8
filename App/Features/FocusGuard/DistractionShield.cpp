/*
 * Keeps blocked applications and sites out of the way during a focus period, turning planner
 * snapshots, desktop activations and loop timers into hide, quit and script calls. `update` starts
 * the sweep and the site watch, `activated` handles an application coming to the front, and both
 * go through `keepAway` into loops that look the process up again before each step. `focusing` is
 * the gate for that work and is read afresh, so a pause or a changed setting stops steps already
 * queued. Allowances, the current note and the cached scripts are shared state without locks, so
 * everything must stay on the main loop. Call `install` after construction, or activations go
 * unnoticed.
 */
#include "App/Features/FocusGuard/DistractionShield.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include <unicode/uchar.h>

#include "App/Services/MacSettings.h"
#include "App/Services/ShellDefaults.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "Platform/Palette.h"
#include "Shared/TextRules.h"

namespace talvor {

namespace {

// Letters and numbers of any script pass, so international domains are accepted, while "@", spaces
// and underscores fail. Empty text passes too; `domain` turns it away by its test for a dot.
bool allowedCharacters(const std::string& text) {
    for (std::size_t position = 0; position < text.size();) {
        // `nextScalar` moves `position` past the character it reads, which is why the loop header
        // has no step of its own.
        const auto scalar = static_cast<UChar32>(morvane::text::nextScalar(text, position));
        if (scalar == '.' || scalar == '-') continue;
        if (!(U_GET_GC_MASK(scalar) & (U_GC_L_MASK | U_GC_N_MASK))) return false;
    }
    return true;
}

// An IPv4 address in the IPv6 form that maps it, as the URL parser writes "[::ffff:127.0.0.1]"
// ("[::ffff:7f00:1]"): the dotted address the browser reaches; none for any other host.
std::optional<std::string> mappedIPv4(std::string_view host) {
    constexpr std::string_view prefix = "[::ffff:";
    if (!host.starts_with(prefix) || !host.ends_with(']')) return std::nullopt;
    // Drops the prefix and the closing bracket: "[::ffff:7f00:1]" leaves "7f00:1".
    const std::string_view pieces = host.substr(prefix.size(), host.size() - prefix.size() - 1);
    const std::size_t colon = pieces.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // Reads one group of one to four hex digits and demands that the whole group is used. A
    // further colon in the low group therefore fails here, so longer IPv6 forms are not taken for
    // mapped ones.
    const auto piece = [](std::string_view digits) -> std::optional<unsigned> {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || digits.size() > 4 || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return value;
    };
    const std::optional<unsigned> high = piece(pieces.substr(0, colon)), low = piece(pieces.substr(colon + 1));
    if (!high || !low) return std::nullopt;
    return std::to_string(*high >> 8) + "." + std::to_string(*high & 0xff) + "." + std::to_string(*low >> 8) + "." +
           std::to_string(*low & 0xff);
}

}  // namespace

// All or nothing: an item that is not an object, or lacks either string, empties the whole result
// instead of being left out. Callers then see no blocked applications.
std::vector<DistractionShield::BlockedApp> DistractionShield::apps(const Defaults& defaults) {
    const Defaults::Data data = ShellDefaults::shieldApps(defaults);
    const std::optional<morvane::JSONValue> list = morvane::JSONParser::parseOrNothing(
        morvane::text::decodeUTF8({reinterpret_cast<const char*>(data.data()), data.size()}));
    if (!list || !list->arrayValue()) return {};
    std::vector<BlockedApp> apps;
    for (const morvane::JSONValue& item : *list->arrayValue()) {
        const auto object = item.objectValue();
        if (!object) return {};
        const auto bundleId = (*object)["bundleId"];
        const auto name = (*object)["name"];
        if (!bundleId || !name || !bundleId->stringValue() || !name->stringValue()) return {};
        apps.push_back({*bundleId->stringValue(), *name->stringValue()});
    }
    return apps;
}

// Writes the form that `apps` reads back, so the two keys must stay the same in both. Order and
// duplicates are kept as given.
void DistractionShield::setApps(Defaults& defaults, const std::vector<BlockedApp>& apps) {
    morvane::JSONValue::Array list;
    for (const BlockedApp& app : apps)
        list.push_back(morvane::JSONValue(morvane::JSONObject{{"bundleId", app.bundleId}, {"name", app.name}}));
    const std::string text = morvane::JSONValue(std::move(list)).description();
    ShellDefaults::shieldApps.set(defaults, Defaults::Data(text.begin(), text.end()));
}

std::optional<std::string> DistractionShield::domain(std::string_view typed) {
    const std::string wellFormed = morvane::text::decodeUTF8(typed);
    std::string text = morvane::text::toLower(trimmedWhiteSpace(wellFormed));
    if (const std::size_t scheme = text.find("://"); scheme != std::string::npos) text.erase(0, scheme + 3);
    if (const std::size_t cut = text.find_first_of("/?#:"); cut != std::string::npos) text.resize(cut);
    if (text.starts_with("www.")) text.erase(0, 4);
    // The search for a dot comes first on purpose: it fails on empty text, so `front` and `back`
    // are never called on an empty string.
    if (text.find('.') == std::string::npos || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string::npos || !allowedCharacters(text))
        return std::nullopt;
    return text;
}

std::optional<std::string> DistractionShield::blockedSite(std::string_view address,
                                                          const std::vector<std::string>& sites) {
    // The source of a page is the page's site, as the browser shows it.
    constexpr std::string_view source = "view-source:";
    if (address.size() > source.size() && morvane::text::toLower(address.substr(0, source.size())) == source)
        address.remove_prefix(source.size());
    const auto url = morvane::WebURL::parse(address);
    if (!url || url->host.empty()) return std::nullopt;
    std::string host = mappedIPv4(url->host).value_or(morvane::text::toLower(url->host));
    // Browsers load "example.org." as the site itself.
    if (host.ends_with('.')) host.pop_back();
    for (const std::string& site : sites) {
        if (host == site) return site;
        // A parent domain counts only at a label boundary. With the site "example.org" (11
        // characters), "m.example.org" (13) has a dot at index 1 and matches, while
        // "badexample.org" (14) has "d" at index 2 and does not. The size test comes first, so the
        // index cannot wrap below zero.
        if (host.size() > site.size() && host.ends_with(site) && host[host.size() - site.size() - 1] == '.')
            return site;
    }
    return std::nullopt;
}

// Without a window the script returns empty text, as there is no front window to ask for a tab.
// The timeout limits how long a browser that does not answer can hold up the script.
std::string DistractionShield::readScript(const Browser& browser) {
    return "tell application id \"" + std::string(browser.bundleId) +
           "\"\n"
           "  with timeout of 2 seconds\n"
           "    if (count of windows) is 0 then return \"\"\n"
           "    return URL of " +
           std::string(browser.tabProperty) +
           " of front window\n"
           "  end timeout\n"
           "end tell";
}

// The address goes between double quotes without escaping, so it must contain no quote or
// backslash. The data: address built by `sessionPage` has neither, its body being Base64.
std::string DistractionShield::writeScript(const Browser& browser, std::string_view pageAddress) {
    return "tell application id \"" + std::string(browser.bundleId) +
           "\"\n"
           "  with timeout of 2 seconds\n"
           "    set URL of " +
           std::string(browser.tabProperty) + " of front window to \"" + std::string(pageAddress) +
           "\"\n"
           "  end timeout\n"
           "end tell";
}

// clang-format off
const char* const DistractionShield::sessionPageHTML =
    "<!doctype html>\n"
    "<html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
    "<title>__SITE__ is blocked</title>\n"
    "<style>\n"
    ":root{color-scheme:light dark}\n"
    "@property --t{syntax:'<integer>';inherits:true;initial-value:0}\n"
    "@property --m{syntax:'<integer>';inherits:true;initial-value:0}\n"
    "@property --s{syntax:'<integer>';inherits:true;initial-value:0}\n"
    "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
    "font:16px -apple-system,BlinkMacSystemFont,sans-serif;background:#f5f5f7;color:#1d1d1f}\n"
    "main{max-width:440px;padding:32px;text-align:center;display:grid}\n"
    "main>section{grid-area:1/1}\n"
    "h1{font-size:26px;margin:0 0 10px}\n"
    "p{margin:0;color:#6e6e73;line-height:1.45}\n"
    "a{color:#4f46e5}\n"
    ".left{font-size:48px;font-weight:600;color:#4f46e5;font-variant-numeric:tabular-nums;margin:24px 0 8px;"
    "animation:count __SECS__s linear forwards;"
    "--m:calc((var(--t) - 30) / 60);--s:calc(var(--t) - var(--m) * 60);"
    "counter-reset:m var(--m) s var(--s)}\n"
    ".left::after{content:counter(m) \":\" counter(s,decimal-leading-zero)}\n"
    "@keyframes count{from{--t:__SECS__}to{--t:0}}\n"
    ".running{animation:hide 0s linear __SECS__s forwards}\n"
    ".done{visibility:hidden;animation:show 0s linear __SECS__s forwards}\n"
    "@keyframes hide{to{visibility:hidden}}\n"
    "@keyframes show{to{visibility:visible}}\n"
    "@media (prefers-color-scheme:dark){body{background:#1c1c1e;color:#f5f5f7}p{color:#a1a1a6}.left,a{color:#8b85ff}}\n"
    "</style></head>\n"
    "<body><main>\n"
    "<section class=\"running\"><h1>You\u2019re in a study session</h1>"
    "<p>__SITE__ is blocked until your session ends.</p>"
    "<div class=\"left\" role=\"timer\"></div>"
    "<p>left. Pausing or ending the timer opens it again.</p></section>\n"
    "<section class=\"done\"><h1>Session done</h1>"
    "<p>Nice work. __SITE__ is open again.</p>"
    "<p style=\"margin-top:16px\"><a href=\"https://__SITE__\">Go to __SITE__</a></p></section>\n"
    "</main></body></html>\n";
// clang-format on

namespace {

// The search goes on behind the inserted value, so a value that itself contains the placeholder is
// not expanded again and the loop ends.
std::string replacedAll(std::string text, std::string_view placeholder, std::string_view value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// The HTML escape, with the apostrophe and "=" too: no quoting of the page's can be broken.
std::string siteForHTML(std::string_view site) {
    std::string out;
    // Works on the text already escaped, so the "&" of the two entities added here is not escaped
    // a second time.
    for (const char c : morvane::text::escapeHTML(site)) {
        if (c == '\'')
            out += "&#39;";
        else if (c == '=')
            out += "&#61;";
        else
            out += c;
    }
    return out;
}

}  // namespace

// The page counts down without a script: `--t` runs from the seconds given to 0, and the minutes
// are (t - 30) / 60 rounded to the nearest integer, which amounts to rounding t / 60 down. So 90
// gives 1 minute and 30 seconds, and 59 gives 0 and 59. The same number delays the switch from the
// "running" section to the "done" one.
std::string DistractionShield::sessionPage(std::string_view site, long long secondsLeft) {
    // `domain` stores only safe sites, but a hand-edited preferences file stores anything.
    std::string page = replacedAll(sessionPageHTML, "__SITE__", siteForHTML(site));
    page = replacedAll(std::move(page), "__SECS__", std::to_string(std::max(secondsLeft, 1LL)));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
    return "data:text/html;charset=utf-8;base64," + morvane::PlannerCrypto::base64({bytes, page.size()});
}

namespace {

bool is(std::string_view text, std::string_view word) {
    return morvane::text::equal(text, word);
}

// What the note says became of the application: gentle mode only ever hides it.
const char* standing(bool strict, ShieldNote::Outcome outcome) {
    // Gentle mode does not look at the outcome, so a gentle note keeps its wording however the
    // hiding goes.
    if (!strict) return " is hidden until it ends";
    switch (outcome) {
        case ShieldNote::Outcome::closed:
            return " is closed until it ends";
        case ShieldNote::Outcome::hidden:
            return " is hidden until it ends";
        case ShieldNote::Outcome::asked:
            return " was asked to quit";
        case ShieldNote::Outcome::asking:
            break;
    }
    return " is asking you something, so it stays open";
}

}  // namespace

std::string ShieldNote::detail(const std::optional<PlannerSnapshot>& snapshot, PlannerSnapshot::Instant now) const {
    std::string line = appName + standing(strict, outcome);
    if (!snapshot) return line + ".";
    const std::int64_t left = snapshot->secondsLeft(now);
    char time[48];
    // Minutes are not carried into hours: 1500 seconds read "25:00" and 5400 read "90:00".
    std::snprintf(time, sizeof time, "%02lld:%02lld", static_cast<long long>(left / 60),
                  static_cast<long long>(left % 60));
    return line + " (" + time + " left).";
}

NoteView ShieldNote::view(const std::optional<PlannerSnapshot>& snapshot, PlannerSnapshot::Instant now) const {
    NoteView note;
    note.symbol = "hand.raised.fill";
    note.symbolColor = palette::indigo;
    note.title = "You\u2019re in a study session";
    note.detail = detail(snapshot, now);
    if (canAllow) note.buttons.push_back({strict ? "5 More Minutes" : "Allow for 5 Minutes", false, allow});
    note.buttons.push_back({"Back to Work", true, back});
    note.width = 360;
    note.symbolPoints = 24;
    return note;
}

// Has to be constructed on the loop it will use, since `loop_` is taken from `MainLoop::current`.
// `self_` holds a pointer to this object; callbacks keep only a weak reference to it, which
// expires with the shield.
DistractionShield::DistractionShield(Services services)
    : services_(std::move(services)),
      loop_(morvane::MainLoop::current()),
      self_(std::make_shared<DistractionShield*>(this)) {
    // The note's countdown follows the page's snapshot and the one-second clock.
    std::weak_ptr<DistractionShield*> weak = self_;
    const auto refresh = [weak] {
        if (auto self = weak.lock()) (*self)->refreshNote();
    };
    services_.web.snapshot.observe(refresh);
    services_.clock.observe(refresh);
}

// Only the repeating timer is cancelled here. The one-shot steps may still fire, but find their
// weak reference expired and return.
DistractionShield::~DistractionShield() {
    stopSiteWatch();
}

void DistractionShield::install() {
    std::weak_ptr<DistractionShield*> weak = self_;
    services_.applications.observeActivations(
        [weak](std::optional<std::string> bundleId, std::optional<std::int64_t> processId) {
            if (auto self = weak.lock()) (*self)->activated(bundleId, processId);
        });
}

// A focus period needs all of this at once: the setting on, a snapshot, a signed-in and unlocked
// planner, and a running timer that is not a break. Without a snapshot the answer is no, so
// nothing is blocked before the first one arrives.
bool DistractionShield::focusing() const {
    if (!MacSettings::shieldOn(services_.defaults)) return false;
    const std::optional<PlannerSnapshot>& snapshot = services_.web.snapshot.get();
    return snapshot && snapshot->signedIn && !snapshot->locked && is(snapshot->timer.state, "running") &&
           !is(snapshot->timer.kind, "break");
}

bool DistractionShield::strict() const {
    return MacSettings::shieldStrict(services_.defaults);
}

// The end is exclusive: at the very instant stored, the allowance is already over. An expired
// entry may stay in the map without effect.
bool DistractionShield::allowed(const std::string& bundleId) const {
    const auto until = allowedUntil_.find(bundleId);
    return until != allowedUntil_.end() && until->second > services_.wallClock.now();
}

void DistractionShield::activated(const std::optional<std::string>& bundleId, std::optional<std::int64_t> processId) {
    if (!bundleId || !focusing()) return;
    // Checks a browser at once on activation instead of waiting for the next tick of the watch. It
    // does not return afterwards, because the browser may itself be on the blocked list.
    for (const Browser& browser : browsers)
        if (browser.bundleId == *bundleId) {
            checkFrontTab();
            break;
        }
    const std::vector<BlockedApp> blocked = apps(services_.defaults);
    if (std::none_of(blocked.begin(), blocked.end(), [&](const BlockedApp& app) { return app.bundleId == *bundleId; }))
        return;
    if (allowed(*bundleId) || !processId) return;
    const std::optional<RunningApplication> app = services_.applications.application(*processId);
    if (!app || app->foreign) return;
    // Comes before the note, so that in strict mode the first request to quit has been dealt with
    // by the time `showNote` reads the outcome.
    keepAway(*app);
    // A note already up for this application is neither replaced nor restarted.
    if (panel_ && noteFor_ == bundleId) return;
    showNote(*bundleId);
}

void DistractionShield::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    const std::optional<std::string> state =
        snapshot ? std::optional<std::string>(std::string(snapshot->timer.state)) : std::nullopt;
    if (state && is(*state, "running")) {
        // Only the change into "running" counts. Later snapshots of the same run must not clear
        // allowances the student has been given meanwhile.
        if ((!lastState_ || !is(*lastState_, "running")) && focusing()) {
            // A focus period begins: every allowance ends, and what already runs is swept.
            allowedUntil_.clear();
            allowsUsed_ = 0;
            std::set<std::string> blocked;
            for (const BlockedApp& app : apps(services_.defaults)) blocked.insert(app.bundleId);
            // The sweep itself puts up no note; notes come from `activated` and `recheck`.
            for (const RunningApplication& app : services_.applications.running())
                if (blocked.contains(app.id)) keepAway(app);
        }
    } else {
        closeNote();
    }
    // Looked at again with every snapshot, so a change to the sites takes effect with the next
    // one. The test for an existing timer keeps a second watch from being started beside the
    // first.
    if (focusing() && !ShellDefaults::shieldSites(services_.defaults).empty()) {
        if (!siteTimer_) startSiteWatch();
    } else {
        stopSiteWatch();
    }
    // Set last, because the test for a new period above compares against the state before this
    // snapshot.
    lastState_ = state;
}

bool DistractionShield::quits(const RunningApplication& app) const {
    // Closing a window whose process cannot be told might close someone else's: hidden.
    return strict() && !app.terminal && !app.ownerUntold;
}

void DistractionShield::keepAway(const RunningApplication& app) {
    if (app.foreign) return;
    if (quits(app))
        quit(app, 0);
    else
        hide(app, 0);
}

// Asks again until the desktop reports the application hidden, since one request may not take
// while it is still coming to the front. The first goes out after 100 ms and the rest 150 ms
// apart, so the fifteenth and last comes after 100 + 14 × 150 = 2200 ms.
void DistractionShield::hide(const RunningApplication& app, int attempt) {
    const std::optional<RunningApplication> now = services_.applications.application(app.processId);
    if (!now || now->foreign || now->terminated || now->hidden || attempt >= kHideAttempts || !focusing()) return;
    std::weak_ptr<DistractionShield*> weak = self_;
    loop_.after(attempt == 0 ? kFirstHide : kNextHide, [weak, app, attempt] {
        auto self = weak.lock();
        if (!self) return;
        DistractionShield& shield = **self;
        // The state is looked up again because the application may have ended or been hidden
        // during the delay.
        const std::optional<RunningApplication> now = shield.services_.applications.application(app.processId);
        if (!now || now->foreign || now->terminated || now->hidden || !shield.focusing()) return;
        // Ends a loop still pending when the student pressed the allow button; otherwise it would
        // hide the application just brought back.
        if (shield.allowed(now->id)) return;
        shield.services_.applications.hide(*now);
        shield.noteFollows(now->id);
        shield.hide(*now, attempt + 1);
    });
}

void DistractionShield::quit(const RunningApplication& app, int attempt, bool asking) {
    const std::optional<RunningApplication> now = services_.applications.application(app.processId);
    if (!now || now->foreign || now->terminated || !focusing()) {
        // Uses the identifier passed in, since `now` may be empty. This is how the note changes to
        // "closed" once the process is gone.
        noteFollows(app.id);
        return;
    }
    if (allowed(now->id)) return;
    // One that outlived every request to quit is hidden, as it would be without strict mode,
    // rather than left in front for the rest of the period.
    if (attempt >= kQuitAttempts) return hide(*now, 0);
    // A program that asks something of its own (whether to save its work, say) is asked no
    // more: a further request would press it again while the student has not answered.
    asking = asking || now->asking;
    // Attempts 0 to 9 make at most ten requests, 500 ms apart. The count goes on while a dialog is
    // open, so such an application is also handed to `hide` at attempt 10, about five seconds
    // after the start.
    if (!asking) services_.applications.terminate(*now);
    noteFollows(now->id);
    std::weak_ptr<DistractionShield*> weak = self_;
    // Takes copies, as the caller's reference may be gone by then. `asking` is handed on so that
    // once set it holds for the rest of the loop, even after the dialog closes.
    loop_.after(kNextQuit, [weak, app = *now, attempt, asking] {
        if (auto self = weak.lock()) (*self)->quit(app, attempt + 1, asking);
    });
}

void DistractionShield::allow(const std::string& bundleId) {
    // Counted over all applications, not for each one: in strict mode `showNote` offers the button
    // only while this is 0, and a new focus period resets it.
    ++allowsUsed_;
    // Recorded before the application is brought forward, so that the activation this causes finds
    // it allowed and does not hide it again.
    allowedUntil_[bundleId] = services_.wallClock.now() + kAllowance;
    closeNote();
    std::optional<RunningApplication> first;
    for (const RunningApplication& app : services_.applications.running())
        if (app.id == bundleId && !app.foreign) {
            first = app;
            break;
        }
    if (first) {
        services_.applications.unhide(*first);
        services_.applications.activate(*first);
    } else {
        // Quit in strict mode: launched again from where it is installed, when it is.
        services_.applications.open(bundleId);
    }
    std::weak_ptr<DistractionShield*> weak = self_;
    loop_.after(std::chrono::duration_cast<morvane::MainLoop::Duration>(kRecheck), [weak, bundleId] {
        if (auto self = weak.lock()) (*self)->recheck(bundleId);
    });
}

// A second after the allowance ran out, so that the loops' allowance test no longer holds.
void DistractionShield::recheck(const std::string& bundleId) {
    // Outside a focus period the expired entry is simply left; the start of the next period clears
    // the map.
    if (!focusing()) return;
    allowedUntil_.erase(bundleId);
    for (const RunningApplication& app : services_.applications.running()) {
        if (app.id != bundleId || app.foreign) continue;
        // In gentle mode a hidden application is already where it should be. In strict mode being
        // hidden is not enough, and it goes on to be quit.
        if (!quits(app) && app.hidden) continue;
        // Only an application that was in front gets a note; one in the background is put away
        // without interrupting the student.
        const bool wasActive = app.active;
        keepAway(app);
        if (wasActive) showNote(bundleId);
    }
}

void DistractionShield::showNote(const std::string& bundleId) {
    closeNote();
    noteFor_ = bundleId;
    // Stands in when the application is no longer on the list, which can happen since `recheck`
    // works from the identifier alone.
    std::string name = "That app";
    for (const BlockedApp& app : apps(services_.defaults))
        if (app.bundleId == bundleId) {
            name = app.name;
            break;
        }
    const bool strictMode = strict();
    std::weak_ptr<DistractionShield*> weak = self_;
    // The fields are filled by position, and `back` and `allow` have the same type: swapping the
    // two would compile and exchange what the buttons do. `back` merely closes the note, while any
    // hiding or quitting under way continues.
    note_ = ShieldNote{std::move(name),
                       strictMode,
                       !strictMode || allowsUsed_ == 0,
                       [weak] {
                           if (auto self = weak.lock()) (*self)->closeNote();
                       },
                       [weak, bundleId] {
                           if (auto self = weak.lock()) (*self)->allow(bundleId);
                       },
                       outcomeOf(bundleId)};
    services_.panel.show(note_->view(services_.web.snapshot.get(), services_.clock.get()));
    // Each note gets a new number. If note 2 replaces note 1 after three seconds, the timer of
    // note 1 fires at six, finds 2 in `panel_` and leaves it alone.
    const std::uint64_t shown = ++notesShown_;
    panel_ = shown;
    // Only this note closes after its six seconds; a later one keeps its own time.
    loop_.after(kNoteShown, [weak, shown] {
        auto self = weak.lock();
        if (self && (*self)->panel_ == shown) (*self)->closeNote();
    });
}

// Does nothing when no note is up, so callers need not check. `noteFor_` keeps its old value,
// which is why it is only meaningful together with `panel_`.
void DistractionShield::closeNote() {
    if (!panel_) return;
    services_.panel.close();
    panel_.reset();
    note_.reset();
}

void DistractionShield::refreshNote() {
    if (!panel_ || !note_) return;
    if (noteFor_ && note_->strict) note_->outcome = outcomeOf(*noteFor_);
    // Replaces the detail line alone; the title and the buttons stay as they were when the note
    // was shown.
    services_.panel.setDetail(note_->detail(services_.web.snapshot.get(), services_.clock.get()));
}

ShieldNote::Outcome DistractionShield::outcomeOf(const std::string& bundleId) const {
    // One identifier can have several processes. `hidden` starts true and holds only if it is true
    // of each of them, while a single one is enough for `asking`: one hidden and one visible with
    // a dialog gives "asking".
    bool running = false, hidden = true, asking = false;
    for (const RunningApplication& app : services_.applications.running()) {
        if (app.id != bundleId || app.foreign) continue;
        running = true;
        // A terminal is hidden, never asked, as gentle mode does with all.
        hidden = hidden && (app.hidden || app.terminal || app.ownerUntold);
        asking = asking || app.asking;
    }
    // Must be tested before `hidden`, which is still true when no process was found and would
    // report an ended application as hidden.
    if (!running) return ShieldNote::Outcome::closed;
    if (hidden) return ShieldNote::Outcome::hidden;
    return asking ? ShieldNote::Outcome::asking : ShieldNote::Outcome::asked;
}

// Called from the hide and quit loops on each round, so the panel is touched only when the outcome
// differs from the one shown.
void DistractionShield::noteFollows(const std::string& bundleId) {
    if (!panel_ || !note_ || !note_->strict || noteFor_ != bundleId) return;
    if (outcomeOf(bundleId) != note_->outcome) refreshNote();
}

void DistractionShield::startSiteWatch() {
    std::weak_ptr<DistractionShield*> weak = self_;
    // Expects no timer to be running, as `update` ensures: overwriting `siteTimer_` would lose the
    // identifier needed to cancel the earlier one.
    siteTimer_ = loop_.every(kSiteWatch, [weak] {
        if (auto self = weak.lock()) (*self)->checkFrontTab();
    });
    // The first check is made at once, so a blocked page already open does not stay for another
    // 1.5 seconds.
    checkFrontTab();
}

void DistractionShield::stopSiteWatch() {
    if (siteTimer_) loop_.cancel(*siteTimer_);
    siteTimer_.reset();
}

void DistractionShield::checkFrontTab() {
    const std::vector<std::string> blocked = ShellDefaults::shieldSites(services_.defaults);
    if (!focusing() || blocked.empty()) return;
    const std::optional<RunningApplication> front = services_.applications.frontmost();
    if (!front || front->id.empty()) return;
    const std::string& bundleId = front->id;
    const Browser* browser = nullptr;
    for (const Browser& row : browsers)
        if (row.bundleId == bundleId) {
            browser = &row;
            break;
        }
    if (!browser) return;
    // The read script is the same each time for a given browser, so it is stored under the
    // identifier. The write script carries a new page each time and is passed without a key.
    const std::optional<std::string> address = run(readScript(*browser), bundleId);
    if (!address) return;
    // Once replaced, the tab holds a data: address, which has no host, so later checks find no
    // site and do not restart the countdown page.
    const std::optional<BrowserExtensions::Page> page = pageFor(*address);
    if (!page) return;
    (void)run(writeScript(*browser, page->address), std::nullopt);
}

BrowserExtensions::Shield DistractionShield::siteWatch() const {
    const std::optional<PlannerSnapshot>& snapshot = services_.web.snapshot.get();
    // Sites and seconds are filled in even when the first field is false, so a caller has to go by
    // that field before using them.
    return {focusing(), ShellDefaults::shieldSites(services_.defaults),
            snapshot ? snapshot->secondsLeft(services_.wallClock.now()) : 0};
}

std::optional<BrowserExtensions::Page> DistractionShield::pageFor(std::string_view address) const {
    const std::vector<std::string> blocked = ShellDefaults::shieldSites(services_.defaults);
    // Tested here as well as in `checkFrontTab`, because the browsers' extension asks for pages by
    // a path of its own.
    if (!focusing() || blocked.empty()) return std::nullopt;
    const std::optional<std::string> site = blockedSite(address, blocked);
    if (!site) return std::nullopt;
    const std::optional<PlannerSnapshot>& snapshot = services_.web.snapshot.get();
    const std::int64_t left = snapshot ? snapshot->secondsLeft(services_.wallClock.now()) : 0;
    return BrowserExtensions::Page{*site, sessionPage(*site, left)};
}

std::optional<std::string> DistractionShield::run(const std::string& source,
                                                  const std::optional<std::string>& cacheKey) {
    std::shared_ptr<ScriptRunner::Script> script;
    if (cacheKey) {
        // A stored script is used as it was stored: its source is not compared again.
        if (const auto stored = scripts_.find(*cacheKey); stored != scripts_.end()) script = stored->second;
    }
    if (!script) {
        script = services_.scripts.prepare(source);
        // A script that could not be prepared is not stored, so the next check tries again. The
        // caller cannot tell this from a failed run: both give none.
        if (!script) return std::nullopt;
        if (cacheKey) scripts_[*cacheKey] = script;
    }
    ScriptRunner::Result result = services_.scripts.run(*script);
    if (result.failed) return std::nullopt;
    return std::move(result.text);
}

}  // namespace talvor
