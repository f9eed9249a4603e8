/*
 * Keeps ticks as small files whose name carries the assignment id and whose content is a JSON note
 * with title and time. encodedName() and id() map between id and file name; pending() needs the
 * names alone, while latest() and sweep() also read the notes. Callers give moments in seconds
 * since 1970, which are shifted by kReferenceDate before they meet a note's "at".
 */
#include "Shared/WidgetTicks.h"

#include <algorithm>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"
#include "Shared/SharedFolder.h"

namespace talvor {

std::optional<WidgetTicks::Note> WidgetTicks::Note::read(std::string_view json) {
    const auto value = morvane::JSONParser::parseOrNothing(json);
    if (!value || !value->isObject()) return std::nullopt;
    try {
        Note note;
        decoding::required(*value->objectValue(), "title", note.title);
        decoding::required(*value->objectValue(), "at", note.at);
        return note;
    } catch (const decoding::Failure&) {
        return std::nullopt;
    }
}

std::string WidgetTicks::Note::json() const {
    std::string out;
    morvane::JSONWriter::write(morvane::JSONObject{{"title", std::string(title)}, {"at", at}}, out);
    return out;
}

std::string WidgetTicks::encodedName(std::string_view id) {
    std::string name =
        morvane::PlannerCrypto::base64(std::span(reinterpret_cast<const std::uint8_t*>(id.data()), id.size()));
    // The padding can go because the length tells how much there was: "ab" gives "YWI=", kept as
    // "YWI", and id() fills it up to a multiple of 4 again.
    std::erase(name, '=');
    std::replace(name.begin(), name.end(), '+', '-');
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::optional<std::string> WidgetTicks::id(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view encoded = name.substr(prefix.size());
    // Undoing the two swaps lets through a name that already holds "+" or "/": "tick-fn5+" decodes
    // to "~~~", but the comparison below turns it down, since that id is spelt "fn5-".
    std::string standard(encoded);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    while (standard.size() % 4 != 0) standard += '=';
    const auto bytes = morvane::PlannerCrypto::forgivingBase64(standard);
    if (!bytes || bytes->empty()) return std::nullopt;
    std::string id(bytes->begin(), bytes->end());
    // Only the one spelling of an id reads back: "tick-YWJ" would read as "ab", yet the
    // program would look for "tick-YWI" and never clear it.
    if (!morvane::text::isWellFormedUTF8(id) || encodedName(id) != encoded) return std::nullopt;
    return id;
}

std::filesystem::path WidgetTicks::file(std::string_view id) const {
    return folder_ / (std::string(kTickPrefix) + encodedName(id));
}

std::filesystem::path WidgetTicks::doneFile(std::string_view id) const {
    return folder_ / (std::string(kDonePrefix) + encodedName(id));
}

std::vector<std::string> WidgetTicks::names() const {
    return SharedFolder::names(folder_);
}

std::vector<std::string> WidgetTicks::pending() const {
    std::vector<std::string> ids;
    for (const std::string& name : names())
        if (auto read = id(name, kTickPrefix)) ids.push_back(std::move(*read));
    return ids;
}

void WidgetTicks::remove(std::string_view id) const {
    SharedFolder::remove(file(id));
    SharedFolder::remove(doneFile(id));
}

std::optional<WidgetTicks::Note> WidgetTicks::readNote(const std::filesystem::path& file) {
    const auto bytes = SharedFolder::readRegular(file, kNoteLimit);
    if (!bytes || !morvane::text::isWellFormedUTF8(*bytes)) return std::nullopt;
    return Note::read(*bytes);
}

std::optional<WidgetTicks::Tick> WidgetTicks::latest(double now) const {
    std::optional<Tick> best;
    for (const std::string& name : names()) {
        auto tickId = id(name, kTickPrefix);
        // A tick the page has already applied still counts, so its note is found under the done
        // prefix after markDone().
        if (!tickId) tickId = id(name, kDonePrefix);
        if (!tickId) continue;
        const auto note = readNote(folder_ / name);
        if (!note) continue;
        // In the notes' own frame, where "at" is exact as written.
        const double reference = now - kReferenceDate;
        // With a reference of 100, notes from above 90 up to 101 pass: 90.5 does, 90 and 101.5 do
        // not. The negated form also skips a NaN, for which both comparisons are false.
        if (!(reference - note->at < 10 && note->at <= reference + 1)) continue;
        if (!best || note->at > best->note.at) best = Tick{std::move(*tickId), *note};
    }
    return best;
}

void WidgetTicks::prepare() const {
    (void)SharedFolder::makeFolders(folder_);
}

void WidgetTicks::markDone(std::string_view id) const {
    SharedFolder::remove(doneFile(id));
    // A true result means the rename failed. The tick is then dropped altogether rather than left
    // for pending() to report again.
    if (SharedFolder::rename(file(id), doneFile(id))) remove(id);
}

void WidgetTicks::sweep(double now) const {
    const double reference = now - kReferenceDate;
    for (const std::string& name : names()) {
        // A tick file is passed over whatever its age, as it still waits to be applied. The rest
        // of the name is not decoded here, so a done file with a malformed name can be cleared as
        // well.
        if (!name.starts_with(kDonePrefix)) continue;
        const auto note = readNote(folder_ / name);
        if (!note || reference - note->at > 60) SharedFolder::remove(folder_ / name);
    }
}

}  // namespace talvor
