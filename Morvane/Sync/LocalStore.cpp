#include "Morvane/Sync/LocalStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

bool keepsCluster(const icu::UnicodeString& cluster) {
    if (cluster == u"-" || cluster == u"_") return true;
    // A cluster can carry a path separator behind a letter (U+0D4E then "/"): never keep one.
    if (cluster.indexOf(u'/') >= 0 || cluster.indexOf(u'\\') >= 0 || cluster.indexOf(char16_t(0)) >= 0) return false;
    const UChar32 first = cluster.char32At(0);
    return u_hasBinaryProperty(first, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Makes every missing folder down to `path` with 0700 (the creation mask can only narrow it).
void makeFolders(const fs::path& path) {
    std::vector<fs::path> missing;
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        std::error_code error;
        if (fs::exists(at, error)) break;
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), kFolderMode) != 0 && errno != EEXIST) {
            throw fs::filesystem_error("couldn't create the folder", *it,
                                       std::error_code(errno, std::generic_category()));
        }
    }
    if (!fs::is_directory(path)) {
        throw fs::filesystem_error("couldn't create the folder", path,
                                   std::make_error_code(std::errc::not_a_directory));
    }
}

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

LocalStore::LocalStore(const fs::path& root, std::string_view uid, Log log)
    : directory_(root / "accounts" / folderName(uid)), log_(std::move(log)) {
    makeFolders(directory_);
    folderLock_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderLock_ < 0) {
        throw fs::filesystem_error("couldn't open the folder", directory_,
                                   std::error_code(errno, std::generic_category()));
    }
    // The lock goes with the open folder: a process that ends, however it ends, lets it go.
    if (::flock(folderLock_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(folderLock_);
        if (error == EWOULDBLOCK) throw FolderInUse(directory_);
        throw fs::filesystem_error("couldn't lock the folder", directory_,
                                   std::error_code(error, std::generic_category()));
    }
    ::chmod(directory_.c_str(), kFolderMode);  // also narrows a folder that was already there
}

LocalStore::~LocalStore() {
    ::close(folderLock_);
}

std::string LocalStore::folderName(std::string_view uid) {
    const icu::UnicodeString units = icusupport::unicodeString(uid);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without segmentation every account would share the fallback folder: fail instead.
    if (U_FAILURE(status) || !clusters) icusupport::missingData("the character break iterator", status);
    std::string name;
    clusters->setText(units);
    for (std::int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        const icu::UnicodeString cluster(units, start, end - start);
        if (keepsCluster(cluster)) cluster.toUTF8String(name);
    }
    return name.empty() ? "anon" : name;
}

fs::path LocalStore::defaultRoot() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return fs::path(data) / "Talvor Planner";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : "/";
    }
    return fs::path(home) / ".local" / "share" / "Talvor Planner";
}

void LocalStore::systemLog(const std::string& line) {
    ::syslog(LOG_ERR, "%s", line.c_str());
}

void LocalStore::logWriteFailure(std::string_view name, std::string_view description) const {
    std::string line = "Talvor Planner: couldn't write ";
    line += name;
    line += ": ";
    line += description;
    if (log_) log_(line);
}

std::error_code LocalStore::write(std::string_view text, std::string_view name) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), name);
}

std::error_code LocalStore::write(std::span<const std::uint8_t> bytes, std::string_view name) {
    const std::lock_guard guard(lock_);
    const fs::path target = directory_ / name;
    std::string temporary = (directory_ / ("." + std::string(name) + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());  // 0600 from the start
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        for (std::size_t done = 0; done < bytes.size() && error == 0;) {
            const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (written < 0) {
                if (errno != EINTR) error = errno;
            } else {
                done += static_cast<std::size_t>(written);
            }
        }
        if (error == 0 && ::fchmod(fd, kFileMode) != 0) error = errno;
        if (error == 0 && ::fsync(fd) != 0) error = errno;
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
        if (error != 0) ::unlink(temporary.c_str());
    }
    if (error == 0 && ::chmod(target.c_str(), kFileMode) != 0) error = errno;
    if (error == 0) return {};
    logWriteFailure(name, std::strerror(error));
    return std::error_code(error, std::generic_category());
}

void LocalStore::remove(std::string_view name) {
    const std::lock_guard guard(lock_);
    ::unlink((directory_ / name).c_str());
}

