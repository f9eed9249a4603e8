#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ShareHost.h"

namespace talvor {

// What a file manager's "Open with", or a shell, hands talvor-share:
//   talvor-share [--text T] [--title T] [--] [FILE | URI]...
// One input item: --text its content text (present even when empty), --title its title, and
// one attachment per further argument, in order. A file: URI or a path (made absolute) offers
// public.file-url; any other URI with a scheme (https:, mailto: …) offers public.url.
struct ShareCommandLine {
    enum class Action { share, help, version, usageError };
    Action action = Action::share;
    std::string problem;  // for usageError
    std::optional<std::string> text, title;
    struct Attachment {
        std::string type;  // public.file-url or public.url
        std::string url;
    };
    std::vector<Attachment> attachments;

    static ShareCommandLine parse(const std::vector<std::string>& arguments,
                                  const std::filesystem::path& workingFolder);
    // Why the files named cannot be shared, said before anything is copied: a folder, or a file
    // over quick add's limit. None when each can be; a missing file is left to the share, which
    // hands it on.
    [[nodiscard]] std::optional<std::string> refusal() const;
    static constexpr const char* kUsage =
        "Usage: talvor-share [--text TEXT] [--title TITLE] [--] [FILE | URI]...\n"
        "Hands files, links and text to Talvor Planner's quick add.\n"
        "  --text TEXT    the text to add\n"
        "  --title TITLE  a title, used when there is no text\n"
        "  --help         show this help\n"
        "  --version      show the version\n";
};

// The request the command line makes: one item, or none without arguments. Its attachments
// answer at once.
class CommandLineShare final : public ExtensionContext {
public:
    explicit CommandLineShare(const ShareCommandLine& line);
    [[nodiscard]] const std::vector<ExtensionItem>& inputItems() const override { return items_; }
    void completeRequest() override {}

private:
    std::vector<ExtensionItem> items_;
};

}  // namespace talvor
