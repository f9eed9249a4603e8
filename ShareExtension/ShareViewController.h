#pragma once

// ShareExtension/: the share sheet, talvor-share: what its command line hands it (CommandLine)
// and what it does with a share (this header); its main runs the two.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/Runtime/Task.h"
#include "Platform/ShareHost.h"

namespace talvor {

// Hands what was shared to the planner's quick add: takes one text, at most one file (or
// image) and at most one link from the request's items, copies the file (or writes the image)
// into a fresh folder of the inbox, and opens
// "talvorplanner://add?text=…[&file=…][&url=…&label=…]". Shows nothing, logs nothing, keeps
// nothing between requests; nothing it writes lies outside the inbox.
class ShareViewController {
public:
    static constexpr const char* kLabel = "Opening Talvor Planner\u2026";
    // The largest file copied into the inbox: quick add attaches nothing larger.
    static constexpr std::uintmax_t kMaximumBytes = 26'214'400;

    struct Dependencies {
        ExtensionContext* context = nullptr;  // none: no items, and no request to complete
        // The folder the planner's support files live in ("…/Talvor Planner"); none when the
        // account database names no home folder.
        std::optional<std::filesystem::path> supportFolder;
        std::function<std::string()> newUUID;
        // Opens the URL with the handler of its scheme; the outcome is not looked at.
        std::function<void(const std::string& url)> open;
    };

    explicit ShareViewController(Dependencies dependencies) : deps_(std::move(dependencies)) {}

    // Collects, copies, opens the URL and completes the request; never fails.
    morvane::Task<void> send();

    // The URL a loaded item stands for: a URL as it is, bytes or a string when they form one.
    [[nodiscard]] static std::optional<std::string> url(const std::optional<SharedItem>& item);
    // Copies a regular file of at most kMaximumBytes into a fresh inbox folder and gives the
    // copy; the source itself when that fails or no inbox folder can be formed. Nothing else is
    // copied: a folder (which might hold the inbox itself), a larger file, a FIFO, device or
    // socket is handed on as it is, and only a regular file is ever opened.
    [[nodiscard]] std::filesystem::path keep(const std::filesystem::path& source);
    // A new folder in the inbox, not yet made: <support>/Inbox/<UUID>.
    [[nodiscard]] std::optional<std::filesystem::path> inbox() const;

    // The "add" URL; the text is cut to 300 user-perceived characters and the label, sent
    // with a link only, to 120 of the same text. Every byte outside RFC 3986's unreserved
    // set is written %XX, so a query reader gives each value back exactly.
    [[nodiscard]] static std::string addURL(std::string_view text, const std::optional<std::filesystem::path>& file,
                                            const std::optional<std::string>& link);

private:
    morvane::Task<void> collect(std::string& text, std::optional<std::filesystem::path>& file,
                                std::optional<std::string>& link);
    [[nodiscard]] std::optional<std::filesystem::path> writeImage(const std::string& bytes, std::string_view type);

    Dependencies deps_;
};

// The planner's support folder, as every part of the program names it: $XDG_DATA_HOME (when
// absolute), else <home>/.local/share, plus "Talvor Planner"; none without a home folder.
[[nodiscard]] std::optional<std::filesystem::path> shareSupportFolder(const char* dataHome,
                                                                      const std::optional<std::filesystem::path>& home);

}  // namespace talvor
