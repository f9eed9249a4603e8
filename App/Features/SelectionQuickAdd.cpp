#include "App/Features/SelectionQuickAdd.h"

#include <memory>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "Morvane/JSON/Text.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Sleep.h"

namespace talvor::SelectionQuickAdd {

namespace {

constexpr std::size_t kMaxCharacters = 300;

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
    if (services.selfInFront()) {
        services.showQuickAdd("", std::nullopt);
        co_return;
    }
    // Access to what other programs highlight needs no grant here: always trusted.
    const std::string text = co_await readSelection(services.selection);
    if (text.empty()) {
        // The copy path: with no synthesized copy (it would interrupt a terminal's program), the
        // clipboard cannot change in the wait, and it is left untouched.
        co_await morvane::sleep(kCopyWait);
    }
    const std::optional<QuickAddHint> hint =
        text.empty() ? std::optional<QuickAddHint>(QuickAddHint::nothingSelected) : std::nullopt;
    services.showQuickAdd(oneLine(text), hint);
}

void install(HotKeys& keys, Services services) {
    keys.bind(kName, kKeys, [services] { morvane::spawn(run(services)); });
}

}  // namespace talvor::SelectionQuickAdd
