/*
 * Rebuilds a description of the whole panel on each redraw and sends the window only what differs
 * from the last one. view() gathers it from the snapshot, the length row, Up Next and the clock;
 * redraw() splits off the dial and the fades, which can change by the frame, and compares the
 * rest. Two one-shot timers, for the dial and the fades, are armed again after a drawing while
 * there is motion left to show. Input returns through the handlers that actions() and events()
 * build.
 */
#include "App/MenuBar/MenuBarPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "App/MenuBar/LaunchAtLogin.h"
#include "App/MenuBar/TimerSection.h"
#include "App/Services/ShellDefaults.h"
#include "App/Timer/TimerPickers.h"
#include "Platform/Palette.h"

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kFrame{1000 / 30};
constexpr morvane::MainLoop::Duration kFadeFrame{16};

MenuBarPanelView::Button button(const TimerSection::Button& from, bool filled) {
    MenuBarPanelView::Button to;
    // Discard shows its symbol alone; its title is its accessible name.
    to.title = from.symbol == "trash" ? "" : from.title;
    to.symbol = from.symbol;
    to.help = from.help;
    to.filled = filled;
    to.returnKey = from.key == TimerSection::Button::Key::returnKey;
    to.escapeKey = from.key == TimerSection::Button::Key::escape;
    return to;
}

MenuBarPanelView::Picker picker(const TimerPickers::ClassPicker& from) {
    MenuBarPanelView::Picker to;
    to.label = from.name;
    to.dot = from.dot;
    to.classPicker = true;
    to.none = {from.none.id, from.none.title};
    for (const TimerPickers::Entry& entry : from.entries) to.entries.push_back({entry.id, entry.title});
    to.help = from.help;
    to.accessibilityLabel = from.accessibilityLabel;
    return to;
}

MenuBarPanelView::Picker picker(const TimerPickers::AssignmentPicker& from) {
    MenuBarPanelView::Picker to;
    to.label = from.title;
    to.secondary = from.secondary;
    to.none = {from.none.id, from.none.title};
    for (const TimerPickers::Entry& entry : from.entries) to.entries.push_back({entry.id, entry.title});
    to.help = from.help;
    to.accessibilityLabel = from.accessibilityLabel;
    return to;
}

// A click brings back only an id, so the item is looked up in the current snapshot. Null means it
// is no longer among the next items, and callers then skip the action. The pointer refers into the
// snapshot passed in and lasts no longer than it does.
const PlannerSnapshot::Item* itemOf(const PlannerSnapshot& snapshot, const std::string& id) {
    for (const PlannerSnapshot::Item& item : snapshot.next)
        if (std::string_view(item.id) == id) return &item;
    return nullptr;
}

}  // namespace

std::vector<std::string> MenuBarPanel::Services::unset() const {
    std::vector<std::string> names;
    for (const auto& [set, name] :
         {std::pair{bool(applyDockPolicy), "applyDockPolicy"},
          std::pair{bool(toggleFloatingTimer), "toggleFloatingTimer"},
          std::pair{bool(floatingTimerVisible), "floatingTimerVisible"}, std::pair{bool(openSettings), "openSettings"},
          std::pair{bool(checkForUpdates), "checkForUpdates"}, std::pair{bool(quit), "quit"},
          std::pair{bool(activate), "activate"}})
        if (!set) names.push_back(name);
    return names;
}

MenuBarPanel::MenuBarPanel(Dependencies dependencies)
    : web_(dependencies.web),
      window_(dependencies.window),
      beep_(dependencies.beep),
      defaults_(dependencies.defaults),
      loginItem_(dependencies.loginItem),
      clock_(dependencies.clock),
      zone_(dependencies.zone),
      locale_(dependencies.locale),
      services_(std::move(dependencies.services)),
      loop_(morvane::MainLoop::current()),
      state_([this](MenuBarPanelState::WindowId window) { return window_.isVisible(window); }),
      windows_(dependencies.windows),
      lengths_(web_, {[this] { window_.resignFocus(); }, [this] { redraw(); }}),
      upNext_(
          web_, windows_, beep_,
          {[this] { return window_.appearance().reduceMotion; }, [this] { redraw(); }, [this] { return onScreen(); }}),
      launchAtLogin_(loginItem_.isEnabled()) {
    window_.setHandlers(actions(), events());
    web_.snapshot.observe([this] {
        // The flash learns of the ringing before the redraw, so the drawing made for this snapshot
        // already shows it lit. Without a snapshot it keeps the last state it was told.
        if (web_.snapshot.get()) flash_.ringing(web_.snapshot.get()->timer.ringing);
        redraw();
    });
    web_.state.observe([this] { redraw(); });
    // Each second's drawing is for a panel on screen; opening it draws the time it opens at.
    clock_.now().observe([this] {
        if (onScreen()) redraw();
    });
    redraw();
}

