#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// The uniform type identifiers the sharing rules name, with what each conforms to and its
// preferred file-name extension. An identifier outside the table is unknown.
class UniformTypes {
public:
    struct Type {
        std::string_view identifier;
        std::vector<std::string_view> parents;
        std::string_view preferredExtension;  // empty: none
    };

    [[nodiscard]] static const Type* lookup(std::string_view identifier);
    // Whether `identifier` is `to` or one of its ancestors is; false for an unknown one.
    [[nodiscard]] static bool conforms(std::string_view identifier, std::string_view to);
};

}  // namespace talvor
