#include "App/Web/WebCryptoKey.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "App/Web/Base64.h"

namespace talvor {

namespace {

// The whole file; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            content.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return content;
}

// Makes the folder and its missing parents, those it makes 0700.
bool makeFolders(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (folder.has_parent_path() && folder.parent_path() != folder && !makeFolders(folder.parent_path())) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::chmod(folder.c_str(), 0700) == 0;
}

// Writes through a private temporary file renamed into place, so that a reader never sees
// part of a key and nobody else ever could read it.
bool writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::string temporary = (file.parent_path() / ".webcrypto-master-key.XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool written = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (written && done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno != EINTR) {
            written = false;
        }
    }
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temporary.c_str(), file.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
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
    if (auto stored = readFile(file_); stored && stored->size() >= kMinimumLength) {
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
    if (!writeAtomically(file_, *key)) return std::nullopt;
    if (::chmod(file_.c_str(), 0600) != 0) return std::nullopt;
    cached_ = std::move(key);
    return cached_;
}

}  // namespace talvor
