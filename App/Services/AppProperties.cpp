/*
 * Picks one properties file, parses it and keeps its JSON object for lookups by key. A failed load
 * is logged and gives an empty set, whose lookups all find nothing.
 */
#include "App/Services/AppProperties.h"

#include "Morvane/JSON/JSONParser.h"

namespace talvor {

namespace {

// The installed file holds a few names; a megabyte is none of them.
constexpr std::size_t kLimit = 1024 * 1024;

}  // namespace

AppProperties AppProperties::load(const Files& files, const std::filesystem::path& installed, const char* override,
                                  const Log& log) {
    // An override that is set but empty counts as not given. One that names an unreadable file
    // does not fall back to the installed one.
    const std::filesystem::path file = override && *override ? std::filesystem::path(override) : installed;
    const std::optional<std::string> text = files.read(file, kLimit);
    if (!text) {
        log("cannot read the program's properties from " + file.string());
        return {};
    }
    if (auto parsed = morvane::JSONParser::parseOrNothing(*text))
        if (auto values = std::move(*parsed).objectValue()) return AppProperties(std::move(*values));
    log("the program's properties in " + file.string() + " are not a JSON object");
    return {};
}

std::optional<std::string> AppProperties::text(std::string_view key) const {
    const auto value = values_[key];
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

}  // namespace talvor
