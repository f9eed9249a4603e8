/*
 * Pins down how the fields of a synced document are read, sealed, compared and checked against
 * what two sides last agreed on. The early tests take one field at a time: decoding, encoding,
 * which keys stay plain and when a field has to be written. The middle ones judge a whole set of
 * fields: whether it holds planner data, whether it unseals something agreed and whether a key
 * opens it. The last four follow lineage entries, strings of a tag and a count: begun makes one,
 * continued raises its count, entry binds it to a text, and lineages, seesBase and writerOf judge
 * what comes back. The tests share one fixed key and no other state.
 */
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

// Built once, on the first call, and handed out by reference, so its address can be passed as
// &key() where a key pointer is wanted. It is 32 bytes of 4; the tests that need a wrong key fill
// theirs with 5 or 9 instead.
const SymmetricKey& key() {
    static const SymmetricKey k = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 4));
    return k;
}

// Keeps "no value" apart from a JSON null, which prints as "null"; both turn up in the table of
// the first test.
std::string textOf(const std::optional<JSONValue>& value) {
    return value ? value->description() : "(none)";
}

// A string field is taken as JSON text, after opening it if it is sealed; other kinds of value
// read as none, even an array that is JSON already. The text "null" is a value, while a field that
// is itself null is none.
TEST(SyncFields, FieldsReadAsTheirValueOrNone) {
    const std::string sealed = PlannerCrypto::encryptField(R"({"a":1})", key());
    const struct {
        JSONValue field;
        std::string expected;
    } cases[] = {
        {JSONValue("[1,2]"), "[1,2]"},     {JSONValue(sealed), R"({"a":1})"},
        {JSONValue(false), "(none)"},      {JSONValue(0), "(none)"},
        {JSONValue(""), "(none)"},         {JSONValue(nullptr), "(none)"},
        {JSONValue(5), "(none)"},          {JSONValue(JSONValue::Array{JSONValue("x")}), "(none)"},
        {JSONValue("not json"), "(none)"}, {JSONValue("null"), "null"},
    };
    // The field's own text goes into the trace, since the rows have no names to tell a failing one
    // by.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.description());
        EXPECT_EQ(textOf(SyncFields::decode(OptionalRef<const JSONValue>(&c.field), key())), c.expected);
    }
    EXPECT_FALSE(SyncFields::decode(std::nullopt, key()));
}

// A plain text that is not JSON just reads as none, but an envelope that cannot be read throws. A
// caller can thus tell a field with nothing in it from one whose contents it could not see, and
// need not take the second for empty.
TEST(SyncFields, EnvelopesThatDoNotOpenOrHoldNoJSONAreUnreadable) {
    // This one opens with the right key; it is the text inside that fails to parse.
    const JSONValue notJSON(PlannerCrypto::encryptField("not json", key()));
    const JSONValue sealed(PlannerCrypto::encryptField("[]", key()));
    // The prefix alone makes a string an envelope, so this throws instead of reading as none like
    // other text that is not JSON.
    const JSONValue damaged("ENC1:abc");
    const SymmetricKey other = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 5));
    EXPECT_THROW((void)SyncFields::decode(OptionalRef<const JSONValue>(&notJSON), key()),
                 SyncFields::UnreadableEnvelope);
    EXPECT_THROW((void)SyncFields::decode(OptionalRef<const JSONValue>(&sealed), other),
                 SyncFields::UnreadableEnvelope);
    // Having no key at all counts as unreadable too, not as an absent field.
    EXPECT_THROW((void)SyncFields::decode(OptionalRef<const JSONValue>(&sealed), std::nullopt),
                 SyncFields::UnreadableEnvelope);
    EXPECT_THROW((void)SyncFields::decode(OptionalRef<const JSONValue>(&damaged), key()),
                 SyncFields::UnreadableEnvelope);
}

