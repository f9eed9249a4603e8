/*
 * Converts planner fields between their stored text and JSON values, and keeps for a field a line
 * that shows which earlier writes its copy has seen. Reading goes through open and decode; writing
 * goes through encrypted, encode and entry. For a merge, copyOf first reads and checks a
 * document's lines, then baseAgainst judges a field's writer by its line and picks the merge base
 * to match. For a write, continued or begun gives the next line, entry adds its check and
 * linesValue gathers the entries into one field.
 */
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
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

// Gives nullopt both for text that does not decrypt and for text that decrypts to something other
// than JSON; a caller that must know whether the text was sealed asks isEncrypted, as decode does.
// Plain text is read through here as well, with no key, as unsealed does for a plain settings.
// Only Failure is caught, so another exception passes through.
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
    // An absent, falsy or non-string field counts as no value and is not an error.
    if (!JS::truthy(field) || !field->stringValue()) return std::nullopt;
    const std::string& raw = *field->stringValue();
    std::optional<JSONValue> value = open(raw, readKey);
    // Sealed text that cannot be read must not look like a missing field, or a merge would take it
    // for a deletion; applyRemoteDoc catches this and keeps its own copy. Plain text that does not
    // parse just gives nullopt.
    if (!value && PlannerCrypto::isEncrypted(raw)) throw UnreadableEnvelope();
    return value;
}

// Anything malformed leads to fewer plain names, never more: no settings, a settings that is not
// an object or a list that is not an array gives an empty result, and entries that are not strings
// are skipped.
std::vector<std::string> plainKeys(const std::optional<JSONValue>& settings) {
    std::vector<std::string> keys;
    const auto list = settings ? (*settings)["plainKeys"] : OptionalRef<const JSONValue>();
    if (!settings || !settings->isObject() || !list || !list->arrayValue()) return keys;
    for (const JSONValue& key : *list->arrayValue()) {
        if (const auto name = key.stringValue()) keys.push_back(*name);
    }
    return keys;
}

// Without a write key nothing is sealed, and alwaysPlainKeys wins over the student's list. With a
// key and the list {"classes"}, "classes" gives false, while a name in neither set gives true.
bool encrypted(std::string_view key, bool haveWriteKey, const std::vector<std::string>& plainKeys) {
    if (!haveWriteKey || PlannerData::alwaysPlainKeys().contains(key)) return false;
    for (const std::string& plain : plainKeys) {
        if (text::equal(plain, key)) return false;
    }
    return true;
}

// A null writeKey gives the bare JSON text. The reserved size is a first guess, and longer values
// simply grow the buffer.
std::string encode(const JSONValue& value, const SymmetricKey* writeKey) {
    std::string json;
    json.reserve(kFieldCapacity);
    JSONWriter::write(value, json);
    return writeKey ? PlannerCrypto::encryptField(json, *writeKey) : json;
}

// Compares the form of the field, not its content. A plain field that should be sealed gives false
// != true and so is rewritten even when its value is unchanged, which is how switching encryption
// on or off reaches fields nobody edited. A missing or unread field also needs a write.
bool needsRewriting(OptionalRef<const JSONValue> field, const std::optional<JSONValue>& remote, bool encrypted) {
    if (!JS::truthy(field) || !remote) return true;
    const bool sealed = field->stringValue() && PlannerCrypto::isEncrypted(*field->stringValue());
    return sealed != encrypted;
}

bool needsWriting(OptionalRef<const JSONValue> field, const std::optional<JSONValue>& remote, bool encrypted,
                  const JSONValue& merged) {
    // The order matters: needsRewriting is true when remote is empty, so the dereference on the
    // right is reached only with a value.
    return needsRewriting(field, remote, encrypted) || !(merged == *remote);
}

