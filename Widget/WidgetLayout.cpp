/*
 * Turns a tree of view nodes into flat lists of drawn pieces and clickable targets, placed within
 * the widget's size. It goes through the tree twice: size() passes the room on offer down and
 * brings back a matching tree of sizes, then place() walks both trees by the same child index,
 * adding positions and handing colours down. Both passes must reach the same spacing, text scale
 * and label widths, so they share constants and helpers and one fixed time. The order of the lists
 * carries meaning: later pieces belong on top, and hit() searches the targets from the last.
 */
#include "Widget/WidgetLayout.h"

#include <algorithm>
#include <cmath>

#include "Widget/TimerProvider.h"

namespace talvor {
namespace {

using Kind = ViewNode::Kind;

// The gap in a stack that names none. Sizing and placing both fall back on it and have to agree,
// or the children would not fill the size worked out for them.
constexpr double kDefaultSpacing = 8;
constexpr double kDefaultSpacerLength = 8;
constexpr double kBodySize = 17;
// Fixed, whatever height the node gets: in a taller frame the bar is centred.
constexpr double kProgressHeight = 4;
// Room a label keeps from the edges of the shape behind it.
constexpr double kLabelPadding = 8;
// Per side, so a child of 30 by 14 makes a capsule of 46 by 18.
constexpr double kCapsulePaddingX = 8, kCapsulePaddingY = 2;

// The sizes of a node and its children, as the layout settled them.
struct Sized {
    // `children` follows the order of the node's own children, one for one.
    double width = 0, height = 0;
    std::vector<Sized> children;
};

// What a piece takes from the pieces around it when it names no colour of its own.
struct Ink {
    // `color`, `secondary` and `red` exclude each other: place() clears the other two whenever it
    // sets one.
    std::optional<Color> color;
    bool secondary = false;
    bool red = false;
    double opacity = 1;
};

// One stack's sizing as it goes: which children stretch, the room nothing else may take (the
// gaps, the spacers' least lengths, the widths of the bars that follow the row), and the
// children's sizes so far.
struct StackSizing {
    StackSizing(const ViewNode& node, double width, double height)
        : node(node),
          vertical(node.kind == Kind::vstack),
          main(vertical ? height : width),
          cross(vertical ? width : height),
          count(node.children.size()),
          gaps(count > 1 ? node.spacing.value_or(kDefaultSpacing) * static_cast<double>(count - 1) : 0),
          flexible(count),
          fixed(gaps) {
        // One slot per child from the start, since the children are sized out of order and written
        // by index.
        out.children.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const ViewNode& child = node.children[i];
            // A rule (a bar with no width) in a row takes what the rest leaves, as a spacer does.
            const bool rule = !vertical && child.kind == Kind::bar && !child.width && child.children.empty();
            // Only filling along the stack counts as stretching: a child that fills the width is
            // flexible in a row but not in a column. A length of its own along the stack makes it
            // rigid again.
            flexible[i] = child.kind == Kind::spacer || rule ||
                          (vertical ? child.fillsHeight && !child.height : child.fillsWidth && !child.width);
            if (follows(i)) fixed += child.width.value_or(0);
            if (flexible[i]) {
                ++flexibleCount;
                // Set aside now, so a spacer keeps its least length even when nothing is left to
                // share.
                if (child.kind == Kind::spacer) fixed += child.minLength.value_or(kDefaultSpacerLength);
            }
        }
    }

    [[nodiscard]] double length(const Sized& kid) const { return vertical ? kid.height : kid.width; }
    // A bar with no height of its own in a row is as high as the rest of the row.
    [[nodiscard]] bool follows(std::size_t i) const {
        const ViewNode& child = node.children[i];
        return !vertical && child.kind == Kind::bar && !child.height;
    }
    // The stack's own size from its children's.
    Sized finished() {
        // Lengths add up along the stack and the largest counts across it: a row of 30 and 50 with
        // a gap of 8 is 88 long and as high as its higher child.
        double total = gaps, across = 0;
        for (const Sized& kid : out.children) {
            total += length(kid);
            across = std::max(across, vertical ? kid.width : kid.height);
        }
        out.width = vertical ? across : total;
        out.height = vertical ? total : across;
        // Gives the sizes away, so it has to be the last call on this object.
        return std::move(out);
    }

