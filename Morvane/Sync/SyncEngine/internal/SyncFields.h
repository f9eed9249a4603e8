#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Morvane/Crypto/SymmetricKey.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/OptionalRef.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

// How one document key is stored as a field of the cloud document: the compact JSON text of
// its value, or the "ENC1:" envelope of that text when the key is encrypted. "crypto" (the
// key record) and the push fields are not document keys and are not read or written here.
namespace morvane::SyncFields {

// The fields of a fetched cloud document, by name.
using Fields = std::unordered_map<std::string, JSONValue>;

// An "ENC1:" field that the read key cannot open, or whose plaintext is not JSON: the
// account's key record or encryption changed under this device.
class UnreadableEnvelope : public std::runtime_error {
public:
    UnreadableEnvelope() : std::runtime_error("an encrypted field could not be opened") {}
};

// A field text opened with the key and read as JSON, or nothing when either fails. Plain text
// passes through any key, none included.
[[nodiscard]] std::optional<JSONValue> open(std::string_view text, const std::optional<SymmetricKey>& key);

// The value a field holds: none for no field or a falsy one (false, 0, "", null), for a
// value that is no text, and for plain text that is not JSON. Throws UnreadableEnvelope.
[[nodiscard]] std::optional<JSONValue> decode(OptionalRef<const JSONValue> field,
                                              const std::optional<SymmetricKey>& readKey);

// The texts among the "plainKeys" array of a settings value; none unless both are there.
[[nodiscard]] std::vector<std::string> plainKeys(const std::optional<JSONValue>& settings);

// Whether a key's field is sealed: a write key is in force, the key is not always plain
// ("pushSubscriptions") and the plain-key list does not name it.
[[nodiscard]] bool encrypted(std::string_view key, bool haveWriteKey, const std::vector<std::string>& plainKeys);

// The field text of a value: compact JSON, sealed under the key when one is given.
[[nodiscard]] std::string encode(const JSONValue& value, const SymmetricKey* writeKey);

// Whether the field must be written whatever the merge gave: there is none, it could not be
// read, or it is sealed where it should be plain (or the other way round).
[[nodiscard]] bool needsRewriting(OptionalRef<const JSONValue> field, const std::optional<JSONValue>& remote,
                                  bool encrypted);
// Whether the field must be written: it needs rewriting, or its value differs from the merge.
[[nodiscard]] bool needsWriting(OptionalRef<const JSONValue> field, const std::optional<JSONValue>& remote,
                                bool encrypted, const JSONValue& merged);

// Whether the fields hold planner data: a truthy field under a document key other than
// "pushSubscriptions" (an empty array counts). No fields: false.
[[nodiscard]] bool hasPlannerData(const Fields* fields);

// Whether some document key's field is an "ENC1:" text: the document is still sealed,
// whatever its "crypto" field says.
[[nodiscard]] bool anySealed(const Fields& fields);

// The text a key's field held when this device and the cloud last agreed, if known.
using AgreedText = std::function<std::optional<std::string>(std::string_view key)>;

// What a read would unseal of what was agreed sealed. Only someone without the key writes so,
// unless a student says so in a sealed "settings" that the key opens, or on this device
// (`localPlain`): a plain "settings" proves nothing, anyone holding the account's token can
// write one.
struct Unsealed {
    // Keys agreed sealed whose field is no longer a sealed text (plain, garbled or gone), and
    // that nothing trusted names plain.
    std::vector<std::string> keys;
    // A "settings" kept plain names a key plain that neither the agreed one nor this device's did.
    bool newPlainKeys = false;
};
[[nodiscard]] Unsealed unsealed(const Fields& fields, const AgreedText& agreed,
                                const std::vector<std::string>& localPlain, const SymmetricKey& key);

// Whether some document key's "ENC1:" field opens under the key and reads as JSON. AES-GCM
// proves the key with one field: a writer without it can spoil fields, never forge one.
[[nodiscard]] bool opensSome(const Fields& fields, const SymmetricKey& key);

// Whether the key opens the document: no field is sealed, or one opens under it (opensSome).
// A spoilt field beside ones that open is unknown to this device, never a sign of another key.
[[nodiscard]] bool keyOpens(const Fields& fields, const SymmetricKey& key);

// Which copy each write of a key's field was merged from: the "syncLines" field, {"<key>":
// "<line>"}. A line is a random tag and the count of writes on it ("Tag.5"). Every write over a
// field it read goes on that field's line, one count up. A device that writes over a field it
// found missing, unreadable or unsealed by someone without the key begins a new line, forked
// from its own base: the base's line and count, and a digest of its text ("Tag.1~Old.4.Digest",
// "-" for a base on no line). A device infers a deletion from a copy only when that copy's
// writer saw its base: the copy is on the base's line and no older, or forked from that base
// or from a later count of its line. The site and older devices ignore the field and keep it,
// so their copies delete only what they show deleted (writerOf); a key the field does not name,
// on a base that was on no line, merges as it did before the field existed.
inline constexpr std::string_view kLinesField = "syncLines";

// Each entry ends in a check of the field text it was written with: "!" and a digest of that text
// and, on an encrypted planner, "." and a MAC under a key derived from the planner key over the
// document key, the line and that digest ("Tag.5!Digest.Mac"). A writer that keeps no record
// leaves the entry as it stands, so a text that does not match its entry was written by one; only
// a key holder can make an entry of its own. An entry without a check (an older device's) stands
// for the text of this device's own write on that line, and for no other.
struct Lines {
    // A key's entry; an empty text for an entry that is no line, or whose MAC fails.
    std::unordered_map<std::string, std::string> entries;
    // Some entry, or the field itself, is no line: forged or spoilt.
    bool garbled = false;

