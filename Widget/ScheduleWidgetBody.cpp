/*
 * Builds the view tree for one schedule entry. scheduleWidgetView returns a message when there is
 * no feed, no sign-in or no day to show; otherwise a ScheduleLook made for that one call picks the
 * day and lays it out. Its content method finds the block in progress and those to come, then
 * branches by family: a card with a "Then" line, up to four rows, or a list fitted to the height.
 * The present moment throughout is now_, the entry's date, so an entry rendered ahead of its time
 * shows what will hold then.
 */
#include "Widget/ScheduleWidgetBody.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "Platform/LocalDays.h"
#include "Platform/Palette.h"
#include "Shared/HexColor.h"
#include "Widget/StudyTimerControl.h"
#include "Widget/WidgetIntents.h"

namespace talvor {
namespace {

using nodes::node;
using nodes::stack;
using nodes::text;

constexpr Color kWhite{1, 1, 1, 1};

using Kind = ViewNode::Kind;
using Day = WidgetData::ScheduleDay;
using Block = Day::Block;

ViewNode spacer(double least) {
    ViewNode out = node(Kind::spacer);
    out.minLength = least;
    return out;
}

ViewNode linked(ViewNode piece, std::string url) {
    piece.link = std::move(url);
    return piece;
}

class ScheduleLook {
public:
    ScheduleLook(double now, const ScheduleViewInput& input, const icu::Locale& locale, const icu::TimeZone& zone)
        : now_(now), input_(input), locale_(locale), zone_(zone) {}

    // Today wins only while one of its blocks has yet to end. Otherwise the first later day in
    // list order that has blocks is taken, so the days need to come in ascending order. The result
    // points into the given vector and is null when nothing is left.
    [[nodiscard]] const Day* shownDay(const std::vector<Day>& days) const {
        const double today = LocalDays::startOfDay(now_, zone_);
        for (const Day& day : days) {
            if (LocalDays::startOfDay(day.day, zone_) != today) continue;
            if (std::any_of(day.blocks.begin(), day.blocks.end(), [&](const Block& b) { return b.end > now_; }))
                return &day;
            // Only the first day that falls on today is examined; once its blocks are over, the
            // search moves on to later days.
            break;
        }
        for (const Day& day : days)
            if (day.day > now_ && !day.blocks.empty()) return &day;
        return nullptr;
    }

    // Expects a day chosen by shownDay. Blocks that have ended go into neither current nor
    // upcoming, so only the large family, which reads the day again, shows them.
    [[nodiscard]] WidgetView content(const Day& day) const {
        const Block* current = nullptr;
        for (const Block& b : day.blocks)
            if (b.start <= now_ && b.end > now_) {
                current = &b;
                break;
            }
        std::vector<const Block*> upcoming;
        // An overlapping block that has also begun still counts as upcoming, so it isn't lost. At
        // 10:30, with blocks 9:00 to 11:00 and 10:00 to 12:00, the first listed is current and the
        // other stays here. The comparison is by value, so an exact duplicate of the current block
        // is dropped too.
        for (const Block& b : day.blocks)
            if (b.start > now_ || (b.end > now_ && !(current && b == *current))) upcoming.push_back(&b);
        const bool small = input_.family == WidgetFamily::systemSmall;
        WidgetView view;
        std::vector<ViewNode> parts{header(day, small)};
        if (small) {
            const Block* card = current ? current : upcoming.empty() ? nullptr : upcoming.front();
            if (card) {
                // The small family carries the link on the whole view as well as on the card.
                view.link = link(*card);
                parts.push_back(linked(smallCard(*card, current ? "Now" : "Next"), link(*card)));
            }
            // Without a current block the card already shows upcoming[0], so "Then" must start
            // from index 1.
            const std::size_t then = current ? 0 : 1;
            if (upcoming.size() > then) {
                ViewNode title = text(upcoming[then]->title, "system 10 medium");
                title.lineLimit = 1;
                parts.push_back(stack(Kind::hstack, "center", 4,
                                      {text("Then", "system 10 medium", "secondary"), std::move(title)}));
            }
        } else if (input_.family == WidgetFamily::systemMedium) {
            std::vector<const Block*> list;
            // The current block was left out of upcoming, so it is put back in front and counts
            // towards the four rows.
            if (current) list.push_back(current);
            list.insert(list.end(), upcoming.begin(), upcoming.end());
            if (list.size() > 4) list.resize(4);
            for (const Block* b : list) parts.push_back(linked(row(*b, current && *b == *current), link(*b)));
        } else {
            parts.push_back(large(day, current));
        }
        parts.push_back(spacer(0));
        view.root = stack(Kind::vstack, "leading", small ? 6 : 5, std::move(parts));
        return view;
    }