TEST(SyncFields, PlainKeysAndEncryptedKeys) {
    // The 5 is skipped and the names around it are kept, so one bad element does not lose the
    // whole list. A "plainKeys" that is not an array gives no names.
    const auto settings = JSONParser::parse(R"({"plainKeys":["notes",5,"settings"]})");
    const auto plain = SyncFields::plainKeys(settings);
    EXPECT_EQ(plain, (std::vector<std::string>{"notes", "settings"}));
    EXPECT_TRUE(SyncFields::plainKeys(JSONParser::parse(R"({"plainKeys":"notes"})")).empty());
    EXPECT_TRUE(SyncFields::plainKeys(std::nullopt).empty());
    // A field is sealed when the flag is on and the list does not name it: "classes" is, "notes"
    // and "settings" are not. With the flag off the list no longer matters.
    EXPECT_TRUE(SyncFields::encrypted("classes", true, plain));
    EXPECT_FALSE(SyncFields::encrypted("notes", true, plain));
    EXPECT_FALSE(SyncFields::encrypted("settings", true, plain));
    // Subscriptions stay plain even with encryption on and an empty list, so this exception lies
    // in the function and not in the settings.
    EXPECT_FALSE(SyncFields::encrypted("pushSubscriptions", true, {}));
    EXPECT_FALSE(SyncFields::encrypted("classes", false, {}));
}

TEST(SyncFields, EncodingAndWhenAFieldIsRewritten) {
    const JSONValue value = JSONParser::parse(R"({"b":[1,"x"],"a":null})");
    // A null key pointer means plain text. The members come out in the order they went in, "b"
    // before "a", and the same holds after sealing and opening below.
    EXPECT_EQ(SyncFields::encode(value, nullptr), R"({"b":[1,"x"],"a":null})");
    const std::string sealed = SyncFields::encode(value, &key());
    EXPECT_TRUE(sealed.starts_with("ENC1:"));
    EXPECT_EQ(PlannerCrypto::decryptField(sealed, key()), R"({"b":[1,"x"],"a":null})");

    const JSONValue plainField(SyncFields::encode(value, nullptr));
    const JSONValue sealedField(sealed);
    // Refers to the field and does not copy it, so the argument must be a named value that
    // outlives the call, as plainField and sealedField do.
    const auto at = [](const JSONValue& field) { return OptionalRef<const JSONValue>(&field); };
    // The arguments are the field as stored, what it decoded to, whether it should be sealed and
    // the value wanted. Nothing is written when both the value and the form already match.
    EXPECT_FALSE(SyncFields::needsWriting(at(plainField), value, false, value));
    EXPECT_TRUE(SyncFields::needsWriting(at(plainField), value, true, value));    // should be sealed
    EXPECT_TRUE(SyncFields::needsWriting(at(sealedField), value, false, value));  // should be plain
    EXPECT_FALSE(SyncFields::needsWriting(at(sealedField), value, true, value));
    // The form is right here, but the wanted value is 1 and not the stored object.
    EXPECT_TRUE(SyncFields::needsWriting(at(plainField), value, false, JSONValue(1)));
    // The field is there but could not be read, so it cannot be known to match and is written.
    EXPECT_TRUE(SyncFields::needsWriting(at(plainField), std::nullopt, false, value));
    EXPECT_TRUE(SyncFields::needsWriting(std::nullopt, std::nullopt, false, value));
    // Whatever the merge gave, a missing, unread or wrongly sealed field is written again.
    EXPECT_FALSE(SyncFields::needsRewriting(at(sealedField), value, true));
    // Unlike needsWriting this takes no wanted value: it looks at the field's presence, whether it
    // was read and whether its form is right.
    EXPECT_TRUE(SyncFields::needsRewriting(at(sealedField), value, false));
    EXPECT_TRUE(SyncFields::needsRewriting(at(plainField), std::nullopt, false));
    EXPECT_TRUE(SyncFields::needsRewriting(std::nullopt, value, false));
}

