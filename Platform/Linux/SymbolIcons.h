#pragma once

#include <span>
#include <string_view>

namespace talvor {

// The views name their symbols as the page does ("alarm.fill"); each adapter that draws them
// keeps a table of the icons it draws them with.
struct SymbolIcon {
    std::string_view symbol;
    const char* icon;
};

// The icon `table` gives `symbol`, else `fallback`.
[[nodiscard]] constexpr const char* iconOf(std::span<const SymbolIcon> table, std::string_view symbol,
                                           const char* fallback) {
    for (const SymbolIcon& entry : table)
        if (entry.symbol == symbol) return entry.icon;
    return fallback;
}

}  // namespace talvor