    // The order of these fields matters, as they are initialised in it: `main` and `cross` need
    // `vertical`, `gaps` needs `count`, and `fixed` starts from `gaps`.
    const ViewNode& node;
    const bool vertical;
    // The room offered along the stack and across it.
    const double main, cross;
    const std::size_t count;
    const double gaps;
    std::vector<bool> flexible;
    std::size_t flexibleCount = 0;
    double fixed;
    // The greatest height among the children sized by sizeOthers(), offered to the bars that
    // follow the row.
    double rowHeight = 0;
    Sized out;
};

// Holds the measurer by reference, so that must outlive it. Nothing changes between calls, and
// with the time fixed a countdown cannot show other words when drawn than when measured.
class Layouter {
public:
    Layouter(const TextMeasure& measure, double now) : measure_(measure), now_(now) {}

    // `width` and `height` are an offer, not a limit: a node with a size of its own may come out
    // larger, and layOut() later drops what does not fit.
    Sized size(const ViewNode& node, double width, double height) const {
        // A node's own size replaces the offer for its content. Negative room, as can remain after
        // padding, becomes zero.
        const double w = std::max(0.0, node.width.value_or(width)), h = std::max(0.0, node.height.value_or(height));
        Sized out;
        switch (node.kind) {
            case Kind::text:
            case Kind::countdown: {
                const TextSize t = textSize(node, w);
                out.width = t.width;
                out.height = t.height;
                break;
            }
            case Kind::symbol:
                out.width = out.height = symbolSize(node.font);
                break;
            case Kind::circle:
            case Kind::ring:
                // A square on the shorter side: 40 by 30 gives 30 by 30, unless the node names its
                // sizes.
                out.width = out.height = std::min(w, h);
                break;
            case Kind::capsule:
                // Without children a capsule takes all the room offered; with them it wraps the
                // largest.
                if (node.children.empty()) {
                    out.width = w;
                    out.height = h;
                } else {
                    for (const ViewNode& child : node.children) {
                        const Sized kid = size(child, w - 2 * kCapsulePaddingX, h);
                        out.width = std::max(out.width, kid.width + 2 * kCapsulePaddingX);
                        out.height = std::max(out.height, kid.height + 2 * kCapsulePaddingY);
                    }
                }
                break;
            case Kind::bar:
                out.width = w;
                out.height = h;
                break;
            case Kind::spacer:
                // No size of its own: its length comes from the stack around it, in
                // sizeStretching().
                break;
            case Kind::progress:
                out.width = w;
                out.height = kProgressHeight;
                break;
            case Kind::button: {
                const Label label = buttonLabel(node, w);
                out.width = label.width + (hasBackdrop(node) ? 2 * kLabelPadding : 0);
                out.height = label.height;
                break;
            }
            case Kind::vstack:
            case Kind::hstack:
                out = stack(node, w, h);
                break;
        }
        // Later lines win: the size found from the content gives way to the node's own, and that
        // to filling the offer.
        if (node.width) out.width = *node.width;
        if (node.height) out.height = *node.height;
        if (node.fillsWidth) out.width = width;
        if (node.fillsHeight) out.height = height;
        // Stacks have sized their children already. For the rest this must wait until the frame is
        // final, since what sits on a filled button, say, is offered the filled width.
        if (node.kind != Kind::vstack && node.kind != Kind::hstack) {
            out.children.clear();
            // What sits on a shape or a button is laid out in its final frame.
            for (const ViewNode& child : node.children) out.children.push_back(size(child, out.width, out.height));
        }
        return out;
    }