    // Goes from the most specific target to the least: a study block with an assignment opens that
    // assignment, one without falls through to its class, and a block with neither opens the
    // schedule. Ids are escaped because they become part of a URL path.
    [[nodiscard]] std::string link(const Block& b) const {
        if (std::string_view(b.kind) == "study" && !b.assignmentId.empty())
            return "talvorplanner://assignment/" + escapedPathComponent(b.assignmentId, true);
        if (b.classId && !b.classId->empty()) return "talvorplanner://class/" + escapedPathComponent(*b.classId, true);
        return "talvorplanner://schedule";
    }

private:
    [[nodiscard]] std::string dayTitle(double date) const {
        const double today = LocalDays::startOfDay(now_, zone_);
        if (LocalDays::startOfDay(date, zone_) == today) return "Today";
        const double wallToday = LocalDays::startOfDay(input_.wallClock, zone_);
        // "Today" goes by the entry's date alone, but "Tomorrow" also needs the entry to fall on
        // the real current day. An entry for Monday showing Tuesday says "Tomorrow" if drawn on
        // Monday, and the weekday's name if drawn on Sunday.
        if (today == wallToday &&
            LocalDays::startOfDay(date, zone_) == LocalDays::startOfDayAfter(input_.wallClock, 1, zone_))
            return "Tomorrow";
        return skeletonDate(date, "EEEE", locale_, zone_);
    }

    [[nodiscard]] ViewNode header(const Day& day, bool small) const {
        std::vector<ViewNode> pieces{text(dayTitle(day.day), small ? "system 13 bold" : "system 14 bold")};
        if (!small)
            pieces.push_back(text(skeletonDate(day.day, "MMMd", locale_, zone_), "system 11 medium", "secondary"));
        // Only the first label gets a badge, which keeps the header to one line of pieces.
        if (!day.labels.empty()) {
            ViewNode badge = text(day.labels.front(), "system 10 semibold");
            badge.color = palette::indigo;
            badge.lineLimit = 1;
            ViewNode capsule = node(Kind::capsule);
            capsule.color = palette::indigo;
            capsule.opacity = 0.13;
            capsule.children = {std::move(badge)};
            pieces.push_back(std::move(capsule));
        }
        pieces.push_back(spacer(0));
        ViewNode symbol = node(Kind::symbol);
        symbol.text = "calendar";
        symbol.font = "system 11";
        symbol.color = palette::indigo;
        symbol.opacity = 0.8;
        pieces.push_back(std::move(symbol));
        return stack(Kind::hstack, "firstTextBaseline", 6, std::move(pieces));
    }

    [[nodiscard]] Color colour(const Block& b) const {
        // A colour that can't be read falls back to indigo, so each block has a visible bar.
        return colorFromHex(b.color, HexSign::refused).value_or(palette::indigo);
    }

    [[nodiscard]] std::string range(const Block& b) const {
        return shortTime(b.start, locale_, zone_) + " \u2013 " + shortTime(b.end, locale_, zone_);
    }

    [[nodiscard]] ViewNode bar(const Block& b) const {
        ViewNode out = node(Kind::bar);
        out.color = colour(b);
        out.width = 3;
        return out;
    }

    [[nodiscard]] ViewNode smallCard(const Block& b, const std::string& label) const {
        ViewNode heading = text(label == "Now" ? "NOW" : "NEXT", "system 9 bold");
        if (label == "Now")
            heading.color = palette::indigo;
        else
            heading.style = "secondary";
        ViewNode title = text(b.title, "system 13 semibold");
        title.lineLimit = 2;
        ViewNode texts =
            stack(Kind::vstack, "leading", 1, {std::move(title), text(range(b), "system 10 medium", "secondary")});
        return stack(Kind::vstack, "leading", 3,
                     {std::move(heading), stack(Kind::hstack, "top", 6, {bar(b), std::move(texts)})});
    }

    [[nodiscard]] ViewNode nowBadge() const {
        ViewNode word = text("Now", "system 9 bold");
        ViewNode capsule = node(Kind::capsule);
        // In full colour the word is white on an indigo fill. In other modes it is an outline with
        // the word in the same primary style, so legibility doesn't rest on two colours staying
        // distinct.
        if (input_.mode == RenderingMode::fullColor) {
            word.color = kWhite;
            capsule.color = palette::indigo;
        } else {
            word.style = "primary";
            capsule.style = "primary";
            capsule.lineWidth = 1;
        }
        capsule.children = {std::move(word)};
        return capsule;
    }

