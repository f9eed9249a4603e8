/*
 * Produces random dates and date texts that a seed can reproduce. `Generator` owns the random
 * engine, and everything else draws through it: `TextGenerator` borrows one to build texts from
 * loose pieces or from date patterns, and `legacyParserText` mixes these and damages some. Since
 * all draws advance the same engine, adding, removing or reordering one changes everything
 * generated after it.
 */
#pragma once

// The generated corpus of the date comparisons and benchmarks: times, and texts from the
// grammar of the legacy date parser (numbers of 1 to 10 digits, separators, month, weekday and
// zone words, AM/PM, parentheses, signs, junk words, white space), well-formed and mutated.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace datecorpus {

// Joins texts by appending to one string: g++ 12 at -O3 warns falsely about "literal" + string.
template <typename... Parts>
std::string cat(const Parts&... parts) {
    // The fold appends the parts from left to right. Numbers have to be converted to text first,
    // since appending an integer to a string adds the character with that code. Arguments that
    // draw random values are evaluated in an order the compiler chooses, which affects the texts a
    // seed gives.
    std::string out;
    ((out += parts), ...);
    return out;
}

// Copying a generator would fork its sequence, and both copies would then repeat the same draws;
// helpers should take it by reference.
class Generator {
public:
    // The same seed gives the same corpus on every run.
    explicit Generator(const std::string& seed) : random_(std::hash<std::string>{}(seed)) {}

    // Both ends are included, and `low` must not exceed `high`.
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
    }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    // Each entry is equally likely, so listing one several times raises its odds. The list must
    // not be empty. The result refers into the list, so when a temporary list is passed, the text
    // has to be used or copied within the same expression.
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(between(0, std::ssize(items) - 1))];
    }

    // Times in 1900 to 2100 mostly, else anywhere in the range of time values, away from the
    // years 0 to 99 (where setDate's two-digit year rule departs from JavaScript on purpose) and
    // from the ends of the range (where JavaScript clips results and these operations do not).
    double time() {
        // The excluded band runs from two days before year -1 to two days after the start of year
        // 100. The margin exceeds any zone offset, so local dates stay outside the band too. The
        // outer limits of 8.6e15 stop 4e13 ms, over a thousand years, short of the 8.64e15 that
        // JavaScript allows.
        constexpr double kYear100 = -59011459200000, kYearMinus1 = -62198755200000, kMsPerDay = 86400000;
        while (true) {
            const double t = chance(0.8) ? double(between(-2208988800000, 4102444800000))
                                         : double(between(-8600000000000000, 8600000000000000));
            // Only the wide range can land here, as the years from 1900 lie well above the band.
            // The band is a tiny part of that range, so redrawing ends quickly.
            if (t < kYear100 + 2 * kMsPerDay && t > kYearMinus1 - 2 * kMsPerDay) continue;
            return t;
        }
    }

private:
    std::mt19937_64 random_;
};

class TextGenerator {
public:
    // Holds a reference, so the generator must outlive this object.
    explicit TextGenerator(Generator& g) : g_(g) {}

    // Leading zeros are kept, so up to four digits may give "0070"; a count of zero gives an empty
    // text.
    std::string numberText(int minDigits, int maxDigits) {
        const int digits = int(g_.between(minDigits, maxDigits));
        std::string out;
        for (int i = 0; i < digits; ++i) out += char('0' + g_.between(0, 9));
        return out;
    }
    // Pads values below ten, so 7 becomes "07". `low` must not be negative, since -5 would come
    // out as "0-5".
    std::string twoDigits(std::int64_t low, std::int64_t high) {
        const std::int64_t v = g_.between(low, high);
        return cat(v < 10 ? "0" : "", std::to_string(v));
    }

    // One token of a random text: three times in ten a number, twice a separator, and once each a
    // month, weekday, zone, word or parenthesis. The tables mix normal spellings with near misses
    // such as "Decembre" and "UTCx", so rejection gets tested as well as acceptance.
    std::string piece() {
        static const std::vector<std::string> months = {"Jan",  "January",  "feb",         "MARCH", "Apr",     "May",
                                                        "June", "jul",      "Aug",         "Sept",  "October", "nov",
                                                        "Dec",  "Decembre", "Janisamonth", "Ma",    "Mär"};
        static const std::vector<std::string> weekdays = {"Mon", "Tuesday", "wed", "Thu", "Fri,", "Sat", "Sunday"};
        static const std::vector<std::string> zones = {"UT",  "UTC", "GMT", "Z",    "z",    "EST",
                                                       "EDT", "CST", "CDT", "MST",  "MDT",  "PST",
                                                       "PDT", "utc", "gmt", "Zulu", "UTCx", "GMTX"};
        static const std::vector<std::string> words = {"AM", "PM",  "am", "pm", "a.m.", "T", "t", "foo", "x_2", "at",
                                                       "on", "the", "é",  "Ü",  "日本", "[", "]", "~",   "_",   "`"};
        // clang-format off
        static const std::vector<std::string> separators = {" ", " ", " ", "  ", "-", "/", ":", ".", ",", "+",
                                                            "\t", "\n", "\r", "\xC2\xA0", "\xE3\x80\x80",
                                                            "\xE2\x80\xA8", "\xEF\xBB\xBF", "'", "!", ")", "(", ""};
        // clang-format on
        switch (g_.between(0, 9)) {
            case 0:
            case 1:
            case 2:
                return numberText(1, 10);
            case 3:
                return g_.pick(months);
            case 4:
                return g_.pick(weekdays);
            case 5:
                return g_.pick(zones);
            case 6:
                return g_.pick(words);
            case 7:
                // May nest, but a further level follows only one time in twenty, so the recursion
                // soon ends. Leaving out the closing bracket now and then gives unbalanced
                // comments.
                return cat("(", g_.chance(0.5) ? piece() : "", g_.chance(0.3) ? "(x)" : "", g_.chance(0.9) ? ")" : "");
            default:
                return g_.pick(separators);
        }
    }