    // `ink` is a copy, so what this node changes reaches its own subtree and not its siblings.
    void place(const ViewNode& node, const Sized& s, double x, double y, Ink ink, WidgetLayout& out) const {
        // A shape's colour and opacity are its fill's: what sits on it keeps the ink around it.
        const Ink around = ink;
        // Opacities multiply on the way down: 0.5 within 0.5 draws at 0.25.
        ink.opacity *= node.opacity.value_or(1);
        // "clear" makes what is drawn invisible, yet pieces and targets are still added, so the
        // node can be clicked.
        if (node.style == "clear") ink.opacity = 0;
        if (node.color) ink.color = node.color, ink.secondary = false, ink.red = false;
        // Read after the colour, so a style wins where a node has both.
        if (node.style == "secondary" || node.style == "tertiary")
            ink.secondary = true, ink.color.reset(), ink.red = false;
        if (node.style == "red") ink.red = true, ink.color.reset(), ink.secondary = false;
        // The secondary ink at 0.6 of the opacity.
        if (node.style == "tertiary") ink.opacity *= 0.6;
        // Added before the children's targets, so that a link or button inside is found first. A
        // button adds its own target in placeButton().
        if (!node.link.empty() && node.kind != Kind::button)
            out.targets.push_back({x, y, s.width, s.height, {}, node.link});
        switch (node.kind) {
            case Kind::text:
            case Kind::countdown:
                placeText(node, s, x, y, ink, out);
                return;
            case Kind::symbol:
                out.pieces.push_back(
                    piece(DrawnPiece::Kind::symbol, x, y, s.width, s.height, ink, node.text, symbolFont(node.font)));
                return;
            case Kind::circle:
            case Kind::ring:
            case Kind::capsule:
            case Kind::bar: {
                const auto kind = node.kind == Kind::circle ? DrawnPiece::Kind::circle
                                  : node.kind == Kind::ring ? DrawnPiece::Kind::ring
                                  : node.kind == Kind::bar  ? DrawnPiece::Kind::bar
                                                            : DrawnPiece::Kind::capsule;
                DrawnPiece shape = piece(kind, x, y, s.width, s.height, ink);
                shape.lineWidth = node.lineWidth.value_or(0);
                // A line width turns a circle, bar or capsule into an outline, drawn as a ring.
                if (node.lineWidth && kind != DrawnPiece::Kind::ring) shape.kind = DrawnPiece::Kind::ring;
                out.pieces.push_back(std::move(shape));
                overlay(node, s, x, y, around, out);
                return;
            }
            case Kind::spacer:
                return;
            case Kind::progress: {
                DrawnPiece bar = piece(DrawnPiece::Kind::progress, x, y + (s.height - kProgressHeight) / 2, s.width,
                                       kProgressHeight, ink);
                // The fixed value counts unless there is an interval of positive length, which
                // also rules out dividing by zero. From 100 to 200, a time of 150 gives 0.5.
                bar.value = node.value.value_or(0);
                if (node.interval && node.interval->second > node.interval->first)
                    bar.value = (now_ - node.interval->first) / (node.interval->second - node.interval->first);
                // Tested before clamping, because NaN would pass through the clamp. Infinite
                // values end at 0 too.
                bar.value = std::isfinite(bar.value) ? std::clamp(bar.value, 0.0, 1.0) : 0.0;
                out.pieces.push_back(std::move(bar));
                return;
            }
            case Kind::button:
                placeButton(node, s, x, y, ink, out);
                return;
            case Kind::vstack:
            case Kind::hstack:
                placeStack(node, s, x, y, ink, out);
                return;
        }
    }

private:
    struct Label {
        // `symbol` is the side of the symbol's square, and zero when there is none.
        double symbol = 0, spacing = 0, width = 0, height = 0;
        TextSize title;
    };

    // These buttons keep the label clear of their edges; others are exactly as wide as the label.
    static bool hasBackdrop(const ViewNode& button) { return button.fillsWidth || !button.children.empty(); }

    static FontSpec symbolFont(const std::string& font) { return font.empty() ? FontSpec{kBodySize} : parseFont(font); }
    // The symbol's square is 1.2 times its font size: 20 gives 24.
    static double symbolSize(const std::string& font) { return symbolFont(font).size * 1.2; }

    // A button's symbol is drawn a little smaller than its title; alone it takes the font's size.
    Label buttonLabel(const ViewNode& node, double width) const {
        Label out;
        if (!node.symbol.empty()) {
            out.symbol = node.text.empty() ? symbolSize(node.font) : parseFont(node.font).size * 0.85 * 1.2;
        }
        if (!node.text.empty()) {
            // A gap is needed only between a symbol and a title.
            out.spacing = out.symbol > 0 ? 4 : 0;
            // In a width of 100 with a backdrop, a symbol of 20 and the gap of 4 leave 60 for the
            // title. The title is measured on one line and cut to that, or to zero in a very
            // narrow button.
            const double room = width - out.symbol - out.spacing - (hasBackdrop(node) ? 2 * kLabelPadding : 0);
            out.title = measure_.measure(node.text, parseFont(node.font), 0);
            out.title.width = std::min(out.title.width, std::max(0.0, room));
        }
        out.width = out.symbol + out.spacing + out.title.width;
        out.height = std::max(out.symbol, out.title.height);
        return out;
    }

