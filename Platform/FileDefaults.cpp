/*
 * Keeps the preferences in memory as a JSON object, loaded once at construction, and converts
 * single values between JSON and the typed variant on each read and set. A change marks the object
 * unsaved and posts a save to the main loop, which writes the whole object again. One flag keeps a
 * second save from being queued, another skips the write when nothing changed, and a third stops
 * writing for good when a damaged file could not be moved away.
 */
#include "Platform/FileDefaults.h"

#include <span>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Model/RecordReading.h"

namespace talvor {

namespace {

using morvane::JSONObject;
using morvane::JSONValue;

constexpr std::string_view kDataKey = "base64";
// The preferences take kilobytes; a file past this has been damaged, or was put there.
constexpr std::size_t kLimit = 16 * 1024 * 1024;

std::optional<Defaults::Value> fromJSON(const JSONValue& stored) {
    switch (stored.kind()) {
        case JSONValue::Kind::boolean:
            return *stored.boolValue();
        case JSONValue::Kind::number: {
            const double number = *stored.numberValue();
            // A whole number comes back as an integer even if it was set as a double, because JSON
            // has one kind of number: 30.0 reads as 30, while 30.5 stays a double.
            if (const auto whole = morvane::record::exactWholeNumber(number)) return *whole;
            return number;
        }
        case JSONValue::Kind::string:
            return *stored.stringValue();
        case JSONValue::Kind::array:
            return *stored.arrayValue();
        case JSONValue::Kind::object: {
            const JSONObject& object = *stored.objectValue();
            const auto encoded = object[kDataKey];
            // Bytes are an object with exactly one member holding a text: {"base64": "AQI="} reads
            // as the bytes 1 and 2, and a second member makes it none.
            if (object.count() != 1 || !encoded || !encoded->stringValue()) return std::nullopt;
            auto bytes = morvane::PlannerCrypto::forgivingBase64(*encoded->stringValue());
            if (!bytes) return std::nullopt;
            return Defaults::Data(bytes->begin(), bytes->end());
        }
        case JSONValue::Kind::null:
            break;
    }
    return std::nullopt;
}

JSONValue toJSON(Defaults::Value value) {
    return std::visit(
        [](auto&& held) -> JSONValue {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, Defaults::Data>) {
                return JSONObject{{kDataKey, morvane::PlannerCrypto::base64(std::span(held))}};
            } else {
                return JSONValue(std::move(held));
            }
        },
        std::move(value));
}

}  // namespace

FileDefaults::FileDefaults(Files& files, std::filesystem::path file, morvane::MainLoop& loop, Log log)
    : files_(files), file_(std::move(file)), loop_(loop), log_(std::move(log)) {
    load();
}

FileDefaults::~FileDefaults() {
    save();
}

std::filesystem::path FileDefaults::setAsideName(const std::filesystem::path& file, int n) {
    std::filesystem::path aside = file;
    aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    return aside;
}

void FileDefaults::load() {
    // A missing file leaves the values empty without a log line.
    if (!files_.exists(file_)) return;
    if (const std::optional<std::string> text = files_.read(file_, kLimit)) {
        std::optional<JSONValue> parsed = morvane::JSONParser::parseOrNothing(*text);
        if (auto object = parsed ? std::move(*parsed).objectValue() : std::nullopt) {
            values_ = std::move(*object);
            return;
        }
    }
    std::filesystem::path aside = setAsideName(file_, 1);
    // The move replaces whatever its target names, so a free name is sought first to keep earlier
    // damaged copies.
    for (int n = 2; files_.exists(aside); ++n) aside = setAsideName(file_, n);
    if (const std::error_code error = files_.move(file_, aside)) {
        // The damaged file is still in place; without this the next save would replace it.
        writable_ = false;
        log_("the preferences in " + file_.string() + " are damaged and could not be set aside (" + error.message() +
             "); starting with the defaults, and changes will not be kept");
        return;
    }
    log_("the preferences in " + file_.string() + " are damaged; they are kept as " + aside.string() +
         ", and the program starts with the defaults");
}

std::optional<Defaults::Value> FileDefaults::value(std::string_view key) const {
    const auto stored = values_[key];
    return stored ? fromJSON(*stored) : std::nullopt;
}

void FileDefaults::set(std::string_view key, Value value) {
    values_.set(key, toJSON(std::move(value)));
    changed();
}

void FileDefaults::remove(std::string_view key) {
    if (values_.removeValue(key)) changed();
}

void FileDefaults::changed() {
    unsaved_ = true;
    // Ten sets in one turn post one save, which writes the values as they stand when it runs.
    if (saveQueued_) return;
    saveQueued_ = true;
    loop_.post([self = std::weak_ptr(self_)] {
        if (const auto alive = self.lock()) (*alive)->save();
    });
}

void FileDefaults::save() {
    // Cleared even when nothing gets written, so that the next change can queue a save again.
    saveQueued_ = false;
    if (!unsaved_ || !writable_) return;
    // Cleared before the write: one that fails is logged and not repeated until another change
    // marks the values unsaved.
    unsaved_ = false;
    std::string text;
    morvane::JSONWriter::write(JSONValue(values_), text);
    text += '\n';
    if (const std::error_code error = files_.writeAtomically(file_, text)) {
        log_("could not save the preferences to " + file_.string() + ": " + error.message());
    }
}

}  // namespace talvor
