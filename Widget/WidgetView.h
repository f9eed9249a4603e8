#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Morvane/JSON/DecimalText.h"
#include "Platform/Color.h"
#include "Platform/IntentsHost.h"

namespace talvor {

// The sizes the widget host offers; a family this program does not know takes the rules each
// view gives "every other family".
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge, other };
enum class RenderingMode { fullColor, accented, vibrant };

// An intent a button runs: its type name and values, as the intents host takes them.
struct ViewIntent {
    std::string name;
    IntentValues values;
    friend bool operator==(const ViewIntent&, const ViewIntent&) = default;
};

// One node of what a widget shows, as data: no Linux host draws widgets, so a view is a tree of
// stacks, texts, symbols and buttons whose look (fonts, colours, sizes) stays data a test reads.
struct ViewNode {
    enum class Kind { vstack, hstack, text, symbol, circle, ring, capsule, bar, spacer, progress, countdown, button };
    Kind kind = Kind::vstack;
    std::string alignment;  // stacks: "leading", "center", "top", "topLeading"
    std::optional<double> spacing;
    std::string text;    // a text's or countdown's words at the entry, a symbol's name, a button's title
    std::string symbol;  // a button's symbol; none when empty
    std::string font;    // "system 11 semibold", "rounded 30 semibold monospacedDigit", "caption"
    std::string style;   // "primary", "secondary", "tertiary", "red", "clear", or empty for `color`
    std::optional<Color> color;
    std::optional<double> opacity;
    std::optional<int> lineLimit;
    std::optional<double> minimumScale;
    std::optional<double> width, height, minLength;
    std::optional<double> lineWidth;  // set: the shape is outlined that wide, inside its bounds, not filled
    bool fillsWidth = false, fillsHeight = false;
    // progress: the fraction at the entry; with `interval`, a live bar (or countdown) between two
    // instants, seconds since 1970.
    std::optional<double> value;
    std::optional<std::pair<double, double>> interval;
    std::optional<ViewIntent> intent;
    std::string accessibilityLabel;
    std::string link;  // where a click on this piece goes
    std::vector<ViewNode> children;
};

// Builders for the bodies' trees.
namespace nodes {

inline ViewNode node(ViewNode::Kind kind) {
    ViewNode out;
    out.kind = kind;
    return out;
}

inline ViewNode stack(ViewNode::Kind kind, std::string alignment, double spacing, std::vector<ViewNode> children) {
    ViewNode out = node(kind);
    out.alignment = std::move(alignment);
    out.spacing = spacing;
    out.children = std::move(children);
    return out;
}

inline ViewNode text(std::string words, std::string font, std::string style = {}) {
    ViewNode out = node(ViewNode::Kind::text);
    out.text = std::move(words);
    out.font = std::move(font);
    out.style = std::move(style);
    return out;
}

inline ViewNode symbol(std::string name, std::string font) {
    ViewNode out = node(ViewNode::Kind::symbol);
    out.text = std::move(name);
    out.font = std::move(font);
    return out;
}

// A size as a font names it, to six digits: 12 -> "12", 12.4 -> "12.4".
inline std::string fontSize(double size) {
    return morvane::decimal::significant(size, 6);
}

}  // namespace nodes

struct WidgetView {
    std::string link;  // where a click elsewhere goes; none when empty
    ViewNode root;
    // The container's: a colour, or the fill style's tertiary level when none.
    std::optional<Color> background;
};

// The tree as indented lines, one node each with the properties set, for golden files.
[[nodiscard]] std::string dump(const WidgetView& view);

}  // namespace talvor