    std::string words(const ViewNode& node) const {
        // Seconds left until the interval's end, fractions cut off: 59.9 counts as 59. Past the
        // end it stays at zero.
        if (node.kind == Kind::countdown && node.interval)
            return TimerWidgetView::clockText(static_cast<std::int64_t>(std::max(0.0, node.interval->second - now_)));
        return node.text;
    }

    // One line when the view says so, else wrapped to the width and cut at the lines allowed;
    // a line that may shrink does so before it is cut.
    TextSize textSize(const ViewNode& node, double width) const {
        FontSpec font = parseFont(node.font);
        const std::string text = words(node);
        const TextSize line = measure_.measure(text, font, 0);
        if (node.lineLimit == 1) {
            if (line.width > width && node.minimumScale) {
                // As much as needed, but not below the least scale: a line of 200 in 150 is scaled
                // by 0.75. With a least scale of 0.9 it would be 180 wide, and the width is then
                // cut to 150.
                const double scale = std::max(*node.minimumScale, width / line.width);
                return {std::min(line.width * scale, width), line.height * scale};
            }
            return {std::min(line.width, width), line.height};
        }
        TextSize wrapped = measure_.measure(text, font, width);
        // The limit is turned into a height by way of the single line measured above.
        if (node.lineLimit) wrapped.height = std::min(wrapped.height, *node.lineLimit * line.height);
        return {std::min(wrapped.width, width), wrapped.height};
    }

    Sized stack(const ViewNode& node, double width, double height) const {
        StackSizing stack(node, width, height);
        // The order matters: the rigid children settle the row's height, which the following bars
        // need, and their lengths leave the rest that the stretching ones share.
        sizeOthers(stack);
        for (std::size_t i = 0; i < stack.count; ++i) {
            if (stack.follows(i)) stack.out.children[i] = size(node.children[i], width, stack.rowHeight);
        }
        sizeStretching(stack);
        return stack.finished();
    }

    // Gives a child `along` in the stack's direction and the full room across it.
    Sized offer(const StackSizing& stack, const ViewNode& child, double along) const {
        return stack.vertical ? size(child, stack.cross, along) : size(child, along, stack.cross);
    }

    // The others at their ideal lengths; in a row that cannot hold them, each gives up room
    // in proportion to its length, those of a fixed width excepted.
    void sizeOthers(StackSizing& stack) const {
        const std::vector<ViewNode>& children = stack.node.children;
        std::vector<Sized>& sized = stack.out.children;
        double ideal = 0, yielding = 0;
        for (std::size_t i = 0; i < stack.count; ++i) {
            if (stack.flexible[i] || stack.follows(i)) continue;
            // Each is offered the whole room left by the fixed parts, without regard to its
            // neighbours, so together they may come out too long.
            sized[i] = offer(stack, children[i], stack.main - stack.fixed);
            stack.rowHeight = std::max(stack.rowHeight, sized[i].height);
            ideal += stack.length(sized[i]);
            if (!children[i].width) yielding += stack.length(sized[i]);
        }
        // Two texts of 60 and a gap of 8 in a row of 100 are 28 over, with 120 to yield: each gets
        // 60 * (1 - 28 / 120) = 46, and 46 + 46 + 8 fills the row.
        const double over = stack.fixed + ideal - stack.main;
        // Columns do not squeeze their children; what runs over the widget's edge is dropped in
        // layOut().
        if (stack.vertical || !(over > 0 && yielding > 0)) return;
        // Worked out again, since a text made narrower may wrap onto more lines and grow higher.
        stack.rowHeight = 0;
        for (std::size_t i = 0; i < stack.count; ++i) {
            if (stack.flexible[i] || stack.follows(i)) continue;
            if (children[i].width) {
                stack.rowHeight = std::max(stack.rowHeight, sized[i].height);
                continue;
            }
            const double share = stack.length(sized[i]) * (1 - over / yielding);
            // When the excess is greater than what can yield, the share turns negative and is held
            // at zero.
            sized[i] = offer(stack, children[i], std::max(0.0, share));
            stack.rowHeight = std::max(stack.rowHeight, sized[i].height);
        }
    }

