#pragma once

#include <string>
#include <vector>

namespace talvor {

// What the desktop's search (its overview, its runner) asks of the program: the results for
// what the user typed, how to show them, and to open one. Main loop only.
class SearchProvider {
public:
    struct Meta {
        std::string id, name, description;
        friend bool operator==(const Meta&, const Meta&) = default;
    };

    virtual ~SearchProvider() = default;
    // Every term must match; the best results first, a bounded number of them. A new search.
    [[nodiscard]] virtual std::vector<std::string> results(const std::vector<std::string>& terms) = 0;
    // The search refined: the results among `previous`, or afresh where `previous` may have
    // missed what the program knows now.
    [[nodiscard]] virtual std::vector<std::string> subresults(const std::vector<std::string>& previous,
                                                              const std::vector<std::string>& terms) = 0;
    // Ids the program does not know are left out.
    [[nodiscard]] virtual std::vector<Meta> metas(const std::vector<std::string>& ids) const = 0;
    // Opens the result; false when the id is not one of the program's.
    virtual bool activate(const std::string& id) = 0;
    // The user asked to see the search in the program itself.
    virtual void launchSearch(const std::vector<std::string>& terms) = 0;
};

}  // namespace talvor
