/*
 * Builds the timer widget's node tree from one entry. The view function shows a prompt unless the
 * feed is signed in and has a timer; otherwise a helper settles the tint and whether the run is
 * over, and its methods build the clock, progress bar, status and buttons from that. Being over
 * takes precedence over the feed's state in each of them, so an entry dated at the timer's end
 * changes the whole face without a new feed.
 */
#include "Widget/TimerWidgetBody.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Platform/Palette.h"
#include "Shared/HexColor.h"
#include "Widget/StudyTimerControl.h"

namespace talvor {
namespace {

using nodes::node;
using nodes::stack;
using nodes::text;

using Kind = ViewNode::Kind;
using Timer = WidgetData::Timer;

bool is(const Timer& t, std::string_view state) {
    return std::string_view(t.state) == state;
}

// Borrows the entry and its timer by reference, so it must not outlive them.
struct TimerLook {
    const TimerEntry& entry;
    const Timer& t;
    Color tint;
    // A run that has reached its end by the entry's date although the feed still says running. The
    // exact end counts as over, because the timeline dates its second entry at that very instant.
    bool ended;
    // Set by the feed's ringing flag or by the date. It is declared after ended because its
    // initialiser reads that field.
    bool done;

    TimerLook(const TimerEntry& e, const Timer& timer)
        : entry(e),
          t(timer),
          tint(timer.isBreak ? palette::emerald : palette::indigo),
          ended(is(timer, "running") && timer.endAt && *timer.endAt <= e.date),
          done(timer.ringing || ended) {}

    ViewNode button(std::string title, std::string icon, ViewIntent intent) const {
        ViewNode node;
        node.kind = Kind::button;
        node.text = std::move(title);
        node.symbol = std::move(icon);
        node.font = "system 12 semibold";
        node.color = tint;
        node.lineLimit = 1;
        node.fillsWidth = true;
        node.height = 28;
        node.intent = std::move(intent);
        return node;
    }

    std::vector<ViewNode> buttons(bool presets) const {
        const auto run = [](bool on) { return ViewIntent{"TimerRunIntent", {{"run", on}}}; };
        std::vector<ViewNode> out;
        if (done) {
            // The alarm button stands alone: presets are left out here even when the caller asks
            // for them.
            out.push_back(button("Stop alarm", "alarm", run(true)));
            return out;
        }
        if (is(t, "running"))
            out.push_back(button("Pause", "pause.fill", run(false)));
        else if (is(t, "paused"))
            out.push_back(button("Resume", "play.fill", run(true)));
        else
            out.push_back(button("Start", "play.fill", run(true)));
        if (!presets) return out;
        const std::int64_t length = wholeSeconds(t.total);
        // A preset equal to the current length is skipped, as it would change nothing about it.
        // With a length of 1500 seconds and presets 25, 50 and 15, 25 * 60 matches and 50 and 15
        // remain.
        for (const std::int64_t minutes : t.presets) {
            // The run button already takes one place, so three in total leaves room for two
            // presets.
            if (out.size() == 3) break;
            std::int64_t seconds = 0;
            // A length no run can have matches nothing.
            if (!__builtin_mul_overflow(minutes, 60, &seconds) && seconds == length) continue;
            out.push_back(
                button(std::to_string(minutes) + " min", "", ViewIntent{"TimerPresetIntent", {{"minutes", minutes}}}));
        }
        return out;
    }

    ViewNode time() const {
        ViewNode node;
        if (done) {
            node = text("Time\u2019s up", "rounded 24 bold");
        } else if (is(t, "running") && t.endAt) {
            // A run that is not over normally ends after the entry's date. For a NaN end the
            // comparison inside max is false and the entry's date is returned, giving an empty
            // interval and 0:00.
            const double end = std::max(entry.date, *t.endAt);
            node =
                text(TimerWidgetView::clockText(wholeSeconds(end - entry.date)), "rounded 30 semibold monospacedDigit");
            node.kind = Kind::countdown;
            // The text holds what is left at the entry's date and the interval covers the same
            // span: an end 1122 seconds ahead gives "18:42".
            node.interval = std::pair(entry.date, end);
        } else {
            // A ready timer shows its full length. Other states show what is left, including a
            // running timer without an end.
            const double seconds = is(t, "ready") ? t.total : t.secsLeft;
            node = text(TimerWidgetView::clockText(wholeSeconds(seconds)), "rounded 30 semibold monospacedDigit");
        }
        node.color = tint;
        node.lineLimit = 1;
        node.minimumScale = 0.6;
        return node;
    }