    // The stretching children share what the others leave.
    void sizeStretching(StackSizing& stack) const {
        // `fixed` already holds the gaps, the spacers' least lengths and the widths of the
        // following bars, which is why those bars are left out of the sum below.
        double used = stack.fixed;
        for (std::size_t i = 0; i < stack.count; ++i)
            if (!stack.flexible[i] && !stack.follows(i)) used += stack.length(stack.out.children[i]);
        // Equal parts for all of them: 100 with 40 used leaves two stretching children 30 each,
        // and an overfull stack leaves them nothing.
        const double share =
            stack.flexibleCount ? std::max(0.0, stack.main - used) / static_cast<double>(stack.flexibleCount) : 0;
        for (std::size_t i = 0; i < stack.count; ++i) {
            if (!stack.flexible[i]) continue;
            const ViewNode& child = stack.node.children[i];
            Sized& kid = stack.out.children[i];
            if (child.kind == Kind::spacer) {
                // The least length is already counted as used, so the share comes on top: 8 and a
                // share of 30 make 38. Other stretching children get the share alone.
                const double along = child.minLength.value_or(kDefaultSpacerLength) + share;
                kid.width = stack.vertical ? 0 : along;
                kid.height = stack.vertical ? along : 0;
            } else {
                kid = offer(stack, child, share);
            }
        }
    }

    void placeStack(const ViewNode& node, const Sized& s, double x, double y, Ink ink, WidgetLayout& out) const {
        const bool vertical = node.kind == Kind::vstack;
        const double spacing = node.spacing.value_or(kDefaultSpacing);
        // The content's length is added up again because the stack's frame may be larger, through
        // a size of its own or by filling.
        double content = node.children.size() > 1 ? spacing * static_cast<double>(node.children.size() - 1) : 0;
        for (const Sized& kid : s.children) content += vertical ? kid.height : kid.width;
        // A column taller than its content keeps it centred unless it is aligned to the leading edge.
        double along = vertical && node.alignment != "leading" ? std::max(0.0, (s.height - content) / 2) : 0;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            const Sized& kid = s.children[i];
            // The room left beside this child, across the stack. For a child of 60 in a column 100
            // wide it is 40: centred it starts at 20, trailing at 40.
            const double room = vertical ? s.width - kid.width : s.height - kid.height;
            double offset = room / 2;
            if (node.alignment == "leading" || node.alignment == "top") offset = 0;
            if (node.alignment == "trailing" || node.alignment == "bottom") offset = room;
            if (vertical)
                place(node.children[i], kid, x + offset, y + along, ink, out);
            else
                place(node.children[i], kid, x + along, y + offset, ink, out);
            along += (vertical ? kid.height : kid.width) + spacing;
        }
    }

    void placeText(const ViewNode& node, const Sized& s, double x, double y, const Ink& ink, WidgetLayout& out) const {
        FontSpec font = parseFont(node.font);
        const std::string text = words(node);
        const TextSize line = measure_.measure(text, font, 0);
        // The same scale as in textSize(), this time applied to the font, so the glyphs fit the
        // frame that was settled. The test for a positive width guards the division.
        if (node.lineLimit == 1 && node.minimumScale && line.width > s.width && line.width > 0)
            font.size *= std::max(*node.minimumScale, s.width / line.width);
        const TextSize fitted = textSize(node, s.width);
        // The frame may be wider than the text, as when the node fills its row; the text is
        // centred in it unless an alignment says otherwise.
        double left = x + (s.width - fitted.width) / 2;
        if (node.alignment == "trailing") left = x + s.width - fitted.width;
        if (node.alignment == "leading") left = x;
        DrawnPiece words = piece(DrawnPiece::Kind::text, left, y + (s.height - fitted.height) / 2, fitted.width,
                                 fitted.height, ink, text);
        words.font = font;
        // Zero stands for a view that sets no limit.
        words.lineLimit = node.lineLimit.value_or(0);
        out.pieces.push_back(std::move(words));
    }

