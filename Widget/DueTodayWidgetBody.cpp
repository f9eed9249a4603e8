/*
 * Lays out the Due Today widget as a tree of view nodes. dueTodayWidgetView() answers a missing
 * feed or a signed-out student with a prompt; otherwise it builds a DueLook, which picks the
 * assignments to put first and draws them by small() or by list(), the latter fitting rows and
 * gaps to the height it is given. Both use the same header, tick button, colour bar and undo bar,
 * sized by one Metrics value. Days are compared by their local start in the given zone.
 */
#include "Widget/DueTodayWidgetBody.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "Platform/LocalDays.h"
#include "Platform/Palette.h"
#include "Shared/HexColor.h"
#include "Widget/StudyTimerControl.h"
#include "Widget/WidgetIntents.h"

namespace talvor {
namespace {

using nodes::fontSize;
using nodes::node;
using nodes::stack;
using nodes::symbol;
using nodes::text;

constexpr double kSectionHeight = 20;

using Kind = ViewNode::Kind;
using Item = WidgetData::Item;

// Without `least` the node's minLength stays unset, which is not the same as 0.
ViewNode spacer(std::optional<double> least) {
    ViewNode out = node(Kind::spacer);
    out.minLength = least;
    return out;
}

struct Metrics {
    double count, label;
    bool date;
    double header, row, tick, barHeight, title, detail, footer;
};

// Positional values, in the order of the fields of Metrics. The zeros of the small family stand
// for measures that small() does not use; the zero footer of the medium one means that list()
// draws no closing line.
Metrics metrics(WidgetFamily family) {
    if (family == WidgetFamily::systemSmall) return {30, 12, false, 0, 0, 13, 14, 11, 0, 0};
    if (family == WidgetFamily::systemLarge) return {28, 13, true, 34, 36, 16, 30, 13, 11, 18};
    return {24, 12, false, 28, 30, 15, 24, 12, 10, 0};
}

// `items` are the assignments the header counts, `rest` those that may follow under "Up next".
// `isToday` tells that `items` is the feed's own today list, whose rows show a time instead of a
// date.
struct Focus {
    std::vector<Item> items, rest;
    std::string label;
    bool isToday = true;
};

class DueLook {
public:
    // Needs entry.data to be set. The entry, locale and zone are held by reference and must
    // outlive this object.
    DueLook(const DueEntry& entry, WidgetFamily family, const icu::Locale& locale, const icu::TimeZone& zone)
        : entry_(entry),
          family_(family),
          m_(metrics(family)),
          locale_(locale),
          zone_(zone),
          dayStart_(LocalDays::startOfDay(entry.date, zone)),
          focus_(focus(*entry.data)) {}

    [[nodiscard]] ViewNode small() const {
        std::vector<ViewNode> parts{header(true)};
        if (focus_.items.empty()) {
            ViewNode caught = text("You\u2019re all caught up.", "system 11", "secondary");
            caught.lineLimit = 3;
            parts.push_back(std::move(caught));
        }
        // The undo bar takes the place of the third row.
        const std::size_t limit = entry_.undo ? 2 : 3;
        for (std::size_t i = 0; i < focus_.items.size() && i < limit; ++i) {
            const Item& item = focus_.items[i];
            ViewNode title = text(item.title, "system 11 medium");
            title.lineLimit = 1;
            parts.push_back(stack(Kind::hstack, "center", 5, {tick(item), bar(item), std::move(title)}));
        }
        parts.push_back(spacer(0));
        if (entry_.undo) parts.push_back(undoBar());
        return stack(Kind::vstack, "leading", 5, std::move(parts));
    }

    [[nodiscard]] ViewNode list(double height) const {
        const double undoRoom = entry_.undo ? 22 : 0;
        // The heading's 20 is set aside even when no "Up next" follows, so the rows leave room for
        // it when it does. A large widget of height 306 gives (306 - 34 - 20) / 36 = 7 rows; with
        // an undo bar the same 7 need 328. However low the height, n is at least 1.
        const std::int64_t n =
            std::max<std::int64_t>(1, wholeSeconds((height - m_.header - kSectionHeight - undoRoom) / m_.row));
        const auto take = [](const std::vector<Item>& from, std::int64_t count) {
            return std::vector<Item>(
                from.begin(),
                from.begin() + std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(from.size())));
        };
        const std::vector<Item> shown = take(focus_.items, n);
        // What the first list leaves over of the n rows goes to the rest; when it fills them all,
        // `more` is empty and the heading goes too.
        const std::vector<Item> more = take(focus_.rest, n - static_cast<std::int64_t>(shown.size()));
        const auto total = static_cast<std::int64_t>(shown.size() + more.size());
        double footer = 0, largestGap = 10;
        // Fewer rows than fit means that every assignment is on view; only then is the closing
        // line given room.
        if (total < n) {
            footer = m_.footer;
            largestGap = 16;
        }
        // Overrides both values above: only the large family spreads its rows further than 6.
        if (family_ != WidgetFamily::systemLarge) largestGap = 6;
        const double used =
            undoRoom + m_.header + static_cast<double>(total) * m_.row + (more.empty() ? 0 : kSectionHeight);
        const double lines = std::max<double>(1, static_cast<double>(total) + (more.empty() ? 0 : 1));
        // Shares the spare height among rows and heading. In a large widget of 306, seven rows
        // with a heading use 34 + 7 * 36 + 20 = 306 and get a gap of 0; three rows alone get (306
        // - 142 - 18) / 3, about 48.7, cut to 16, and the spacer below them takes what is left.
        const double gap = std::clamp((height - used - footer) / lines, 0.0, largestGap);

