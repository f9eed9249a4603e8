/*
 * Turns a widget's view tree into text that can be compared line by line. dump writes the link and
 * the background, then hands the root to dumpNode, which appends one line for a node and calls
 * itself for its children, so parents come before children and siblings keep their order. The
 * helpers share no state: the output string is passed down by reference and only grows. The order
 * of the checks in dumpNode is the order of the properties on a line, so moving one changes the
 * text of existing golden files.
 */
#include "Widget/WidgetView.h"

#include <cmath>
#include <variant>

#include "Morvane/JSON/DecimalText.h"

namespace talvor {
namespace {

// Fifteen significant digits hide the rounding noise of binary doubles: 0.1 + 0.2 prints as 0.3.
std::string number(double value) {
    return morvane::decimal::significant(value, 15);
}

// Channels have three fixed decimals, so 0.5 gives 0.500; opacity has three significant digits
// instead.
std::string colour(const Color& c) {
    using morvane::decimal::fixed;
    return "rgb(" + fixed(c.red, 3) + " " + fixed(c.green, 3) + " " + fixed(c.blue, 3) + " / " +
           morvane::decimal::significant(c.opacity, 3) + ")";
}

std::string kindName(ViewNode::Kind kind) {
    switch (kind) {
        case ViewNode::Kind::vstack:
            return "vstack";
        case ViewNode::Kind::hstack:
            return "hstack";
        case ViewNode::Kind::text:
            return "text";
        case ViewNode::Kind::symbol:
            return "symbol";
        case ViewNode::Kind::circle:
            return "circle";
        case ViewNode::Kind::ring:
            return "ring";
        case ViewNode::Kind::capsule:
            return "capsule";
        case ViewNode::Kind::bar:
            return "bar";
        case ViewNode::Kind::spacer:
            return "spacer";
        case ViewNode::Kind::progress:
            return "progress";
        case ViewNode::Kind::countdown:
            return "countdown";
        case ViewNode::Kind::button:
            return "button";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler's
    // switch warning can point out a new kind that lacks a name.
    return "?";
}

// Strings are quoted and other values are not, so the text "3" and the integer 3 stay distinct. An
// entity shows just its id.
std::string intentText(const ViewIntent& intent) {
    std::string out = intent.name + "(";
    bool first = true;
    for (const auto& [name, value] : intent.values) {
        if (!first) out += ", ";
        first = false;
        out += name + ": ";
        if (const auto* n = std::get_if<std::int64_t>(&value))
            out += std::to_string(*n);
        else if (const auto* b = std::get_if<bool>(&value))
            out += *b ? "true" : "false";
        else if (const auto* s = std::get_if<std::string>(&value))
            out += "\"" + *s + "\"";
        else
            out += std::get<IntentEntityValue>(value).id;
    }
    return out + ")";
}

// Optionals are tested for presence, not for zero: a spacing of 0 still prints, while an unset one
// leaves no trace. Empty strings count as unset.
void dumpNode(const ViewNode& node, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += kindName(node.kind);
    if (!node.text.empty()) out += " \"" + node.text + "\"";
    if (!node.alignment.empty()) out += " align=" + node.alignment;
    if (node.spacing) out += " spacing=" + number(*node.spacing);
    if (!node.symbol.empty()) out += " symbol=" + node.symbol;
    if (!node.font.empty()) out += " font=\"" + node.font + "\"";
    if (!node.style.empty()) out += " style=" + node.style;
    if (node.color) out += " color=" + colour(*node.color);
    if (node.opacity) out += " opacity=" + number(*node.opacity);
    if (node.lineLimit) out += " lines=" + std::to_string(*node.lineLimit);
    if (node.minimumScale) out += " minScale=" + number(*node.minimumScale);
    if (node.width) out += " width=" + number(*node.width);
    if (node.height) out += " height=" + number(*node.height);
    if (node.minLength) out += " minLength=" + number(*node.minLength);
    if (node.lineWidth) out += " lineWidth=" + number(*node.lineWidth);
    if (node.fillsWidth) out += " fillsWidth";
    if (node.fillsHeight) out += " fillsHeight";
    if (node.value) out += " value=" + number(*node.value);
    if (node.interval) out += " interval=" + number(node.interval->first) + "..." + number(node.interval->second);
    if (node.intent) out += " intent=" + intentText(*node.intent);
    if (!node.link.empty()) out += " link=" + node.link;
    if (!node.accessibilityLabel.empty()) out += " label=\"" + node.accessibilityLabel + "\"";
    out += '\n';
    // Each level indents by two spaces, so a grandchild of the root starts after four.
    for (const ViewNode& child : node.children) dumpNode(child, depth + 1, out);
}

}  // namespace

std::string dump(const WidgetView& view) {
    std::string out = "link=" + (view.link.empty() ? std::string("none") : view.link) + "\n";
    out += "background=" + (view.background ? colour(*view.background) : std::string("fill tertiary")) + "\n";
    dumpNode(view.root, 0, out);
    return out;
}

}  // namespace talvor
