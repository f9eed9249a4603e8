/*
 * Checks the record that holds a master key sealed twice, under a passphrase and under a recovery
 * code: how keys are derived and wrapped, which secrets open it, what a rewrap changes and which
 * JSON counts as a record. Expected values come from published vectors, from a fixture file and,
 * where node is installed, from opening a record of ours there. Tests that only read share the
 * record from created(). Tests that need a damaged or altered one edit a copy of its JSON and read
 * it back with CryptoRecord::from, so the shared record stays intact and the tests can run in any
 * order.
 */
#include "Morvane/Crypto/CryptoRecord.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/Hex.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace morvane {
namespace {

using PlannerCrypto::Failure;
using Which = CryptoRecord::Which;
using testsupport::fromHex;
using testsupport::toHex;

// Derivation time grows with the round count, so the records made here use a small one.
constexpr std::uint32_t kFewRounds = 1000;

// Parses the fixture anew at each call. An empty read is reported as a missing file, which says
// more than the parser's complaint about empty text would.
JSONValue interop() {
    const std::string text = testsupport::readFile(testsupport::fixture("crypto/interop.json"));
    if (text.empty()) throw std::runtime_error("tests/fixtures/crypto/interop.json is missing");
    return JSONParser::parse(text);
}

// For members known to be strings: both the member and its string are dereferenced without a
// check.
std::string text(const JSONValue& value, std::string_view key) {
    return *value[key]->stringValue();
}

// One record shared by the tests that only read it: each creation runs two derivations.
const CryptoRecord::Created& created() {
    // Built at the first call and kept until the process ends, so all callers see the same master
    // key and recovery code.
    static const CryptoRecord::Created record = CryptoRecord::create("correct horse", kFewRounds);
    return record;
}

// The text must be a JSON object, since from gives no value for anything else.
CryptoRecord recordOf(std::string_view json) {
    return *CryptoRecord::from(JSONParser::parse(json));
}

// Mimics a code typed by hand: "ABCDE-FGHIJ" becomes "  abcde fghij ". The cast to unsigned char
// is needed because tolower is undefined for negative values other than EOF.
std::string lowerWithSpaces(std::string code) {
    for (char& c : code) {
        if (c == '-')
            c = ' ';
        else
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return "  " + code + " ";
}

// RFC 7914, section 11: PBKDF2-HMAC-SHA256, the first 32 bytes.
TEST(CryptoRecord, DerivesThePublishedPBKDF2Vectors) {
    const struct {
        std::string password, salt;
        std::uint32_t rounds;
        std::string derived;
    } cases[] = {
        {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
        {"Password", "NaCl", 80000, "4ddc1f9a8753e5b38e315758593ec76038f07aaabca1c6f932638d0b67bc52f2"},
    };
    for (const auto& c : cases) {
        // The salt goes in as its bare characters, without a terminating zero, which would change
        // the derived key.
        const SymmetricKey key = PlannerCrypto::deriveWrappingKey(
            c.password, std::span(reinterpret_cast<const std::uint8_t*>(c.salt.data()), c.salt.size()), c.rounds);
        EXPECT_EQ(toHex(key.bytes()), c.derived);
    }
}

TEST(CryptoRecord, DerivesAndWrapsAsNodeDoes) {
    const JSONValue fixture = interop();
    for (const JSONValue& c : *fixture["derivations"]->arrayValue()) {
        SCOPED_TRACE(text(c, "secret"));
        const SymmetricKey derived = PlannerCrypto::deriveWrappingKey(
            text(c, "secret"), fromHex(text(c, "salt")), static_cast<std::uint32_t>(*c["iterations"]->numberValue()));
        EXPECT_EQ(toHex(derived.bytes()), text(c, "derived"));
        const SymmetricKey master = *SymmetricKey::fromBytes(fromHex(text(c, "masterKey")));
        // The initialisation vector is fixed by the fixture, so the sealed text can be compared
        // character for character. The span views a temporary vector that lives until this
        // statement ends, long enough for the call.
        const auto wrapped =
            PlannerCrypto::wrap(master, derived, std::span<const std::uint8_t>(fromHex(text(c, "iv"))));
        EXPECT_EQ(wrapped.iv, text(*c["wrapped"], "iv"));
        EXPECT_EQ(wrapped.ct, text(*c["wrapped"], "ct"));
        EXPECT_EQ(PlannerCrypto::unwrap(wrapped, derived), master);
    }
}

TEST(CryptoRecord, OpensRecordsMadeWithWebCrypto) {
    const JSONValue fixture = interop();
    for (const JSONValue& c : *fixture["records"]->arrayValue()) {
        const auto record = CryptoRecord::from(*c["record"]);
        ASSERT_TRUE(record);
        const auto master = SymmetricKey::fromBytes(fromHex(text(c, "masterKey")));
        EXPECT_EQ(record->unlock(text(c, "passphrase"), Which::passphrase), master);
        EXPECT_EQ(record->unlock(text(c, "code"), Which::recovery), master);
        // The code must also open the record when typed in lower case, with spaces for dashes and
        // around it.
        EXPECT_EQ(record->unlock(lowerWithSpaces(text(c, "code")), Which::recovery), master);
    }
}

// Our record, opened by node through pbkdf2Sync and through WebCrypto.
TEST(CryptoRecord, RecordsOpenInNode) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto& made = created();
    const std::filesystem::path input = std::filesystem::temp_directory_path() / "talvor-record-oracle.json";
    {
        // The enclosing block closes the stream, which flushes it; otherwise node could read a
        // partial file.
        std::ofstream out(input);
        out << JSONValue(JSONObject{{"record", made.record.json()},
                                    {"passphrase", "correct horse"},
                                    {"code", lowerWithSpaces(made.recoveryCode)}})
                   .description();
    }
    const auto answer =
        testsupport::runCommand("node " + testsupport::toolsDir() + "/crypto_oracle.js open < " + input.string());
    // Removed before the assertion, so that a failed run leaves no file with secrets behind.
    std::filesystem::remove(input);
    ASSERT_TRUE(answer);
    const JSONValue keys = JSONParser::parse(*answer);
    const std::string master = toHex(made.masterKey.bytes());
    // Two implementations each open both copies, and all four results must be the same master key.
    for (std::string_view via : {"node", "webcrypto"}) {
        EXPECT_EQ(text(*keys[via], "passphrase"), master) << via;
        EXPECT_EQ(text(*keys[via], "recovery"), master) << via;
    }
}

TEST(CryptoRecord, CreateWritesTheLayoutEveryClientReads) {
    const auto& made = created();
    const JSONValue& json = made.record.json();
    // The keys are compared as a list, so their order is part of the layout as well as their
    // names.
    EXPECT_EQ(json.objectValue()->keys(), (std::vector<std::string>{"v", "kdf", "wrapped"}));
    EXPECT_EQ(*json["v"], JSONValue(1));
    EXPECT_EQ((*json["kdf"]).objectValue()->keys(), (std::vector<std::string>{"name", "hash", "iters", "salt"}));
    EXPECT_EQ(text(*json["kdf"], "name"), "PBKDF2");
    EXPECT_EQ(text(*json["kdf"], "hash"), "SHA-256");
    EXPECT_EQ(*(*json["kdf"])["iters"], JSONValue(kFewRounds));
    // 16 bytes of salt make 24 base64 characters: five groups of three bytes give 20, and the
    // single byte left over gives two more and "==".
    EXPECT_EQ(text(*json["kdf"], "salt").size(), 24u);
    EXPECT_TRUE(text(*json["kdf"], "salt").ends_with("=="));
    EXPECT_EQ((*json["wrapped"]).objectValue()->keys(), (std::vector<std::string>{"passphrase", "recovery"}));
    for (Which which : {Which::passphrase, Which::recovery}) {
        const auto copy = made.record.wrapped(which);
        ASSERT_TRUE(copy);
        // A 12-byte initialisation vector is 16 base64 characters. The 32-byte key with its
        // 16-byte tag is 48 bytes, hence 64 characters and no padding.
        EXPECT_EQ(copy->iv.size(), 16u);
        EXPECT_EQ(copy->ct.size(), 64u);
    }
    // The copies seal the same key, but each under an initialisation vector of its own.
    EXPECT_NE(made.record.wrapped(Which::passphrase)->iv, made.record.wrapped(Which::recovery)->iv);
}

TEST(CryptoRecord, UnlocksOnlyWithTheExactSecret) {
    const auto& made = created();
    const std::string code = made.recoveryCode;
    // A passphrase counts exactly, including case and a trailing space, while a recovery code is
    // normalized first. Neither secret opens the other's copy. " -- . " has no letter or digit, so
    // nothing is left of it after normalizing. A wrong secret gives no value, not an exception.
    const struct {
        std::string secret;
        Which which;
        bool opens;
    } cases[] = {
        {"correct horse", Which::passphrase, true},
        {code, Which::recovery, true},
        {lowerWithSpaces(code), Which::recovery, true},
        {PlannerCrypto::normalizeRecoveryCode(code), Which::recovery, true},
        {"Correct horse", Which::passphrase, false},
        {"correct horse ", Which::passphrase, false},
        {code, Which::passphrase, false},
        {"correct horse", Which::recovery, false},
        {"", Which::passphrase, false},
        {" -- . ", Which::recovery, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secret);
        const auto key = made.record.unlock(c.secret, c.which);
        EXPECT_EQ(key.has_value(), c.opens);
        if (key) {
            EXPECT_EQ(*key, made.masterKey);
        }
    }
}

// The count is converted as JavaScript's Number would do it, cut to a whole number, and replaced
// by 600000 when the result is not a number or not above zero. So "1000.9" gives 1000, true gives
// 1, [2500] gives 2500 and "0x10" gives 16, while 0.5 is cut to 0 and falls back. No ceiling
// applies here: 1e300 comes back as it is, which is why the result is a double.
TEST(CryptoRecord, IterationsReadAsJavaScriptNumbers) {
    const struct {
        std::string iters;
        double expected;
    } cases[] = {
        {"\"600000\"", 600000}, {"1000.9", 1000}, {"0", 600000},    {"-5", 600000}, {"\"abc\"", 600000},
        {"null", 600000},       {"true", 1},      {"[2500]", 2500}, {"{}", 600000}, {"\" 77 \"", 77},
        {"1e300", 1e300},       {"\"0x10\"", 16}, {"0.5", 600000},  {"4e9", 4e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iters);
        EXPECT_EQ(recordOf("{\"kdf\":{\"iters\":" + c.iters + "}}").iterations(), c.expected);
    }
    // A record without kdf, or with a kdf that is no object, falls back in the same way.
    EXPECT_EQ(recordOf("{}").iterations(), 600000);
    EXPECT_EQ(recordOf("{\"kdf\":5}").iterations(), 600000);
}

// A tampered round count would stall every unlock for hours: it is refused at once.
TEST(CryptoRecord, RefusesRoundCountsBeyondTheCeiling) {
    const auto& made = created();
    // 4294967296 is 2 to the 32nd and would turn into 0 if it were cut to 32 bits before being
    // checked.
    for (std::string_view iters : {"4294967296", "10000001", "4e9"}) {
        SCOPED_TRACE(iters);
        JSONValue json = made.record.json();
        // Edits the copy made on the line above; the shared record keeps its own count.
        json.mutableMember("kdf")->mutableObject()->set("iters", JSONParser::parse(iters));
        const CryptoRecord tampered = *CryptoRecord::from(json);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(tampered.unlock("correct horse", Which::passphrase));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        // Unlocking reports a refused count as no value, but rewrapping has to return a record, so
        // it throws instead.
        try {
            (void)tampered.rewrapped("new", made.masterKey);
            ADD_FAILURE() << "rewrapped";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.failure(), Failure::badRecord);
        }
    }
    // A count of zero is a caller's mistake, not bad data, and is reported by another exception
    // type.
    EXPECT_THROW((void)CryptoRecord::create("x", 0), std::invalid_argument);
}

TEST(CryptoRecord, RewrappingReplacesOnlyThePassphraseCopy) {
    const auto& made = created();
    // Unknown members and a custom "v" survive untouched, in place.
    JSONValue json = made.record.json();
    json.mutableObject()->set("v", JSONValue("1.0-beta"));
    json.mutableObject()->set("extra", JSONValue(JSONObject{{"keep", true}}));
    const CryptoRecord before = *CryptoRecord::from(json);
    const CryptoRecord after = before.rewrapped("new passphrase", made.masterKey);

    // The extra member keeps its place after the known ones, and replacing the passphrase copy
    // does not move it behind the recovery copy.
    EXPECT_EQ(after.json().objectValue()->keys(), (std::vector<std::string>{"v", "kdf", "wrapped", "extra"}));
    for (std::string_view kept : {"v", "kdf", "extra"})
        EXPECT_EQ((*after.json()[kept]).description(), (*json[kept]).description());
    // Compared as printed text, so the recovery copy must be carried over as it was, not sealed
    // again.
    EXPECT_EQ((*(*after.json()["wrapped"])["recovery"]).description(), (*(*json["wrapped"])["recovery"]).description());
    EXPECT_EQ((*after.json()["wrapped"]).objectValue()->keys(), (std::vector<std::string>{"passphrase", "recovery"}));
    EXPECT_NE(after.wrapped(Which::passphrase), before.wrapped(Which::passphrase));

    // The old passphrase stops working on the new record, while the recovery code still opens it
    // to the same master key.
    EXPECT_FALSE(after.unlock("correct horse", Which::passphrase));
    EXPECT_EQ(after.unlock("new passphrase", Which::passphrase), made.masterKey);
    EXPECT_EQ(after.unlock(made.recoveryCode, Which::recovery), made.masterKey);
    EXPECT_EQ(before.unlock("correct horse", Which::passphrase), made.masterKey);  // the original is unchanged

    // Without a wrapped member, the rewrap makes one that holds the passphrase copy alone: it is
    // given no recovery code from which to make the other.
    JSONValue bare = made.record.json();
    bare.mutableObject()->removeValue("wrapped");
    const CryptoRecord fromBare = CryptoRecord::from(bare)->rewrapped("p", made.masterKey);
    EXPECT_EQ((*fromBare.json()["wrapped"]).objectValue()->keys(), (std::vector<std::string>{"passphrase"}));
}

TEST(CryptoRecord, OnlyAPassphraseChangeCountsAsARewrapOfARecord) {
    const auto& made = created();
    const CryptoRecord rewrapped = made.record.rewrapped("new passphrase", made.masterKey);
    // The relation holds both ways round, and a record counts as a rewrap of itself.
    EXPECT_TRUE(rewrapped.rewrapOf(made.record));
    EXPECT_TRUE(made.record.rewrapOf(rewrapped));
    EXPECT_TRUE(made.record.rewrapOf(made.record));
    // A record made anew seals a new key, under a new salt and recovery code.
    const CryptoRecord fresh = CryptoRecord::create("correct horse", kFewRounds).record;
    EXPECT_FALSE(fresh.rewrapOf(made.record));
    // Its passphrase copy over the old salt and recovery copy is one; the salt or the recovery
    // copy alone taken over is not.
    const auto withMember = [](const CryptoRecord& record, std::string_view path, const JSONValue& value) {
        // Works on a copy of the record's JSON. The path is either "kdf" or the name of a copy
        // inside wrapped; in the second case wrapped is taken out, changed and put back whole, so
        // its other copy survives.
        JSONValue json = record.json();
        if (path == "kdf") {
            json.mutableObject()->set("kdf", value);
        } else {
            JSONValue wrapped = *json["wrapped"];
            wrapped.mutableObject()->set(std::string(path), value);
            json.mutableObject()->set("wrapped", wrapped);
        }
        return *CryptoRecord::from(json);
    };
    const JSONValue oldKdf = *made.record.json()["kdf"];
    const JSONValue oldRecovery = *(*made.record.json()["wrapped"])["recovery"];
    const JSONValue freshPassphrase = *(*fresh.json()["wrapped"])["passphrase"];
    // Salt and recovery copy are both the old ones here and only the passphrase copy differs, so
    // this counts. The next two cases keep just one of the pair, and the last has neither: two
    // equal records without them are still no rewrap of each other.
    EXPECT_TRUE(
        withMember(withMember(made.record, "passphrase", freshPassphrase), "kdf", oldKdf).rewrapOf(made.record));
    EXPECT_FALSE(withMember(fresh, "kdf", oldKdf).rewrapOf(made.record));
    EXPECT_FALSE(withMember(fresh, "recovery", oldRecovery).rewrapOf(made.record));
    EXPECT_FALSE(recordOf(R"({"v":1})").rewrapOf(recordOf(R"({"v":1})"))) << "no salt, no recovery copy";
}

TEST(CryptoRecord, OnlyObjectsMakeRecords) {
    for (std::string_view json : {"[]", "\"x\"", "null", "5"})
        EXPECT_FALSE(CryptoRecord::from(JSONParser::parse(json))) << json;
    const CryptoRecord empty = recordOf("{}");
    EXPECT_FALSE(empty.unlock("x", Which::passphrase));
    EXPECT_FALSE(empty.saltBytes());
    // A copy whose ct is a number is treated as absent, not as an error.
    EXPECT_FALSE(recordOf("{\"wrapped\":{\"passphrase\":{\"iv\":\"AAAA\",\"ct\":5}}}").wrapped(Which::passphrase));
    // "-" is not in the standard base64 alphabet, so the salt does not decode.
    EXPECT_FALSE(recordOf("{\"kdf\":{\"salt\":\"a-b\"}}").saltBytes());
    // Missing padding is accepted: Y is 24 and Q is 16, in bits 011000 010000, whose first eight
    // are 0x61, the letter a.
    EXPECT_EQ(recordOf("{\"kdf\":{\"salt\":\"YQ\"}}").saltBytes(), PlannerCrypto::Bytes{'a'});
    try {
        (void)empty.rewrapped("x", created().masterKey);
        ADD_FAILURE() << "rewrapped";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.failure(), Failure::badRecord);
    }
    // Names match by exact case.
    EXPECT_EQ(CryptoRecord::whichNamed("recovery"), Which::recovery);
    EXPECT_FALSE(CryptoRecord::whichNamed("Recovery"));
}