    std::string randomPieces() {
        std::string out;
        // Nothing is put between the pieces, so numbers and words can run together; some pieces
        // are empty.
        for (std::int64_t i = g_.between(1, 10); i > 0; --i) out += piece();
        return out;
    }

    // Builds an ISO date whose fields reach just past their limits, such as month 0 or 13, day 32
    // and hour 25, so texts like "2024-13-32T25:60Z" occur.
    std::string isoForm() {
        std::string out = g_.chance(0.1) ? cat(g_.chance(0.5) ? "+" : "-", numberText(6, 6)) : numberText(4, 4);
        // Random four-digit years are mostly far from today; this replaces some with ordinary
        // ones, dropping any sign set above.
        if (g_.chance(0.1)) out = std::to_string(g_.between(1900, 2100));
        if (g_.chance(0.85)) {
            out += cat("-", twoDigits(0, 13));
            if (g_.chance(0.85)) out += cat("-", twoDigits(0, 32));
        }
        if (g_.chance(0.7)) {
            out += cat(g_.chance(0.9) ? std::string("T") : g_.pick(std::vector<std::string>{" ", "t", "  "}),
                       twoDigits(0, 25));
            out += cat(":", twoDigits(0, 60));
            if (g_.chance(0.6)) {
                out += cat(":", twoDigits(0, 60));
                if (g_.chance(0.4)) out += cat(".", numberText(1, 10));
            }
        }
        // Chosen independently of the time, so a bare date can carry an offset as well.
        if (g_.chance(0.5)) {
            switch (g_.between(0, 3)) {
                case 0:
                    out += "Z";
                    break;
                case 1:
                    out += cat(g_.chance(0.5) ? "+" : "-", twoDigits(0, 24), ":", twoDigits(0, 60));
                    break;
                case 2:
                    out += cat(g_.chance(0.5) ? "+" : "-", twoDigits(0, 24), twoDigits(0, 60));
                    break;
                default:
                    out += g_.pick(std::vector<std::string>{" GMT", "UTC", "z", " PM", " EST"});
            }
        }
        return out;
    }

    std::string legacyForm() {
        static const std::vector<std::string> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::string year = std::to_string(g_.chance(0.8) ? g_.between(1900, 2100) : g_.between(0, 99));
        // The day ignores the month, so "Feb 31" can occur.
        const std::string month = g_.pick(monthNames), day = std::to_string(g_.between(1, 31));
        const std::string numericMonth = std::to_string(g_.between(1, 12));
        std::string date;
        switch (g_.between(0, 5)) {
            case 0:
                date = cat(month, " ", day, " ", year);
                break;
            case 1:
                date = cat(day, " ", month, " ", year);
                break;
            case 2:
                date = cat(year, " ", month, " ", day);
                break;
            case 3:
                date = cat(numericMonth, "/", day, "/", year);
                break;
            case 4:
                date = cat("Thu, ", day, " ", month, " ", year);
                break;
            default:
                date = cat(year, "-", numericMonth, "-", day);
                break;
        }
        std::string time;
        if (g_.chance(0.8)) {
            time = cat(" ", std::to_string(g_.between(0, 24)), ":", twoDigits(0, 59));
            if (g_.chance(0.5)) time += cat(":", twoDigits(0, 59));
            // Doesn't depend on seconds being present, so "9:05.12" is possible, just as the next
            // line can put PM after hour 14.
            if (g_.chance(0.2)) time += cat(".", numberText(1, 4));
            if (g_.chance(0.3)) time += g_.pick(std::vector<std::string>{" AM", " PM", "pm", " am"});
        }
        std::string zone;
        if (g_.chance(0.5)) {
            static const std::vector<std::string> zones = {
                " GMT",           " UTC",       " EST",   " PDT",    " Z",    " GMT+0530",
                " GMT-8",         " GMT+05:30", " +0100", " -03:00", " UT-4", " (Eastern Standard Time)",
                " GMT-0500 (EST)"};
            zone = g_.pick(zones);
        }
        return g_.chance(0.3) ? g_.pick(std::vector<std::string>{"Mon ", "Sat, ", "(x) ", "foo "}) + date + time + zone
                              : date + time + zone;
    }

    // Inserts, removes or replaces a little of a well-formed text.
    std::string mutate(std::string text) {
        // An empty text has no position to change, and `between(0, -1)` would break its
        // precondition.
        if (text.empty()) return piece();
        // Counts bytes, so a change can split a multi-byte character. An insertion goes before an
        // existing byte, never after the last one.
        const auto at = static_cast<std::size_t>(g_.between(0, std::ssize(text) - 1));
        switch (g_.between(0, 2)) {
            case 0:
                return text.insert(at, piece());
            case 1:
                return text.erase(at, 1);
            default:
                return text.replace(at, 1, piece());
        }
    }

private:
    Generator& g_;
};

// A text for the legacy parser: random pieces, ISO forms or legacy forms, a quarter of them mutated.
inline std::string legacyParserText(Generator& g) {
    TextGenerator texts(g);
    std::string text;
    // Half of the texts are legacy forms, since the default covers two of the four values; random
    // pieces and ISO forms get a quarter each.
    switch (g.between(0, 3)) {
        case 0:
            text = texts.randomPieces();
            break;
        case 1:
            text = texts.isoForm();
            break;
        default:
            text = texts.legacyForm();
            break;
    }
    return g.chance(0.25) ? texts.mutate(text) : text;
}

}  // namespace datecorpus