bool hasPlannerData(const Fields* fields) {
    if (!fields) return false;
    for (std::string_view key : PlannerData::keys) {
        // Subscriptions alone do not make a planner: a document holding nothing else counts as
        // having no data to lose.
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

// Looks at the names in PlannerData::keys only, so sealed text under another name does not count.
bool anySealed(const Fields& fields) {
    return firstSealed(fields) != nullptr;
}

// Lists the fields last agreed as sealed that now come plain or missing without good reason. A
// plain field is accepted if a trusted list names it: this device's own list, plus the one in the
// cloud's settings when that is sealed, or else in the settings last agreed. A plain settings from
// the cloud vouches for nothing, because writing it takes no key.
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
        // A sealed settings that this key does not open adds no names, so just the local list is
        // trusted then.
        const std::vector<std::string> vouched = plainKeys(open(*settings->second.stringValue(), key));
        trusted.insert(trusted.end(), vouched.begin(), vouched.end());
    } else {
        const std::vector<std::string> before =
            plainKeys(agreedSettings ? open(*agreedSettings, key) : std::optional<JSONValue>());
        trusted.insert(trusted.end(), before.begin(), before.end());
        // A settings that was agreed plain can be changed without the key, so names it adds are
        // flagged and not trusted. If {"trash"} is trusted and the cloud's list is {"trash",
        // "classes"}, "classes" sets newPlainKeys unless it is always plain, and a "classes" field
        // that lost its seal is still listed below.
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
        // A field never agreed, or agreed as plain, has no seal to lose.
        if (!text || !PlannerCrypto::isEncrypted(*text)) continue;
        const auto field = fields.find(std::string(name));
        if (field != fields.end() && sealedText(field->second)) continue;
        const bool plain = field != fields.end() && JS::truthy(field->second) && field->second.stringValue();
        // A trusted name excuses plain text but not absence: a sealed field that is gone or falsy
        // is listed even when its name is trusted.
        if (!plain || !names(trusted, name)) result.keys.emplace_back(name);
    }
    return result;
}

// One field that decrypts and parses is enough, so a single damaged field, or one sealed under
// another key, does not make the right key look wrong.
bool opensSome(const Fields& fields, const SymmetricKey& key) {
    for (std::string_view name : PlannerData::keys) {
        const auto field = fields.find(std::string(name));
        if (field == fields.end() || !field->second.stringValue()) continue;
        const std::string& text = *field->second.stringValue();
        if (PlannerCrypto::isEncrypted(text) && open(text, key)) return true;
    }
    return false;
}

// With nothing sealed there is nothing to contradict the key, so the answer is true; a caller that
// needs proof of the key must also check anySealed.
bool keyOpens(const Fields& fields, const SymmetricKey& key) {
    return !anySealed(fields) || opensSome(fields, key);
}

namespace {

// Nine bytes are 72 bits, which base64 writes as 72 / 6 = 12 characters with no "=" padding. That
// is why isTag needs no padding case, and why the two sizes must change together.
constexpr std::size_t kTagBytes = 9;
constexpr std::size_t kTagLength = 12;
// One character long and outside the tag alphabet, so it cannot be mistaken for a tag.
constexpr std::string_view kNoLine = "-";
constexpr std::size_t kCountDigits = 15;
// The largest number with kCountDigits digits. The two must agree, or continued could write a
// count that countOf refuses to read.
constexpr std::uint64_t kLastCount = 999'999'999'999'999;

// Checks length and alphabet only. The fixed length is relied on later: lines compares exactly
// kTagLength bytes of a MAC that passed this test.
bool isTag(std::string_view text) {
    return text.size() == kTagLength && std::all_of(text.begin(), text.end(), [](char c) {
               return ascii::isAlphanumeric(c) || c == '+' || c == '/';
           });
}

// The whole text must be digits: "12" gives 12, while "12a", "-1" and an empty text give nullopt.
// A text of 16 digits is refused even though it would fit the type.
std::optional<std::uint64_t> countOf(std::string_view text) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || text.size() > kCountDigits)
        return std::nullopt;
    return count;
}

// The buffer has room for the 20 digits of the largest 64-bit value, so the empty result for an
// error is not expected.
std::string countText(std::uint64_t count) {
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), count);
    return std::string(digits.data(), error == std::errc() ? end : digits.data());
}

// "Tag.5", or "Tag.5~Fork.4.Digest", then the check: "!Digest", or "!Digest.Mac".
struct Line {
    std::string_view text;  // the line without its check
    std::string_view tag;
    std::uint64_t count = 0;
    struct Fork {
        std::string_view tag;  // kNoLine for a base on no line
        std::uint64_t count = 0;
        std::string_view digest;
    };
    std::optional<Fork> fork;
    std::string_view digest, mac;  // empty where the entry has none
};

// Gives at least one part, so callers may index [0] unchecked. Neighbouring or trailing separators
// give empty parts, which isTag and countOf then reject.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

