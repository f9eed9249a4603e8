/*
 * Turns one streak entry into a tree of view nodes. The view function first checks for signed-in
 * streak data and falls back to a prompt; otherwise it builds a short-lived helper that works out
 * once, in its constructor, where the streak stands on the entry's day. Wording, colours and
 * layout then read that stored result, so the parts of the widget agree with each other. Time
 * comes from the entry's date rather than the clock, which lets a timeline draw future moments in
 * advance.
 */
#include "Widget/StreakWidgetBody.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include <unicode/dtfmtsym.h>
#include <unicode/ucal.h>

#include "Platform/LocalDays.h"

namespace talvor {
namespace {

using nodes::node;
using nodes::stack;
using nodes::text;

constexpr Color kOrange{0.976, 0.451, 0.086, 1};
constexpr Color kFrost{0.231, 0.51, 0.965, 1};
constexpr Color kWhite{1, 1, 1, 1};
// Must stay in ascending order: the milestone sentence takes the first larger value as the next
// goal.
constexpr std::array<std::int64_t, 8> kMilestones{3, 7, 14, 30, 50, 100, 180, 365};

using Kind = ViewNode::Kind;
using Streak = WidgetData::Streak;

// Where the streak stands at the entry's date. The milestone is set only when today is counted and
// the count is in the list above; late can be true only while today is pending.
struct Mood {
    enum class Kind { counted, pending, noStreak };
    Kind kind = Kind::noStreak;
    std::optional<std::int64_t> milestone;
    bool late = false;
};

// Paints a node in a colour, or in a semantic style ("primary", "secondary", "clear").
ViewNode painted(ViewNode out, std::optional<Color> color, std::string style = {},
                 std::optional<double> opacity = std::nullopt) {
    // Colour, style and opacity are all overwritten, so an argument left at its default clears
    // what the node had before.
    out.color = color;
    out.style = std::move(style);
    out.opacity = opacity;
    return out;
}

// Keeps references to the entry, its streak, the locale and the zone, so it must not outlive them.
// The view function holds it as a local while the tree is built.
class StreakLook {
public:
    // Initialisation follows the order in which the fields are declared, not the order of this
    // list. The mood reads the day key, the entry and the zone, and the orange flag reads the
    // mood, so the fields must stay declared in that order.
    StreakLook(const StreakEntry& entry, const Streak& s, WidgetFamily family, RenderingMode mode,
               const icu::Locale& locale, const icu::TimeZone& zone)
        : entry_(entry),
          s_(s),
          small_(family == WidgetFamily::systemSmall),
          fullColor_(mode == RenderingMode::fullColor),
          locale_(locale),
          zone_(zone),
          today_(Streak::key(entry.date, zone)),
          liveCount_(s.isAlive(entry.date, zone) ? s.count : 0),
          mood_(mood()),
          onOrange_(mood_.kind == Mood::Kind::counted && fullColor_) {}

    [[nodiscard]] bool onOrange() const { return onOrange_; }
    [[nodiscard]] ViewNode layout() const { return small_ ? small() : medium(); }

private:
    [[nodiscard]] Mood mood() const {
        // Today is tested before liveness because isAlive accepts today as well as yesterday; the
        // other way round, a day already counted would come out as pending.
        if (std::string_view(s_.lastDate) == today_) {
            Mood out{Mood::Kind::counted, std::nullopt, false};
            if (std::find(kMilestones.begin(), kMilestones.end(), s_.count) != kMilestones.end())
                out.milestone = s_.count;
            return out;
        }
        // Today has been ruled out above, so being alive here comes down to a last date of
        // yesterday. With that and a count of 5, 20:59 gives pending and 21:00 gives pending and
        // late. The hour has to match StreakView::changeHours, or no redraw falls on the moment
        // the wording changes. A count below 1 drops through to no streak.
        if (s_.isAlive(entry_.date, zone_) && s_.count >= 1) return {Mood::Kind::pending, std::nullopt, hour() >= 21};
        return {};
    }

