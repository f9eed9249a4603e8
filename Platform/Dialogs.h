#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// The desktop's own dialogs, modal to the main window (application-modal without one). Each
// is awaited without blocking the main loop.
class Dialogs {
public:
    // A message with buttons in order, the first the default; with `field`, an entry holding
    // that text and the typing focus; with `detail`, a longer text below the message, which the
    // student may select and copy; with `title`, the window's, else the program's name.
    struct Alert {
        std::string message;
        std::vector<std::string> buttons;
        std::optional<std::string> field;
        std::optional<std::string> detail{};
        std::optional<std::string> title{};
    };
    struct Answer {
        int button = -1;   // the index of the button used; -1 when closed another way
        std::string text;  // the field's text, when it has one
    };
    using Paths = std::vector<std::filesystem::path>;

    virtual ~Dialogs() = default;

    virtual morvane::Task<Answer> alert(Alert alert) = 0;
    // Files only; several when `multiple`. None when cancelled.
    virtual morvane::Task<std::optional<Paths>> openFiles(bool multiple) = 0;
    // A save dialog with the name filled in, starting in `folder` unless that is empty, which
    // may make folders. None when cancelled.
    virtual morvane::Task<std::optional<std::filesystem::path>> saveFile(std::string suggestedName,
                                                                         std::filesystem::path folder) = 0;
};

}  // namespace talvor
