/*
 * Seals text fields into printable envelopes and opens them again, with the base64 and random
 * bytes this needs. An envelope is the prefix, the nonce in base64, a colon, and the ciphertext
 * with its tag in base64. Text without the prefix counts as plain and passes through decryption
 * unchanged, so sealed and unsealed fields can be read by the same call. Unreadable envelopes, a
 * missing key and a failed tag are told apart by the Failure thrown.
 */
#include "Morvane/Crypto/PlannerCrypto.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <openssl/rand.h>

#include "Morvane/Crypto/AESGCM.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"

namespace morvane::PlannerCrypto {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a standard base64 character, or -1.
constexpr std::array<std::int8_t, 256> kSextets = [] {
    std::array<std::int8_t, 256> table{};
    // Zero is the value of 'A', so characters outside the alphabet need a different mark.
    table.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

const char* Failure::what() const noexcept {
    switch (case_) {
        case malformedEnvelope:
            return "malformedEnvelope";
        case noKey:
            return "noKey";
        case authenticationFailed:
            return "authenticationFailed";
        case badRecord:
            return "badRecord";
    }
    return "unknown";
}

// Looks at the prefix alone: a damaged envelope still counts as encrypted, and no text does not.
bool isEncrypted(std::optional<std::string_view> text) {
    return text && text->starts_with(prefix);
}

std::string encryptField(std::string_view plaintext, const SymmetricKey& key) {
    // Drawn anew for each field, since two texts sealed with one key and nonce would reveal how
    // they differ.
    const Bytes iv = randomBytes(12);
    return encryptField(plaintext, key, iv);
}

// Five bytes of text become 21 with the tag, hence 28 base64 characters after the colon; a 12-byte
// nonce takes 16 before it.
std::string encryptField(std::string_view plaintext, const SymmetricKey& key, std::span<const std::uint8_t> iv) {
    const auto sealed = AESGCM::seal(key, iv, bytesOf(plaintext));
    if (!sealed) throw CipherError("AES-GCM refused a nonce of " + std::to_string(iv.size()) + " bytes");
    std::string envelope(prefix);
    envelope += base64(iv);
    envelope += ':';
    envelope += base64(*sealed);
    return envelope;
}

std::string decryptField(std::string_view text, const SymmetricKey& key) {
    if (!text.starts_with(prefix)) return std::string(text);
    const std::string_view rest = text.substr(prefix.size());
    // A colon is not a base64 character, so the first one is the separator; a second would make
    // the decoding of the rest fail.
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) throw Failure(Failure::malformedEnvelope);
    const auto iv = forgivingBase64(rest.substr(0, colon));
    const auto sealed = forgivingBase64(rest.substr(colon + 1));
    // Exactly 16 bytes are allowed, being the tag of an empty text. An empty nonce is caught here
    // because open() would refuse it just as it does a wrong tag, and the failure would be
    // misnamed.
    if (!iv || !sealed || iv->empty() || sealed->size() < AESGCM::tagSize) throw Failure(Failure::malformedEnvelope);
    auto plaintext = AESGCM::open(key, *iv, *sealed);
    if (!plaintext) throw Failure(Failure::authenticationFailed);
    const AESGCM::WipedBytes wiped{std::move(*plaintext)};
    return text::decodeUTF8(std::string_view(reinterpret_cast<const char*>(wiped.bytes.data()), wiped.bytes.size()));
}

std::string decryptField(std::string_view text, const std::optional<SymmetricKey>& key) {
    if (!text.starts_with(prefix)) return std::string(text);
    // Checked after the prefix, so plain text needs no key, and before parsing, so a damaged
    // envelope without a key reports noKey.
    if (!key) throw Failure(Failure::noKey);
    return decryptField(text, *key);
}

std::optional<Bytes> forgivingBase64(std::string_view text) {
    std::string data;
    data.reserve(text.size());
    for (char c : text) {
        if (!ascii::isURLSpace(c)) data += c;
    }
    // Padding is taken off only when it completes a group of four: "QQ==" decodes to one byte,
    // while in "QQ=" the sign stays and is refused below as a foreign character.
    if (data.size() % 4 == 0) {
        if (data.ends_with("==")) {
            data.resize(data.size() - 2);
        } else if (data.ends_with('=')) {
            data.pop_back();
        }
    }
    // One character left over carries 6 bits, too few for a byte.
    if (data.size() % 4 == 1) return std::nullopt;
    Bytes out;
    out.reserve(data.size() / 4 * 3 + 2);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : data) {
        const std::int8_t sextet = kSextets[static_cast<unsigned char>(c)];
        if (sextet < 0) return std::nullopt;
        // Old bits move up and out of the 32, which does no harm, as at most 12 are still wanted
        // and the cast to a byte cuts off the rest. "QUI" has the values 16, 20, 8: after two
        // characters 1044 >> 4 gives 65, after the third 66824 >> 2 cut to a byte gives 66, and 2
        // bits remain.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(sextet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    // Bits left over at the end (from a group of 2 or 3 characters) are dropped, as atob does.
    return out;
}

std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 16 bytes need 24 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    // One byte left gives two characters and "==", two give three and "=". The byte 65 becomes
    // "QQ==": its top 6 bits are 16, and its low 2 bits followed by zeros are 16 again.
    if (const std::size_t left = bytes.size() - i; left > 0) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (left == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void fillRandom(std::span<std::uint8_t> out) {
    for (std::size_t done = 0; done < out.size();) {
        // RAND_bytes takes its count as an int, so large buffers are filled in pieces that fit.
        const std::size_t piece = std::min<std::size_t>(out.size() - done, 1 << 20);
        if (RAND_bytes(out.data() + done, static_cast<int>(piece)) != 1) {
            std::fputs("Talvor Planner: the secure random source failed\n", stderr);
            // Returning would leave the buffer predictable, and callers use it for keys and nonces
            // without a check.
            std::abort();
        }
        done += piece;
    }
}

Bytes randomBytes(std::size_t count) {
    Bytes bytes(count);
    fillRandom(bytes);
    return bytes;
}

}  // namespace morvane::PlannerCrypto
