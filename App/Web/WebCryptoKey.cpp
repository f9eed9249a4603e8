#include "App/Web/WebCryptoKey.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "App/Web/Base64.h"

namespace talvor {

namespace {

// The stored key is tens of bytes; a larger file is no key of ours.
constexpr std::size_t kLimit = 64 * 1024;

// Makes the folder and its missing parents, those it makes 0700.
bool makeFolders(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (folder.has_parent_path() && folder.parent_path() != folder && !makeFolders(folder.parent_path())) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

WebCryptoKey::WebCryptoKey(Dependencies dependencies)
    : deps_(std::move(dependencies)), file_(deps_.supportFolder / "webcrypto-master-key") {}

std::optional<WebCryptoKey::Bytes> WebCryptoKey::randomKey() {
    Bytes key(kMinimumLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
        return std::nullopt;
    return key;
}

std::optional<WebCryptoKey::Bytes> WebCryptoKey::keyFromItem(const std::string& data) {
    if (auto decoded = decodeBase64Strictly(data); decoded && decoded->size() >= kMinimumLength) return decoded;
    if (data.size() >= kMinimumLength) return data;
    return std::nullopt;
}

std::optional<WebCryptoKey::Bytes> WebCryptoKey::masterKey() {
    const std::lock_guard held(lock_);
    if (cached_) return cached_;
    if (auto stored = deps_.files.read(file_, kLimit); stored && stored->size() >= kMinimumLength) {
        cached_ = std::move(stored);
        return cached_;
    }
    // A short or unreadable file is never replaced, and the keychain is not asked.
    struct stat info {};
    if (::lstat(file_.c_str(), &info) == 0) return std::nullopt;

    std::optional<Bytes> key;
    const Keychain::Lookup item = deps_.keychain.genericPassword(deps_.bundleName + " WebCrypto Master Key");
    switch (item.status) {
        case Keychain::Lookup::Status::failed:
            return std::nullopt;
        case Keychain::Lookup::Status::found:
            key = keyFromItem(item.data);
            if (!key) return std::nullopt;
            break;
        case Keychain::Lookup::Status::noItem:
            key = deps_.newKey();
            if (!key) return std::nullopt;
            break;
    }
    if (!makeFolders(file_.parent_path())) return std::nullopt;
    // The temporary file is private from its start, so nobody else ever could read the key.
    if (deps_.files.writeAtomically(file_, *key)) return std::nullopt;
    if (::chmod(file_.c_str(), 0600) != 0) return std::nullopt;
    cached_ = std::move(key);
    return cached_;
}

}  // namespace talvor