    [[nodiscard]] int hour() const { return LocalDays::wallTime(entry_.date, zone_).hour; }

    // The brief wording serves the small layout, which has no separate "day streak" caption under
    // its number. Milestone and late texts are the same in both forms.
    [[nodiscard]] std::string headline(bool brief) const {
        switch (mood_.kind) {
            case Mood::Kind::counted:
                if (mood_.milestone) return std::to_string(*mood_.milestone) + "-day streak!";
                return brief ? "day streak" : "Today counts!";
            case Mood::Kind::pending:
                if (mood_.late) return "Ends at midnight";
                return brief ? "day streak" : "Keep it going";
            case Mood::Kind::noStreak:
                return brief ? "day streak" : "Start a streak";
        }
        // Not reached while the switch handles each Kind; it gives the function a return value
        // after the switch.
        return {};
    }

    [[nodiscard]] std::string subline() const {
        switch (mood_.kind) {
            case Mood::Kind::counted:
                if (mood_.milestone) {
                    // At 30 the values up to 30 are passed over and 50 is named. At 365 nothing is
                    // larger, so the loop ends and the closing sentence is used.
                    for (const std::int64_t next : kMilestones)
                        if (next > *mood_.milestone) return "Next up: " + std::to_string(next) + " days.";
                    return "That\u2019s a whole year.";
                }
                return "Everything due today is done. See you tomorrow.";
            case Mood::Kind::pending:
                if (!mood_.late)
                    return "Finish what\u2019s due today to make it " + std::to_string(liveCount_ + 1) + ".";
                // Day keys are zero-padded year, month and day, so comparing the strings compares
                // the dates. The freeze is offered when no next date is set or that date has come:
                // a freezeNext equal to today offers it, one of tomorrow does not.
                if (s_.freezeNext.empty() || !(today_ < std::string_view(s_.freezeNext)))
                    return "Finish what\u2019s due today. If you can\u2019t, your streak freeze covers it.";
                return "Finish what\u2019s due today, or your " + std::to_string(liveCount_) + "-day streak ends.";
            case Mood::Kind::noStreak:
                return "Finish everything due today and it starts at 1.";
        }
        return {};
    }

    [[nodiscard]] ViewNode lineColored(ViewNode out) const {
        // Outside full colour, the two states that would be white or orange take the primary style
        // instead. No streak and a pending one before 21:00 fall through to the last line, whose
        // style is the same in both modes.
        if (!fullColor_ && mood_.kind != Mood::Kind::noStreak && !(mood_.kind == Mood::Kind::pending && !mood_.late))
            return painted(std::move(out), std::nullopt, "primary");
        // White is readable here because counted in full colour also brings the orange background;
        // counted in other modes has returned above.
        if (mood_.kind == Mood::Kind::counted) return painted(std::move(out), kWhite);
        if (mood_.kind == Mood::Kind::pending && mood_.late) return painted(std::move(out), kOrange);
        return painted(std::move(out), std::nullopt, small_ ? "secondary" : "primary");
    }

    // The flame is sized at 0.62 of the digits, so 40 gives 24.8. It stays dimmed until today
    // counts, while the digits keep full strength.
    [[nodiscard]] ViewNode count(double size) const {
        ViewNode flame = nodes::symbol("flame.fill", "system " + nodes::fontSize(size * 0.62) + " bold");
        if (mood_.kind != Mood::Kind::counted)
            flame = painted(std::move(flame), std::nullopt, "secondary", 0.55);
        else if (fullColor_)
            flame = painted(std::move(flame), kWhite);
        else
            flame = painted(std::move(flame), std::nullopt, "primary");
        ViewNode digits =
            text(std::to_string(liveCount_), "rounded " + nodes::fontSize(size) + " heavy monospacedDigit");
        digits = onOrange_ ? painted(std::move(digits), kWhite) : painted(std::move(digits), std::nullopt, "primary");
        return stack(Kind::hstack, "center", 3, {std::move(flame), std::move(digits)});
    }

