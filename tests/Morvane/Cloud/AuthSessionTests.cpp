/*
 * Checks how a session reads a claim from its ID token, when it asks for a refresh and how it
 * survives being saved as JSON. token() and base64URL() build the dotted tokens that the claim
 * test reads. The expiry is in milliseconds in the object, and in seconds less 978307200 in the
 * saved form, so the round trip and the last check both pass through that conversion.
 */
#include "Morvane/Cloud/AuthSession.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"

namespace morvane {
namespace {

std::string base64URL(std::string_view bytes) {
    constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Only the lowest "count" bits still matter. At most 4 are left from the byte before, so there
    // are never more than 12, and older ones may run off the top.
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up could be negative as a char, and its sign bits
        // would overwrite the earlier ones.
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 6) out += kDigits[(bits >> (count -= 6)) & 63];
    }
    // The 2 or 4 bits left are filled up with zeros on the right: "A" (0x41) gives digit 16, then
    // its last bits 01 become 010000, 16 again, hence "QQ".
    if (count > 0) out += kDigits[(bits << (6 - count)) & 63];
    return out;  // unpadded, as tokens carry it
}

std::string token(std::string_view payload) {
    return "eyJhbGciOiJub25lIn0." + base64URL(payload) + ".sig";
}

TEST(AuthSession, Claims) {
    struct Case {
        std::string token;
        std::optional<double> value;
    };
    // Numbers, strings that read as numbers, and booleans (as 1 or 0) give a value. A payload that
    // is not an object, or a piece that does not decode, gives none instead of an error.
    const Case cases[] = {
        {token(R"({"auth_time":1700000000})"), 1700000000},
        {token(R"({"auth_time":"1700000001"})"), 1700000001},
        {token(R"({"auth_time":true})"), 1},
        {token(R"({"auth_time":false})"), 0},
        {token(R"({"auth_time":"soon"})"), std::nullopt},
        {token(R"({"auth_time":null})"), std::nullopt},
        {token(R"({"auth_time":[1]})"), std::nullopt},
        {token(R"({"other":1})"), std::nullopt},
        {token(R"([1,2])"), std::nullopt},
        {token("not json"), std::nullopt},
        // URL-safe digits "-" and "_", no padding: node's Buffer gives this text for {auth_time:5,x:">>>?"}.
        {"h.eyJhdXRoX3RpbWUiOjUsIngiOiI-Pj4_In0.s", 5},
        {"no dot at all", std::nullopt},
        {"h.A.s", std::nullopt},     // one digit: length 1 mod 4 cannot decode
        {"h.e$$$.s", std::nullopt},  // not Base64
        {"h", std::nullopt},
        {"", std::nullopt},
        {"h." + base64URL(R"({"auth_time":7})"), 7},  // two pieces are enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(AuthSession::claim("auth_time", c.token), c.value);
    }
    AuthSession session;
    session.idToken = token(R"({"auth_time":"12.5"})");
    EXPECT_EQ(session.authTime(), 12.5);
}

TEST(AuthSession, RefreshMargin) {
    AuthSession session;
    // The margin is 300'000 ms, five minutes before the expiry; with exactly five minutes left no
    // refresh is needed yet.
    session.expiresAt = 1'000'000'000;
    EXPECT_TRUE(session.needsRefresh(session.expiresAt - 299'000));
    EXPECT_FALSE(session.needsRefresh(session.expiresAt - 300'000));
    EXPECT_TRUE(session.needsRefresh(session.expiresAt + 1));
}

TEST(AuthSession, SavedFormRoundTripsAndIsStrict) {
    const AuthSession full{"u1",      "a@b.co",          "Ada", "google.com", "id.tok.en",
                           "refresh", 1'800'000'000'500, true,  "https://pic"};
    const JSONValue json = full.toJSON();
    // 1'800'000'000'500 ms is 1800000000.5 s and is saved as 821692800.5, so the fraction of a
    // second is kept.
    EXPECT_EQ((*json["expiresAt"]).numberValue(), 1'800'000'000.5 - 978307200);
    EXPECT_EQ(AuthSession::fromJSON(json), full);
    AuthSession bare = full;
    bare.email.reset();
    bare.displayName.reset();
    bare.photoURL.reset();
    std::string text;
    JSONWriter::write(bare.toJSON(), text);
    EXPECT_EQ(text.find("email"), std::string::npos);
    EXPECT_EQ(AuthSession::fromJSON(JSONParser::parse(text)), bare);

    // Each object has one thing wrong: a required member is missing, or a member has the wrong
    // type. Text is not taken for a number here, unlike in claim(), nor 0 for false.
    const char* unreadable[] = {
        R"({"provider":"p","idToken":"i","refreshToken":"r","expiresAt":1,"emulator":false})",
        R"({"uid":"u","provider":"p","idToken":"i","refreshToken":"r","expiresAt":"1","emulator":false})",
        R"({"uid":"u","provider":"p","idToken":"i","refreshToken":"r","expiresAt":1})",
        R"({"uid":"u","provider":"p","idToken":"i","refreshToken":"r","expiresAt":1,"emulator":0})",
        R"({"uid":7,"provider":"p","idToken":"i","refreshToken":"r","expiresAt":1,"emulator":false})",
        R"({"uid":"u","provider":"p","idToken":"i","refreshToken":"r","expiresAt":1,"emulator":false,"email":3})",
        R"([])",
    };
    for (const char* input : unreadable) {
        SCOPED_TRACE(input);
        EXPECT_FALSE(AuthSession::fromJSON(JSONParser::parse(input)));
    }
    // A null in an optional member counts as absent, while the number 3 above makes the whole
    // session unreadable.
    const auto withNulls = AuthSession::fromJSON(JSONParser::parse(
        R"({"uid":"u","provider":"p","idToken":"i","refreshToken":"r","expiresAt":0,"emulator":false,"email":null})"));
    ASSERT_TRUE(withNulls);
    EXPECT_FALSE(withNulls->email);
    EXPECT_EQ(withNulls->expiresAt, 978307200000.0);
}

}  // namespace
}  // namespace morvane
