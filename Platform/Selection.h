#pragma once

#include <functional>
#include <optional>
#include <string>

namespace talvor {

// What the student has highlighted in any application: on X11 the PRIMARY selection.
class Selection {
public:
    virtual ~Selection() = default;

    // Asks the selection's owner for its text; `done` runs once on the main loop with the text,
    // or none when nothing is highlighted or the owner offers no text. Never blocks.
    virtual void requestText(std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace talvor