// Truthy is meant as in JavaScript: an empty array counts, while "", 0, false, null and NaN do
// not. In the first row the subscriptions are a truthy text and "crypto" a truthy object, yet
// neither makes planner data.
TEST(SyncFields, PlannerDataIsATruthyDocumentKeyOtherThanSubscriptions) {
    using Fields = SyncFields::Fields;
    const struct {
        std::string name;
        Fields fields;
        bool expected;
    } cases[] = {
        {"only subscriptions", Fields{{"pushSubscriptions", JSONValue("[1]")}, {"crypto", JSONValue(JSONObject())}},
         false},
        {"an empty array counts", Fields{{"classes", JSONValue(JSONValue::Array{})}}, true},
        {"falsy values",
         Fields{{"notes", JSONValue("")},
                {"plan", JSONValue(0)},
                {"focus", JSONValue(false)},
                {"trash", JSONValue(nullptr)},
                {"grades", JSONValue(std::nan(""))}},
         false},
        {"a text", Fields{{"notes", JSONValue("{}")}}, true},
        {"no fields", Fields{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncFields::hasPlannerData(&c.fields), c.expected);
    }
    // A null pointer, for no document at all, gives the same answer as a document with no fields.
    EXPECT_FALSE(SyncFields::hasPlannerData(nullptr));
}

// Agreed: "notes" and "settings" sealed, "classes" plain because the sealed settings name it.
TEST(SyncFields, WhatUnsealsAgreedFieldsAndWhatPeersMayWritePlain) {
    // Seals under the shared key unless told otherwise; one row below passes a generated key to
    // get a settings field that this device cannot open.
    const auto seal = [](std::string_view text, const SymmetricKey& with = key()) {
        return JSONValue(PlannerCrypto::encryptField(text, with));
    };
    // Holds the raw text as stored, envelope or plain, because it is that form which says whether
    // a field was agreed sealed. The std::less<> lets find take a string_view without building a
    // string.
    const std::map<std::string, std::string, std::less<>> agreed = {
        {"notes", *seal("{}").stringValue()},
        {"settings", *seal(R"({"plainKeys":["classes"]})").stringValue()},
        {"classes", "[]"},
    };
    // Answers nullopt for a name that was never agreed. It holds a reference to the map, so the
    // map must outlive it.
    const SyncFields::AgreedText agreedText = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = agreed.find(name);
        return found == agreed.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    using Fields = SyncFields::Fields;
    const Fields sound = {
        {"notes", seal("{}")}, {"settings", seal(R"({"plainKeys":["classes"]})")}, {"classes", JSONValue("[]")}};
    // Starts each case from a fresh copy of the sound fields: a value replaces or adds a field,
    // nullopt removes it. A row therefore shows just what differs from what was agreed.
    const auto with = [&](std::initializer_list<std::pair<const std::string, std::optional<JSONValue>>> changes) {
        Fields fields = sound;
        for (const auto& [name, value] : changes) {
            if (value) {
                fields.insert_or_assign(name, *value);
            } else {
                fields.erase(name);
            }
        }
        return fields;
    };
    // localPlain lists the keys kept plain on this device. It excuses a plain field just as a
    // sealed settings naming it does.
    const struct {
        const char* name;
        Fields fields;
        std::vector<std::string> localPlain;
        bool unseals;
    } cases[] = {
        {"as agreed", sound, {}, false},
        {"sealed anew, plain key changed, subscriptions plain",
         with({{"notes", seal(R"({"n":1})")},
               {"classes", JSONValue(R"([{"id":"c"}])")},
               {"pushSubscriptions", JSONValue("[]")}}),
         {},
         false},
        {"a sealed field plain", with({{"notes", JSONValue("{}")}}), {}, true},
        {"a sealed field removed", with({{"notes", std::nullopt}}), {}, true},
        {"a sealed field falsy", with({{"notes", JSONValue("")}}), {}, true},
        {"the settings plain", with({{"settings", JSONValue(R"({"plainKeys":["classes"]})")}}), {}, true},
        {"named plain by a sealed settings",
         with({{"notes", JSONValue("{}")}, {"settings", seal(R"({"plainKeys":["classes","notes"]})")}}),
         {},
         false},
        {"named plain by a settings sealed under another key",
         with({{"notes", JSONValue("{}")}, {"settings", seal(R"({"plainKeys":["notes"]})", SymmetricKey::generate())}}),
         {},
         true},
        {"named plain on this device", with({{"notes", JSONValue("{}")}}), {"notes"}, false},
    };
    // Removing a sealed field or emptying it counts as unsealing, the same as writing it plain.
    // Take "notes" written as plain "{}": it passes if the settings open under this key and name
    // it, but not if they are sealed under another key, for then their list cannot be believed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!SyncFields::unsealed(c.fields, agreedText, c.localPlain, key()).keys.empty(), c.unseals);
    }

    // A settings that the student keeps plain cannot name more keys plain than were agreed.
    const std::map<std::string, std::string, std::less<>> plainSettings = {
        {"notes", *seal("{}").stringValue()}, {"settings", R"({"plainKeys":["settings"]})"}};
    const SyncFields::AgreedText plainAgreed = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = plainSettings.find(name);
        return found == plainSettings.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    // Adds a theme but names the same plain keys as agreed, so nothing new is reported. The
    // settings may be plain here because the local list names them.
    const Fields same = {{"notes", seal("{}")}, {"settings", JSONValue(R"({"plainKeys":["settings"],"theme":"x"})")}};
    EXPECT_FALSE(SyncFields::unsealed(same, plainAgreed, {"settings"}, key()).newPlainKeys);
    // The list grows from "settings" to "settings" and "notes". That is reported although "notes"
    // itself is still sealed, so the widened list is caught before any field makes use of it.
    const Fields more = {{"notes", seal("{}")}, {"settings", JSONValue(R"({"plainKeys":["settings","notes"]})")}};
    EXPECT_TRUE(SyncFields::unsealed(more, plainAgreed, {"settings"}, key()).newPlainKeys);
}

