#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "Platform/Defaults.h"
#include "Platform/SearchIndex.h"
#include "Platform/SearchProvider.h"

namespace talvor {

// The search index as the desktop's search reads it: an item matches when every term is found
// in its title, its description (due text, class) or its keywords, ignoring case and accents
// ("resume" finds "Résumé"). A query that names a list ("due today", "due tomorrow",
// "overdue") answers the indexed items due in that list's span, earliest first (equal dates by
// id), so that it too answers from the kept index before the page has told anything. Nothing
// while "spotlight" is off.
// Opening a result shows the main window and opens the assignment in the page. The index answers
// at once, whatever the page is doing: its texts are folded once per change of the index. A
// refinement filters the search's first answer, unless that answer came before the index held
// what the program last indexed: then it searches afresh. Main loop only.
class DesktopSearch final : public SearchProvider {
public:
    // Beyond these a query matches nothing: no title is that long, nobody types that much.
    static constexpr std::size_t kMaxTerms = 32;
    static constexpr std::size_t kMaxTermBytes = 512;
    static constexpr std::size_t kMaxResults = 20;

    struct Services {
        const MemorySearchIndex& index;
        const Defaults& defaults;
        std::function<void()> showMainWindow;
        std::function<void(const std::string& assignmentId)> openAssignment;
        // The due dates [from, to) of the list a folded query names (its words joined by one
        // space), or none.
        std::function<std::optional<std::pair<PlannerSnapshot::Instant, PlannerSnapshot::Instant>>(
            std::string_view query)>
            namedSpan;
        // What a result says under its title; none: its description as indexed.
        std::function<std::string(const SearchIndex::Item& item)> describe = {};
    };

    explicit DesktopSearch(Services services) : services_(std::move(services)) {}

    [[nodiscard]] std::vector<std::string> results(const std::vector<std::string>& terms) override;
    [[nodiscard]] std::vector<std::string> subresults(const std::vector<std::string>& previous,
                                                      const std::vector<std::string>& terms) override;
    [[nodiscard]] std::vector<Meta> metas(const std::vector<std::string>& ids) const override;
    bool activate(const std::string& id) override;
    void launchSearch(const std::vector<std::string>& terms) override;

    // Lower case without accents: "Chémistry" -> "chemistry"; invalid UTF-8 bytes become U+FFFD.
    [[nodiscard]] static std::string folded(const std::string& text);

private:
    // An item's texts as a search compares them.
    struct Folded {
        std::string id, title, rest;
    };
    [[nodiscard]] std::vector<std::string> search(const std::vector<std::string>& terms);
    const std::vector<Folded>& folded();
    [[nodiscard]] bool on() const;
    [[nodiscard]] std::optional<std::vector<std::string>> namedResults(const std::vector<std::string>& words) const;

    Services services_;
    std::vector<Folded> folded_;
    std::optional<std::uint64_t> foldedGeneration_;
    // The search's first answer came before the index was ready.
    bool answeredUnready_ = false;
};

}  // namespace talvor
