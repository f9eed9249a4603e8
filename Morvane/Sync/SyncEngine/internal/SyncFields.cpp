#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"

#include <algorithm>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane::SyncFields {
namespace {

// Field texts are built in one buffer sized for a small record up front.
constexpr std::size_t kFieldCapacity = 256;

}  // namespace

std::optional<JSONValue> open(std::string_view text, const std::optional<SymmetricKey>& key) {
    std::string plain;
    try {
        plain = PlannerCrypto::decryptField(text, key);
    } catch (const PlannerCrypto::Failure&) {
        return std::nullopt;
    }
    return JSONParser::parseOrNothing(plain);
}

std::optional<JSONValue> decode(OptionalRef<const JSONValue> field, const std::optional<SymmetricKey>& readKey) {
    if (!JS::truthy(field) || !field->stringValue()) return std::nullopt;
    const std::string& raw = *field->stringValue();
    std::optional<JSONValue> value = open(raw, readKey);
    if (!value && PlannerCrypto::isEncrypted(raw)) throw UnreadableEnvelope();
    return value;
}

std::vector<std::string> plainKeys(const std::optional<JSONValue>& settings) {
    std::vector<std::string> keys;
    const auto list = settings ? (*settings)["plainKeys"] : OptionalRef<const JSONValue>();
    if (!settings || !settings->isObject() || !list || !list->arrayValue()) return keys;
    for (const JSONValue& key : *list->arrayValue()) {
        if (const auto name = key.stringValue()) keys.push_back(*name);
    }
    return keys;
}

bool encrypted(std::string_view key, bool haveWriteKey, const std::vector<std::string>& plainKeys) {
    if (!haveWriteKey || PlannerData::alwaysPlainKeys().contains(key)) return false;
    for (const std::string& plain : plainKeys) {
        if (text::equal(plain, key)) return false;
    }
    return true;
}

std::string encode(const JSONValue& value, const SymmetricKey* writeKey) {
    std::string json;
    json.reserve(kFieldCapacity);
    JSONWriter::write(value, json);
    return writeKey ? PlannerCrypto::encryptField(json, *writeKey) : json;
}

bool needsRewriting(OptionalRef<const JSONValue> field, const std::optional<JSONValue>& remote, bool encrypted) {
    if (!JS::truthy(field) || !remote) return true;
    const bool sealed = field->stringValue() && PlannerCrypto::isEncrypted(*field->stringValue());
    return sealed != encrypted;
}

bool needsWriting(OptionalRef<const JSONValue> field, const std::optional<JSONValue>& remote, bool encrypted,
                  const JSONValue& merged) {
    return needsRewriting(field, remote, encrypted) || !(merged == *remote);
}

bool hasPlannerData(const Fields* fields) {
    if (!fields) return false;
    for (std::string_view key : PlannerData::keys) {
        if (key == "pushSubscriptions") continue;
        const auto field = fields->find(std::string(key));
        if (field != fields->end() && JS::truthy(field->second)) return true;
    }
    return false;
}

namespace {

// The text of the first document key (in document order) whose field is an "ENC1:" text.
const std::string* firstSealed(const Fields& fields) {
    for (std::string_view name : PlannerData::keys) {
        const auto field = fields.find(std::string(name));
        if (field != fields.end() && field->second.stringValue() &&
            PlannerCrypto::isEncrypted(*field->second.stringValue())) {
            return &*field->second.stringValue();
        }
    }
    return nullptr;
}

}  // namespace

bool anySealed(const Fields& fields) {
    return firstSealed(fields) != nullptr;
}

Unsealed unsealed(const Fields& fields, const AgreedText& agreed, const std::vector<std::string>& localPlain,
                  const SymmetricKey& key) {
    const auto sealedText = [](const JSONValue& field) {
        return field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue());
    };
    const auto names = [](const std::vector<std::string>& list, std::string_view key) {
        return std::any_of(list.begin(), list.end(), [&](const std::string& name) { return text::equal(name, key); });
    };
    Unsealed result;
    std::vector<std::string> trusted = localPlain;
    const std::optional<std::string> agreedSettings = agreed("settings");
    const auto settings = fields.find("settings");
    if (settings != fields.end() && sealedText(settings->second)) {
        const std::vector<std::string> vouched = plainKeys(open(*settings->second.stringValue(), key));
        trusted.insert(trusted.end(), vouched.begin(), vouched.end());
    } else {
        const std::vector<std::string> before =
            plainKeys(agreedSettings ? open(*agreedSettings, key) : std::optional<JSONValue>());
        trusted.insert(trusted.end(), before.begin(), before.end());
        const bool keptPlain = agreedSettings && !PlannerCrypto::isEncrypted(*agreedSettings);
        if (keptPlain && settings != fields.end() && JS::truthy(settings->second) && settings->second.stringValue()) {
            for (const std::string& name : plainKeys(open(*settings->second.stringValue(), std::nullopt))) {
                if (!names(trusted, name) && !PlannerData::alwaysPlainKeys().contains(name)) result.newPlainKeys = true;
            }
        }
    }
    for (std::string_view name : PlannerData::keys) {
        if (PlannerData::alwaysPlainKeys().contains(name)) continue;
        const std::optional<std::string> text = agreed(name);
        if (!text || !PlannerCrypto::isEncrypted(*text)) continue;
        const auto field = fields.find(std::string(name));
        if (field != fields.end() && sealedText(field->second)) continue;
        const bool plain = field != fields.end() && JS::truthy(field->second) && field->second.stringValue();
        if (!plain || !names(trusted, name)) result.keys.emplace_back(name);
    }
    return result;
}

bool opensSome(const Fields& fields, const SymmetricKey& key) {
    for (std::string_view name : PlannerData::keys) {
        const auto field = fields.find(std::string(name));
        if (field == fields.end() || !field->second.stringValue()) continue;
        const std::string& text = *field->second.stringValue();
        if (PlannerCrypto::isEncrypted(text) && open(text, key)) return true;
    }
    return false;
}

bool keyOpens(const Fields& fields, const SymmetricKey& key) {
    return !anySealed(fields) || opensSome(fields, key);
}

}  // namespace morvane::SyncFields
