#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvor {

// The applications installed on this computer, known by a bundle identifier (on Linux the
// desktop-file id without ".desktop").
class AppCatalog {
public:
    struct App {
        std::string bundleId, name;
    };
    virtual ~AppCatalog() = default;

    [[nodiscard]] virtual bool isInstalled(const std::string& bundleId) const = 0;
    // The application's icon drawn at `size` × `size` pixels, as PNG bytes; none when it is not
    // installed or its icon cannot be drawn.
    [[nodiscard]] virtual std::optional<std::string> iconPNG(const std::string& bundleId, int size) const = 0;
};

// Lets the student pick applications (the chooser is modal): the chosen applications in the
// chooser's order, none when cancelled.
class AppChooser {
public:
    virtual ~AppChooser() = default;
    [[nodiscard]] virtual std::optional<std::vector<AppCatalog::App>> choose(const std::string& confirmText) = 0;
};

}  // namespace talvor
