/*
 * Splits a byte stream into length-prefixed messages and builds such messages for sending. After a
 * whole or an overlong message the stream stands at the next length, so a caller can loop on
 * read() until it reports a cut or the end.
 */
#include "BrowserExtension/NativeMessages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace talvor::NativeMessages {

Received read(std::istream& in, std::size_t bound) {
    std::array<char, sizeof(std::uint32_t)> header{};
    in.read(header.data(), header.size());
    // No byte at all is an ending between messages; one to three bytes are a broken length.
    if (in.gcount() == 0) return {Received::Kind::ended, {}, 0};
    if (in.gcount() != std::streamsize(header.size())) return {Received::Kind::cutShort, {}, 0};
    std::uint32_t length = 0;
    std::memcpy(&length, header.data(), sizeof length);
    if (length > bound) {
        // Passed over in pieces, so that the next message is read from its start.
        std::array<char, 64 * 1024> skipped;
        // A length of 1,100,000 goes by in sixteen pieces of 65,536 bytes and one of 51,424.
        for (std::uint32_t left = length; left > 0;) {
            const auto piece = static_cast<std::streamsize>(std::min<std::uint32_t>(left, skipped.size()));
            in.read(skipped.data(), piece);
            if (in.gcount() != piece) return {Received::Kind::cutShort, {}, length};
            left -= static_cast<std::uint32_t>(piece);
        }
        return {Received::Kind::tooLong, {}, length};
    }
    std::string text(length, '\0');
    in.read(text.data(), length);
    if (in.gcount() != std::streamsize(length)) return {Received::Kind::cutShort, {}, length};
    return {Received::Kind::message, std::move(text), length};
}

std::optional<std::string> frame(std::string_view json, std::size_t bound) {
    // Tested before the size is narrowed to 32 bits.
    if (json.size() > bound) return std::nullopt;
    const auto length = static_cast<std::uint32_t>(json.size());
    std::string framed(sizeof length, '\0');
    std::memcpy(framed.data(), &length, sizeof length);
    framed.append(json);
    return framed;
}

}  // namespace talvor::NativeMessages