    [[nodiscard]] std::string weekday(double date) const {
        // ICU numbers weekdays from UCAL_SUNDAY, which is 1, and leaves slot 0 of the name array
        // unused. The sum therefore takes a weekday that is 0 on Sunday: Wednesday as 3 becomes 4.
        const int day = UCAL_SUNDAY + LocalDays::wallTime(date, zone_).weekday;
        UErrorCode status = U_ZERO_ERROR;
        icu::DateFormatSymbols symbols(locale_, status);
        int32_t count = 0;
        const icu::UnicodeString* names =
            symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::NARROW);
        std::string out;
        // A failed lookup or an index outside the array leaves the name empty, so the day's column
        // is still drawn, just without its letter.
        if (U_SUCCESS(status) && day >= 0 && day < count) names[day].toUTF8String(out);
        return out;
    }

    // Colours are chosen from three cases: on the orange background, full colour without it, and
    // the other rendering modes. An orange disc would vanish on orange, so there the disc and its
    // tick swap colours.
    [[nodiscard]] ViewNode mark(const Streak::Day& day, double size) const {
        ViewNode circle = node(Kind::circle);
        circle.width = circle.height = size;
        switch (day.mark) {
            case Streak::Mark::streak: {
                ViewNode check = nodes::symbol("checkmark", "system " + nodes::fontSize(size * 0.5) + " black");
                if (onOrange_) {
                    circle = painted(std::move(circle), kWhite);
                    check = painted(std::move(check), kOrange);
                } else if (fullColor_) {
                    circle = painted(std::move(circle), kOrange);
                    check = painted(std::move(check), kWhite);
                } else {
                    circle = painted(std::move(circle), std::nullopt, "primary");
                    // A primary tick on a primary disc could not be told apart, so the tick is
                    // clear instead.
                    check = painted(std::move(check), std::nullopt, "clear");
                }
                circle.children = {std::move(check)};
                break;
            }
            case Streak::Mark::covered: {
                ViewNode border = node(Kind::ring);
                border.lineWidth = 1.5;
                ViewNode flake = nodes::symbol("snowflake", "system " + nodes::fontSize(size * 0.52) + " bold");
                if (onOrange_) {
                    circle = painted(std::move(circle), kWhite);
                    border = painted(std::move(border), kWhite);
                    flake = painted(std::move(flake), kFrost);
                } else if (fullColor_) {
                    circle = painted(std::move(circle), kFrost, "", 0.15);
                    border = painted(std::move(border), kFrost);
                    flake = painted(std::move(flake), kFrost);
                } else {
                    circle = painted(std::move(circle), std::nullopt, "clear");
                    border = painted(std::move(border), std::nullopt, "primary");
                    flake = painted(std::move(flake), std::nullopt, "primary");
                }
                circle.children = {std::move(border), std::move(flake)};
                break;
            }
            case Streak::Mark::none: {
                // With nothing to put inside, the node itself becomes the ring instead of getting
                // a child. Today's ring is drawn thicker, and stronger too when not on orange.
                circle.kind = Kind::ring;
                circle.lineWidth = day.isToday ? 2 : 1;
                if (onOrange_)
                    circle = painted(std::move(circle), kWhite, "", 0.6);
                else if (day.isToday)
                    circle = painted(std::move(circle), std::nullopt, "primary", 0.7);
                else
                    circle = painted(std::move(circle), std::nullopt, "secondary", 0.45);
                break;
            }
        }
        return circle;
    }