// The check after "!": a digest, and a MAC where the writer held the planner key.
bool readCheck(std::string_view text, Line& line) {
    const std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() > 2 || !std::all_of(parts.begin(), parts.end(), isTag)) return false;
    line.digest = parts[0];
    if (parts.size() == 2) line.mac = parts[1];
    return true;
}

// Splits at "!", then "~", then "."; none of these can occur in a tag or a count, so the cuts are
// unambiguous. "Tag.5~-.0.Digest!Check" reads as count 5, forked from a base on no line, with a
// digest and no MAC. One malformed part rejects the whole line. The result holds views into the
// text passed in, so that text must outlive it.
std::optional<Line> parsed(std::string_view text) {
    const std::vector<std::string_view> checked = split(text, '!');
    if (checked.size() > 2) return std::nullopt;
    const std::vector<std::string_view> halves = split(checked[0], '~');
    if (halves.size() > 2) return std::nullopt;
    const std::vector<std::string_view> own = split(halves[0], '.');
    if (own.size() != 2 || !isTag(own[0])) return std::nullopt;
    const std::optional<std::uint64_t> count = countOf(own[1]);
    if (!count) return std::nullopt;
    Line line{checked[0], own[0], *count, std::nullopt, {}, {}};
    if (checked.size() == 2 && !readCheck(checked[1], line)) return std::nullopt;
    if (halves.size() == 1) return line;
    const std::vector<std::string_view> fork = split(halves[1], '.');
    if (fork.size() != 3 || !(isTag(fork[0]) || fork[0] == kNoLine) || !isTag(fork[2])) return std::nullopt;
    const std::optional<std::uint64_t> forkCount = countOf(fork[1]);
    if (!forkCount) return std::nullopt;
    line.fork = Line::Fork{fork[0], *forkCount, fork[2]};
    return line;
}

// Counts are compared only between lines with the same tag, so two devices starting a line must
// not get the same one; 72 random bits make that negligible.
std::string randomTag() {
    return PlannerCrypto::base64(PlannerCrypto::randomBytes(kTagBytes));
}

// The first 72 bits of the text's SHA-256, as a tag: a sealed text's digest tells nothing of it.
std::string digestOf(std::string_view text) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return PlannerCrypto::base64(std::span<const std::uint8_t>(digest.data(), kTagBytes));
}

// HMAC-SHA256, cut to 72 bits by the caller.
std::array<unsigned char, SHA256_DIGEST_LENGTH> hmac(std::span<const std::uint8_t> key, std::string_view data) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> out{};
    std::size_t length = 0;
    // A null return means failure. Throwing keeps the zero-filled buffer from being used as a MAC.
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(),
                   reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), out.size(), &length)) {
        throw std::runtime_error("the record's MAC could not be computed");
    }
    return out;
}

// Under a key of its own, so that no MAC is ever a value made with the planner key elsewhere.
std::string macOf(const SymmetricKey& planKey, std::string_view key, std::string_view line, std::string_view digest) {
    // This text is part of the stored format: with another one, MACs already in the cloud would no
    // longer match and their lines would read as garbled.
    const auto linesKey = hmac(planKey.bytes(), "Talvor Planner syncLines MAC 1");
    std::string data;
    data.reserve(key.size() + line.size() + digest.size() + 2);
    // The field's name goes into the MAC, so an entry copied to another field fails its check
    // there.
    data.append(key).append("\n").append(line).append("\n").append(digest);
    const auto mac = hmac(linesKey, data);
    return PlannerCrypto::base64(std::span<const std::uint8_t>(mac.data(), kTagBytes));
}

}  // namespace

// There are three answers: nullopt for no entry, an empty string for an entry that could not be
// accepted, and otherwise the line with its check. Callers must keep the first two apart, since no
// entry counts as having seen the base and an empty one does not.
std::optional<std::string> Lines::of(std::string_view key) const {
    const auto found = entries.find(std::string(key));
    return found == entries.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Without planKey, MACs are left unchecked and the form of an entry alone decides.
Lines lines(const Fields& fields, const SymmetricKey* planKey) {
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
        const std::optional<Line> read = text ? parsed(*text) : std::nullopt;
        // An entry without a MAC passes even when a key is given; writerOf deals with it later by
        // treating its writer as one that kept no record.
        const bool line =
            read &&
            (!planKey || read->mac.empty() ||
             CRYPTO_memcmp(read->mac.data(), macOf(*planKey, name, read->text, read->digest).data(), kTagLength) == 0);
        // One bad entry marks the whole set as garbled, but only that entry is emptied; the others
        // keep their lines.
        result.garbled |= !line;
        result.entries.emplace(name, line ? *text : std::string());
    }
    return result;
}

