#pragma once

// BrowserExtension/: the host program a browser starts for the program's extension: the
// browsers' message framing (this header), the answers it gives (BrowserHost); the extension
// itself, plain JavaScript, is in Extension/.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace talvor::NativeMessages {

// Each message is its length in bytes, a 32-bit number in this machine's byte order, then that
// many bytes of UTF-8 JSON. A browser takes at most 1 MB from its host; the host takes no more
// than the same from the browser, whose messages here are a tab's address and title at most.
inline constexpr std::size_t kMaxToBrowser = 1024 * 1024;
inline constexpr std::size_t kMaxFromBrowser = 1024 * 1024;

struct Received {
    // `message`: `text` holds it; `tooLong`: its bytes were passed over and the next message
    // can be read; `cutShort`: the stream ended inside a length or a message; `ended`: it
    // ended between messages, as a browser ends its host.
    enum class Kind { message, tooLong, cutShort, ended } kind = Kind::ended;
    std::string text;
    std::uint32_t length = 0;
};

// The next message of `in`; a message over `bound` is never held in memory.
[[nodiscard]] Received read(std::istream& in, std::size_t bound = kMaxFromBrowser);
// The framed message, or none when it is over `bound`.
[[nodiscard]] std::optional<std::string> frame(std::string_view json, std::size_t bound = kMaxToBrowser);

}  // namespace talvor::NativeMessages
