/*
 * Turns the page's requests into dialogs, launcher calls and save locations. Alerts, confirms and
 * prompts share one builder that puts "OK" at index 0, the index their answers are tested against.
 * New windows are sorted by scheme, and "blob" and "data" ones run on as a spawned task. A
 * download's name is cleaned before the save dialog, and the chosen place is cleared after it.
 */
#include "App/Web/PageDialogs.h"

#include <system_error>

#include "Morvane/JSON/ASCII.h"

namespace talvor {

namespace {

// The scheme in lower case, as a parsed address holds it; empty when there is none.
std::string schemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !morvane::ascii::isAlpha(static_cast<unsigned char>(url[0])))
        return "";
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!morvane::ascii::isAlphanumeric(c) && c != '+' && c != '-' && c != '.') return "";
        scheme += morvane::ascii::toLower(static_cast<char>(c));
    }
    return scheme;
}

// Built outside the coroutines: g++ 12 cannot hold string literals in a braced list there.
Dialogs::Alert dialog(std::string message, bool withCancel, std::optional<std::string> field = std::nullopt) {
    // The order matters: `confirm` and `prompt` take button 0 as consent.
    std::vector<std::string> buttons{"OK"};
    if (withCancel) buttons.emplace_back("Cancel");
    return {std::move(message), std::move(buttons), std::move(field)};
}

}  // namespace

morvane::Task<void> PageDialogs::alert(std::string message) {
    co_await deps_.dialogs.alert(dialog(std::move(message), false));
}

morvane::Task<bool> PageDialogs::confirm(std::string message) {
    const Dialogs::Answer answer = co_await deps_.dialogs.alert(dialog(std::move(message), true));
    co_return answer.button == 0;
}

morvane::Task<std::optional<std::string>> PageDialogs::prompt(std::string message, std::string defaultText) {
    Dialogs::Answer answer = co_await deps_.dialogs.alert(dialog(std::move(message), true, std::move(defaultText)));
    std::optional<std::string> text;
    // Any button but OK gives none, even when text was typed.
    if (answer.button == 0) text = std::move(answer.text);
    co_return text;
}

morvane::Task<std::optional<std::vector<std::filesystem::path>>> PageDialogs::chooseFiles(bool multiple) {
    co_return co_await deps_.dialogs.openFiles(multiple);
}

void PageDialogs::newWindow(std::optional<std::string> url) {
    if (!url) return;
    const std::string scheme = schemeOf(*url);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        deps_.launcher.open(*url);
    } else if (scheme == "blob" || scheme == "data") {
        // The task outlives this call: it takes its own copies of the address and `page`, but
        // `openedFiles` must still be there when it resumes.
        morvane::spawn(deps_.openedFiles.open(*url, deps_.page));
    }
}

std::string PageDialogs::safeFileName(const std::string& suggested) {
    // "../a/b.txt" becomes "b.txt"; a name ending in a slash becomes empty and falls to "download"
    // below.
    std::string name =
        suggested.substr(suggested.find_last_of("/\\") == std::string::npos ? 0 : suggested.find_last_of("/\\") + 1);
    // The cast keeps bytes from 0x80 up, so UTF-8 names survive.
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    // Tested after the control characters are gone, since dropping them can leave "..".
    if (name.empty() || name == "." || name == "..") return "download";
    return name;
}

morvane::Task<std::optional<std::filesystem::path>> PageDialogs::downloadDestination(std::string suggestedName) {
    std::optional<std::filesystem::path> chosen =
        co_await deps_.dialogs.saveFile(safeFileName(suggestedName), deps_.downloads);
    if (chosen) {
        // The user confirmed replacing what is there.
        std::error_code ignored;
        // A failed removal is ignored, and the chosen path is still returned.
        std::filesystem::remove_all(*chosen, ignored);
    }
    co_return chosen;
}

}  // namespace talvor
