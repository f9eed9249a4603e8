#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "Platform/Dialogs.h"

namespace talvor {

// The dialogs as GTK dialogs, modal to the window `parent` gives (none: on their own). Each is
// shown and awaited through its "response" signal, so the main loop keeps running meanwhile.
class GtkDialogs final : public Dialogs {
public:
    explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

    morvane::Task<Answer> alert(Alert alert) override;
    morvane::Task<std::optional<Paths>> openFiles(bool multiple) override;
    morvane::Task<std::optional<std::filesystem::path>> saveFile(std::string suggestedName,
                                                                 std::filesystem::path folder) override;

private:
    std::function<GtkWindow*()> parent_;
};

}  // namespace talvor
