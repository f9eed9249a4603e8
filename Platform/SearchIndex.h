#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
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
    // The domain's items replaced by `items`: the domain emptied (a failure does not stop the
    // indexing), then the items indexed; false when the indexing failed.
    virtual morvane::Task<bool> replaceDomain(std::string domain, std::vector<Item> items) {
        co_await deleteDomain(std::move(domain));
        co_return co_await index(std::move(items));
    }
};

// Linux has no index the program can feed: the items are kept here, told to `changed` after each
// change so that they outlive the program, and asked by the program's own search.
class MemorySearchIndex final : public SearchIndex {
public:
    using Items = std::map<std::string, Item>;
    explicit MemorySearchIndex(std::function<void(const Items& items)> changed = {}) : changed_(std::move(changed)) {}

    morvane::Task<bool> deleteDomain(std::string domain) override {
        settle();
        std::erase_if(items_, [&](const auto& entry) { return entry.second.domainIdentifier == domain; });
        wasChanged();
        co_return true;
    }
    morvane::Task<bool> index(std::vector<Item> items) override {
        settle();
        for (Item& item : items) items_.insert_or_assign(item.uniqueIdentifier, std::move(item));
        wasChanged();
        co_return true;
    }
    // One change, told once.
    morvane::Task<bool> replaceDomain(std::string domain, std::vector<Item> items) override {
        settle();
        std::erase_if(items_, [&](const auto& entry) { return entry.second.domainIdentifier == domain; });
        for (Item& item : items) items_.insert_or_assign(item.uniqueIdentifier, std::move(item));
        wasChanged();
        co_return true;
    }
    // What an earlier run left, before anything changed here; none: nothing was left.
    void restore(std::optional<Items> items) {
        pending_ = nullptr;
        take(std::move(items));
    }
    // Restores what `load` gives as the index is first read or changed, not before: a large
    // index read at the program's start would hold back its page.
    void restoreAtFirstUse(std::function<std::optional<Items>()> load) { pending_ = std::move(load); }
    [[nodiscard]] const Items& items() const {
        settle();
        return items_;
    }
    // Whether the items are what the program last indexed: restored, or changed since the start.
    [[nodiscard]] bool ready() const {
        settle();
        return ready_;
    }
    // Counts the changes, for a reader that keeps something made from the items.
    [[nodiscard]] std::uint64_t generation() const {
        settle();
        return generation_;
    }

private:
    void wasChanged() {
        ready_ = true;
        ++generation_;
        if (changed_) changed_(items_);
    }
    void take(std::optional<Items> items) const {
        if (!items) return;
        items_ = std::move(*items);
        ready_ = true;
        ++generation_;
    }
    void settle() const {
        if (pending_) take(std::exchange(pending_, nullptr)());
    }

    // A restore waiting for the first use, which may be a const read.
    mutable std::function<std::optional<Items>()> pending_;
    mutable Items items_;
    mutable bool ready_ = false;
    mutable std::uint64_t generation_ = 0;
    std::function<void(const Items& items)> changed_;
};

}  // namespace talvor