// The record with one member set (or removed, given none), found by its path.
JSONValue changed(JSONValue record, std::vector<std::string_view> path, std::optional<JSONValue> value) {
    // Points into the local copy of the record, which is what gets returned; the caller's value is
    // untouched.
    JSONValue* at = &record;
    // Stops one short of the end, so that the last name is the member to set or remove: for
    // wrapped, recovery, ct it steps twice and then changes ct. The path needs at least one name,
    // and all names but the last must exist in the record.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) at = at->mutableMember(path[i]);
    if (value) {
        at->mutableObject()->set(path.back(), std::move(*value));
    } else {
        (void)at->mutableObject()->removeValue(path.back());
    }
    return record;
}

// What every client makes is usable; a record short of what an unlock needs, or with a round
// count that create would refuse, is not.
TEST(CryptoRecord, OnlyWholeRecordsAreUsable) {
    EXPECT_TRUE(created().record.isUsable());
    const JSONValue fixture = interop();
    for (const JSONValue& c : *fixture["records"]->arrayValue())
        EXPECT_TRUE(CryptoRecord::from(*c["record"])->isUsable());
    const JSONValue good = created().record.json();
    struct Case {
        std::vector<std::string_view> path;
        std::optional<JSONValue> value;
        bool usable;
    };
    // Usable is stricter than readable. A missing, zero or negative count makes iterations() fall
    // back to the default, yet such a record is refused here. The ceiling itself passes and one
    // more does not; adding 1.0 does that sum as a double. "AAAA" decodes to only 3 bytes, too few
    // for the 16-byte tag. The member "v" is not needed.
    const Case cases[] = {
        {{"kdf", "iters"}, JSONValue("1000"), true},
        {{"kdf", "iters"}, JSONValue(1000.9), true},
        {{"kdf", "iters"}, JSONValue(PlannerCrypto::maxIterations), true},
        {{"v"}, std::nullopt, true},
        {{"kdf"}, std::nullopt, false},
        {{"kdf", "salt"}, std::nullopt, false},
        {{"kdf", "salt"}, JSONValue(""), false},
        {{"kdf", "salt"}, JSONValue("a-b"), false},
        {{"kdf", "iters"}, std::nullopt, false},
        {{"kdf", "iters"}, JSONValue(0), false},
        {{"kdf", "iters"}, JSONValue(0.5), false},
        {{"kdf", "iters"}, JSONValue(-5), false},
        {{"kdf", "iters"}, JSONValue("abc"), false},
        {{"kdf", "iters"}, JSONValue(PlannerCrypto::maxIterations + 1.0), false},
        {{"wrapped"}, JSONValue(42), false},
        {{"wrapped", "recovery"}, std::nullopt, false},
        {{"wrapped", "passphrase", "iv"}, std::nullopt, false},
        {{"wrapped", "passphrase", "iv"}, JSONValue(""), false},
        {{"wrapped", "recovery", "ct"}, JSONValue("AAAA"), false},
        {{"wrapped", "recovery", "ct"}, JSONValue(5), false},
    };
    for (const Case& c : cases) {
        const JSONValue json = changed(good, c.path, c.value);
        SCOPED_TRACE(json.description());
        EXPECT_EQ(CryptoRecord::from(json)->isUsable(), c.usable);
    }
    EXPECT_FALSE(recordOf("{}").isUsable());
}