MenuBarPanel::~MenuBarPanel() {
    for (const auto& timer : {dialTimer_, fadeTimer_})
        if (timer) loop_.cancel(*timer);
}

void MenuBarPanel::open() {
    redraw();
    window_.show();
}

bool MenuBarPanel::dark() const {
    return window_.appearance().dark;
}

// The absence of a message proves that there is a snapshot, signed in and not locked, which the
// dereference relies on. The pointer refers to the controller's current value, so each handler
// fetches it anew instead of keeping it.
const PlannerSnapshot* MenuBarPanel::usableSnapshot() const {
    if (MenuBarPanelState::message(web_)) return nullptr;
    return &*web_.snapshot.get();
}

MenuBarPanelView MenuBarPanel::view() {
    const MenuBarWindow::Appearance appearance = window_.appearance();
    MenuBarPanelView view;
    view.indigo = palette::indigoFor(appearance.dark);
    view.reduceMotion = appearance.reduceMotion;
    view.footer = {ShellDefaults::showInDock(defaults_, Numbers::none), launchAtLogin_,
                   ShellDefaults::updatesOffered(defaults_, ShellDefaults::SiteOverride::anyValue)};
    // Building the view also replaces the button actions. They are cleared before the early
    // return, so that while a message stands in for the sections no old button can act.
    buttons_.clear();
    const PlannerSnapshot* snapshot = usableSnapshot();
    if (!snapshot) {
        view.message = MenuBarPanelState::message(web_);
        return view;
    }
    const PlannerSnapshot::Timer& timer = snapshot->timer;
    // Must come before segments() below: a new total drops the pending length, and the row would
    // otherwise still mark the old pick.
    lengths_.drawn(timer.total);
    upNext_.drawn(*snapshot);

    const TimerSection::View section = TimerSection::make(*snapshot, appearance.dark, lengths_.showCustom());
    MenuBarPanelView::Timer drawn;
    drawn.tint = section.tint;
    drawn.dialSize = section.dialSize;
    drawn.title = section.title;
    // The dial reads the wall clock itself so that it can move between ticks. The Up Next list
    // below takes the ticking clock's instant, which stays put between ticks and so causes no
    // needless difference to resend.
    const TimerDialView dial = TimerDialView::make(timer, clock_.wallClock().now(), appearance.dark, zone_, locale_);
    drawn.dial = {dial.caption, dial.ends,     dial.progress,     dial.arc,
                  dial.time,    dial.complete, dial.trackOpacity, flash_.on()};
    if (section.classPicker) drawn.classPicker = picker(TimerPickers::classPicker(*snapshot));
    if (section.assignmentPicker) drawn.assignmentPicker = picker(TimerPickers::assignmentPicker(timer));
    if (section.lengths)
        for (const LengthPicker::Segment& segment : lengths_.segments(*snapshot))
            drawn.lengths.push_back({segment.key, segment.title, segment.help, segment.selected});
    if (section.customLength)
        drawn.custom = MenuBarPanelView::Custom{lengths_.customMinutes, lengths_.customBreak, lengths_.setEnabled(),
                                                lengths_.customFocused()};
    // Each button acts on the timer it was drawn for.
    if (section.more) {
        // A press arrives as an index alone, so each button and its action are added in the same
        // step. With only End beside the main button, End is 0 and the main one 1; with More as
        // well, they are 1 and 2.
        drawn.buttons.push_back(button(*section.more, false));
        buttons_.push_back([this] { TimerSection::pressMore(web_); });
    }
    if (section.end) {
        drawn.buttons.push_back(button(*section.end, false));
        buttons_.push_back([this] { TimerSection::pressEnd(web_); });
    }
    if (section.discard) {
        drawn.buttons.push_back(button(*section.discard, false));
        buttons_.push_back([this] { TimerSection::pressDiscard(web_); });
    }
    drawn.buttons.push_back(button(section.main, true));
    // Capturing the reference by value copies the timer, since the snapshot it belongs to may be
    // replaced before the press.
    buttons_.push_back([this, timer] {
        const bool floating = services_.floatingTimerVisible && services_.floatingTimerVisible();
        if (TimerSection::pressMain(web_, timer, defaults_, floating)) window_.close();
    });
    view.timer = std::move(drawn);

    const UpNext::View list = upNext_.view(*snapshot, web_.bridge().facts(), appearance.dark,
                                           {clock_.now().get(), zone_, locale_}, window_.upNextRoom());
    MenuBarPanelView::UpNext next{list.count, list.countInIndigo, {}, list.caughtUp, list.undoText, list.title};
    for (const UpNext::Row& row : list.rows) {
        next.rows.push_back(
            {row.item.id, row.item.title, row.className, row.bar, row.due, row.ticked, row.separator, row.tickName});
        // Opacity and fill go into the fades and not into the row, so a row that is only fading
        // compares equal and redraw() can send the fades alone.
        view.fades.rows.push_back({row.item.id, row.opacity, row.fill});
    }
    view.fades.undo = list.undoOpacity;
    view.upNext = std::move(next);
    return view;
}

