/*
 * Checks field encryption against known GCM vectors, against envelopes and base64 texts kept in a
 * JSON fixture, and against damaged envelopes that must fail with a given case. An envelope is
 * "ENC1:", the nonce in base64, a colon, then ciphertext and 16-byte tag together in base64. Small
 * helpers turn hex and fixture entries into keys and strings, and a thrown failure into a value
 * that can be compared. Passing an explicit nonce makes sealing repeatable, which the exact
 * comparisons depend on.
 */
#include "Morvane/Crypto/PlannerCrypto.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/Hex.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using PlannerCrypto::Failure;
using testsupport::fromHex;
using testsupport::toHex;

SymmetricKey keyOf(std::string_view hex) {
    // The result is dereferenced unchecked, so the hex must spell a key that fromBytes accepts;
    // the literal keys below are 64 digits, or 32 bytes.
    return *SymmetricKey::fromBytes(fromHex(hex));
}

const SymmetricKey& zeroKey() {
    static const SymmetricKey key = keyOf(std::string(64, '0'));
    return key;
}

JSONValue interop() {
    const std::string text = testsupport::readFile(testsupport::fixture("crypto/interop.json"));
    // An empty read is treated as a missing file, so the test stops with the path instead of a
    // parse error.
    if (text.empty()) throw std::runtime_error("tests/fixtures/crypto/interop.json is missing");
    return JSONParser::parse(text);
}

std::string text(const JSONValue& value, std::string_view key) {
    // Both dereferences assume that the member exists and is a string. Optional members must be
    // tested first, as the sealing test does with `repeat` before it asks for `plaintext`.
    return *value[key]->stringValue();
}

// Long plaintexts are stored as a unit and a count: unit "ab" with repeat 3 gives "ababab".
std::string repeated(const JSONValue& c) {
    std::string out;
    for (int i = 0; i < *c["repeat"]->numberValue(); ++i) out += text(c, "unit");
    return out;
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return toHex(digest);
}

Failure::Case failureOf(std::string_view envelope, const std::optional<SymmetricKey>& key) {
    try {
        (void)PlannerCrypto::decryptField(envelope, key);
    } catch (const Failure& failure) {
        return failure.failure();
    }
    // Reaching this line means that the envelope opened. The failure is recorded here, and
    // badRecord is only something to return; the table that uses this helper never expects it, so
    // the comparison there fails too.
    ADD_FAILURE() << "opened: " << envelope;
    return Failure::badRecord;
}