TEST(SyncFields, OneEnvelopeThatOpensProvesTheKeyWhateverWasSpoiltBesideIt) {
    using Fields = SyncFields::Fields;
    // Of these three envelopes good opens and holds JSON, notJSON opens but holds none, and
    // foreign was sealed under another key. Only the first proves the shared key.
    const JSONValue good(PlannerCrypto::encryptField("[]", key()));
    const JSONValue notJSON(PlannerCrypto::encryptField("nope", key()));
    const SymmetricKey other = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 9));
    const JSONValue foreign(PlannerCrypto::encryptField("[]", other));
    // Nothing is sealed, so nothing speaks against the key and keyOpens accepts it; opensSome, at
    // the end, refuses the same fields.
    EXPECT_TRUE(SyncFields::keyOpens(Fields{{"classes", JSONValue("[]")}}, key()));
    EXPECT_TRUE(SyncFields::keyOpens(Fields{{"notes", good}, {"trash", JSONValue("ENC1:x")}}, key()));
    // "classes" comes before "notes" in document order: a spoilt or foreign first field
    // does not hide the one that opens.
    EXPECT_TRUE(SyncFields::keyOpens(Fields{{"notes", good}, {"classes", JSONValue("ENC1:damaged")}}, key()));
    EXPECT_TRUE(SyncFields::keyOpens(Fields{{"assignments", notJSON}, {"notes", good}}, key()));
    EXPECT_TRUE(SyncFields::keyOpens(Fields{{"classes", foreign}, {"notes", good}}, key()));
    // Two sealed fields and no proof: one is a bare prefix, the other opens to text that is not
    // JSON, which is not enough.
    EXPECT_FALSE(SyncFields::keyOpens(Fields{{"classes", JSONValue("ENC1:")}, {"assignments", notJSON}}, key()));
    EXPECT_FALSE(SyncFields::keyOpens(Fields{{"classes", foreign}}, key()));
    // "crypto" is not among the fields looked at, even with an envelope's prefix, and 5 is no
    // envelope. That leaves nothing sealed, as in the first case.
    EXPECT_TRUE(SyncFields::keyOpens(Fields{{"crypto", JSONValue("ENC1:x")}, {"classes", JSONValue(5)}}, key()));
    EXPECT_FALSE(SyncFields::keyOpens(Fields{{"notes", good}}, other));
    // opensSome asks for a sealed field that opens: none sealed is no proof.
    EXPECT_FALSE(SyncFields::opensSome(Fields{{"classes", JSONValue("[]")}}, key()));
    EXPECT_TRUE(SyncFields::opensSome(Fields{{"classes", foreign}, {"notes", good}}, key()));
}

