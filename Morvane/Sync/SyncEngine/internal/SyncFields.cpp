#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/ASCII.h"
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

namespace {

constexpr std::size_t kTagBytes = 9;
constexpr std::size_t kTagLength = 12;
constexpr std::string_view kNoLine = "-";

bool isTag(std::string_view text) {
    return text.size() == kTagLength && std::all_of(text.begin(), text.end(), [](char c) {
               return ascii::isAlphanumeric(c) || c == '+' || c == '/';
           });
}

std::optional<std::uint64_t> countOf(std::string_view text) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || text.size() > 15)
        return std::nullopt;
    return count;
}

std::string countText(std::uint64_t count) {
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), count);
    return std::string(digits.data(), error == std::errc() ? end : digits.data());
}

// "Tag.5", or "Tag.5~Fork.4.Digest".
struct Line {
    std::string_view tag;
    std::uint64_t count = 0;
    struct Fork {
        std::string_view tag;  // kNoLine for a base on no line
        std::uint64_t count = 0;
        std::string_view digest;
    };
    std::optional<Fork> fork;
};

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

std::optional<Line> parsed(std::string_view text) {
    const std::vector<std::string_view> halves = split(text, '~');
    if (halves.size() > 2) return std::nullopt;
    const std::vector<std::string_view> own = split(halves[0], '.');
    if (own.size() != 2 || !isTag(own[0])) return std::nullopt;
    const std::optional<std::uint64_t> count = countOf(own[1]);
    if (!count) return std::nullopt;
    Line line{own[0], *count, std::nullopt};
    if (halves.size() == 1) return line;
    const std::vector<std::string_view> fork = split(halves[1], '.');
    if (fork.size() != 3 || !(isTag(fork[0]) || fork[0] == kNoLine) || !isTag(fork[2])) return std::nullopt;
    const std::optional<std::uint64_t> forkCount = countOf(fork[1]);
    if (!forkCount) return std::nullopt;
    line.fork = Line::Fork{fork[0], *forkCount, fork[2]};
    return line;
}

std::string randomTag() {
    return PlannerCrypto::base64(PlannerCrypto::randomBytes(kTagBytes));
}

// The first 72 bits of the text's SHA-256, as a tag: a sealed text's digest tells nothing of it.
std::string digestOf(std::string_view text) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return PlannerCrypto::base64(std::span<const std::uint8_t>(digest.data(), kTagBytes));
}

}  // namespace

std::optional<std::string> Lines::of(std::string_view key) const {
    const auto found = entries.find(std::string(key));
    return found == entries.end() ? std::nullopt : std::optional<std::string>(found->second);
}

Lines lines(const Fields& fields) {
    Lines result;
    const auto field = fields.find(std::string(kLinesField));
    if (field == fields.end() || field->second.isNull()) return result;
    const auto map = field->second.objectValue();
    if (!map) {
        // Read as garbled for every key, so that no deletion is taken on its word.
        result.garbled = true;
        for (std::string_view key : PlannerData::keys) result.entries.emplace(key, "");
        return result;
    }
    for (const auto& [name, value] : *map) {
        const auto text = value.stringValue();
        const bool line = text && parsed(*text);
        result.garbled |= !line;
        result.entries.emplace(name, line ? *text : std::string());
    }
    return result;
}

bool seesBase(const std::optional<std::string>& baseLine, std::string_view baseRaw,
              const std::optional<std::string>& remote) {
    if (!remote) return true;
    const std::optional<Line> theirs = parsed(*remote);
    if (!theirs) return false;
    const std::optional<Line> ours = baseLine ? parsed(*baseLine) : std::nullopt;
    if (ours && ours->tag == theirs->tag) return ours->count <= theirs->count;
    if (!theirs->fork) return false;
    if (!baseRaw.empty() && theirs->fork->digest == digestOf(baseRaw)) return true;
    return ours && theirs->fork->tag == ours->tag && ours->count < theirs->fork->count;
}

bool replayed(const std::optional<std::string>& baseLine, const std::optional<std::string>& remote) {
    const std::optional<Line> ours = baseLine ? parsed(*baseLine) : std::nullopt;
    const std::optional<Line> theirs = remote ? parsed(*remote) : std::nullopt;
    return ours && theirs && ours->tag == theirs->tag && theirs->count < ours->count;
}

std::optional<std::string> continued(const std::optional<std::string>& remote) {
    if (!remote) return std::nullopt;
    const std::optional<Line> line = parsed(*remote);
    if (!line) return begun(std::nullopt, std::nullopt);
    std::string text = std::string(line->tag) + "." + countText(line->count + 1);
    const std::size_t fork = remote->find('~');
    if (fork != std::string::npos) text += remote->substr(fork);
    return text;
}

std::string begun(const std::optional<std::string>& baseLine, std::optional<std::string_view> baseRaw) {
    std::string text = randomTag() + ".1";
    if (!baseRaw || baseRaw->empty()) return text;
    const std::optional<Line> base = baseLine ? parsed(*baseLine) : std::nullopt;
    text += "~";
    text += base ? std::string(base->tag) + "." + countText(base->count) : std::string(kNoLine) + ".0";
    text += "." + digestOf(*baseRaw);
    return text;
}

std::optional<JSONValue> linesValue(const Lines& cloud, const std::unordered_map<std::string, std::string>& written) {
    JSONObject tags;
    for (std::string_view key : PlannerData::keys) {
        const std::string name(key);
        const auto mine = written.find(name);
        const std::optional<std::string> theirs = cloud.of(key);
        if (mine != written.end()) {
            tags.set(key, JSONValue(mine->second));
        } else if (theirs && !theirs->empty()) {
            tags.set(key, JSONValue(*theirs));
        }
    }
    if (tags.isEmpty()) return std::nullopt;
    return JSONValue(std::move(tags));
}

}  // namespace morvane::SyncFields