// The GCM specification's test cases 13 and 14: a 256-bit zero key and a 12-byte zero nonce.
TEST(PlannerCrypto, SealsThePublishedGCMVectors) {
    const std::vector<std::uint8_t> iv(12, 0);
    // sealedHex is the ciphertext followed by the tag: 32 digits for the empty plaintext, which is
    // tag alone, and 64 for the 16-byte one.
    const struct {
        std::string plaintext;
        std::string sealedHex;
    } cases[] = {
        {"", "530f8afbc74536b9a963b4f1c4cb738b"},
        {std::string(16, '\0'), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
    };
    for (const auto& c : cases) {
        const std::string envelope = PlannerCrypto::encryptField(c.plaintext, zeroKey(), iv);
        // Twelve zero bytes encode as sixteen 'A's without padding, because 12 is a multiple of 3.
        EXPECT_EQ(envelope, "ENC1:AAAAAAAAAAAAAAAA:" + PlannerCrypto::base64(fromHex(c.sealedHex)));
        EXPECT_EQ(PlannerCrypto::decryptField(envelope, zeroKey()), c.plaintext);
    }
}

TEST(PlannerCrypto, SealsAsNodeDoesByteForByte) {
    const JSONValue fixture = interop();
    int checked = 0;
    for (const JSONValue& c : *fixture["sealed"]->arrayValue()) {
        const std::string plaintext = c["repeat"] ? repeated(c) : text(c, "plaintext");
        SCOPED_TRACE(plaintext.substr(0, 40));
        const std::string envelope =
            PlannerCrypto::encryptField(plaintext, keyOf(text(c, "key")), fromHex(text(c, "iv")));
        // Repeated entries store a SHA-256 of the envelope, not its text, which would run to over
        // 130,000 characters.
        if (c["repeat"]) {
            EXPECT_GT(plaintext.size(), 100'000u);
            EXPECT_EQ(sha256Hex(envelope), text(c, "sha256"));
        } else {
            EXPECT_EQ(envelope, text(c, "envelope"));
        }
        // 22 + 4 * ceil((n + 16) / 3) characters.
        EXPECT_EQ(envelope.size(), 22 + 4 * ((plaintext.size() + 16 + 2) / 3));
        EXPECT_EQ(PlannerCrypto::decryptField(envelope, keyOf(text(c, "key"))), plaintext);
        ++checked;
    }
    // A loop over a shortened or empty array would pass unnoticed; the exact count prevents that.
    EXPECT_EQ(checked, 6);
}

TEST(PlannerCrypto, OpensNodeEnvelopesRespacedAndUnpadded) {
    const JSONValue fixture = interop();
    int checked = 0;
    for (const JSONValue& c : *fixture["open"]->arrayValue()) {
        SCOPED_TRACE(text(c, "envelope"));
        EXPECT_EQ(PlannerCrypto::decryptField(text(c, "envelope"), keyOf(text(c, "key"))), text(c, "plaintext"));
        ++checked;
    }
    EXPECT_EQ(checked, 12);
}

TEST(PlannerCrypto, LenientBase64ReadsAsAtobDoes) {
    const JSONValue fixture = interop();
    int checked = 0;
    for (const JSONValue& c : *fixture["atob"]->arrayValue()) {
        SCOPED_TRACE("\"" + text(c, "text") + "\"");
        const auto bytes = PlannerCrypto::forgivingBase64(text(c, "text"));
        // Null and "" are different expectations: null means the text must be refused, "" that it
        // decodes to no bytes.
        if (c["bytes"]->isNull()) {
            EXPECT_FALSE(bytes);
        } else {
            ASSERT_TRUE(bytes);
            EXPECT_EQ(toHex(*bytes), text(c, "bytes"));
        }
        ++checked;
    }
    EXPECT_GE(checked, 600);
}

TEST(PlannerCrypto, Base64RoundTripsEveryLength) {
    std::vector<std::uint8_t> bytes;
    // Adding one byte per round visits each remainder modulo 3, so endings with no, one and two
    // '=' are covered for 0 to 69 bytes.
    for (int n = 0; n < 70; ++n) {
        const std::string written = PlannerCrypto::base64(bytes);
        EXPECT_EQ(written.size() % 4, 0u);
        EXPECT_EQ(PlannerCrypto::forgivingBase64(written), bytes);
        // The values wrap at 256 and do not repeat within the loop: 200, 237, then 274, which
        // becomes 18.
        bytes.push_back(static_cast<std::uint8_t>(n * 37 + 200));
    }
    // These two bytes split into the sextets 62, 63 and 60, which pins '+' and '/' to the last two
    // places of the alphabet.
    EXPECT_EQ(PlannerCrypto::base64(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(PlannerCrypto, PlainTextPassesThroughWithOrWithoutAKey) {
    // The prefix has to match exactly from the first byte, so lower case, a leading space or a
    // cut-off "ENC" leaves the text plain.
    for (std::string_view plain : {"[]", "", "{\"a\":1}", "enc1:abc:def", " ENC1:x", "ENC"}) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(PlannerCrypto::decryptField(plain, std::nullopt), plain);
        EXPECT_EQ(PlannerCrypto::decryptField(plain, zeroKey()), plain);
        EXPECT_FALSE(PlannerCrypto::isEncrypted(plain));
    }
    EXPECT_FALSE(PlannerCrypto::isEncrypted(std::nullopt));
    // The bare prefix already counts as encrypted, although opening it fails, as the next test's
    // table shows.
    EXPECT_TRUE(PlannerCrypto::isEncrypted("ENC1:"));
}

TEST(PlannerCrypto, EnvelopesThatDoNotOpenFailByTheirCase) {
    const std::vector<std::uint8_t> iv(12, 7);
    const std::string good = PlannerCrypto::encryptField("secret notes", zeroKey(), iv);
    // Five characters of prefix and sixteen of nonce put the second colon at index 21 and the
    // sealed part at 22.
    const std::string nonce = good.substr(5, 16);
    const std::string sealed = good.substr(22);
    std::string changedSealed = good;
    // The replacement always differs from the old letter and stays within the base64 alphabet.
    // Decoding therefore still succeeds, and the failure has to come from the tag check.
    changedSealed[30] = changedSealed[30] == 'A' ? 'B' : 'A';
    std::string changedNonce = good;
    changedNonce[6] = changedNonce[6] == 'A' ? 'B' : 'A';
    const SymmetricKey otherKey = keyOf(std::string(63, '0') + "1");
    // With a key present, a wrong number of colons, a letter outside the alphabet, a misplaced
    // '=', an empty nonce or fewer than 16 sealed bytes is malformed. Whatever decodes but does
    // not match its tag fails authentication. Nonces of 8 and 300 bytes belong to the second
    // group: their length is accepted, but they are not the nonce that sealed the text.
    const struct {
        std::string envelope;
        std::optional<SymmetricKey> key;
        Failure::Case expected;
    } cases[] = {
        {"ENC1:", zeroKey(), Failure::malformedEnvelope},
        {"ENC1:", std::nullopt, Failure::noKey},
        {"ENC1:!!:??", std::nullopt, Failure::noKey},  // no key is told before anything is read
        {good, std::nullopt, Failure::noKey},
        {"ENC1:" + nonce + sealed, zeroKey(), Failure::malformedEnvelope},
        {"ENC1:" + nonce + ":" + sealed + ":", zeroKey(), Failure::malformedEnvelope},
        {"ENC1:-_-_:" + sealed, zeroKey(), Failure::malformedEnvelope},
        {"ENC1:" + nonce.substr(0, 8) + "=" + nonce.substr(9) + ":" + sealed, zeroKey(), Failure::malformedEnvelope},
        {"ENC1::" + sealed, zeroKey(), Failure::malformedEnvelope},
        {"ENC1:" + nonce + ":" + PlannerCrypto::base64(std::vector<std::uint8_t>(15, 1)), zeroKey(),
         Failure::malformedEnvelope},
        {good, otherKey, Failure::authenticationFailed},
        {changedSealed, zeroKey(), Failure::authenticationFailed},
        {changedNonce, zeroKey(), Failure::authenticationFailed},
        {"ENC1:" + PlannerCrypto::base64(std::vector<std::uint8_t>(8, 7)) + ":" + sealed, zeroKey(),
         Failure::authenticationFailed},
        {"ENC1:" + PlannerCrypto::base64(std::vector<std::uint8_t>(300, 7)) + ":" + sealed, zeroKey(),
         Failure::authenticationFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.envelope);
        EXPECT_EQ(failureOf(c.envelope, c.key), c.expected);
    }
    // Shows that the unchanged envelope does open, so the failures above come from the changes
    // made to it.
    EXPECT_EQ(PlannerCrypto::decryptField(good, zeroKey()), "secret notes");
}

TEST(PlannerCrypto, EmptyPlaintextAndIllFormedUTF8Open) {
    const std::vector<std::uint8_t> iv(12, 3);
    EXPECT_EQ(PlannerCrypto::decryptField(PlannerCrypto::encryptField("", zeroKey(), iv), zeroKey()), "");
    // Bytes sealed by another writer that are not UTF-8 read as U+FFFD.
    const std::string raw =
        "a\xFF"
        "b\xE2\x82";
    // `raw` is written as two literals because a hex escape takes in every hex digit that follows,
    // and the 'b' would join "\xFF".
    const std::string envelope = PlannerCrypto::encryptField(raw, zeroKey(), iv);
    // The lone 0xFF becomes one U+FFFD. 0xE2 0x82 is the start of a three-byte sequence, and the
    // pair is replaced by one U+FFFD, not two.
    EXPECT_EQ(PlannerCrypto::decryptField(envelope, zeroKey()), "a\uFFFDb\uFFFD");
}

TEST(PlannerCrypto, FreshNoncesMakeEveryEnvelopeDifferent) {
    const std::string a = PlannerCrypto::encryptField("same", zeroKey());
    const std::string b = PlannerCrypto::encryptField("same", zeroKey());
    // Text and key are equal in both calls, so only the nonce can make the envelopes differ.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 5), "ENC1:");
    EXPECT_EQ(a[21], ':');
    const std::vector<std::uint8_t> iv(12, 9);
    EXPECT_EQ(PlannerCrypto::encryptField("same", zeroKey(), iv), PlannerCrypto::encryptField("same", zeroKey(), iv));
    // An empty nonce is an error, not a request for a fresh one; leaving the argument out is what
    // asks for that.
    EXPECT_THROW((void)PlannerCrypto::encryptField("x", zeroKey(), std::vector<std::uint8_t>{}),
                 PlannerCrypto::CipherError);
    EXPECT_TRUE(PlannerCrypto::randomBytes(0).empty());
    EXPECT_EQ(PlannerCrypto::randomBytes(33).size(), 33u);
}

TEST(PlannerCrypto, FailuresCompareByCase) {
    EXPECT_EQ(Failure(Failure::noKey), Failure(Failure::noKey));
    EXPECT_FALSE(Failure(Failure::noKey) == Failure(Failure::badRecord));
    EXPECT_STREQ(Failure(Failure::authenticationFailed).what(), "authenticationFailed");
}

}  // namespace
}  // namespace morvane