    void placeButton(const ViewNode& node, const Sized& s, double x, double y, Ink ink, WidgetLayout& out) const {
        // The whole frame can be clicked, not just the label. Targets of children come later in
        // the list and so take precedence.
        out.targets.push_back({x, y, s.width, s.height, node.intent, {}});
        // A button with children has them for a background, so the tinted one is left out.
        if (node.fillsWidth && node.children.empty()) {
            DrawnPiece backdrop = piece(DrawnPiece::Kind::roundedRect, x, y, s.width, s.height, ink);
            backdrop.opacity *= 0.15;
            out.pieces.push_back(std::move(backdrop));
        }
        // Before the label, which has to lie on top of the children.
        overlay(node, s, x, y, ink, out);
        // Worked out again for the final width. In a button sized to its label, the room for the
        // title comes to the title's own width, so nothing is cut.
        const Label label = buttonLabel(node, s.width);
        double left = x + (s.width - label.width) / 2;
        if (label.symbol > 0) {
            FontSpec font = symbolFont(node.font);
            // The same reduction as in buttonLabel(), which sized the square; beside a title the
            // symbol is also drawn bold.
            if (!node.text.empty()) font.size *= 0.85, font.weight = 700;
            out.pieces.push_back(piece(DrawnPiece::Kind::symbol, left, y + (s.height - label.symbol) / 2, label.symbol,
                                       label.symbol, ink, node.symbol, font));
            left += label.symbol + label.spacing;
        }
        if (!node.text.empty()) {
            DrawnPiece title = piece(DrawnPiece::Kind::text, left, y + (s.height - label.title.height) / 2,
                                     label.title.width, label.title.height, ink, node.text, parseFont(node.font));
            title.lineLimit = 1;
            out.pieces.push_back(std::move(title));
        }
    }

    // Children drawn on a shape or a button, centred in it.
    void overlay(const ViewNode& node, const Sized& s, double x, double y, const Ink& ink, WidgetLayout& out) const {
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            const Sized& kid = s.children[i];
            // A child larger than the shape gets a negative offset and sticks out equally on
            // opposite sides.
            place(node.children[i], kid, x + (s.width - kid.width) / 2, y + (s.height - kid.height) / 2, ink, out);
        }
    }

    static DrawnPiece piece(DrawnPiece::Kind kind, double x, double y, double width, double height, const Ink& ink,
                            std::string text = {}, FontSpec font = {kBodySize}) {
        DrawnPiece out;
        out.kind = kind;
        out.x = x;
        out.y = y;
        out.width = width;
        out.height = height;
        out.text = std::move(text);
        out.font = font;
        out.color = ink.color;
        out.secondary = ink.secondary;
        out.red = ink.red;
        out.opacity = ink.opacity;
        return out;
    }

    const TextMeasure& measure_;
    double now_;
};

}  // namespace

// Extra large shares the large size, and whatever is not named in the switch's returning cases
// gets the small one. WidgetHost::view() takes its heights from here too.
WidgetSize familySize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemMedium:
            return {364, 170};
        case WidgetFamily::systemLarge:
        case WidgetFamily::systemExtraLarge:
            return {364, 382};
        case WidgetFamily::systemSmall:
        case WidgetFamily::other:
            break;
    }
    return {170, 170};
}

// Goes backwards because targets within others are added after them. The right and lower edges do
// not belong to a target, so of two that meet at x = 50 the second gets the click at 50. The
// pointer leads into `targets` and holds until that list changes.
const WidgetTarget* WidgetLayout::hit(double x, double y) const {
    for (auto target = targets.rbegin(); target != targets.rend(); ++target)
        if (x >= target->x && x < target->x + target->width && y >= target->y && y < target->y + target->height)
            return &*target;
    return nullptr;
}

WidgetLayout layOut(const WidgetView& view, WidgetSize size, const TextMeasure& measure, double now) {
    WidgetLayout out;
    out.size = size;
    out.background = view.background;
    // First in the list, so it catches only clicks that no link or button inside the widget takes.
    if (!view.link.empty()) out.targets.push_back({0, 0, size.width, size.height, {}, view.link});
    const Layouter layouter(measure, now);
    const double width = std::max(0.0, size.width - 2 * kWidgetMargin);
    const double height = std::max(0.0, size.height - 2 * kWidgetMargin);
    const Sized root = layouter.size(view.root, width, height);
    layouter.place(view.root, root, kWidgetMargin, kWidgetMargin, {}, out);
    // What the family has no room for is not drawn, as a widget clips its content.
    const auto outside = [&](double x, double y, double w, double h) {
        // The small allowance keeps pieces that end on the edge from being dropped for a rounding
        // error in the sums.
        return x < 0 || y < 0 || x + w > size.width + 1e-9 || y + h > size.height + 1e-9;
    };
    // A piece goes as a whole, not cut at the edge: in a height of 170, a line from 160 to 175 is
    // left out entirely. Targets are judged by their own frames, apart from the pieces they cover.
    std::erase_if(out.pieces, [&](const DrawnPiece& p) { return outside(p.x, p.y, p.width, p.height); });
    std::erase_if(out.targets, [&](const WidgetTarget& t) { return outside(t.x, t.y, t.width, t.height); });
    return out;
}

}  // namespace talvor