void MenuBarPanel::redraw() {
    MenuBarPanelView next = view();
    // The dial redraws on its own; the rest only when something else changed.
    std::optional<MenuBarPanelView::Dial> dial;
    // The exchanges leave next with a blank dial and blank fades, so the comparison ignores both.
    // When only the countdown has moved, next equals drawn_ and the window gets setDial alone;
    // when a row's title has changed, it gets the full content with both put back.
    if (next.timer) dial = std::exchange(next.timer->dial, {});
    MenuBarPanelView::Fades fades = std::exchange(next.fades, {});
    if (next != drawn_) {
        MenuBarPanelView full = next;
        if (dial) full.timer->dial = *dial;
        full.fades = fades;
        window_.setContent(full);
        drawn_ = std::move(next);
    } else {
        if (dial) window_.setDial(*dial);
        if (fades != drawnFades_) window_.setFades(fades);
    }
    drawnFades_ = std::move(fades);
    scheduleDial();
    scheduleFade();
}

void MenuBarPanel::scheduleFade() {
    if (fadeTimer_) return;
    const std::optional<double> end = upNext_.nextFadeEnd();
    if (!end) return;
    // Each frame on screen, and one at the fade's very end, which draws it at rest (the
    // seconds' rounding must not put that one a millisecond late).
    const auto left = std::max(morvane::MainLoop::Duration(static_cast<std::int64_t>(std::ceil(*end * 1000 - 1e-6))),
                               morvane::MainLoop::Duration(1));
    // With 0.25 s left, a panel on screen wakes after 16 ms, while one off screen waits the whole
    // 250 ms. The tiny subtraction above keeps a product such as 250.0000000001 from rounding up
    // to 251, and the floor of 1 ms rules out a zero or negative wait.
    fadeTimer_ = loop_.after(onScreen() ? std::min(left, kFadeFrame) : left, [this] {
        // Reset first: redraw() ends in scheduleFade(), which returns at once while an id is held,
        // so the fade would otherwise stop after one frame.
        fadeTimer_.reset();
        redraw();
    });
}

// Draws the dial without building the rest of the view, then arms the next frame. The id is
// cleared even when no snapshot is usable, so that a later redraw can start the frames again.
void MenuBarPanel::redrawDial() {
    dialTimer_.reset();
    const PlannerSnapshot* snapshot = usableSnapshot();
    if (!snapshot) return;
    const TimerDialView dial =
        TimerDialView::make(snapshot->timer, clock_.wallClock().now(), window_.appearance().dark, zone_, locale_);
    window_.setDial(
        {dial.caption, dial.ends, dial.progress, dial.arc, dial.time, dial.complete, dial.trackOpacity, flash_.on()});
    scheduleDial();
}

void MenuBarPanel::scheduleDial() {
    // Frames only for a panel on screen; its appearing starts them again.
    if (dialTimer_ || !onScreen()) return;
    const PlannerSnapshot* snapshot = usableSnapshot();
    if (!snapshot) return;
    std::optional<morvane::MainLoop::Duration> every =
        TimerDialView::redrawInterval(snapshot->timer, window_.appearance().reduceMotion);
    // A ringing timer has no interval of its own, so the flash supplies one. Frames go on until
    // one finds the flash over: at 33 ms a frame and 600 ms of flash, that is the one at about 627
    // ms, which draws the dial unlit and arms nothing.
    if (!every && flash_.on()) every = kFrame;
    if (every) dialTimer_ = loop_.after(*every, [this] { redrawDial(); });
}