// The record of lineages: an entry per key where it is a lineage, "" (no lineage any base is on) where it
// is not, nothing where the cloud names nothing, as the site and older devices leave it.
TEST(SyncFields, LineagesReadWellFormedEntriesAndTellForgedOnes) {
    // A new lineage is a 12-character tag, a dot and the count 1, which makes 14 characters. The
    // size is asserted first because the substr(12) calls rely on it.
    const std::string lineage = SyncFields::begun(std::nullopt, std::nullopt);
    ASSERT_EQ(lineage.size(), 14u) << lineage;
    EXPECT_EQ(lineage.substr(12), ".1");
    // Each beginning draws its own tag, so two devices that start separately are not taken to be
    // on one lineage.
    EXPECT_NE(SyncFields::begun(std::nullopt, std::nullopt), lineage);
    // Leaves the record out altogether for nullopt, which is a different case from a record that
    // is present but null.
    const auto read = [](std::optional<JSONValue> record) {
        SyncFields::Fields fields{{"assignments", JSONValue("[]")}};
        if (record) fields.emplace(SyncFields::kLineagesField, std::move(*record));
        return SyncFields::lineages(fields);
    };
    EXPECT_FALSE(read(std::nullopt).of("assignments"));
    EXPECT_FALSE(read(std::nullopt).garbled);
    EXPECT_FALSE(read(JSONValue()).of("assignments"));
    // Forked from the first lineage at the text "[1]". Such an entry carries its origin after the
    // tag and count, and has to be read back whole.
    const std::string forked = SyncFields::begun(lineage, std::string_view("[1]"));
    const SyncFields::Lineages good = read(JSONValue(JSONObject{{"assignments", lineage}, {"notes", forked}}));
    EXPECT_EQ(good.of("assignments"), lineage);
    EXPECT_EQ(good.of("notes"), forked);
    EXPECT_FALSE(good.of("classes"));
    EXPECT_FALSE(good.garbled);
    const std::string tag = lineage.substr(0, 12);
    // Each row breaks the form in one place: too short, a number, no count, a count that is no
    // number, an origin that is only a tag, characters a tag may not have, or a record that is no
    // object. A good "notes" beside the short entry does not clear the garbled flag.
    for (const JSONValue& forged :
         {JSONValue(JSONObject{{"assignments", "short"}, {"notes", lineage}}),
          JSONValue(JSONObject{{"assignments", 12}}), JSONValue(JSONObject{{"assignments", tag}}),
          JSONValue(JSONObject{{"assignments", tag + ".x"}}), JSONValue(JSONObject{{"assignments", tag + ".1~" + tag}}),
          JSONValue(JSONObject{{"assignments", "abc<def>ghi!.1"}}), JSONValue("text"),
          JSONValue(JSONValue::Array{JSONValue(lineage)})}) {
        SCOPED_TRACE(forged.description());
        const SyncFields::Lineages lineages = read(forged);
        EXPECT_TRUE(lineages.garbled);
        // An empty string and not nullopt: nullopt would pass for a cloud that names no lineage,
        // and a spoilt entry must not gain that treatment.
        EXPECT_EQ(lineages.of("assignments"), "");
    }

    // What a commit leaves: the cloud's good lineages, this commit's over them, garbled ones dropped.
    const SyncFields::Lineages mixed = read(JSONValue(JSONObject{{"notes", lineage}, {"classes", "short"}}));
    // "notes" is carried over from the cloud, "assignments" comes from this commit, and the
    // garbled "classes" is left out, so a bad entry is not passed on.
    const std::optional<JSONValue> value = SyncFields::lineagesValue(mixed, {{"assignments", forked}});
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, JSONValue(JSONObject{{"assignments", forked}, {"notes", lineage}}));
    // With no good entry in the cloud and none from the commit there is no record to write, not
    // even an empty one.
    EXPECT_FALSE(SyncFields::lineagesValue(read(JSONValue("text")), {}));
}