    // Columns keep the order that recent gives them, oldest first and today last. Each asks to
    // fill the width and the stack adds no gap of its own.
    [[nodiscard]] ViewNode week(double dot) const {
        std::vector<ViewNode> columns;
        for (const Streak::Day& day : s_.recent(entry_.date, zone_)) {
            ViewNode name = text(weekday(day.date), "system 9 heavy");
            if (onOrange_)
                name = painted(std::move(name), kWhite, "", day.isToday ? 1.0 : 0.8);
            else
                name = painted(std::move(name), std::nullopt, day.isToday ? "primary" : "secondary");
            ViewNode column = stack(Kind::vstack, "center", 3, {std::move(name), mark(day, dot)});
            column.fillsWidth = true;
            columns.push_back(std::move(column));
        }
        return stack(Kind::hstack, "center", 0, std::move(columns));
    }

    [[nodiscard]] ViewNode spacer(double least) const {
        ViewNode out = node(Kind::spacer);
        out.minLength = least;
        return out;
    }

    [[nodiscard]] ViewNode aside(ViewNode out) const {
        return onOrange_ ? painted(std::move(out), kWhite, "", 0.88)
                         : painted(std::move(out), std::nullopt, "secondary");
    }

    [[nodiscard]] ViewNode small() const {
        ViewNode line = lineColored(text(headline(true), "system 12.5 heavy"));
        line.lineLimit = 1;
        line.minimumScale = 0.8;
        return stack(Kind::vstack, "leading", 1, {count(40), std::move(line), spacer(6), week(15)});
    }

    [[nodiscard]] ViewNode medium() const {
        // The larger of the stored best and the live count is shown, so a best of 8 beside a live
        // count of 9 reads 9.
        ViewNode left =
            stack(Kind::vstack, "leading", 0,
                  {count(48), aside(text("day streak", "system 12.5 heavy")), spacer(0),
                   aside(text("Best " + std::to_string(std::max(s_.best, liveCount_)), "system 11 semibold"))});
        ViewNode line = lineColored(text(headline(false), "system 16 heavy"));
        line.lineLimit = 1;
        line.minimumScale = 0.8;
        ViewNode sentence = aside(text(subline(), "system 11.5 medium"));
        sentence.lineLimit = 2;
        ViewNode right = stack(Kind::vstack, "leading", 0, {std::move(line), std::move(sentence), spacer(8), week(19)});
        right.fillsWidth = true;
        return stack(Kind::hstack, "top", 18, {std::move(left), std::move(right)});
    }

    const StreakEntry& entry_;
    const Streak& s_;
    bool small_;
    bool fullColor_;
    const icu::Locale& locale_;
    const icu::TimeZone& zone_;
    std::string today_;
    // The number to show: 0 once the streak is no longer alive, even if the feed still holds its
    // old count, such as 12.
    std::int64_t liveCount_;
    Mood mood_;
    bool onOrange_;
};

}  // namespace

WidgetView streakWidgetView(const StreakEntry& entry, WidgetFamily family, RenderingMode mode,
                            const icu::Locale& locale, const icu::TimeZone& zone) {
    WidgetView view;
    view.link = "talvorplanner://stats";
    // The streak is dereferenced below, so the data and the streak must both be present; a
    // signed-out feed gets the prompt even if it still carries a streak.
    if (!entry.data || !entry.data->signedIn || !entry.data->streak) {
        ViewNode flame = node(Kind::symbol);
        flame.text = "flame.fill";
        flame.color = kOrange;
        ViewNode prompt = text("Open Talvor Planner and sign in to see your streak.", "caption");
        prompt.style = "secondary";
        view.root = stack(Kind::vstack, "leading", 6, {std::move(flame), std::move(prompt)});
    } else {
        const StreakLook look(entry, *entry.data->streak, family, mode, locale, zone);
        view.root = look.layout();
        // The same flag turns text and marks white, so the background must follow it and not the
        // rendering mode alone.
        if (look.onOrange()) view.background = kOrange;
    }
    // Set after both branches, so the prompt and the streak alike fill the widget.
    view.root.fillsWidth = view.root.fillsHeight = true;
    return view;
}

}  // namespace talvor
