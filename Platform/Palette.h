#pragma once

#include "Platform/Color.h"

// The planner's own colours, as the panels, notes and widgets draw them.
namespace talvor::palette {

inline constexpr Color indigo{0.31, 0.275, 0.898, 1};  // #4F46E5
inline constexpr Color indigoOnDark{0.553, 0.518, 1.0, 1};
// The break tint of the panels and the floating timer, a light and a dark green.
inline constexpr Color green{0.204, 0.78, 0.349, 1};
inline constexpr Color greenOnDark{0.188, 0.82, 0.345, 1};
// The widgets' break tint: the feed's class green (#10B981).
inline constexpr Color emerald{0.063, 0.725, 0.506, 1};

// Text on the panels' light and dark materials, and on a widget's card where the theme's own
// text is not the look's.
inline constexpr Color textOnLight{0.07, 0.07, 0.08, 1};
inline constexpr Color textOnDark{0.96, 0.96, 0.97, 1};

// The widgets' red (the overdue due text), darker on the light card and lighter on the dark
// one so that it reads as text (4.5:1) on both, in the hue of #FF3B30.
inline constexpr Color red{0.835, 0.193, 0.157, 1};
inline constexpr Color redOnDark{1.0, 0.353, 0.314, 1};

constexpr Color textFor(bool dark) {
    return dark ? textOnDark : textOnLight;
}
constexpr Color indigoFor(bool dark) {
    return dark ? indigoOnDark : indigo;
}
constexpr Color redFor(bool dark) {
    return dark ? redOnDark : red;
}
constexpr Color greenFor(bool dark) {
    return dark ? greenOnDark : green;
}

}  // namespace talvor::palette
