/*
 * Breaks children into rows and turns the rows into a total size or into positions. Measuring and
 * placing both take their rows from `arrange`, so the same children and width break at the same
 * points in each. Nothing is kept between calls.
 */
#include "Platform/QuickAddFlow.h"

#include <algorithm>

namespace talvor {
namespace {

double rowHeight(const QuickAddFlow::Row& row) {
    double height = 0;
    for (const auto& entry : row) height = std::max(height, entry.size.height);
    return height;
}

}  // namespace

std::vector<QuickAddFlow::Row> QuickAddFlow::arrange(const std::vector<Size>& ideal,
                                                     std::optional<double> width) const {
    std::vector<Row> rows(1);
    double x = 0;
    for (std::size_t i = 0; i < ideal.size(); ++i) {
        const double w = width ? std::min(ideal[i].width, *width) : ideal[i].width;
        // `x` already includes the gap after the last child. At width 100 and spacing 6, children
        // of 50 and 44 share a row (56 + 44 = 100, not above it) and a third wraps.
        if (width && x > 0 && x + w > *width) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back({i, {w, ideal[i].height}});
        x += w + spacing;
    }
    // Just the starting row can be empty, when there are no children; left in, `row.size() - 1`
    // would wrap around in `sizeThatFits`.
    std::erase_if(rows, [](const Row& row) { return row.empty(); });
    return rows;
}

QuickAddFlow::Size QuickAddFlow::sizeThatFits(const std::vector<Size>& ideal, std::optional<double> width) const {
    const std::vector<Row> rows = arrange(ideal, width);
    double widest = 0, height = 0;
    for (const Row& row : rows) {
        double rowWidth = spacing * static_cast<double>(row.size() - 1);
        for (const auto& entry : row) rowWidth += entry.size.width;
        widest = std::max(widest, rowWidth);
        height += rowHeight(row);
    }
    if (!rows.empty()) height += spacing * static_cast<double>(rows.size() - 1);
    return {width.value_or(widest), height};
}

std::vector<QuickAddFlow::Placement> QuickAddFlow::place(const std::vector<Size>& ideal, double x, double y,
                                                         double width) const {
    std::vector<Placement> placed(ideal.size());
    for (const Row& row : arrange(ideal, width)) {
        const double height = rowHeight(row);
        double at = x;
        for (const auto& entry : row) {
            // Centred in the row: a height of 20 in a row of 30 starts 5 below its top.
            placed[entry.child] = {at, y + (height - entry.size.height) * 0.5, entry.size};
            at += entry.size.width + spacing;
        }
        y += height + spacing;
    }
    return placed;
}

}  // namespace talvor
