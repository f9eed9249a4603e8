#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// What a provider hands over for a type: a URL (its text), bytes, a string, or an object of
// another kind.
struct SharedURL {
    std::string text;
};
struct SharedData {
    std::string bytes;
};
struct SharedString {
    std::string text;
};
struct SharedOther {};
using SharedItem = std::variant<SharedURL, SharedData, SharedString, SharedOther>;

// One shared thing, offered under one or more uniform types.
class ItemProvider {
public:
    virtual ~ItemProvider() = default;

    // The provider's own type identifiers, in its order.
    [[nodiscard]] virtual std::vector<std::string> registeredTypeIdentifiers() const = 0;
    // Whether one of the registered types conforms to `type`.
    [[nodiscard]] bool hasItemConformingTo(const std::string& type) const;
    // The item for `type`; none when the load failed or gave nothing. Resumes once, on the
    // main loop.
    virtual morvane::Task<std::optional<SharedItem>> loadItem(std::string type) = 0;
    // The bytes for `type`; none when they could not be loaded.
    virtual morvane::Task<std::optional<std::string>> loadData(std::string type) = 0;
};

// One input item of a share: its texts and its attachments in order.
struct ExtensionItem {
    std::optional<std::string> contentText;
    std::optional<std::string> title;
    std::vector<std::shared_ptr<ItemProvider>> attachments;
};

// The share request: what was shared, and its end.
class ExtensionContext {
public:
    virtual ~ExtensionContext() = default;
    [[nodiscard]] virtual const std::vector<ExtensionItem>& inputItems() const = 0;
    virtual void completeRequest() = 0;
};

}  // namespace talvor