TEST(CryptoRecord, UnwrapRefusesShortSealedDataAndKeysOfTheWrongLength) {
    const SymmetricKey wrapping = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 5));
    const std::vector<std::uint8_t> iv(12, 1);
    const auto sealWith = [&](std::size_t length) {
        const std::string plaintext(length, 'k');
        const std::string envelope = PlannerCrypto::encryptField(plaintext, wrapping, iv);
        // Cuts the sealed field into its parts: 5 characters of prefix, 16 for the 12-byte
        // initialisation vector, one separator at position 21, and the sealed data from 22 on.
        return PlannerCrypto::Wrapped{envelope.substr(5, 16), envelope.substr(22)};
    };
    // All four seals are genuine and differ only in length, so the refusals come from the length
    // of the key inside and not from a failed decryption.
    EXPECT_TRUE(PlannerCrypto::unwrap(sealWith(32), wrapping));
    EXPECT_FALSE(PlannerCrypto::unwrap(sealWith(31), wrapping));
    EXPECT_FALSE(PlannerCrypto::unwrap(sealWith(33), wrapping));
    EXPECT_FALSE(PlannerCrypto::unwrap(sealWith(0), wrapping));  // sealed data of exactly the tag
    EXPECT_FALSE(PlannerCrypto::unwrap({"AAAA", "!!"}, wrapping));
}

