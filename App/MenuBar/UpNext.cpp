#include "App/MenuBar/UpNext.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <chrono>
#include <memory>

#include "App/MenuBar/HexColor.h"
#include "App/Web/JSString.h"
#include "App/Web/PageCall.h"
#include "Morvane/JSON/Text.h"
#include "Platform/Clock.h"

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kHideAfter{350};
constexpr morvane::MainLoop::Duration kUndoOffered{8000};
constexpr Color kIndigoLight{0.31, 0.275, 0.898, 1};
constexpr Color kIndigoDark{0.553, 0.518, 1.0, 1};

double millis(PlannerSnapshot::Instant instant) {
    return since1970::milliseconds(instant);
}

struct Day {
    int year, month, date;
    friend bool operator==(const Day&, const Day&) = default;
};

// The local day of a moment, `plusDays` later.
std::optional<Day> localDay(double at, const icu::TimeZone& zone, int plusDays = 0) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.clone(), status));
    if (U_FAILURE(status)) return std::nullopt;
    calendar->setTime(at, status);
    if (plusDays) calendar->add(UCAL_DATE, plusDays, status);
    const Day day{calendar->get(UCAL_YEAR, status), calendar->get(UCAL_MONTH, status),
                  calendar->get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return day;
}

std::string shortDate(double at, const UpNext::Clock& clock) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(clock.locale, status));
    if (U_FAILURE(status)) return "";
    const icu::UnicodeString pattern = generator->getBestPattern("EEEMMMd", status);
    icu::SimpleDateFormat format(pattern, clock.locale, status);
    if (U_FAILURE(status)) return "";
    format.setTimeZone(clock.zone);
    icu::UnicodeString text;
    format.format(at, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace

UpNext::UpNext(WebController& web, Windows& windows, SystemBeep& beep)
    : web_(web), windows_(windows), beep_(beep), loop_(morvane::MainLoop::current()) {}

UpNext::~UpNext() {
    if (undoWork_) loop_.cancel(*undoWork_);
    for (const morvane::TimerId id : hideSteps_) loop_.cancel(id);
}

std::string UpNext::dueText(std::string_view dueDate, const Clock& clock) {
    const std::optional<PlannerSnapshot::Instant> due = PlannerSnapshot::parseDue(dueDate, clock.zone);
    if (!due) return "";
    const std::optional<Day> day = localDay(millis(*due), clock.zone);
    if (!day) return "";
    if (day == localDay(millis(clock.now), clock.zone)) return "Today";
    if (day == localDay(millis(clock.now), clock.zone, 1)) return "Tomorrow";
    return shortDate(millis(*due), clock);
}

UpNext::View UpNext::view(const PlannerSnapshot& snapshot, bool dark, const Clock& clock) const {
    View view;
    view.indigo = dark ? kIndigoDark : kIndigoLight;
    if (snapshot.dueToday == 0) {
        view.count = "Nothing due today";
    } else if (snapshot.dueToday == 1) {
        view.count = "1 due today";
    } else {
        view.count = std::to_string(snapshot.dueToday) + " due today";
    }
    view.countInIndigo = snapshot.dueToday >= 1;
    for (const PlannerSnapshot::Item& item : snapshot.next) {
        if (collapsed_.contains(item.id)) continue;
        Row row;
        row.item = item;
        for (const PlannerSnapshot::Class& klass : snapshot.classes) {
            if (!morvane::text::equal(klass.id, item.classId)) continue;
            row.className = klass.name;
            row.bar = colorFromHex(klass.color);
            break;
        }
        row.due = dueText(item.dueDate, clock);
        row.ticked = lastDone_ && lastDone_->id == std::string_view(item.id);
        row.separator = !view.rows.empty();
        view.rows.push_back(std::move(row));
    }
    view.caughtUp = view.rows.empty();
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
    if (!evaluateWhenReady(web_, "setCompleted(" + jsString(item.id) + ", true)")) {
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
    if (!evaluateWhenReady(web_, "setCompleted(" + jsString(shown.id) + ", false)")) {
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
    evaluateWhenReady(web_, "openAssignmentModal(" + jsString(item.id) + ")");
}

}  // namespace talvor