// Tells whether the writer of the remote copy had merged from this device's base. With the base on
// "Tag.3", a remote "Tag.5" has seen it since 3 <= 5, and "Tag.2" has not. On another tag, the
// fork must lead back to the base, by the digest of its text or by its count.
bool seesBase(const std::optional<std::string>& baseLine, std::string_view baseRaw,
              const std::optional<std::string>& remote) {
    if (!remote) return true;
    const std::optional<Line> theirs = parsed(*remote);
    if (!theirs) return false;
    const std::optional<Line> ours = baseLine ? parsed(*baseLine) : std::nullopt;
    if (ours && ours->tag == theirs->tag) return ours->count <= theirs->count;
    if (!theirs->fork) return false;
    if (!baseRaw.empty() && theirs->fork->digest == digestOf(baseRaw)) return true;
    // Strictly less, unlike the test for the same line: two devices may each have written a count
    // 4, so at the fork itself only the digest above proves that the base was this one. A base on
    // 3 lies before a fork at 4 and is covered.
    return ours && theirs->fork->tag == ours->tag && ours->count < theirs->fork->count;
}

Writer writerOf(const std::optional<std::string>& baseLine, std::string_view baseRaw, std::string_view text,
                const std::optional<std::string>& remote, bool keyed) {
    const std::optional<Line> base = baseLine ? parsed(*baseLine) : std::nullopt;
    // Only a writer without the record drops an entry that a base was on.
    if (!remote) return base ? Writer::keptNoRecord : Writer::sawBase;
    if (!seesBase(baseLine, baseRaw, remote)) return Writer::neverSawBase;
    // Both dereferences hold because seesBase returns true for a present line only after parsing
    // it.
    const Line theirs = *parsed(*remote);
    // In a sealed planner a line without a MAC comes from a writer that did not use the key, so
    // its claim to have seen the base is not relied on.
    if (keyed && theirs.mac.empty()) return Writer::keptNoRecord;
    // The digest binds the line to one text. If the field now holds another, someone changed it
    // and left the line as it was.
    if (!theirs.digest.empty()) return theirs.digest == digestOf(text) ? Writer::sawBase : Writer::keptNoRecord;
    // The device knows its own writes: the same count with another text is someone else's.
    const bool own = base && base->tag == theirs.tag && base->count == theirs.count && !baseRaw.empty();
    return own && text != baseRaw ? Writer::keptNoRecord : Writer::sawBase;
}

// An existing check is cut off before the new one is added, so passing a complete entry replaces
// its check and does not stack a second. A line that does not parse is used as it stands.
std::string entry(std::string_view key, std::string_view line, std::string_view text, const SymmetricKey* planKey) {
    const std::optional<Line> read = parsed(line);
    const std::string_view bare = read ? read->text : line;
    const std::string digest = digestOf(text);
    std::string result = std::string(bare) + "!" + digest;
    if (planKey) result += "." + macOf(*planKey, key, bare, digest);
    return result;
}

// A document with nothing sealed gives null even when the device holds a key, so missing MACs are
// not held against its writers. The pointer leads into the caller's optional.
const SymmetricKey* linesKey(const Fields& fields, const std::optional<SymmetricKey>& key) {
    return key && anySealed(fields) ? &*key : nullptr;
}

SyncMerge::Whereabouts whereabouts(const Fields& fields, const SymmetricKey* key) {
    const auto read = [&](std::string_view name) -> std::optional<JSONValue> {
        const auto field = fields.find(std::string(name));
        if (field == fields.end() || !field->second.stringValue()) return std::nullopt;
        const std::string& text = *field->second.stringValue();
        // Under a key, plain text is ignored, since it could have been written without that key.
        // Without a key, sealed text fails to open and also counts as unknown.
        if (key && !PlannerCrypto::isEncrypted(text)) return std::nullopt;
        return open(text, key ? std::optional<SymmetricKey>(*key) : std::nullopt);
    };
    return SyncMerge::Whereabouts{read("trash"), read("archived"), read("classes"), read("assignments")};
}

