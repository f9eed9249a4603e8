#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane {

// What a plan edit asks its caller to show.
struct PlanToast {
    std::string message;
    std::string kind;  // "success", "info" or "warn"
    friend bool operator==(const PlanToast& a, const PlanToast& b) {
        return text::equal(a.message, b.message) && text::equal(a.kind, b.kind);
    }
};
struct PlanExplain {
    std::string title;
    std::optional<std::string> reason;
    friend bool operator==(const PlanExplain& a, const PlanExplain& b) {
        if (!text::equal(a.title, b.title) || a.reason.has_value() != b.reason.has_value()) return false;
        return !a.reason || text::equal(*a.reason, *b.reason);
    }
};
// A message with one button, shown for `life` milliseconds.
struct PlanToastAction {
    std::string message;
    std::string label;
    double life = 0;
    friend bool operator==(const PlanToastAction& a, const PlanToastAction& b) {
        return text::equal(a.message, b.message) && text::equal(a.label, b.label) && a.life == b.life;
    }
};
using PlanNotice = std::variant<PlanToast, PlanExplain, PlanToastAction>;

// The result of an undoable plan edit. The undo captures only values, so it may be carried
// to another thread; it restores what the edit changed and answers the notice of the undo.
struct PlanOutcome {
    using Undo = std::function<std::optional<PlanNotice>(PlannerData&, const PlannerContext&)>;

    bool changed = false;
    std::optional<PlanNotice> notice;
    Undo undo;
    // True only for a session set by hand, a booked session, an accepted draft and a set that
    // found nothing to change.
    bool ok = false;
};

}  // namespace morvane
