/*
 * Builds a complete card from the web controller's current snapshot at each drawing, and keeps one
 * background task that follows the music player the snapshot names. Drawing also steers that task:
 * card first compares the wanted player with the one being polled and swaps the task when they
 * differ. Answers from the player land in track_ through setTrack, which asks the owner to draw
 * again. The tasks hold a plain pointer to the view, so shared flags tell them when they may no
 * longer touch it.
 */
#include "App/Features/FloatingTimer/FloatingTimerView.h"

#include <algorithm>
#include <cmath>

#include "App/Services/MacSettings.h"
#include "App/Timer/StudyTimer.h"
#include "App/Timer/TimerPickers.h"
#include "App/Timer/TimerScripts.h"
#include "App/Web/PageDestinations.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/Palette.h"

namespace talvor {

namespace {

using Item = FloatingTimerCard::Item;

constexpr morvane::MainLoop::Duration kPollInterval{2000};
// A player takes a moment to change its song after a command.
constexpr morvane::MainLoop::Duration kCommandSettle{300};

bool is(const decoding::Text& text, std::string_view word) {
    return std::string_view(text) == word;
}

Item separator() {
    return Item{"", true, true, nullptr};
}

// The order decides: a ringing timer outranks its state, and a paused break reads "Paused", not
// "Break".
std::string header(const PlannerSnapshot::Timer& timer) {
    if (timer.ringing) return "Time\u2019s up";
    if (is(timer.state, "paused")) return "Paused";
    if (is(timer.kind, "break")) return "Break";
    return "Session";
}

}  // namespace

FloatingTimerView::FloatingTimerView(Services services) : services_(std::move(services)) {
    // Without a decoder there is no artwork store, and the music row is drawn without a picture.
    // The callback redraws the card once a load ends, so that the picture is asked for again.
    if (services_.pictures)
        art_.emplace(*services_.pictures, [this] {
            if (services_.changed) services_.changed();
        });
}

FloatingTimerView::~FloatingTimerView() {
    *gone_ = true;
    // The flag is set before the cancel, so that the task finds it set whenever it next runs.
    if (poll_) {
        *poll_->cancelled = true;
        poll_->task.cancel();
    }
}

// The share of the time already gone, kept within 0 and 1: 375 seconds left of 1500 gives 0.75.
// More time left than the total gives 0, and a negative rest gives 1.
double FloatingTimerView::progress(std::int64_t secondsLeft, double total) {
    // Written as a negation so that a total that is not a number is turned away along with zero
    // and negative ones.
    if (!(total > 0)) return 0;
    const double value = 1 - double(secondsLeft) / total;
    if (std::isnan(value) || value < 0) return 0;
    return std::min(value, 1.0);
}

std::string FloatingTimerView::title(const PlannerSnapshot& snapshot) {
    if (!snapshot.timer.sessionTitle.empty()) return snapshot.timer.sessionTitle;
    if (!snapshot.timer.asgnTitle.empty()) return snapshot.timer.asgnTitle;
    return "\u2014";
}

// The pointer leads into the web controller's own snapshot, so use it at once and don't keep it
// across a wait.
const PlannerSnapshot* FloatingTimerView::usableSnapshot() const {
    const std::optional<PlannerSnapshot>& snapshot = services_.web.snapshot.get();
    if (!snapshot || !snapshot->signedIn || snapshot->locked) return nullptr;
    return &*snapshot;
}

// The empty text means no music is to be followed; it also serves as the key of an idle poll.
std::string FloatingTimerView::musicApp() const {
    const PlannerSnapshot* snapshot = usableSnapshot();
    if (!snapshot || MacSettings::floatingMusic(services_.defaults) == "off") return "";
    return snapshot->timer.music;
}

bool FloatingTimerView::showsHeader() const {
    const std::string style = MacSettings::floatingMusic(services_.defaults);
    // Every style other than "row" and "off" puts the song in the header, so header and row never
    // show together.
    return style != "row" && style != "off" && !musicApp().empty() && track_;
}

bool FloatingTimerView::showsRow() const {
    return MacSettings::floatingMusic(services_.defaults) == "row" && !musicApp().empty() && track_;
}

FloatingTimerCard FloatingTimerView::card(bool dark) {
    // Each drawing brings the poll in line with the snapshot and the preference, so a change of
    // either takes effect at the next card.
    followMusicApp();
    FloatingTimerCard card;
    card.dark = dark;
    // showsRow is false without a usable snapshot, so the sign-in card has the plain height.
    card.height = showsRow() ? kHeightWithRow : kHeight;
    card.drag = services_.drag;
    const PlannerSnapshot* snapshot = usableSnapshot();
    if (!snapshot) {
        card.signInText = kSignIn;
        return card;
    }
    const PlannerSnapshot& s = *snapshot;
    const PlannerSnapshot::Timer& timer = s.timer;
    const std::int64_t left = s.secondsLeft(services_.clock.now());
    card.header = header(timer);
    card.accent = is(timer.kind, "break") ? palette::greenFor(dark) : palette::indigoFor(dark);
    // A timer that is not ready shows a bar at least 3 wide, so a fresh start is visible; a ready
    // one shows none.
    card.barWidth = is(timer.state, "ready") ? 0 : std::max(3.0, kWidth * progress(left, timer.total));
    card.barOpacity = is(timer.state, "paused") ? 0.45 : 1;
    card.title = title(s);

    const TimerPickers::ClassPicker classes = TimerPickers::classPicker(s);
    card.className = classes.name;
    card.classDot = classes.dot;
    card.classHelp = classes.help;
    WebController& web = services_.web;
    // An empty id stands for the "none" choice, here and in the assignment menu.
    card.classMenu.push_back({classes.none.title, true, false, [&web] { TimerPickers::setClass(web, ""); }});
    card.classMenu.push_back(separator());
    for (const TimerPickers::Entry& entry : classes.entries)
        card.classMenu.push_back(
            {entry.title, true, false, [&web, id = entry.id] { TimerPickers::setClass(web, id); }});
    if (!timer.asgnChoices.empty()) {
        const TimerPickers::AssignmentPicker assignments = TimerPickers::assignmentPicker(timer);
        card.assignmentHelp = assignments.help;
        card.assignmentMenu.push_back(
            {assignments.none.title, true, false, [&web] { TimerPickers::pickAssignment(web, ""); }});
        card.assignmentMenu.push_back(separator());
        for (const TimerPickers::Entry& entry : assignments.entries)
            card.assignmentMenu.push_back(
                {entry.title, true, false, [&web, id = entry.id] { TimerPickers::pickAssignment(web, id); }});
    }

    // A ringing timer shows zero whatever the count of seconds left says.
    card.time = timer.ringing ? "00:00" : StudyTimer::clockText(left);
    card.open = {"arrow.up.left.and.arrow.down.right", "Open the timer in Planner", [this] { openTimer(); }};
    // Only the pointer is captured, so the script must be a constant that outlives the card.
    auto call = [&web = services_.web](const char* script) { return [&web, script] { web.callIfReady(script); }; };
    if (timer.ringing) {
        card.main = {"bell.slash.fill", "Stop alarm", call(TimerScripts::kStopAlarm)};
    } else if (is(timer.state, "running")) {
        card.main = {"pause.fill", "Pause", call(TimerScripts::kToggle)};
    } else if (is(timer.state, "paused")) {
        card.main = {"play.fill", "Resume", call(TimerScripts::kToggle)};
    } else {
        card.main = {"play.fill", "Start", call(TimerScripts::kToggle)};
    }

    if (timer.ringing && timer.canMore) {
        card.moreMenu.push_back({"Five More Minutes", true, false, call(TimerScripts::kMore)});
        card.moreMenu.push_back(separator());
    }
    // Paused counts as running here: ending and discarding are open in every state but "ready".
    const bool running = !is(timer.state, "ready");
    card.moreMenu.push_back({"End and Count the Minutes", running, false, call(TimerScripts::kEnd)});
    card.moreMenu.push_back({"Discard", running, false, call(TimerScripts::kDiscard)});
    card.moreMenu.push_back(separator());
    card.moreMenu.push_back({"Open Timer in Planner", true, false, [this] { openTimer(); }});
    card.moreMenu.push_back({"Hide Floating Timer", true, false, services_.close});

    if (track_ && showsHeader()) card.headerSong = song(*track_);
    if (track_ && showsRow()) {
        card.musicRow = song(*track_);
        // The first ask starts the load and gives no picture; the redraw at its end picks the
        // picture up.
        if (track_->art && art_) card.musicRow->artwork = art_->picture(*track_->art);
    }
    return card;
}

FloatingTimerCard::Song FloatingTimerView::song(const StudyMusic::Track& track) {
    FloatingTimerCard::Song song;
    song.playing = track.playing;
    song.symbol = track.playing ? "waveform" : "pause.fill";
    song.help = track.name + " \u00B7 " + track.artist;
    // Without an artist the name stands alone, which avoids a dangling separator dot.
    song.text = track.artist.empty() ? track.name : song.help;
    song.name = track.name;
    song.artist = track.artist;
    song.art = track.art;
    auto command = [this](const char* name) { return [this, name] { musicCommand(name); }; };
    song.menu = {{track.playing ? "Pause Music" : "Play Music", true, false, command("playpause")},
                 {"Next Song", true, false, command("next")},
                 {"Previous Song", true, false, command("previous")}};
    song.buttons = {{"backward.fill", "Previous song", command("previous")},
                    {track.playing ? "pause.fill" : "play.fill", track.playing ? "Pause music" : "Play music",
                     command("playpause")},
                    {"forward.fill", "Next song", command("next")}};
    return song;
}

void FloatingTimerView::setTrack(std::optional<StudyMusic::Track> track) {
    track_ = std::move(track);
    if (services_.changed) services_.changed();
}

void FloatingTimerView::followMusicApp() {
    std::string key = musicApp();
    // The card is drawn far more often than the player changes; keeping a poll with the same key
    // stops each drawing from starting a new one.
    if (poll_ && poll_->key == key) return;
    if (poll_) {
        *poll_->cancelled = true;
        poll_->task.cancel();
    }
    // Each poll gets a flag of its own, so ending the old one leaves its successor running.
    auto cancelled = std::make_shared<bool>(false);
    // The key is copied into the task here, before the next line moves it away.
    morvane::TaskHandle<void> task = morvane::spawn(pollMusic(this, key, cancelled));
    poll_.emplace(Poll{std::move(key), std::move(cancelled), std::move(task)});
}

morvane::Task<void> FloatingTimerView::pollMusic(FloatingTimerView* self, std::string key,
                                                 std::shared_ptr<bool> cancelled) {
    if (*cancelled) co_return;
    if (key.empty()) {
        // With no player to follow, a leftover song is cleared once. The task then ends, but its
        // record stays, so the empty key is not started again.
        if (self->track_) self->setTrack(std::nullopt);
        co_return;
    }
    StudyMusic& music = self->services_.music;
    while (!*cancelled) {
        // A hidden panel asks the player nothing, yet the loop goes on sleeping and resumes by
        // itself once the panel shows.
        if (self->services_.panelVisible()) {
            std::optional<StudyMusic::Track> answer = co_await music.nowPlaying(key);
            // The view may have been destroyed during the wait, so the flag is tested before self
            // is used again.
            if (*cancelled) co_return;
            // Only a changed answer is passed on, which spares a redraw at every poll.
            if (answer != self->track_) self->setTrack(std::move(answer));
        }
        const bool slept = co_await morvane::sleep(kPollInterval);
        (void)slept;  // a cancelled sleep ends the loop at its test
    }
}

void FloatingTimerView::musicCommand(const std::string& command) {
    // The player is settled at the click, so a later change of the setting does not redirect this
    // command.
    morvane::spawn(runCommand(this, musicApp(), command, gone_));
}

morvane::Task<void> FloatingTimerView::runCommand(FloatingTimerView* self, std::string key, std::string command,
                                                  std::shared_ptr<bool> gone) {
    // Taken before the first wait: from then on self may be gone, and only the flag test at the
    // end allows its use. The music service itself must outlive the command.
    StudyMusic& music = self->services_.music;
    co_await music.control(key, command);
    const bool slept = co_await morvane::sleep(kCommandSettle);
    (void)slept;
    // Asked at once rather than left to the next poll, so the card follows the button sooner.
    std::optional<StudyMusic::Track> answer = co_await music.nowPlaying(key);
    if (!*gone) self->setTrack(std::move(answer));
}

void FloatingTimerView::openTimer() {
    if (services_.showMainWindow) services_.showMainWindow();
    morvane::spawn(services_.web.callWhenReady(PageDestinations::kStudyTimer));
}

}  // namespace talvor
