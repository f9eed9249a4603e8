/*
 * Holds number formatting to JavaScript's results using three references: a committed fixture, a
 * live node process and a formatter built on std::to_chars. Doubles travel to node and out of the
 * fixture as the hex of their bit pattern, so no decimal rounding can slip in on the way. Random
 * inputs come from fixed seeds, so a run can be repeated. The long comparison loops give up after
 * about 20 mismatches, which keeps a broken formatter from flooding the log.
 */
#include "Morvane/JSON/JSNumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string_view>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace morvane {
namespace {

double fromHex(const std::string& hex) {
    // Reading the bits keeps apart values that compare equal, such as 0 and -0; 3ff0000000000000
    // is 1.
    return std::bit_cast<double>(std::stoull(hex, nullptr, 16));
}

std::string toHex(double x) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    return text;
}

// Cases that node wrote with tools/js_number_oracle.js; always run.
TEST(JSNumber, AgreesWithTheCommittedJavaScriptFixture) {
    const JSONValue fixture = JSONParser::parse(testsupport::readFile(testsupport::fixture("json/js_numbers.json")));
    for (const JSONValue& c : *fixture["numberStrings"]->arrayValue()) {
        const auto& fields = *c.arrayValue();
        SCOPED_TRACE(*fields[0].stringValue());
        EXPECT_EQ(jsNumberString(fromHex(*fields[0].stringValue())), *fields[1].stringValue());
    }
    for (const JSONValue& c : *fixture["toFixed"]->arrayValue()) {
        // A row holds the double's bits in hex, the number of digits and the expected text.
        const auto& fields = *c.arrayValue();
        const double x = fromHex(*fields[0].stringValue());
        const auto d = std::int64_t(*fields[1].numberValue());
        SCOPED_TRACE(jsNumberString(x) + " to " + std::to_string(d));
        EXPECT_EQ(JSNumber::toFixed(x, d), *fields[2].stringValue());
    }
}

TEST(JSNumber, ToFixedHasNoUpperLimitOnDigits) {
    // JavaScript's own toFixed throws above 100 digits; here 0.5 is exact, so the rest is zeros.
    EXPECT_EQ(JSNumber::toFixed(0.5, 1200), "0.5" + std::string(1199, '0'));
    // The smallest subnormal has 1074 exact fraction digits, the last a 5: a tie one place up.
    const std::string exact = JSNumber::toFixed(5e-324, 1074);
    // Two characters for "0." and 1074 digits.
    EXPECT_EQ(exact.size(), 1076u);
    EXPECT_EQ(exact.substr(0, 326), "0." + std::string(323, '0') + '4');
    EXPECT_EQ(exact.back(), '5');
    const std::string rounded = JSNumber::toFixed(5e-324, 1073);
    // Index 1074 holds decimal digit 1073. The value is 5^1074 / 10^1074, and that power ends in
    // 25, so dropping the final 5 is an exact tie that rounds up: the 2 becomes 3 and nothing
    // carries.
    EXPECT_EQ(rounded, exact.substr(0, 1074) + char(exact[1074] + 1));
    // The minus sign stays even though every digit rounds to zero.
    EXPECT_EQ(JSNumber::toFixed(-5e-324, 2), "-0.00");
}

