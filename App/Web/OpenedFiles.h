#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "App/Web/MimeExtensions.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Launcher.h"
#include "Platform/WebView.h"

namespace talvor {

// A "blob:" or "data:" address the page opens in a new window: the page itself fetches the
// bytes, which land as "Attachment XXXXXX.<ext>" in a private folder and open in the default
// application for their type. Every failure ends it silently.
class OpenedFiles {
public:
    // Runs in the page with the argument `u`; gives [type or "", Base64 of the bytes].
    static constexpr const char* kFetchScript =
        "const r = await fetch(u); const b = await r.blob(); const a = new Uint8Array(await b.arrayBuffer());\n"
        "let s = ''; for (let i = 0; i < a.length; i += 32768) s += String.fromCharCode.apply(null, a.subarray(i, i + "
        "32768));\n"
        "return [b.type || '', btoa(s)];";

    struct Fetched {
        std::string mimeType;
        std::string bytes;
        friend bool operator==(const Fetched&, const Fetched&) = default;
    };

    struct Dependencies {
        Launcher& launcher;
        const MimeExtensions& extensions;
        // The folder the files go to, made private to the user; none when it cannot be had.
        std::function<std::optional<std::filesystem::path>()> folder;
        std::function<std::string()> newIdentifier;  // an upper-case hexadecimal UUID text
    };

    // Asks the page: runs `body` with `arguments` as WebView::call does and gives the answer;
    // none when there is no page to ask.
    using AskPage =
        std::function<morvane::Task<std::optional<WebView::Result>>(std::string body, morvane::JSONObject arguments)>;

    explicit OpenedFiles(Dependencies dependencies) : deps_(std::move(dependencies)) {}

    morvane::Task<void> open(std::string url, AskPage page);

    // The fetch script's answer: exactly two texts, the second strict Base64.
    [[nodiscard]] static std::optional<Fetched> decode(const WebView::Result& answer);
    // "Attachment " + the identifier's first 6 characters + "." + the registry's extension, "bin"
    // for a type it does not know.
    [[nodiscard]] std::string fileName(const std::string& mimeType) const;

    // "Talvor Planner Files" in `runtimeFolder` ($XDG_RUNTIME_DIR) when given, else in a folder
    // of the user's own under `temporaryFolder`. Made 0700; a link, another user's folder or
    // one that others may enter gives none.
    [[nodiscard]] static std::optional<std::filesystem::path> privateFolder(
        const std::optional<std::filesystem::path>& runtimeFolder, const std::filesystem::path& temporaryFolder);
    // Writes the bytes to a new or replaced file, never through a link; whether it worked.
    [[nodiscard]] static bool writeFile(const std::filesystem::path& file, const std::string& bytes);

private:
    Dependencies deps_;
};

}  // namespace talvor