        ViewNode top = header(false);
        top.height = m_.header;
        std::vector<ViewNode> parts{std::move(top)};
        // As n is at least 1, this holds only when both lists of the feed are empty.
        if (shown.empty() && more.empty()) {
            ViewNode check = symbol("checkmark.circle", "system 26");
            check.color = palette::indigo;
            check.opacity = 0.7;
            ViewNode caught =
                stack(Kind::vstack, "center", 6,
                      {std::move(check), text("You\u2019re all caught up.", "system 13 medium", "secondary")});
            caught.fillsWidth = true;
            parts.push_back(spacer(std::nullopt));
            parts.push_back(std::move(caught));
            parts.push_back(spacer(std::nullopt));
            if (entry_.undo) parts.push_back(undoBar());
        } else {
            for (const Item& item : shown) parts.push_back(row(item, focus_.isToday));
            if (!more.empty()) {
                ViewNode rule = node(Kind::bar);
                rule.style = "secondary";
                rule.opacity = 0.25;
                rule.height = 1;
                ViewNode heading = stack(Kind::hstack, "center", 6,
                                         {text("Up next", "system 11 semibold", "secondary"), std::move(rule)});
                heading.height = kSectionHeight;
                parts.push_back(std::move(heading));
                for (const Item& item : more) parts.push_back(row(item, false));
            }
            parts.push_back(spacer(0));
            if (entry_.undo) {
                parts.push_back(undoBar());
            } else if (footer > 0) {
                ViewNode end = text(more.empty() ? "Nothing else due this week." : "That\u2019s everything coming up.",
                                    "system 11", "tertiary");
                end.alignment = "center";
                end.fillsWidth = true;
                end.height = footer;
                parts.push_back(std::move(end));
            }
        }
        return stack(Kind::vstack, "leading", gap, std::move(parts));
    }

private:
    [[nodiscard]] double dayAfter(int days) const { return LocalDays::startOfDayAfter(entry_.date, days, zone_); }
    [[nodiscard]] bool sameDay(double a, double b) const {
        return LocalDays::startOfDay(a, zone_) == LocalDays::startOfDay(b, zone_);
    }

    [[nodiscard]] Focus focus(const WidgetData& feed) const {
        if (!feed.today.empty() || feed.upcoming.empty()) return {feed.today, feed.upcoming, "due today", true};
        const Item& first = feed.upcoming.front();
        Focus out;
        out.isToday = false;
        // The day of the first upcoming assignment stands in for today: all that fall on it,
        // wherever they are in the list, go to `items`, the others to `rest`, each in feed order.
        for (const Item& item : feed.upcoming) (sameDay(item.due, first.due) ? out.items : out.rest).push_back(item);
        // Seven days from today the weekday name comes round again, so from there on a date is
        // used: on a Tuesday, an assignment for the coming Monday is named by its weekday, one for
        // the next Tuesday by month and day.
        if (sameDay(first.due, LocalDays::addingDays(dayStart_, 1, zone_)))
            out.label = "due tomorrow";
        else if (first.due < LocalDays::addingDays(dayStart_, 7, zone_))
            out.label = "due " + skeletonDate(first.due, "EEEE", locale_, zone_);
        else
            out.label = "due " + skeletonDate(first.due, "MMMd", locale_, zone_);
        return out;
    }

    [[nodiscard]] ViewNode header(bool big) const {
        // Counts all of `items`, also those that do not fit below.
        ViewNode count =
            text(std::to_string(focus_.items.size()), "rounded " + fontSize(big ? 30 : m_.count) + " bold");
        count.color = palette::indigo;
        ViewNode label = text(focus_.label, "system " + fontSize(m_.label) + " semibold", "secondary");
        label.lineLimit = 1;
        label.minimumScale = 0.8;
        std::vector<ViewNode> pieces{std::move(count), std::move(label), spacer(0)};
        if (m_.date)
            pieces.push_back(
                text(skeletonDate(entry_.date, "EEEEMMMd", locale_, zone_), "system 11 medium", "secondary"));
        ViewNode cap = symbol("graduationcap.fill", "system 12");
        cap.color = palette::indigo;
        cap.opacity = 0.8;
        pieces.push_back(std::move(cap));
        ViewNode out = stack(Kind::hstack, "firstTextBaseline", 6, std::move(pieces));
        return out;
    }

    [[nodiscard]] ViewNode tick(const Item& item) const {
        ViewNode out = node(Kind::button);
        out.symbol = "circle";
        out.font = "system " + fontSize(m_.tick);
        out.style = "secondary";
        out.intent = ViewIntent{"TickOffIntent", {{"id", std::string(item.id)}, {"name", std::string(item.title)}}};
        out.accessibilityLabel = "Mark " + item.title + " done";
        return out;
    }

