#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace talvor {

// Children left to right, wrapping onto a new row when the width runs out; the first child of
// a row never moves on, it is narrowed to the width instead. Pure geometry.
struct QuickAddFlow {
    struct Size {
        double width = 0, height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    struct Entry {
        std::size_t child;
        Size size;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    struct Placement {
        double x = 0, y = 0;
        Size size;
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    using Row = std::vector<Entry>;

    double spacing = 6;

    // `width` none: unbounded.
    [[nodiscard]] std::vector<Row> arrange(const std::vector<Size>& ideal, std::optional<double> width) const;
    [[nodiscard]] Size sizeThatFits(const std::vector<Size>& ideal, std::optional<double> width) const;
    // Each child's top-left corner and size, in the order of the children, in a box at (x, y).
    [[nodiscard]] std::vector<Placement> place(const std::vector<Size>& ideal, double x, double y, double width) const;
};

}  // namespace talvor
