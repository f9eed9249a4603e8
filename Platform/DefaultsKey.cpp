/*
 * Turns declared preference keys into typed reads and writes on a Defaults store. A read asks the
 * store for one kind of value and, when that comes back as none, gives the key's fallback, or none
 * or an empty value where the key has no fallback. A write passes the value on under the key's
 * name. The keys keep nothing between calls, so each read sees what is stored at that moment.
 */
#include "Platform/DefaultsKey.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Morvane/Model/RecordReading.h"

namespace talvor {

bool BoolKey::operator()(const Defaults& defaults) const {
    return defaults.boolValue(name).value_or(fallback);
}

// With `nonZero`, a stored 0.5 reads as true and 0 as false; with `none` both read as the
// fallback, as a text does either way.
bool BoolKey::operator()(const Defaults& defaults, Numbers numbers) const {
    if (const std::optional<bool> flag = defaults.boolValue(name)) return *flag;
    const std::optional<double> number = numbers == Numbers::nonZero ? defaults.number(name) : std::nullopt;
    return number ? *number != 0 : fallback;
}

void BoolKey::set(Defaults& defaults, bool value) const {
    defaults.set(name, value);
}

std::int64_t IntKey::operator()(const Defaults& defaults) const {
    return defaults.integer(name).value_or(fallback);
}

// A stored integer is taken first; only without one can a fraction be cut. With `least` 1, a cut
// 30.7 gives 30, while 0.5 becomes 0, falls below `least` and gives the fallback, as NaN does.
std::int64_t IntKey::inRange(const Defaults& defaults, Fraction fraction) const {
    std::optional<std::int64_t> stored = defaults.integer(name);
    const std::optional<double> number = fraction == Fraction::cut ? defaults.number(name) : std::nullopt;
    if (!stored && number && !std::isnan(*number)) stored = morvane::record::saturatedWholeNumber(*number);
    return stored && *stored >= least ? *stored : fallback;
}

std::string TextKey::operator()(const Defaults& defaults) const {
    std::optional<std::string> stored = defaults.text(name);
    // Empty `choices` let any stored text through.
    if (!stored || (!choices.empty() && std::find(choices.begin(), choices.end(), *stored) == choices.end()))
        return std::string(fallback);
    return std::move(*stored);
}

void TextKey::set(Defaults& defaults, std::string value) const {
    defaults.set(name, std::move(value));
}

std::optional<std::string> OptionalTextKey::operator()(const Defaults& defaults) const {
    return defaults.text(name);
}

void OptionalTextKey::set(Defaults& defaults, std::string value) const {
    defaults.set(name, std::move(value));
}

std::vector<std::string> TextListKey::operator()(const Defaults& defaults) const {
    const std::optional<morvane::JSONValue::Array> list = defaults.array(name);
    if (!list) return {};
    std::vector<std::string> texts;
    for (const morvane::JSONValue& item : *list) {
        // One item that is no text empties the whole result: ["a", 3] reads as no texts, not as
        // "a" alone.
        if (!item.stringValue()) return {};
        texts.emplace_back(*item.stringValue());
    }
    return texts;
}

void TextListKey::set(Defaults& defaults, const std::vector<std::string>& value) const {
    morvane::JSONValue::Array list;
    for (const std::string& text : value) list.emplace_back(text);
    defaults.set(name, std::move(list));
}

Defaults::Data DataKey::operator()(const Defaults& defaults) const {
    return defaults.data(name).value_or(Defaults::Data{});
}

void DataKey::set(Defaults& defaults, Defaults::Data value) const {
    defaults.set(name, std::move(value));
}

}  // namespace talvor