    [[nodiscard]] ViewNode bar(const Item& item) const {
        ViewNode out = node(Kind::bar);
        out.width = 3;
        out.height = m_.barHeight;
        // A class colour that does not parse falls back to the secondary style, so the bar is
        // still drawn.
        if (const auto c = colorFromHex(item.classColor, HexSign::refused))
            out.color = *c;
        else
            out.style = "secondary";
        return out;
    }

    // The order of the tests matters: a day before today's is overdue in either list, and only
    // after that do today's rows get a time. Lateness goes by the day: an assignment due at 9:00
    // still shows that time at 15:00, and reads "Overdue" from the next midnight's entry on.
    [[nodiscard]] std::string when(const Item& item, bool isToday) const {
        if (item.due < dayStart_) return "Overdue";
        if (isToday) return item.hasTime ? shortTime(item.due, locale_, zone_) : "Today";
        if (sameDay(item.due, LocalDays::addingDays(entry_.date, 1, zone_))) return "Tomorrow";
        return skeletonDate(item.due, "EEEMMMd", locale_, zone_);
    }

    [[nodiscard]] ViewNode row(const Item& item, bool isToday) const {
        ViewNode title = text(item.title, "system " + fontSize(m_.title) + " medium");
        title.lineLimit = 1;
        std::vector<ViewNode> texts{std::move(title)};
        if (!item.className.empty()) {
            ViewNode klass = text(item.className, "system " + fontSize(m_.detail), "secondary");
            klass.lineLimit = 1;
            texts.push_back(std::move(klass));
        }
        ViewNode due = text(when(item, isToday), "system " + fontSize(m_.detail) + " medium");
        due.style = item.due < dayStart_ ? "red" : "secondary";
        ViewNode label =
            stack(Kind::hstack, "center", 8,
                  {bar(item), stack(Kind::vstack, "leading", 1, std::move(texts)), spacer(4), std::move(due)});
        // The link sits on the label and not on the whole row, which leaves the tick button
        // outside it.
        label.link = "talvorplanner://assignment/" + escapedPathComponent(item.id, true);
        ViewNode out = stack(Kind::hstack, "center", 7, {tick(item), std::move(label)});
        out.height = m_.row;
        return out;
    }

    // Call this only when entry_.undo is set. Its height of 22 is the room list() sets aside for
    // it, so the two must change together.
    [[nodiscard]] ViewNode undoBar() const {
        const WidgetTicks::Tick& t = *entry_.undo;
        ViewNode check = symbol("checkmark.circle.fill", "system 12");
        check.color = palette::indigo;
        std::string words = family_ == WidgetFamily::systemSmall ? "Done"
                            : t.note.title.empty()               ? "Marked done"
                                                                 : "\u201C" + t.note.title + "\u201D done";
        ViewNode said = text(std::move(words), "system 11", "secondary");
        said.lineLimit = 1;
        ViewNode undo = node(Kind::button);
        undo.text = "Undo";
        undo.font = "system 11 semibold";
        undo.color = palette::indigo;
        undo.height = 20;
        undo.intent = ViewIntent{"UndoTickIntent", {{"id", std::string(t.id)}}};
        ViewNode capsule = node(Kind::capsule);
        capsule.color = palette::indigo;
        capsule.opacity = 0.14;
        undo.children = {std::move(capsule)};
        ViewNode out =
            stack(Kind::hstack, "center", 6, {std::move(check), std::move(said), spacer(4), std::move(undo)});
        out.height = 22;
        return out;
    }

    const DueEntry& entry_;
    WidgetFamily family_;
    Metrics m_;
    const icu::Locale& locale_;
    const icu::TimeZone& zone_;
    // Members are initialised in the order they are declared: focus() reads `locale_`, `zone_` and
    // `dayStart_`, so `focus_` has to stay after them.
    double dayStart_;
    Focus focus_;
};

}  // namespace

WidgetView dueTodayWidgetView(const DueEntry& entry, WidgetFamily family, double height, const icu::Locale& locale,
                              const icu::TimeZone& zone) {
    WidgetView view;
    // This check has to come before DueLook, whose constructor dereferences entry.data.
    if (!entry.data || !entry.data->signedIn) {
        ViewNode cap = symbol("graduationcap.fill", "");
        cap.color = palette::indigo;
        view.root = stack(
            Kind::vstack, "leading", 6,
            {std::move(cap), text("Open Talvor Planner and sign in to see what\u2019s due.", "caption", "secondary")});
        view.root.fillsWidth = view.root.fillsHeight = true;
        return view;
    }
    const DueLook look(entry, family, locale, zone);
    // The small rows carry no links, so the whole view gets one; in list() each row has its own.
    if (family == WidgetFamily::systemSmall) {
        view.link = "talvorplanner://dashboard";
        view.root = look.small();
    } else {
        view.root = look.list(height);
    }
    return view;
}

}  // namespace talvor
