#include "App/MenuBar/UpNext.h"

#include <chrono>

#include "App/Web/JSString.h"
#include "App/Web/PageDestinations.h"
#include "Morvane/JSON/Text.h"
#include "Platform/Palette.h"
#include "Shared/HexColor.h"

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kHideAfter{350};
constexpr morvane::MainLoop::Duration kUndoOffered{8000};

}  // namespace

UpNext::UpNext(WebController& web, Windows& windows, SystemBeep& beep)
    : web_(web), windows_(windows), beep_(beep), loop_(morvane::MainLoop::current()) {}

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
    bool listed = false;
    for (std::size_t at = 0; at < snapshot.next.size(); ++at) {
        const PlannerSnapshot::Item& item = snapshot.next[at];
        if (collapsed_.contains(item.id)) continue;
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
        view.rows.push_back(std::move(row));
    }
    view.caughtUp = !listed;
    if (lastDone_) view.undoText = "\u201C" + lastDone_->title + "\u201D done";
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
    nextIds_ = std::move(ids);
}

void UpNext::markDone(const PlannerSnapshot::Item& item) {
    // Shown as done only when the page got the call.
    if (!web_.callIfReady("setCompleted(" + jsString(item.id) + ", true)")) {
        beep_.beep();
        return;
    }
    lastDone_ = LastDone{item.id, item.title};
    hideSteps_.push_back(loop_.after(kHideAfter, [this, id = std::string(item.id)] {
        if (lastDone_ && lastDone_->id == id) collapsed_.insert(id);
    }));
    if (undoWork_) loop_.cancel(*undoWork_);
    undoWork_ = loop_.after(kUndoOffered, [this] {
        undoWork_.reset();
        lastDone_.reset();
    });
}

void UpNext::undo(const LastDone& shown) {
    if (!web_.callIfReady("setCompleted(" + jsString(shown.id) + ", false)")) {
        beep_.beep();
        return;
    }
    if (undoWork_) loop_.cancel(*undoWork_);
    undoWork_.reset();
    collapsed_.erase(shown.id);
    lastDone_.reset();
}

void UpNext::open(const PlannerSnapshot::Item& item) {
    windows_.showMainWindow();
    web_.callIfReady(PageDestinations::assignment(item.id));
}

}  // namespace talvor