// The copy keeps pointers to fields and key, so both must outlive it and stay unchanged while it
// is in use.
Copy copyOf(const Fields& fields, const std::optional<SymmetricKey>& key) {
    Copy copy;
    copy.key = linesKey(fields, key);
    copy.lines = lines(fields, copy.key);
    copy.fields = &fields;
    return copy;
}

const SyncMerge::Whereabouts& Copy::whereabouts() const {
    // Worked out on first use and then kept, because it may decrypt four fields and baseAgainst
    // needs it only for a writer that kept no record.
    if (!shown_) shown_ = fields ? SyncFields::whereabouts(*fields, key) : SyncMerge::Whereabouts();
    return *shown_;
}

// Picks the base for a three-way merge. Against the full base, an item missing from the remote
// reads as deleted, which is right only if its writer had seen that base; for the other verdicts
// SyncMerge derives a base from the agreed and remote values.
Against baseAgainst(std::string_view key, const Agreed& base, const std::optional<JSONValue>& remote,
                    std::string_view text, const Copy& copy) {
    const std::optional<std::string> line = copy.lines.of(key);
    // A field gone is judged by its line alone, as it was before writers without a record counted.
    const Writer writer = !remote ? seesBase(base.line, base.raw, line) ? Writer::sawBase : Writer::neverSawBase
                                  : writerOf(base.line, base.raw, text, line, copy.key != nullptr);
    switch (writer) {
        case Writer::sawBase:
            return {base.value, writer};
        case Writer::keptNoRecord:
            return {SyncMerge::baseShownGone(key, base.value, remote, copy.whereabouts()), writer};
        case Writer::neverSawBase:
            break;
    }
    return {SyncMerge::baseSeenBy(key, base.value, remote), writer};
}

// True when the cloud shows an earlier state of the very line this device is on: "Tag.3" against
// its own "Tag.5". Equal counts, different tags and lines that are missing or unreadable give
// false, as they prove no step back.
bool replayed(const std::optional<std::string>& baseLine, const std::optional<std::string>& remote) {
    const std::optional<Line> ours = baseLine ? parsed(*baseLine) : std::nullopt;
    const std::optional<Line> theirs = remote ? parsed(*remote) : std::nullopt;
    return ours && theirs && ours->tag == theirs->tag && theirs->count < ours->count;
}

// Turns "Tag.5~Fork.4.Digest!Check" into "Tag.6~Fork.4.Digest". The check is dropped because it
// belongs to the old text, and entry makes the new one. No line at all gives nullopt, which leaves
// starting one to the caller.
std::optional<std::string> continued(const std::optional<std::string>& remote) {
    if (!remote) return std::nullopt;
    const std::optional<Line> line = parsed(*remote);
    // A count past what a reader takes begins a line afresh, as a garbled one does.
    if (!line || line->count >= kLastCount) return begun(std::nullopt, std::nullopt);
    std::string text = std::string(line->tag) + "." + countText(line->count + 1);
    // The fork travels with the line, so a device still on the base before it can recognise its
    // own write in later counts.
    const std::size_t fork = line->text.find('~');
    if (fork != std::string_view::npos) text += line->text.substr(fork);
    return text;
}

// Without a base text the line is just "Tag.1". From a base on "Old.4" it is "Tag.1~Old.4.Digest",
// and from a base with no readable line "Tag.1~-.0.Digest". The digest covers the raw stored text,
// sealed or plain, because seesBase hashes the same form.
std::string begun(const std::optional<std::string>& baseLine, std::optional<std::string_view> baseRaw) {
    std::string text = randomTag() + ".1";
    if (!baseRaw || baseRaw->empty()) return text;
    const std::optional<Line> base = baseLine ? parsed(*baseLine) : std::nullopt;
    text += "~";
    text += base ? std::string(base->tag) + "." + countText(base->count) : std::string(kNoLine) + ".0";
    text += "." + digestOf(*baseRaw);
    return text;
}

// Entries just written win over the cloud's, and untouched fields keep theirs. Garbled entries,
// held as empty strings, and names outside PlannerData::keys are left out. If nothing remains the
// result is nullopt, not an empty object.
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