bool MenuBarPanel::onScreen() const {
    const std::optional<MenuBarWindow::WindowId> panel = state_.panelWindow();
    return panel && window_.isVisible(*panel);
}

void MenuBarPanel::press(std::size_t index) {
    if (index < buttons_.size()) {
        // The press may redraw, which replaces the list.
        const std::function<void()> action = buttons_[index];
        action();
    }
}

MenuBarPanelActions MenuBarPanel::actions() {
    MenuBarPanelActions a;
    a.press = [this](std::size_t index) { press(index); };
    a.pickClass = [this](const std::string& id) { TimerPickers::setClass(web_, id); };
    a.pickAssignment = [this](const std::string& id) { TimerPickers::pickAssignment(web_, id); };
    a.pickLength = [this](const std::string& key) {
        const PlannerSnapshot* snapshot = usableSnapshot();
        if (!snapshot) return;
        if (key == "custom") {
            lengths_.customTap();
        } else {
            // Keys are the preset's minutes as text, so "25" finds the preset whose mins is 25. A
            // key that matches no preset in this snapshot picks nothing, though the redraws still
            // follow.
            for (const PlannerSnapshot::Preset& preset : snapshot->presets)
                if (std::to_string(preset.mins) == key) {
                    lengths_.pickPreset(*snapshot, preset);
                    break;
                }
        }
        redraw();
        loop_.post([this] { redraw(); });
        // Comes after the redraw, which gives the window the custom block whose field is to take
        // the keyboard.
        if (lengths_.customFocused()) window_.focusCustomMinutes();
    };
    a.customMinutesChanged = [this](const std::string& text) {
        lengths_.customMinutes = text;
        redraw();
    };
    a.customKindChanged = [this](bool isBreak) {
        lengths_.customBreak = isBreak;
        redraw();
    };
    a.setCustom = [this] {
        lengths_.setCustom();
        redraw();
        loop_.post([this] { redraw(); });
    };
    a.tick = [this](const std::string& id) {
        const PlannerSnapshot* snapshot = usableSnapshot();
        if (!snapshot) return;
        if (const PlannerSnapshot::Item* item = itemOf(*snapshot, id)) upNext_.markDone(*item);
        redraw();
    };
    a.undo = [this] {
        if (upNext_.lastDone()) upNext_.undo(*upNext_.lastDone());
        redraw();
    };
    a.open = [this](const std::string& id) {
        const PlannerSnapshot* snapshot = usableSnapshot();
        if (!snapshot) return;
        if (const PlannerSnapshot::Item* item = itemOf(*snapshot, id)) upNext_.open(*item);
    };
    a.openPlanner = [this] {
        windows_.showMainWindow();
        if (services_.activate) services_.activate();
    };
    a.toggleFloatingTimer = [this] {
        if (services_.toggleFloatingTimer) services_.toggleFloatingTimer();
    };
    a.showInDock = [this](bool on) {
        // Stored before the service runs, so that a policy reading the default finds the new
        // value.
        ShellDefaults::showInDock.set(defaults_, on);
        if (services_.applyDockPolicy) services_.applyDockPolicy();
        redraw();
    };
    a.openAtLogin = [this](bool on) {
        // The footer shows what setLaunchAtLogin answers, not the value asked for.
        launchAtLogin_ = setLaunchAtLogin(loginItem_, beep_, on);
        redraw();
    };
    a.settings = [this] {
        if (services_.openSettings) services_.openSettings();
    };
    a.checkForUpdates = [this] {
        if (services_.checkForUpdates) services_.checkForUpdates();
    };
    a.quit = [this] {
        if (services_.quit) services_.quit();
    };
    return a;
}

MenuBarWindow::Events MenuBarPanel::events() {
    MenuBarWindow::Events e;
    e.appeared = [this] {
        state_.appeared();
        scheduleDial();
        scheduleFade();
    };
    e.becameKey = [this](MenuBarWindow::WindowId window) { state_.becameKey(window); };
    e.resignedKey = [this](MenuBarWindow::WindowId window) { state_.resignedKey(window); };
    e.windowChanged = [this](std::optional<MenuBarWindow::WindowId> window) { state_.setPanelWindow(window); };
    e.appearanceChanged = [this] { redraw(); };
    e.painted = [this] { upNext_.painted(); };
    return e;
}

}  // namespace talvor
