#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// The file-name extensions that the desktop's type registry (shared-mime-info's "globs2"
// files) gives each MIME type. A type's preferred extension is that of its first "*.ext"
// pattern of the highest weight: text/plain -> "txt".
class MimeExtensions {
public:
    // From globs2 text: "weight:type:pattern[:flags]" lines, "#" comments.
    void add(std::string_view globs2);
    // The registry of the system: mime/globs2 under $XDG_DATA_HOME and each of $XDG_DATA_DIRS,
    // the user's first.
    [[nodiscard]] static MimeExtensions fromSystem();
    // The same, read at the first lookup: most runs save no file, and a launch has better to do.
    [[nodiscard]] static MimeExtensions fromSystemWhenAsked();

    // None for a type the registry does not know, compared exactly.
    [[nodiscard]] std::optional<std::string> preferred(std::string_view mimeType) const;

private:
    struct Best {
        int weight = -1;
        std::string extension;
    };
    using Registry = std::map<std::string, Best, std::less<>>;
    static void addTo(Registry& registry, std::string_view globs2);
    static void addSystemTo(Registry& registry);

    mutable bool systemUnread_ = false;
    mutable Registry best_;
};

}  // namespace talvor