    [[nodiscard]] ViewNode row(const Block& b, bool isNow) const {
        ViewNode time = text(shortTime(b.start, locale_, zone_), "system 10 medium monospacedDigit");
        if (isNow)
            time.color = palette::indigo;
        else
            time.style = "secondary";
        // A fixed width with trailing alignment lines up the bars and titles of all rows, whatever
        // the length of the time.
        time.width = 52;
        time.alignment = "trailing";
        ViewNode mark = bar(b);
        mark.height = 16;
        std::vector<ViewNode> pieces{std::move(time), std::move(mark)};
        if (std::string_view(b.kind) == "study") {
            ViewNode icon = node(Kind::symbol);
            icon.text = b.done ? "checkmark.circle.fill" : "book";
            icon.font = "system 9";
            icon.style = "secondary";
            pieces.push_back(std::move(icon));
        }
        ViewNode title = text(b.title, isNow ? "system 12 semibold" : "system 12");
        title.lineLimit = 1;
        if (b.done) title.font += " strikethrough";
        pieces.push_back(std::move(title));
        pieces.push_back(spacer(2));
        if (isNow) pieces.push_back(nowBadge());
        return stack(Kind::hstack, "center", 7, std::move(pieces));
    }

    // Fits the list to the height, giving blocks not yet over first claim on the room and finished
    // ones what remains. With height 300, 5 finished and 3 others, fit is 10, so all 5 finished
    // ones show: 8 rows of 300 / 8 - 4 = 33.5 points, spaced (300 - 268) / 8 = 4 apart.
    [[nodiscard]] ViewNode large(const Day& day, const Block* current) const {
        const double height = input_.listHeight;
        const auto fit = std::max<std::int64_t>(1, wholeSeconds(height / 30));
        std::vector<const Block*> future, past;
        for (const Block& b : day.blocks) (b.end > now_ ? future : past).push_back(&b);
        const auto pastShown = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(past.size()),
                                   std::max<std::int64_t>(0, fit - static_cast<std::int64_t>(future.size()))));
        // Takes finished blocks from the end of the list, so when room is short the earliest
        // listed ones go first.
        std::vector<const Block*> shown(past.end() - static_cast<std::ptrdiff_t>(pastShown), past.end());
        for (std::size_t i = 0; i < future.size() && static_cast<std::int64_t>(i) < fit; ++i)
            shown.push_back(future[i]);
        // At least 1, since the height is divided by it below.
        const double count = static_cast<double>(std::max<std::size_t>(1, shown.size()));
        // The limits matter at both ends: 2 rows in 300 points would be 146 high and are held to
        // 40, with the spacing cut from 110 to 8; 10 rows would get 26 and are raised to 30, with
        // no spacing.
        const double rowHeight = std::clamp(height / count - 4, 30.0, 40.0);
        double spacing = (height - static_cast<double>(shown.size()) * rowHeight) / count;
        spacing = std::isnan(spacing) ? 0 : std::clamp(spacing, 0.0, 8.0);
        std::vector<ViewNode> rows;
        for (const Block* b : shown) {
            ViewNode one = linked(row(*b, current && *b == *current), link(*b));
            one.height = rowHeight;
            one.opacity = b->end <= now_ ? 0.45 : 1.0;
            rows.push_back(std::move(one));
        }
        rows.push_back(spacer(0));
        return stack(Kind::vstack, "leading", spacing, std::move(rows));
    }

    double now_;
    // These are references, so the input, locale and zone must outlive the object; it is meant for
    // use within one call.
    const ScheduleViewInput& input_;
    const icu::Locale& locale_;
    const icu::TimeZone& zone_;
};

WidgetView empty(std::string message) {
    ViewNode label = node(Kind::text);
    label.text = "Schedule";
    label.symbol = "calendar";
    label.font = "system 12 semibold";
    label.color = palette::indigo;
    WidgetView view;
    view.root = stack(Kind::vstack, "leading", 6, {std::move(label), text(std::move(message), "caption", "secondary")});
    view.root.fillsWidth = view.root.fillsHeight = true;
    return view;
}

}  // namespace

WidgetView scheduleWidgetView(const ScheduleEntry& entry, const ScheduleViewInput& input, const icu::Locale& locale,
                              const icu::TimeZone& zone) {
    // Tested before the days are looked at, so a feed that is absent, signed out or without a
    // schedule asks for sign-in, while an empty schedule gets the message further down.
    if (!entry.data || !entry.data->signedIn || !entry.data->schedule)
        return empty("Open Talvor Planner and sign in to see your schedule.");
    const ScheduleLook look(entry.date, input, locale, zone);
    const Day* day = look.shownDay(*entry.data->schedule);
    if (!day)
        return empty(
            "Nothing on your schedule this week. Connect your school calendar in Planner\u2019s Calendar settings.");
    return look.content(*day);
}

}  // namespace talvor