std::optional<std::string> LocalStore::read(std::string_view name) const {
    const std::lock_guard guard(lock_);
    const int fd = ::open((directory_ / name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

std::optional<std::string> LocalStore::readText(std::string_view name) const {
    auto bytes = read(name);
    if (!bytes) return std::nullopt;
    return text::decodeUTF8(*bytes);
}

bool LocalStore::hasCache() const {
    return ::access((directory_ / kCacheFile).c_str(), F_OK) == 0;
}

std::optional<PlannerData::Values> LocalStore::loadCache() const {
    const auto text = readText(kCacheFile);
    if (!text) return std::nullopt;
    const std::optional<JSONValue> parsed = JSONParser::parseOrNothing(*text);
    if (!parsed) return std::nullopt;
    const auto object = parsed->objectValue();
    if (!object) return std::nullopt;
    PlannerData::Values values;
    for (std::string_view key : PlannerData::keys) {
        if (auto value = (*object)[key]) values.emplace(std::string(key), *value);
    }
    return values;
}

std::error_code LocalStore::saveCache(const PlannerData& data) {
    JSONObject object;
    for (std::string_view key : PlannerData::keys) {
        if (auto value = data[key]) object.set(key, *value);
    }
    std::string text;
    JSONWriter::write(JSONValue(std::move(object)), text);
    return write(text, kCacheFile);
}

JSONObject& LocalStore::loadBasesObject() {
    if (basesCache_) return *basesCache_;
    JSONObject bases;
    if (const auto text = readText(kBasesFile)) {
        if (std::optional<JSONValue> parsed = JSONParser::parseOrNothing(*text)) {
            if (auto object = std::move(*parsed).objectValue()) bases = std::move(*object);
        }
    }
    return basesCache_.emplace(std::move(bases));
}

std::optional<std::string> LocalStore::base(std::string_view key) {
    const auto member = loadBasesObject()[key];
    if (!member || !member->stringValue()) return std::nullopt;
    return *member->stringValue();
}

void LocalStore::setBase(std::string_view key, std::optional<std::string> raw) {
    JSONObject& bases = loadBasesObject();
    if (raw) {
        bases.set(key, JSONValue(std::move(*raw)));
    } else {
        bases.removeValue(key);
    }
    writeBases(bases);
}

void LocalStore::setBases(BaseChanges changes) {
    JSONObject& bases = loadBasesObject();
    bool changed = false;
    for (auto& [key, raw] : changes) {
        const auto member = bases[key];
        const auto stored = member ? member->stringValue() : OptionalRef<const std::string>();
        if (raw) {
            if (stored && *stored == *raw) continue;
            bases.set(key, JSONValue(std::move(*raw)));
        } else {
            if (!member) continue;
            bases.removeValue(key);
        }
        changed = true;
    }
    if (changed) writeBases(bases);
}

void LocalStore::writeBases(const JSONObject& bases) {
    std::string text;
    JSONWriter::write(JSONValue(bases), text);
    write(text, kBasesFile);
}

bool LocalStore::hasStoredBases() {
    for (const auto& [key, value] : loadBasesObject()) {
        if (key != kCryptoBase && !key.starts_with(kLineagePrefix)) return true;
    }
    return false;
}

void LocalStore::clearBases() {
    basesCache_.emplace();
    remove(kBasesFile);
}

bool LocalStore::pending() const {
    return ::access((directory_ / kPendingFile).c_str(), F_OK) == 0;
}

std::error_code LocalStore::setPending(bool pending) {
    if (pending) return write("1", kPendingFile);
    remove(kPendingFile);
    return {};
}

std::optional<SymmetricKey> LocalStore::loadDeviceKey() const {
    auto bytes = read(kDeviceKeyFile);
    if (!bytes) return std::nullopt;
    auto key = SymmetricKey::fromBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    OPENSSL_cleanse(bytes->data(), bytes->size());
    return key;
}

void LocalStore::saveDeviceKey(const SymmetricKey& key) {
    write(key.bytes(), kDeviceKeyFile);
}

void LocalStore::clearDeviceKey() {
    remove(kDeviceKeyFile);
}

void LocalStore::setSessionPushSignature(std::optional<std::string> signature) {
    if (signature) {
        write(*signature, kSessionPushFile);
    } else {
        remove(kSessionPushFile);
    }
}

std::optional<std::string> LocalStore::string(std::string_view name) const {
    if (!isPlainFileName(name)) return std::nullopt;
    return readText(name);
}

void LocalStore::setString(std::string_view name, std::optional<std::string> text) {
    if (!isPlainFileName(name)) {
        logWriteFailure(text::decodeUTF8(name), "not a plain file name");
        return;
    }
    if (text) {
        write(*text, name);
    } else {
        remove(name);
    }
}

void LocalStore::wipeSyncState() {
    basesCache_.emplace();
    remove(kBasesFile);
    remove(kPendingFile);
    remove(kSessionPushFile);
}

void LocalStore::wipeAll() {
    basesCache_.emplace();
    const std::lock_guard guard(lock_);
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

}  // namespace morvane
