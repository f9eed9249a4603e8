#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// The desktop's search index of the program's items, replaced by domain. Main loop only.
class SearchIndex {
public:
    struct Item {
        std::string uniqueIdentifier, domainIdentifier;
        std::string title, contentDescription;
        std::vector<std::string> keywords;
        std::optional<double> dueDate;  // seconds since 1970
        double expirationDate = 0;      // seconds since 1970
        friend bool operator==(const Item&, const Item&) = default;
    };
    // A search result the user opened, as the desktop hands it back.
    struct Activity {
        std::string type;
        std::optional<std::string> identifier;  // the item's unique identifier, when it carries a text
    };
    static constexpr const char* kItemActionType = "searchableItemAction";

    virtual ~SearchIndex() = default;
    // Each ends when the index has taken the change; false when it failed.
    virtual morvane::Task<bool> deleteDomain(std::string domain) = 0;
    virtual morvane::Task<bool> index(std::vector<Item> items) = 0;
};

// Linux has no index the program can feed: the items are kept in memory, and nothing asks.
class MemorySearchIndex final : public SearchIndex {
public:
    morvane::Task<bool> deleteDomain(std::string domain) override {
        std::erase_if(items_, [&](const auto& entry) { return entry.second.domainIdentifier == domain; });
        co_return true;
    }
    morvane::Task<bool> index(std::vector<Item> items) override {
        for (Item& item : items) items_.insert_or_assign(item.uniqueIdentifier, std::move(item));
        co_return true;
    }
    [[nodiscard]] const std::map<std::string, Item>& items() const { return items_; }

private:
    std::map<std::string, Item> items_;
};

}  // namespace talvor