// Which copies may delete what a base holds: those whose writer saw that base.
TEST(SyncFields, ACopyDeletesOnlyWhatItsWriterSaw) {
    const std::optional<std::string> none;
    const std::string l1 = SyncFields::begun(none, std::nullopt);
    // Continuing keeps the tag and adds one to the count, so l1, l2 and l3 are one lineage at 1, 2
    // and 3.
    const std::string l2 = *SyncFields::continued(l1);
    const std::string l3 = *SyncFields::continued(l2);
    EXPECT_EQ(l3.substr(12), ".3");
    const std::string text2 = R"(["at two"])";
    const std::string other = "[\"elsewhere\"]";
    // A fork gets a tag of its own and starts again at 1, with its origin after the "~".
    // Continuing it gives ".2~": the count rises and the origin stays.
    const std::string fork = SyncFields::begun(l2, std::string_view(text2));
    const std::string forkLater = *SyncFields::continued(fork);
    EXPECT_EQ(forkLater.substr(12, 3), ".2~");
    const std::string fresh = SyncFields::begun(none, std::nullopt);
    // There is no lineage to name as origin here, so the text alone ties the fork to a base that
    // is on none.
    const std::string forkOfNone = SyncFields::begun(none, std::string_view(other));
    const struct {
        const char* name;
        std::optional<std::string> base;
        std::string raw;
        std::optional<std::string> remote;
        bool sees;
    } cases[] = {
        {"a copy on no lineage: as it always was", l2, text2, none, true},
        {"both on no lineage", none, other, none, true},
        {"the same lineage, later", l1, "", l3, true},
        {"the same lineage, the same count", l2, text2, l2, true},
        {"the same lineage, an older count: replayed", l3, "", l2, false},
        {"another lineage, not forked", l2, text2, fresh, false},
        {"forked from this very base", l2, text2, fork, true},
        {"forked from it, written on since", l2, text2, forkLater, true},
        {"forked from a later count of this lineage", l1, "", fork, true},
        {"forked from the same count, another text", l2, other, fork, false},
        {"forked from an older count", l3, "", fork, false},
        {"a base on no lineage, forked from its text", none, other, forkOfNone, true},
        {"a base on no lineage, a lineage begun since", none, other, fresh, false},
        {"garbled", l2, text2, std::string(), false},
    };
    // Take the fork made from l2, at count 2. A base at l1 was passed before the fork, so it was
    // seen whatever its text. A base at l2 was seen only if its text is the one forked from, as
    // two devices may reach the same count with different texts. A base at l3 came later and was
    // not seen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncFields::seesBase(c.base, c.raw, c.remote), c.sees);
    }
    EXPECT_TRUE(SyncFields::replayed(l3, l2));
    EXPECT_FALSE(SyncFields::replayed(l2, l3));
    // The fork's count of 1 is below 2, but counts compare only within one tag, so this is no
    // replay.
    EXPECT_FALSE(SyncFields::replayed(l2, fork));
}

