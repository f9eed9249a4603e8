/*
 * Turns a font's name into size, weight and flags, and picks a card's ground and text colours for
 * the light or dark look.
 */
#include "Platform/WidgetDrawing.h"

#include <optional>

#include "Morvane/JSON/DecimalText.h"
#include "Platform/DarkLook.h"
#include "Platform/Palette.h"

namespace talvor {

FontSpec parseFont(std::string_view name) {
    FontSpec out;
    // The named text styles the widgets use, at their default sizes.
    if (name == "caption") out.size = 12;
    // The style must be the whole name: "caption bold" keeps the default size 13 and takes only
    // the weight.
    if (name == "footnote") out.size = 13;
    static constexpr std::pair<std::string_view, int> kWeights[] = {
        {"ultraLight", 200}, {"thin", 200}, {"light", 300}, {"regular", 400}, {"medium", 500},
        {"semibold", 600},   {"bold", 700}, {"heavy", 800}, {"black", 900}};
    // Words may come in any order; a later size or weight replaces an earlier one, and a word that
    // matches nothing is skipped.
    while (!name.empty()) {
        const std::size_t end = name.find(' ');
        const std::string_view word = name.substr(0, end);
        name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
        if (const std::optional<double> size = morvane::decimal::read(word); size && *size > 0) out.size = *size;
        if (word == "rounded") out.rounded = true;
        if (word == "monospacedDigit") out.monospacedDigits = true;
        for (const auto& [weight, value] : kWeights)
            if (word == weight) out.weight = value;
    }
    return out;
}

CardColours cardColours(bool dark, std::optional<Color> background, const Color& themeText) {
    constexpr Color kLightGround{0.97, 0.97, 0.98, 1}, kDarkGround{0.17, 0.17, 0.18, 1};
    // A theme text of luminance 0.8 counts as light, so it is kept on a dark card and replaced on
    // a light one.
    const bool themesLook = (DarkLook::luminance(themeText) > 0.5) == dark;
    return {background.value_or(dark ? kDarkGround : kLightGround), themesLook ? themeText : palette::textFor(dark)};
}

}  // namespace talvor