// Runs the oracle script over one input file, one answer per line.
std::optional<std::vector<std::string>> askNode(const std::string& mode, const std::string& input) {
    // The process id and the mode in the name keep concurrent runs from overwriting each other's
    // input.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("js_numbers_" + std::to_string(::getpid()) + "_" + mode);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before node opens it.
    std::ofstream(file) << input;
    const auto output = testsupport::runCommand("node " + testsupport::toolsDir() + "/js_number_oracle.js " + mode +
                                                " " + file.string());
    // Removal comes before the result is examined, so a failed command leaves no file behind.
    std::filesystem::remove(file);
    if (!output) return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(*output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<double> numberStringCorpus() {
    std::mt19937_64 random(20240601);
    std::vector<double> values = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (int i = 0; i < 40000; ++i) values.push_back(std::bit_cast<double>(random()));
    // The mask clears the eleven exponent bits and keeps sign and fraction.
    for (int i = 0; i < 10000; ++i)
        values.push_back(std::bit_cast<double>(random() & 0x800FFFFFFFFFFFFFull));  // subnormals
    // Around 2^53 the spacing of doubles changes from 1 to 2. The factor runs from -1 to 3,
    // because % keeps the sign of k: k = -5 gives -1 and an offset of 5.
    for (int k = -5000; k < 5000; ++k) values.push_back(9007199254740992.0 + k * (k % 3 + 1));
    // Shifting by 0 to 63 bits yields integers of all sizes, where unshifted values would nearly
    // all have 19 or 20 digits.
    for (int i = 0; i < 10000; ++i) values.push_back(double(random() >> (random() % 64)));
    // The range passes both ends of what a double holds: 1e-330 reads as zero and 1e310 as
    // infinity.
    for (int e = -330; e <= 310; ++e) {
        const double power = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        values.insert(values.end(), {power, std::nextafter(power, 0.0), std::nextafter(power, INFINITY)});
    }
    // The layout switches here: 1e21 and 1e-7 are written with an exponent, 1e-6 is not. Each
    // boundary is walked 1000 doubles in both directions.
    for (const double boundary : {1e21, 1e-7, 1e-6}) {
        double below = boundary, above = boundary;
        for (int i = 0; i < 1000; ++i) {
            values.insert(values.end(), {below = std::nextafter(below, 0.0), above = std::nextafter(above, INFINITY)});
        }
    }
    for (int i = 0; i < 25000; ++i) {
        const double decimal = double(random() % 100000000) / std::pow(10.0, double(random() % 12));
        values.push_back(random() % 2 ? decimal : -decimal);
    }
    return values;
}

// A large differential check against node itself; skips without node.
TEST(JSNumber, NumberStringAgreesWithNodeLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node not available";
    const std::vector<double> values = numberStringCorpus();
    // The groups add up to 102,928 values, so the floor notices when a large one is dropped.
    ASSERT_GE(values.size(), 100000u);
    std::string input;
    for (const double x : values) input += toHex(x) + '\n';
    const auto expected = askNode("string", input);
    ASSERT_TRUE(expected);
    // Answers are matched to inputs by position, so one missing line would shift all that follow.
    ASSERT_EQ(expected->size(), values.size());
    int failures = 0;
    for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
        const std::string actual = jsNumberString(values[i]);
        if (actual != (*expected)[i]) {
            ++failures;
            ADD_FAILURE() << toHex(values[i]) << ": " << actual << " but node says " << (*expected)[i];
        }
    }
}

// String(x) laid out by JavaScript's rules from the shortest digits that std::to_chars
// finds, which picks the nearest of the shortest and ties to even, as JavaScript does.
// Written at `out` (64 bytes), without allocations, to keep millions of cases quick.
std::string_view referenceNumberString(double x, char* out) {
    // to_chars writes no terminator, so one byte is held back for the one that atoi needs.
    char text[32];
    *std::to_chars(text, text + sizeof text - 1, std::fabs(x), std::chars_format::scientific).ptr = '\0';
    char digits[20];
    // For 125 the text is "1.25e+02", which gives the digits 125, k = 3 and, from exponent 2, n =
    // 3.
    int k = 0;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits[k++] = *p;
    }
    const int n = std::atoi(p + 1) + 1;  // the point sits after n digits
    char* end = out;
    if (x < 0) *end++ = '-';
    const auto put = [&](const char* from, int count) { end = std::copy_n(from, std::max(count, 0), end); };
    // Examples of the four layouts: 125 has k = n = 3 and is written as it stands; 1.5 has k = 2
    // and n = 1, so the point goes inside; 0.001 has n = -2 and puts two zeros after "0."; 1e-7
    // has n = -6 and falls through to the exponent form.
    if (k <= n && n <= 21) {
        put(digits, k);
        end = std::fill_n(end, n - k, '0');
    } else if (0 < n && n <= 21) {
        put(digits, n);
        *end++ = '.';
        put(digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        put("0.", 2);
        end = std::fill_n(end, -n, '0');
        put(digits, k);
    } else {
        *end++ = digits[0];
        if (k > 1) *end++ = '.';
        put(digits + 1, k - 1);
        // The exponent is n - 1, without zero padding: 1e21 has n = 22 and ends in "e+21".
        end += std::snprintf(end, 8, "e%c%d", n > 1 ? '+' : '-', std::abs(n - 1));
    }
    return {out, std::size_t(end - out)};
}

// Millions of doubles against an independent shortest-digit generator: every magnitude,
// the ranges written without an exponent, subnormals, and short decimals.
TEST(JSNumber, NumberStringAgreesWithShortestDigitsOfToChars) {
    std::mt19937_64 random(31);
    constexpr std::uint64_t kFraction = (1ull << 52) - 1, kSign = 1ull << 63;
    int failures = 0;
    const auto check = [&](double x) {
        char reference[64], text[kJSNumberRoom];
        const std::string_view expected = referenceNumberString(x, reference);
        // writeJSNumber returns the end of what it wrote, so the length comes from the pointers
        // and no terminator is needed.
        const std::string_view actual(text, std::size_t(writeJSNumber(x, text) - text));
        if (actual != expected) {
            ++failures;
            ADD_FAILURE() << toHex(x) << ": " << actual << " but the shortest digits give " << expected;
        }
    };
    for (int i = 0; i < 2000000 && failures < 20; ++i) {
        const std::uint64_t bits = random();
        double x;
        switch (i % 4) {
            case 0:  // any finite double
                x = std::bit_cast<double>(bits);
                break;
            case 1:  // binary exponents from 2^-90 to 2^90: the fixed-point layouts and their edges
                x = std::bit_cast<double>((bits & (kFraction | kSign)) | (1023 + random() % 181 - 90) << 52);
                break;
            case 2:  // subnormals
                x = std::bit_cast<double>(bits & (kFraction | kSign));
                break;
            default: {  // decimals of 1 to 17 digits at any scale
                char decimal[40];
                // The modulus allows at most 17 digits, and the shift of 0 to 56 bits makes
                // shorter numbers common. Exponents run from -340 to 299, so some values underflow
                // to zero or overflow to infinity.
                std::snprintf(decimal, sizeof decimal, "%llue%d",
                              static_cast<unsigned long long>(bits % 100000000000000000 >> (bits % 57)),
                              int(random() % 640) - 340);
                x = std::strtod(decimal, nullptr);
                break;
            }
        }
        // The reference scans for an 'e', which "inf" and "nan" lack, so a value that is not
        // finite must never reach it.
        if (x != 0 && std::isfinite(x)) check(x);
    }
    // Every power of two, whose interval is lopsided, and its neighbours.
    for (int e = -1074; e <= 1023 && failures < 20; ++e) {
        const double power = std::ldexp(1.0, e);
        for (const double x : {power, std::nextafter(power, 0.0), std::nextafter(power, INFINITY)}) {
            // Zero does get through here, as the lower neighbour of 2^-1074. That works because
            // to_chars writes "0e+00", so k and n are both 1 and the reference is "0".
            if (std::isfinite(x)) check(x);
        }
    }
}

TEST(JSNumber, ToFixedAgreesWithNodeLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node not available";
    std::mt19937_64 random(7);
    std::vector<std::pair<double, int>> cases;
    for (int i = 0; i < 21000; ++i) {
        double x;
        switch (i % 3) {
            case 0:  // decimals as people write them
                x = double(random() % 1000000000) / std::pow(10.0, double(random() % 13));
                break;
            case 1: {  // exact ties: j binary places leave a final 5 at decimal place j
                const int j = int(random() % 40) + 1;
                // An odd number over 2^j has exactly j decimals, the last a 5. With j = 2, 3/4 is
                // 0.75, and asking for j - 1 = 1 digit is a true tie.
                x = std::ldexp(double(random() % (1u << 20) * 2 + 1), -j);
                cases.emplace_back(random() % 2 ? x : -x, j - 1);
                break;
            }
            default:  // any magnitude from tiny to beyond 1e21
                // The 53 bits left by the shift, divided by 2^53, give a fraction from 0 up to but
                // not including 1, which is then scaled by 2^-80 to 2^79.
                x = std::ldexp(double(random() >> 11) / 9007199254740992.0, int(random() % 160) - 80);
                break;
        }
        if (random() % 2) x = -x;
        // The remainder covers 0 to 100 digits, the full range that JavaScript accepts.
        cases.emplace_back(x, i % 101);
        cases.emplace_back(x, 2);
    }
    std::string input;
    for (const auto& [x, d] : cases) input += toHex(x) + ' ' + std::to_string(d) + '\n';
    const auto expected = askNode("fixed", input);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->size(), cases.size());
    int failures = 0;
    for (std::size_t i = 0; i < cases.size() && failures < 20; ++i) {
        const std::string actual = JSNumber::toFixed(cases[i].first, cases[i].second);
        if (actual != (*expected)[i]) {
            ++failures;
            ADD_FAILURE() << toHex(cases[i].first) << " to " << cases[i].second << ": " << actual << " but node says "
                          << (*expected)[i];
        }
    }
}

}  // namespace
}  // namespace morvane