    ViewNode progress() const {
        ViewNode node;
        node.kind = Kind::progress;
        node.color = tint;
        if (done) {
            node.value = 1;
        } else if (is(t, "running") && t.endAt && t.total > 0) {
            // The start is worked back from the end. With a length of 1500 and an end 1122 seconds
            // ahead, it lies 378 seconds before the entry, so the value is 378 / 1500 = 0.252. The
            // clamp gives 0 when the end is more than a full length away.
            const double start = *t.endAt - t.total;
            node.interval = std::pair(start, *t.endAt);
            node.value = std::clamp((entry.date - start) / t.total, 0.0, 1.0);
        } else if (t.total > 0 && is(t, "paused")) {
            // The length is checked above to avoid dividing by zero. With 600 of 1500 seconds left
            // the bar stands at 0.6.
            node.value = 1 - t.secsLeft / t.total;
        } else {
            node.value = 0;
        }
        return node;
    }

    std::string status() const {
        if (done) return t.isBreak ? "Break\u2019s over" : "Take a break";
        if (is(t, "running")) {
            // A session title wins over both the break and the focus wording.
            if (!t.sessionTitle.empty()) return t.sessionTitle;
            return t.isBreak ? "On a break" : "Focusing";
        }
        if (is(t, "paused")) return "Paused";
        return t.isBreak ? "Ready for a break" : "Ready to focus";
    }

    ViewNode clock() const {
        ViewNode dot;
        dot.kind = Kind::circle;
        dot.width = dot.height = 7;
        if (const auto c = colorFromHex(t.classColor, HexSign::refused)) {
            dot.color = *c;
        } else {
            // A class colour that does not parse leaves the dot in the timer's tint, faded to set
            // it apart from a real class colour.
            dot.color = tint;
            dot.opacity = 0.6;
        }
        ViewNode label = text(t.isBreak              ? "Break"
                              : !t.className.empty() ? std::string(t.className)
                                                     : "Study timer",
                              "system 11 semibold");
        label.style = "secondary";
        label.lineLimit = 1;
        ViewNode line = text(status(), "system 10 medium");
        line.style = "secondary";
        line.lineLimit = 1;
        return stack(Kind::vstack, "leading", 4,
                     {stack(Kind::hstack, "center", 5, {dot, label}), time(), progress(), line});
    }
};

}  // namespace

WidgetView timerWidgetView(const TimerEntry& entry, WidgetFamily family) {
    if (!entry.data || !entry.data->signedIn || !entry.data->timer) {
        ViewNode symbol;
        symbol.kind = Kind::symbol;
        symbol.text = "timer";
        symbol.color = palette::indigo;
        ViewNode prompt = text("Open Talvor Planner and sign in to use the study timer.", "caption");
        prompt.style = "secondary";
        ViewNode root = stack(Kind::vstack, "leading", 6, {symbol, prompt});
        root.fillsWidth = root.fillsHeight = true;
        return {"", std::move(root), std::nullopt};
    }
    const TimerLook look(entry, *entry.data->timer);
    ViewNode root;
    // Medium sets a fixed-width button column with presets beside the clock. Any other family gets
    // the single run button below it.
    if (family == WidgetFamily::systemMedium) {
        ViewNode buttons = stack(Kind::vstack, "center", 6, look.buttons(true));
        buttons.width = 112;
        buttons.fillsHeight = true;
        root = stack(Kind::hstack, "top", 14, {look.clock(), std::move(buttons)});
    } else {
        ViewNode spacer;
        spacer.kind = Kind::spacer;
        spacer.minLength = 6;
        root = stack(Kind::vstack, "leading", 0,
                     {look.clock(), std::move(spacer), stack(Kind::hstack, "center", 6, look.buttons(false))});
    }
    return {"talvorplanner://timer-open", std::move(root), std::nullopt};
}

}  // namespace talvor
