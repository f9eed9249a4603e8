#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// The clipboard that copy and paste go through. Its change count moves each time its contents
// change hands, by this program or any other. Main loop only.
class Pasteboard {
public:
    // One form of an item: its type (a MIME type or target name) and the bytes in that type.
    struct Representation {
        std::string type;
        std::vector<std::uint8_t> data;
        friend bool operator==(const Representation&, const Representation&) = default;
    };
    using Item = std::vector<Representation>;

    virtual ~Pasteboard() = default;

    [[nodiscard]] virtual std::int64_t changeCount() const = 0;
    // A copy of every item, each type in order; a type whose data cannot be read is left out.
    virtual morvane::Task<std::vector<Item>> items() = 0;
    // The plain text on the clipboard, or none.
    virtual morvane::Task<std::optional<std::string>> string() = 0;
    virtual void clear() = 0;
    // Puts these items on the clipboard, in order.
    virtual void write(std::vector<Item> items) = 0;
};

}  // namespace talvor
