#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Morvane/Logic/CalendarLogic/ScheduleFormat.h"

namespace testsupport {

// A double from the hexadecimal text of its bits.
inline double doubleFromHex(const std::string& hex) {
    return std::bit_cast<double>(std::stoull(hex, nullptr, 16));
}

// Compares every line of node's toFixed(1) answers (the number's bits, the text, the number read
// back from the text, tab-separated) by text and by bits; returns how many lines there were.
inline std::size_t compareToFixed(const std::string& lines) {
    std::istringstream in(lines);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        const auto tab = line.find('\t'), tab2 = line.rfind('\t');
        const double x = doubleFromHex(line.substr(0, tab));
        EXPECT_EQ(morvane::CalendarLogic::toFixed1String(x), line.substr(tab + 1, tab2 - tab - 1)) << line;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(morvane::CalendarLogic::toFixed1(x)),
                  std::bit_cast<std::uint64_t>(doubleFromHex(line.substr(tab2 + 1))))
            << line;  // -0 is not 0 here
    }
    return n;
}

}  // namespace testsupport
