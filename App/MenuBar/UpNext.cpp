#include "App/MenuBar/UpNext.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "App/Web/JSString.h"
#include "App/Web/PageDestinations.h"
#include "Morvane/JSON/Text.h"
#include "Platform/Palette.h"
#include "Shared/HexColor.h"

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kHideAfter{350};
// How long the filled tick shows before its row hides when the frames come in time: the hold
// after the tick less the fill's 0.15 s.
constexpr morvane::MainLoop::Duration kDoneHeld{200};
constexpr morvane::MainLoop::Duration kUndoOffered{8000};

}  // namespace

UpNext::UpNext(WebController& web, Windows& windows, SystemBeep& beep, Motion motion)
    : web_(web), windows_(windows), beep_(beep), loop_(morvane::MainLoop::current()), motion_(std::move(motion)) {}

UpNext::~UpNext() {
    if (undoWork_) loop_.cancel(*undoWork_);
    for (const morvane::TimerId id : hideSteps_) loop_.cancel(id);
}

UpNext::View UpNext::view(const PlannerSnapshot& snapshot, const SnapshotFacts& facts, bool dark, const Clock& clock,
                          std::size_t room) const {
    View view;
    view.indigo = palette::indigoFor(dark);
    if (snapshot.dueToday == 0) {
        view.count = "Nothing due today";
    } else if (snapshot.dueToday == 1) {
        view.count = "1 due today";
    } else {
        view.count = std::to_string(snapshot.dueToday) + " due today";
    }
    view.countInIndigo = snapshot.dueToday >= 1;
    DueTexts dueTexts(clock);
    const double moment = now();
    bool listed = false;
    for (std::size_t at = 0; at < snapshot.next.size(); ++at) {
        const PlannerSnapshot::Item& item = snapshot.next[at];
        // A hidden row stays while it fades out.
        if (collapsed_.contains(item.id) && !fades_.rowFading(item.id, moment)) continue;
        listed = true;
        if (view.rows.size() == room) break;
        Row row;
        row.item = item;
        for (const PlannerSnapshot::Class& klass : snapshot.classes) {
            if (!morvane::text::equal(klass.id, item.classId)) continue;
            row.className = klass.name;
            row.bar = colorFromHex(klass.color, HexSign::accepted);
            break;
        }
        row.due = dueTexts.text(facts.nextDue(at));
        row.tickName = "Mark " + item.title + " done";
        row.ticked = lastDone_ && lastDone_->id == std::string_view(item.id);
        row.separator = !view.rows.empty();
        row.opacity = fades_.row(item.id, moment);
        row.fill = fades_.fill(item.id, row.ticked ? 1 : 0, moment);
        view.rows.push_back(std::move(row));
    }
    view.caughtUp = !listed;
    if (lastDone_ || fades_.barFading(moment)) {
        view.undoText = "\u201C" + (lastDone_ ? lastDone_->title : barText_) + "\u201D done";
        view.undoOpacity = fades_.bar(moment);
    }
    return view;
}

void UpNext::drawn(const PlannerSnapshot& snapshot) {
    std::vector<std::string> ids;
    for (const PlannerSnapshot::Item& item : snapshot.next) ids.push_back(item.id);
    if (nextIds_ && *nextIds_ != ids) {
        std::set<std::string> kept;
        for (const std::string& id : ids)
            if (collapsed_.contains(id)) kept.insert(id);
        collapsed_ = std::move(kept);
    }
    const double moment = now();
    fades_.settle(moment, reduceMotion(), {ids.begin(), ids.end()});
    doneDrawn_ = lastDone_ && !collapsed_.contains(lastDone_->id) &&
                 std::find(ids.begin(), ids.end(), lastDone_->id) != ids.end() &&
                 fades_.fill(lastDone_->id, 1, moment) >= 1;
    nextIds_ = std::move(ids);
}

// A machine too busy to draw before the hiding step has the filled tick show for as long as it
// would have, from the first frame that shows it, rather than hide a row never seen ticked.
void UpNext::painted() {
    if (!doneDrawn_ || doneShown_) return;
    doneShown_ = true;
    if (const std::optional<std::string> waiting = std::exchange(hideWaits_, std::nullopt))
        hideSteps_.push_back(loop_.after(kDoneHeld, [this, id = *waiting] { hide(id); }));
}

double UpNext::now() const {
    return std::chrono::duration<double>(loop_.now()).count();
}

void UpNext::changed() const {
    if (motion_.changed) motion_.changed();
}

// The ticks of the item that was done and of the one now done, and the Undo bar, move with the
// change that set it.
void UpNext::setLastDone(std::optional<LastDone> done, UpNextFades::Change change) {
    const double moment = now();
    const bool reduce = reduceMotion();
    if (lastDone_ && (!done || done->id != lastDone_->id)) fades_.fill(lastDone_->id, 1, 0, change, moment, reduce);
    if (done) {
        fades_.fill(done->id, 0, 1, change, moment, reduce);
        barText_ = done->title;
    }
    fades_.bar(done ? 1 : 0, change, moment, reduce);
    if (done != lastDone_) doneDrawn_ = doneShown_ = false;
    hideWaits_.reset();
    lastDone_ = std::move(done);
}

void UpNext::hide(const std::string& id) {
    if (!lastDone_ || lastDone_->id != id) return;
    collapsed_.insert(id);
    fades_.row(id, 1, 0, UpNextFades::Change::hide, now(), reduceMotion());
    changed();
}

void UpNext::markDone(const PlannerSnapshot::Item& item) {
    using Change = UpNextFades::Change;
    // A filled tick does nothing.
    if (lastDone_ && lastDone_->id == std::string_view(item.id)) return;
    // Shown as done only when the page got the call.
    if (!web_.callIfReady("setCompleted(" + jsString(item.id) + ", true)")) {
        beep_.beep();
        return;
    }
    setLastDone(LastDone{item.id, item.title}, Change::tick);
    hideSteps_.push_back(loop_.after(kHideAfter, [this, id = std::string(item.id)] {
        if (lastDone_ && lastDone_->id == id && !doneShown_ && motion_.onScreen && motion_.onScreen()) {
            hideWaits_ = id;
            return;
        }
        hide(id);
    }));
    if (undoWork_) loop_.cancel(*undoWork_);
    undoWork_ = loop_.after(kUndoOffered, [this] {
        undoWork_.reset();
        // The panel closed before any frame showed the tick: the row hides all the same.
        if (hideWaits_) hide(*hideWaits_);
        setLastDone(std::nullopt, Change::expiry);
        changed();
    });
}

void UpNext::undo(const LastDone& shown) {
    if (!web_.callIfReady("setCompleted(" + jsString(shown.id) + ", false)")) {
        beep_.beep();
        return;
    }
    if (undoWork_) loop_.cancel(*undoWork_);
    undoWork_.reset();
    // Back from where it stands: gone, or still fading out.
    if (collapsed_.erase(shown.id) > 0) fades_.row(shown.id, 0, 1, UpNextFades::Change::undo, now(), reduceMotion());
    setLastDone(std::nullopt, UpNextFades::Change::undo);
}

void UpNext::open(const PlannerSnapshot::Item& item) {
    windows_.showMainWindow();
    web_.callIfReady(PageDestinations::assignment(item.id));
}

}  // namespace talvor
