#pragma once

#include <cmath>
#include <string>

#include "Platform/WidgetDrawing.h"

namespace testsupport {

// Texts as a monospaced font would set them: each character 0.55 of the size wide, lines 1.2 of
// it high, wrapped at the width by characters.
class FixedTextMeasure final : public talvor::TextMeasure {
public:
    [[nodiscard]] talvor::TextSize measure(const std::string& text, const talvor::FontSpec& font,
                                           double maxWidth) const override {
        double characters = 0;
        for (const char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
        const double width = characters * font.size * 0.55, line = font.size * 1.2;
        if (maxWidth <= 0 || width <= maxWidth) return {width, line};
        return {maxWidth, std::ceil(width / maxWidth) * line};
    }
};

}  // namespace testsupport
