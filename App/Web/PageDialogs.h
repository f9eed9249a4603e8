#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Web/OpenedFiles.h"
#include "Platform/Dialogs.h"
#include "Platform/Launcher.h"
#include "Platform/PageRequests.h"
#include "Platform/WebView.h"

namespace talvor {

// The page's script dialogs, file inputs, new windows and downloads in the desktop's form:
// alerts, confirms and prompts become dialogs on the main window, a new window never opens
// (web and mail addresses go to their default application, "blob:" and "data:" ones open as
// files, the rest are dropped), and a download goes where the user saves it.
class PageDialogs final : public PageRequests {
public:
    struct Dependencies {
        Dialogs& dialogs;
        Launcher& launcher;
        OpenedFiles& openedFiles;
        // The page, which fetches what it opens as files: asked whatever it shows.
        OpenedFiles::AskPage page;
        // The folder the save dialog opens in: the user's Downloads folder.
        std::filesystem::path downloads;
    };

    explicit PageDialogs(Dependencies dependencies) : deps_(std::move(dependencies)) {}

    morvane::Task<void> alert(std::string message) override;
    morvane::Task<bool> confirm(std::string message) override;
    morvane::Task<std::optional<std::string>> prompt(std::string message, std::string defaultText) override;
    morvane::Task<std::optional<std::vector<std::filesystem::path>>> chooseFiles(bool multiple) override;
    void newWindow(std::optional<std::string> url) override;
    morvane::Task<std::optional<std::filesystem::path>> downloadDestination(std::string suggestedName) override;

    // The name a server or page suggests, as one plain name within the folder: its last path
    // part, without control characters; "download" when nothing usable is left.
    [[nodiscard]] static std::string safeFileName(const std::string& suggested);

private:
    Dependencies deps_;
};

}  // namespace talvor
