#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvor {

// What a file's extension says it holds, from a built-in table: PDF and the common image
// formats; every other extension is unknown.
struct TypeRegistry {
    enum class Kind { pdf, image };
    struct Type {
        Kind kind;
        std::string mimeType;
    };
    // `extension` without its dot, any case.
    [[nodiscard]] static std::optional<Type> forExtension(std::string_view extension);
};

}  // namespace talvor