    // The key's entry, none where the field names none, "" where it is garbled.
    [[nodiscard]] std::optional<std::string> of(std::string_view key) const;
};
// The entries of the fields' record; with the planner key, a MAC that fails garbles its entry.
[[nodiscard]] Lines lines(const Fields& fields, const SymmetricKey* planKey = nullptr);

// Whether a copy on `remote`'s line may delete what a base agreed on `baseLine` (with the field
// text `baseRaw`) holds. No remote line: yes, as always.
[[nodiscard]] bool seesBase(const std::optional<std::string>& baseLine, std::string_view baseRaw,
                            const std::optional<std::string>& remote);

// Who wrote a copy, as far as it tells of its base.
enum class Writer {
    sawBase,       // a writer that kept the record and merged from the base: its deletions stand
    keptNoRecord,  // the text is not its entry's: only what the copy shows deleted is (SyncMerge::baseShownGone)
    neverSawBase,  // no deletion at all (SyncMerge::baseSeenBy)
};
// The writer of the copy `text` on `remote`, against a base on `baseLine` with the text `baseRaw`.
// `keyed`: the planner is encrypted here, where an entry without a MAC proves nothing.
[[nodiscard]] Writer writerOf(const std::optional<std::string>& baseLine, std::string_view baseRaw,
                              std::string_view text, const std::optional<std::string>& remote, bool keyed);
// The entry of a write on `line` of the field text `text` of `key`: the line and its check.
[[nodiscard]] std::string entry(std::string_view key, std::string_view line, std::string_view text,
                                const SymmetricKey* planKey);
// The planner key the record's MACs are made and checked with: the key that opens the fields,
// while some field is sealed; none for a planner kept plain in the cloud.
[[nodiscard]] const SymmetricKey* linesKey(const Fields& fields, const std::optional<SymmetricKey>& key);
// Where the copy says its missing assignments and classes went (SyncMerge::baseShownGone). With a
// key, only sealed fields count: anyone holding the account's token can write a plain one.
[[nodiscard]] SyncMerge::Whereabouts whereabouts(const Fields& fields, const SymmetricKey* key);

// A fetched copy as the merges read it: its record, and the key its entries' MACs are checked
// with (linesKey): with one, an entry without a MAC speaks for no text.
struct Copy {
    Lines lines;
    const Fields* fields = nullptr;  // outlives the copy
    const SymmetricKey* key = nullptr;

    // What it shows deleted, opened the first time a merge needs it: most copies never do.
    [[nodiscard]] const SyncMerge::Whereabouts& whereabouts() const;

private:
    mutable std::optional<SyncMerge::Whereabouts> shown_;
};
[[nodiscard]] Copy copyOf(const Fields& fields, const std::optional<SymmetricKey>& key);

// A copy agreed with the cloud: its field text, value and entry.
struct Agreed {
    std::string_view raw;
    const JSONValue& value;
    const std::optional<std::string>& line;
};
struct Against {
    std::optional<JSONValue> base;
    Writer writer = Writer::sawBase;
};
// The base a key's merge takes against the copy's value `remote` (the field text `text`): the
// agreed value where its writer saw it, less what the copy does not show deleted where the writer
// kept no record, and only what the copy still holds of it where the writer never merged from it.
[[nodiscard]] Against baseAgainst(std::string_view key, const Agreed& base, const std::optional<JSONValue>& remote,
                                  std::string_view text, const Copy& copy);

// Whether `remote` is an older count of the base's own line: a copy replayed from before it.
[[nodiscard]] bool replayed(const std::optional<std::string>& baseLine, const std::optional<std::string>& remote);
// The line of a write over a field on `remote`: one count up; none for none, as before lines.
[[nodiscard]] std::optional<std::string> continued(const std::optional<std::string>& remote);
// A new line with a fresh tag (72 random bits), forked from the writer's base when it has one.
[[nodiscard]] std::string begun(const std::optional<std::string>& baseLine, std::optional<std::string_view> baseRaw);
// The "syncLines" value a commit leaves: the cloud's lines with `written`'s put over them, each
// garbled entry dropped. None when it would hold no entry.
[[nodiscard]] std::optional<JSONValue> linesValue(const Lines& cloud,
                                                  const std::unordered_map<std::string, std::string>& written);

}  // namespace morvane::SyncFields
