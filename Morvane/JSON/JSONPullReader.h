#pragma once

#include <string>
#include <string_view>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSONValue.h"

namespace morvane {

// A JSON text walked once, front to back, each value read where the caller asks for it, without
// a tree. It reads only what it can read as the parser would: a plain text (no escape) is its
// bytes as they stand when they are well-formed UTF-8; anything else it either parses from the
// value's own span or declines, throwing `Declined`, and the caller gives the whole text to the
// parser. A value it steps over it checks by parsing its span, so a text that reads through to
// the end is a text the parser accepts; a fault found in a span throws JSONParseError.
class JSONPullReader {
public:
    struct Declined {};

    explicit JSONPullReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    void skipSpace() {
        while (at_ != end_ && ascii::isJSONSpace(*at_)) ++at_;
    }
    [[nodiscard]] bool atEnd() const { return at_ == end_; }
    // Past `c` if it is next (no space skipped).
    bool next(char c) {
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }
    // Past a null, if one is next.
    bool null() {
        skipSpace();
        return at_ != end_ && *at_ == 'n' && word("null");
    }
    bool boolean();
    // An object's key, which must be ASCII once its escapes are read; `escaped` holds it when it
    // had escapes.
    std::string_view key(std::string& escaped);
    void text(std::string& out);
    // The next value, whatever it is, parsed from its own span.
    JSONValue value();
    // Past the next value, which must parse.
    void skipValue();

private:
    bool word(std::string_view text) {
        if (std::size_t(end_ - at_) < text.size() || std::string_view(at_, text.size()) != text) return false;
        at_ += text.size();
        return true;
    }
    const char* plainRun(bool& ascii) const;
    std::string_view extent();
    void skipString();
    static std::string textOf(std::string_view literal);

    const char* at_;
    const char* const end_;
};

}  // namespace morvane