// A copy whose text is not its entry's was written by a writer that kept no record: it may delete
// only what it shows deleted. The device knows its own writes; a checked entry speaks for itself.
TEST(SyncFields, ACopyWhoseTextIsNotItsEntrysWasWrittenWithoutARecord) {
    using Writer = SyncFields::Writer;
    const std::optional<std::string> none;
    const std::string l1 = SyncFields::begun(none, std::nullopt);
    const std::string l2 = *SyncFields::continued(l1);
    const std::string mine = R"(["a1","a2"])";
    const std::string site = R"(["s1"])";
    // Without a key the entry carries a check that ties the lineage to this text; with a key it
    // carries a MAC in its place.
    const std::string checked = SyncFields::entry("assignments", l2, mine, nullptr);
    const std::string keyedEntry = SyncFields::entry("assignments", l2, mine, &key());
    // raw is the text the base was taken from and text is what the copy holds now. keyed tells
    // whether the planner is encrypted, where an entry without a MAC does not vouch for its text.
    const struct {
        const char* name;
        std::optional<std::string> base;
        std::string raw, text;
        std::optional<std::string> remote;
        bool keyed;
        Writer writer;
    } cases[] = {
        {"no record on either side: as it always was", none, mine, site, none, false, Writer::sawBase},
        {"the entry a base was on is gone", l2, mine, site, none, false, Writer::keptNoRecord},
        {"an older device's entry, this device's own write, another text", l2, mine, site, l2, false,
         Writer::keptNoRecord},
        {"an older device's entry, the same text", l2, mine, mine, l2, false, Writer::sawBase},
        {"an older device's entry at a later count", l1, mine, site, l2, false, Writer::sawBase},
        {"a checked entry and its text", l1, "", mine, checked, false, Writer::sawBase},
        {"a checked entry and another text", l1, "", site, checked, false, Writer::keptNoRecord},
        {"an encrypted planner's entry without a MAC", l1, "", mine, checked, true, Writer::keptNoRecord},
        {"an encrypted planner's entry with its MAC", l1, "", mine, keyedEntry, true, Writer::sawBase},
        {"replayed from before the base", *SyncFields::continued(l2), "", mine, checked, false, Writer::neverSawBase},
        {"garbled", l2, mine, mine, std::string(), false, Writer::neverSawBase},
    };
    // An entry with no check can be doubted only at the base's own count, where this device knows
    // what it wrote: l2 against l2 with another text means an unrecorded writer. At a later count,
    // l2 against l1, the text is expected to differ and the entry is believed. The replayed row
    // shows that count coming first, for its text does match its check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncFields::writerOf(c.base, c.raw, c.text, c.remote, c.keyed), c.writer);
    }
    // A lineage continued from a checked entry carries no check until its own text is known.
    EXPECT_EQ(*SyncFields::continued(keyedEntry), *SyncFields::continued(l2));
    // Given an entry that already has a check, entry replaces it and does not add a second. The
    // same lineage, text and key give the same MAC, so the result is equal.
    EXPECT_EQ(SyncFields::entry("assignments", keyedEntry, mine, &key()), keyedEntry);
}

// Only a key holder makes an entry that reads on an encrypted planner: a MAC that fails, made
// under another key, for another key's field or over a changed lineage, garbles its entry.
TEST(SyncFields, AnEntryWhoseMACFailsIsGarbled) {
    const std::string lineage = SyncFields::begun(std::nullopt, std::nullopt);
    const std::string text = PlannerCrypto::encryptField("[]", key());
    const SymmetricKey other = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 5));
    const std::string good = SyncFields::entry("assignments", lineage, text, &key());
    // Takes the MAC off the end of the good entry and puts it behind the lineage at count 2. This
    // works because an entry begins with its lineage unchanged.
    const std::string raised = *SyncFields::continued(lineage) + good.substr(lineage.size());
    // garbled is the verdict when read with the key, wellFormed the verdict on the form alone.
    // They part where a MAC has the right form but was made with another key, for another field or
    // for another count.
    const struct {
        const char* name;
        std::string entry;
        bool garbled, wellFormed;
    } cases[] = {
        {"made with the key", good, false, true},
        {"no MAC: an older device's, or a writer without the key",
         SyncFields::entry("assignments", lineage, text, nullptr), false, true},
        {"made with another key", SyncFields::entry("assignments", lineage, text, &other), true, true},
        {"made for another field", SyncFields::entry("classes", lineage, text, &key()), true, true},
        {"its count raised", raised, true, true},
        {"its MAC cut short", good.substr(0, good.size() - 1), true, false},
        {"two checks", good + "!" + good.substr(good.size() - 12), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncFields::Fields fields{{"assignments", JSONValue(text)}};
        fields.emplace(SyncFields::kLineagesField, JSONValue(JSONObject{{"assignments", c.entry}}));
        // An entry with no MAC is not garbled even when read with the key, so older devices'
        // entries still come through; writerOf is what holds the absence against them.
        const SyncFields::Lineages lineages = SyncFields::lineages(fields, &key());
        EXPECT_EQ(lineages.garbled, c.garbled);
        // A good entry comes back whole, check included, so it can later be compared with the
        // copy's text. A garbled one reads as the empty lineage.
        EXPECT_EQ(*lineages.of("assignments"), c.garbled ? "" : c.entry);
        // Read without the key, a well-formed entry stands whatever its MAC.
        EXPECT_EQ(SyncFields::lineages(fields).garbled, !c.wellFormed);
    }
}

}  // namespace
}  // namespace morvane
