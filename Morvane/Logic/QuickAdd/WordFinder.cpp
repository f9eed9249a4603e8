#include "Morvane/Logic/QuickAdd/WordFinder.h"

#include <algorithm>
#include <map>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"

namespace morvane::QuickAdd {
namespace {

std::uint32_t canonicalKey(char32_t c) {
    if (c < 0x80) return ascii::toUpper(c);
    return JSRegex::canon(c);
}

// Canonical values keep word characters apart from the rest: a letter's value is a letter.
bool isWordKey(std::uint32_t key) {
    return ascii::isUpper(int(key)) || ascii::isDigit(int(key)) || key == '_';
}

std::vector<std::uint32_t> foldedKeys(std::string_view word) {
    std::vector<std::uint32_t> keys;
    for (std::size_t position = 0; position < word.size();)
        keys.push_back(canonicalKey(text::nextScalar(word, position)));
    return keys;
}

// Whether a match may start at scalar i: a boundary there, as \b asks.
bool boundaryAt(const FoldedText& text, std::size_t i) {
    return text.wordAt(i) != (i > 0 && text.wordAt(i - 1));
}

}  // namespace

FoldedText::FoldedText(std::string_view text) : text(text) {
    keys.reserve(text.size());
    offsets.reserve(text.size() + 1);
    for (std::size_t position = 0; position < text.size();) {
        offsets.push_back(std::uint32_t(position));
        const auto byte = static_cast<unsigned char>(text[position]);
        keys.push_back(byte < 0x80 ? canonicalKey(byte) : canonicalKey(text::nextScalar(text, position)));
        if (byte < 0x80) ++position;
    }
    offsets.push_back(std::uint32_t(text.size()));
}

bool FoldedText::wordAt(std::size_t i) const {
    return i < keys.size() && isWordKey(keys[i]);
}

JSMatch FoldedText::match(std::size_t from, std::size_t to) const {
    return JSMatch{text::utf16Length(text.substr(0, from)), {std::string(text.substr(from, to - from))}};
}

WordFinder::WordFinder(const std::vector<std::string>& words) {
    // A trie of the folded words, built with ordered children and then laid out flat.
    struct Building {
        std::map<std::uint32_t, std::uint32_t> children;
        std::int32_t distinct = -1;
    };
    std::vector<Building> trie(1);
    distinctOf_.reserve(words.size());
    for (const std::string& word : words) {
        std::uint32_t node = 0;
        for (const std::uint32_t key : foldedKeys(word)) {
            const auto [it, added] = trie[node].children.try_emplace(key, std::uint32_t(trie.size()));
            const std::uint32_t next = it->second;
            if (added) trie.emplace_back();
            node = next;
        }
        if (trie[node].distinct < 0) trie[node].distinct = std::int32_t(distinctCount_++);
        distinctOf_.push_back(std::uint32_t(trie[node].distinct));
    }
    nodes_.resize(trie.size());
    for (std::size_t n = 0; n < trie.size(); ++n) {
        nodes_[n].firstEdge = std::uint32_t(edges_.size());
        nodes_[n].edgeCount = std::uint32_t(trie[n].children.size());
        nodes_[n].distinct = trie[n].distinct;
        for (const auto& [key, next] : trie[n].children) edges_.push_back({key, next});
    }
    for (const auto& [key, next] : trie[0].children)
        if (key < 128) rootASCII_[key] = next;
}

std::uint32_t WordFinder::child(std::uint32_t node, std::uint32_t key) const {
    if (node == 0 && key < 128) return rootASCII_[key];
    const Node& n = nodes_[node];
    const Edge* first = edges_.data() + n.firstEdge;
    const Edge* last = first + n.edgeCount;
    const Edge* found = std::lower_bound(first, last, key, [](const Edge& e, std::uint32_t k) { return e.key < k; });
    return found != last && found->key == key ? found->child : 0;
}

WordFinder::Hits WordFinder::find(const FoldedText& text) const {
    Hits hits;
    hits.finder_ = this;
    hits.spans_.assign(distinctCount_, -1);
    const std::size_t n = text.keys.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!boundaryAt(text, i)) continue;
        std::uint32_t node = 0;
        for (std::size_t j = i; j < n;) {
            node = child(node, text.keys[j]);
            if (node == 0) break;
            ++j;
            const std::int32_t distinct = nodes_[node].distinct;
            if (distinct >= 0 && hits.spans_[std::size_t(distinct)] < 0 && boundaryAt(text, j))
                hits.spans_[std::size_t(distinct)] = std::int64_t(text.offsets[i]) << 32 | text.offsets[j];
        }
    }
    return hits;
}

std::optional<WordFinder::Hit> WordFinder::Hits::hit(std::size_t word) const {
    const std::int64_t span = spans_[finder_->distinctOf_[word]];
    if (span < 0) return std::nullopt;
    return Hit{std::uint32_t(span >> 32), std::uint32_t(span)};
}

std::optional<WordFinder::Hit> WordFinder::findOne(std::string_view word, const FoldedText& text) {
    const std::vector<std::uint32_t> keys = foldedKeys(word);
    const std::size_t n = text.keys.size();
    for (std::size_t i = 0; i + keys.size() <= n; ++i) {
        if (!boundaryAt(text, i) || !std::equal(keys.begin(), keys.end(), text.keys.begin() + std::ptrdiff_t(i)))
            continue;
        if (boundaryAt(text, i + keys.size())) return Hit{text.offsets[i], text.offsets[i + keys.size()]};
    }
    return std::nullopt;
}

}  // namespace morvane::QuickAdd
