#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/Logic/QuickAdd/JSRegex.h"

namespace morvane::QuickAdd {

// A text read as JavaScript's non-Unicode ignore-case matching compares it: one canonical value
// (JSRegex::canon) per scalar, with the byte offset where each scalar starts.
class FoldedText {
public:
    explicit FoldedText(std::string_view text);

    // Views the text: it must outlive this.
    std::string_view text;
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> offsets;  // one per key, then the text's length

    // Whether scalar i is one of [A-Za-z0-9_]; false past either end.
    [[nodiscard]] bool wordAt(std::size_t i) const;
    // The match of bytes [from, to) as a JavaScript match reports it.
    [[nodiscard]] JSMatch match(std::size_t from, std::size_t to) const;
};

// Where literal texts first occur as whole words, found for many of them in one pass over a text:
// each as JavaScript's /\b<text, escaped>\b/i finds it. Case is ignored as JSRegex ignores it, and
// a match needs a word boundary at both ends ("c++" is found in "c++x", never in "c++ x").
class WordFinder {
public:
    // Byte offsets of a match.
    struct Hit {
        std::uint32_t from;
        std::uint32_t to;
    };

    // The words are named by their position in this list; none is empty.
    explicit WordFinder(const std::vector<std::string>& words);

    // The first match of each word, read with hit().
    class Hits {
    public:
        [[nodiscard]] std::optional<Hit> hit(std::size_t word) const;

    private:
        friend class WordFinder;
        const WordFinder* finder_ = nullptr;
        std::vector<std::int64_t> spans_;  // per distinct word: from << 32 | to, or -1
    };
    [[nodiscard]] Hits find(const FoldedText& text) const;

    // The first match of one word.
    [[nodiscard]] static std::optional<Hit> findOne(std::string_view word, const FoldedText& text);

private:
    struct Node {
        std::uint32_t firstEdge = 0;
        std::uint32_t edgeCount = 0;
        std::int32_t distinct = -1;  // the distinct word that ends here
    };
    struct Edge {
        std::uint32_t key;
        std::uint32_t child;
    };
    std::vector<Node> nodes_;                     // the root first
    std::vector<Edge> edges_;                     // each node's edges together, by key
    std::array<std::uint32_t, 128> rootASCII_{};  // the root's children by ASCII key; 0 for none
    std::vector<std::uint32_t> distinctOf_;       // per word
    std::size_t distinctCount_ = 0;

    [[nodiscard]] std::uint32_t child(std::uint32_t node, std::uint32_t key) const;
};

}  // namespace morvane::QuickAdd
