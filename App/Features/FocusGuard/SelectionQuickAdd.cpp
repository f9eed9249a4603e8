#include "App/Features/FocusGuard/SelectionQuickAdd.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "App/Features/FocusGuard/DistractionShield.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Sleep.h"
#include "Shared/TextRules.h"

namespace talvor::SelectionQuickAdd {

namespace {

constexpr std::size_t kMaxCharacters = 300;
constexpr std::size_t kMaxTitleCharacters = 120;

// The byte length of the first `count` characters, or none when the text has no more than that.
std::optional<std::size_t> prefixOfCharacters(const std::string& text, std::size_t count) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return std::nullopt;
    }
    characters->setText(utext, status);
    std::int32_t end = characters->first();
    for (std::size_t seen = 0; seen < count && end != icu::BreakIterator::DONE; ++seen) end = characters->next();
    utext_close(utext);
    if (end == icu::BreakIterator::DONE || static_cast<std::size_t>(end) >= text.size()) return std::nullopt;
    return static_cast<std::size_t>(end);
}

// The highlighted text; empty when nothing but white space is highlighted or the owner does not
// answer within the limit.
morvane::Task<std::string> readSelection(Selection& selection) {
    morvane::OneShotEvent<std::string> answer;
    auto& loop = morvane::MainLoop::current();
    const morvane::TimerId limit = loop.after(kReadLimit, [answer] { answer.complete(std::string()); });
    selection.requestText(
        [answer](std::optional<std::string> text) { answer.complete(text ? std::move(*text) : std::string()); });
    std::string text = co_await answer;
    loop.cancel(limit);
    co_return oneLine(text).empty() ? std::string() : text;
}

// The text a copy key puts on the clipboard, which is then given back what it held; empty when
// the clipboard does not change in time (it is left as it was) or holds no text.
morvane::Task<std::string> selectedTextByCopying(Pasteboard& pasteboard, Keyboard& keyboard) {
    for (int look = 0; look < kModifierLooks; ++look)
        if (keyboard.modifiersDown()) co_await morvane::sleep(kLook);
    std::vector<Pasteboard::Item> saved = co_await pasteboard.items();
    const std::int64_t count = pasteboard.changeCount();
    keyboard.postCopy();
    for (int look = 0; look < kCopyLooks && pasteboard.changeCount() == count; ++look) co_await morvane::sleep(kLook);
    if (pasteboard.changeCount() == count) co_return std::string();
    const std::optional<std::string> copied = co_await pasteboard.string();
    pasteboard.clear();
    if (!saved.empty()) pasteboard.write(std::move(saved));
    co_return copied && !oneLine(*copied).empty() ? *copied : std::string();
}

// The address and title a supported browser's script answers with, on two lines.
std::optional<Services::ReportedTab> scriptedTab(const RunningApplication& app, ScriptRunner& scripts) {
    const std::string& bundleId = app.id;
    if (bundleId.empty()) return std::nullopt;
    const DistractionShield::Browser* browser = nullptr;
    for (const DistractionShield::Browser& row : DistractionShield::browsers)
        if (row.bundleId == bundleId) {
            browser = &row;
            break;
        }
    if (!browser) return std::nullopt;
    const std::string title = browser->bundleId == "com.apple.Safari" ? "name" : "title";
    const std::string source = "tell application id \"" + std::string(browser->bundleId) +
                               "\"\n"
                               "  with timeout of 2 seconds\n"
                               "    if (count of windows) is 0 then return \"\"\n"
                               "    set t to " +
                               std::string(browser->tabProperty) +
                               " of front window\n"
                               "    return (URL of t) & linefeed & (" +
                               title +
                               " of t)\n"
                               "  end timeout\n"
                               "end tell";
    const std::optional<ScriptRunner::Result> result = scripts.run(source);
    if (!result || result->failed || !result->text) return std::nullopt;
    const std::string& answer = *result->text;
    const std::size_t lineFeed = answer.find('\n');
    if (lineFeed == std::string::npos) return Services::ReportedTab{answer, {}};
    return Services::ReportedTab{answer.substr(0, lineFeed), answer.substr(lineFeed + 1)};
}

// The front tab as a link, unless it shows the planner or is not a web page.
std::optional<PendingAttachment::Link> frontPage(const RunningApplication& app, const Services& services) {
    std::optional<Services::ReportedTab> tab;
    if (services.reportedTab) tab = services.reportedTab(app);
    if (!tab) tab = scriptedTab(app, services.scripts);
    if (!tab) return std::nullopt;
    // Only http and https addresses form.
    const auto url = morvane::WebURL::parse(tab->address);
    if (!url) return std::nullopt;
    // The planner itself is its site's host and port: the loopback's other servers are not.
    const auto site = morvane::WebURL::parse(services.siteURL());
    if (site && url->host == site->host && url->port == site->port) return std::nullopt;
    std::string label = std::string(trimmedWhiteSpace(morvane::text::decodeUTF8(tab->title)));
    if (const auto cut = prefixOfCharacters(label, kMaxTitleCharacters)) label.resize(*cut);
    return PendingAttachment::Link{url->href(), std::move(label)};
}

}  // namespace

std::string oneLine(std::string_view raw) {
    const std::string text = morvane::text::decodeUTF8(raw);
    std::string joined;
    joined.reserve(text.size());
    bool space = false;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        const char32_t scalar = morvane::text::nextScalar(text, position);
        if (u_isUWhiteSpace(static_cast<UChar32>(scalar))) {
            space = !joined.empty();
            continue;
        }
        if (space) joined += ' ';
        space = false;
        joined.append(text, start, position - start);
    }
    const std::optional<std::size_t> cut = prefixOfCharacters(joined, kMaxCharacters);
    if (!cut) return joined;
    joined.resize(*cut);
    const std::size_t lastSpace = joined.rfind(' ');
    if (lastSpace != std::string::npos) joined.resize(lastSpace);
    return joined;
}

morvane::Task<void> run(Services services) {
    const std::optional<RunningApplication> front = services.applications.frontmost();
    if (services.selfInFront()) {
        services.showQuickAdd("", {}, std::nullopt, std::nullopt);
        co_return;
    }
    // Access to what other programs highlight needs no grant here: always trusted.
    std::string text = co_await readSelection(services.selection);
    // Where no copy key can be posted, none is waited for.
    if (text.empty() && services.keyboard.canPostCopy())
        text = co_await selectedTextByCopying(services.pasteboard, services.keyboard);
    // Read after the text, so that the copy went to the application in front at the key.
    std::vector<PendingAttachment> attachments;
    if (front)
        if (auto link = frontPage(*front, services)) attachments.push_back({*link});
    const std::optional<QuickAddHint> hint =
        text.empty() ? std::optional<QuickAddHint>(QuickAddHint::nothingSelected) : std::nullopt;
    services.showQuickAdd(oneLine(text), std::move(attachments), front, hint);
}

namespace {

morvane::Task<void> runOnce(Services services, std::shared_ptr<bool> running) {
    co_await run(std::move(services));
    *running = false;
}

}  // namespace

void install(HotKeys& keys, Services services) {
    auto running = std::make_shared<bool>(false);
    keys.bind(kName, kKeys, [services, running] {
        if (*running) return;
        *running = true;
        morvane::spawn(runOnce(services, running));
    });
}

}  // namespace talvor::SelectionQuickAdd
