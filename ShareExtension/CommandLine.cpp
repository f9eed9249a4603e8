/*
 * Turns a command line into one share request. parse sorts the arguments into options and
 * attachments, refusal looks at the files behind the attachments, and CommandLineShare wraps them
 * as an input item whose providers hand back the stored URLs. Parsing ends at the first error,
 * --help or --version, so action has to be read before the other fields are used.
 */
#include "ShareExtension/CommandLine.h"

#include <cstdint>

#include <sys/stat.h>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "ShareExtension/ShareViewController.h"

namespace talvor {
namespace {

// RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(const std::string& argument) {
    const auto colon = argument.find(':');
    if (colon == std::string::npos || colon == 0 || !morvane::ascii::isAlpha(static_cast<unsigned char>(argument[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(argument[i]);
        if (!morvane::ascii::isAlphanumeric(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Offers one URL under one type. loadItem gives that URL whatever type is asked for.
class ArgumentProvider final : public ItemProvider {
public:
    ArgumentProvider(std::string type, std::string url) : type_(std::move(type)), url_(std::move(url)) {}
    std::vector<std::string> registeredTypeIdentifiers() const override { return {type_}; }
    morvane::Task<std::optional<SharedItem>> loadItem(std::string) override { co_return SharedItem(SharedURL{url_}); }
    // Arguments carry no bytes.
    morvane::Task<std::optional<std::string>> loadData(std::string) override {
        std::optional<std::string> none;
        co_return none;
    }

private:
    std::string type_, url_;
};

}  // namespace

ShareCommandLine ShareCommandLine::parse(const std::vector<std::string>& arguments,
                                         const std::filesystem::path& workingFolder) {
    ShareCommandLine line;
    const auto fail = [&](std::string problem) {
        line.action = Action::usageError;
        line.problem = std::move(problem);
        return line;
    };
    // Cleared by the first "--"; after it "--text", "-x" or another "--" is taken as a file name.
    bool options = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--text" || argument == "--title")) {
            // The next argument is the value whatever it looks like: "--text --title" sets the
            // text to "--title". A repeated option replaces the earlier value.
            if (i + 1 == arguments.size()) return fail(argument + " needs a value");
            (argument == "--text" ? line.text : line.title) = morvane::text::decodeUTF8(arguments[++i]);
        } else if (options && argument == "--help") {
            line.action = Action::help;
            return line;
        } else if (options && argument == "--version") {
            line.action = Action::version;
            return line;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" does not come here; it goes on as a path.
            return fail("unknown option " + morvane::text::decodeUTF8(argument));
        } else if (morvane::text::toLower(argument.substr(0, 5)) == "file:") {
            // Tested before hasScheme, which would also accept "file:" and make it a public.url.
            line.attachments.push_back({"public.file-url", argument});
        } else if (hasScheme(argument)) {
            line.attachments.push_back({"public.url", argument});
        } else {
            // In the folder /home/a, "../b/./c.txt" becomes /home/b/c.txt. This works on the text
            // alone, so symbolic links are not followed and the file need not exist.
            const std::filesystem::path path = workingFolder / argument;  // an absolute argument stays
            line.attachments.push_back({"public.file-url", morvane::WebURL::fileURL(path.lexically_normal().native())});
        }
    }
    return line;
}

// The first attachment with a problem decides. FIFOs and devices pass, since only folders and the
// size of regular files are tested; a file of exactly the limit passes too.
std::optional<std::string> ShareCommandLine::refusal() const {
    for (const Attachment& attachment : attachments) {
        const std::optional<std::filesystem::path> path =
            attachment.type == "public.file-url" ? morvane::WebURL::filePath(attachment.url) : std::nullopt;
        struct stat status {};
        // Looked up, not opened: a FIFO named here is never waited on.
        if (!path || ::stat(path->c_str(), &status) != 0) continue;
        const std::string name = morvane::text::decodeUTF8(path->string());
        if (S_ISDIR(status.st_mode)) return name + " is a folder; only files can be shared";
        if (S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) > ShareViewController::kMaximumBytes)
            return name + " is over the 25 MB limit";
    }
    return std::nullopt;
}

CommandLineShare::CommandLineShare(const ShareCommandLine& line) {
    // An empty --text still makes an item, because the optional is set.
    if (!line.text && !line.title && line.attachments.empty()) return;
    ExtensionItem item{line.text, line.title, {}};
    for (const auto& attachment : line.attachments)
        item.attachments.push_back(std::make_shared<ArgumentProvider>(attachment.type, attachment.url));
    items_.push_back(std::move(item));
}

}  // namespace talvor
