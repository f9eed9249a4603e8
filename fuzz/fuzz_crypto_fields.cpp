// Reads arbitrary bytes as a sealed field and as a key record. Reading must either give
// text or fail with one of its own failures, and a record must answer every question
// without throwing (a tampered round count is refused before any derivation).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/JSON/JSONParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const SymmetricKey key = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 1));
    try {
        const std::string opened = PlannerCrypto::decryptField(text, key);
        if (!PlannerCrypto::isEncrypted(text) && opened != text) std::abort();
    } catch (const PlannerCrypto::Failure&) {}
    (void)PlannerCrypto::forgivingBase64(text);
    (void)PlannerCrypto::normalizeRecoveryCode(text);
    JSONValue json;
    try {
        json = JSONParser::parse(text);
    } catch (const JSONParseError&) {
        return 0;
    }
    const auto record = CryptoRecord::from(json);
    if (!record) return 0;
    (void)record->saltBytes();
    (void)record->wrapped(CryptoRecord::Which::passphrase);
    (void)record->isUsable();
    // Derivations are slow by design: only cheap counts are run.
    if (record->iterations() <= 2) {
        (void)record->unlock("secret", CryptoRecord::Which::passphrase);
        (void)record->unlock("abcde-fghjk", CryptoRecord::Which::recovery);
    }
    return 0;
}