TEST(CryptoRecord, RecoveryCodesUseTheAlphabetInFourGroups) {
    for (int i = 0; i < 50; ++i) {
        const std::string code = PlannerCrypto::generateRecoveryCode();
        // 20 characters in groups of five, with three dashes between them: the dashes stand at 5,
        // 11 and 17.
        ASSERT_EQ(code.size(), 23u);
        for (std::size_t at : {5, 11, 17}) EXPECT_EQ(code[at], '-');
        // Letters and digits that are easily mistaken for one another are not used in codes.
        EXPECT_EQ(code.find_first_of("IO01"), std::string::npos) << code;
        EXPECT_EQ(PlannerCrypto::normalizeRecoveryCode(code).find_first_not_of(PlannerCrypto::recoveryAlphabet()),
                  std::string::npos);
    }
    std::vector<std::uint8_t> bytes(22, 1);
    // Each byte picks a character by its value modulo 32: 0 and 32 give A, 31 and 255 give 9, and
    // 1 gives B. Only the first 20 bytes count, so the 0 at index 20 leaves no A at the end, while
    // 19 bytes are too few and throw.
    bytes[0] = 0, bytes[1] = 31, bytes[2] = 32, bytes[3] = 255, bytes[20] = 0;
    EXPECT_EQ(PlannerCrypto::recoveryCode(bytes), "A9A9B-BBBBB-BBBBB-BBBBB");
    EXPECT_THROW((void)PlannerCrypto::recoveryCode(std::vector<std::uint8_t>(19, 0)), std::invalid_argument);
}

TEST(CryptoRecord, NormalizesCodesAsUpperCaseLettersAndDigits) {
    const JSONValue fixture = interop();
    for (const JSONValue& c : *fixture["upper"]->arrayValue()) {
        SCOPED_TRACE(text(c, "text"));
        EXPECT_EQ(PlannerCrypto::normalizeRecoveryCode(text(c, "text")), text(c, "normalized"));
    }
}

// The one derivation at the real round count, of a record made in the browser's way.
TEST(CryptoRecord, DefaultRoundCountRecordUnlocks) {
    // Copied by value, because the parsed fixture is a temporary that is gone after this
    // statement.
    const JSONValue c = *interop()["defaultRecord"];
    const CryptoRecord record = *CryptoRecord::from(*c["record"]);
    // Makes sure that the unlock below really runs at the default count.
    EXPECT_EQ(record.iterations(), PlannerCrypto::defaultIterations);
    EXPECT_EQ(record.unlock(text(c, "passphrase"), Which::passphrase),
              SymmetricKey::fromBytes(fromHex(text(c, "masterKey"))));
}

}  // namespace
}  // namespace morvane
