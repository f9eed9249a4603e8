#pragma once

#include <cstdint>

#include "Platform/Linux/SignalConnection.h"
#include "Platform/Pasteboard.h"

namespace talvor {

// The X CLIPBOARD selection through GTK. It holds one item, offered under many targets; its
// change count is the number of owner changes seen since this value was made. Every read asks
// the owner without blocking the loop.
class GtkPasteboard final : public Pasteboard {
public:
    GtkPasteboard();

    [[nodiscard]] std::int64_t changeCount() const override { return changes_; }
    morvane::Task<std::vector<Item>> items() override;
    morvane::Task<std::optional<std::string>> string() override;
    void clear() override;
    // The clipboard holds a single item: the first is offered, each of its types as a target.
    void write(std::vector<Item> items) override;

private:
    std::int64_t changes_ = 0;
    SignalConnection ownerChange_;
};

}  // namespace talvor
