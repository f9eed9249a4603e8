#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Morvane/Crypto/SymmetricKey.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane {

// What one account keeps on this computer between runs, in <root>/accounts/<account>/:
//   cache.json        the document's 17 keys as compact JSON
//   bases.json        {"<key>": "<last agreed field text>", …, "_line.<key>": "<its lineage's tag>", …,
//                      "_crypto": "<key record text>"}
//   pending           the single byte "1" while local edits are unsent
//   device.key        the 32 raw bytes of the master key once this device is unlocked
//   session-push.sig  the signature of the last uploaded study-session push list
// Folders are 0700, files 0600 and replaced atomically, so a reader sees the old or the new
// content, never a mix. Nothing throws after creation: a missing, unreadable or malformed
// file reads as nothing stored, and a failed write is logged as one line (the cache and the
// pending marker also hand the failure back, for the engine to keep and retry).
//
// One store at a time per account folder, across processes too: the store holds an advisory
// lock on the folder for its whole life, so two engines never interleave their writes.
//
// File operations may run on any thread (one lock serialises whole-file reads, writes and
// removals); the bases operations keep an in-memory copy without a lock and belong to one
// thread at a time.
class LocalStore {
public:
    // Receives each log line; the default writes it to the system log.
    using Log = std::function<void(const std::string& line)>;

    // Another store, in this process or another, has the account folder.
    class FolderInUse : public std::runtime_error {
    public:
        explicit FolderInUse(const std::filesystem::path& folder)
            : std::runtime_error("Talvor Planner is already open for this account (" + folder.string() + ").") {}
    };

    // Creates the account folder and any missing folder above it (0700), locks it, and narrows
    // an existing account folder to 0700. Throws std::filesystem::filesystem_error when the
    // folder cannot be made or opened, and FolderInUse, having changed nothing in it, when
    // another store holds it.
    LocalStore(const std::filesystem::path& root, std::string_view uid, Log log = systemLog);
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // $XDG_DATA_HOME, else ~/.local/share, plus "Talvor Planner". Creates nothing.
    [[nodiscard]] static std::filesystem::path defaultRoot();
    // The account folder's name: the identifier's user-perceived characters that start with
    // a letter or number of any script, or are "-" or "_"; "anon" when none is left.
    //   "ab/../c d" -> "abcd", "///" -> "anon"
    [[nodiscard]] static std::string folderName(std::string_view uid);
    static void systemLog(const std::string& line);

    [[nodiscard]] const std::filesystem::path& directory() const noexcept { return directory_; }

    [[nodiscard]] bool hasCache() const;
    // The canonical document keys found in cache.json; none when the file is missing,
    // not JSON or not an object.
    [[nodiscard]] std::optional<PlannerData::Values> loadCache() const;
    // The write's failure (a full disk, a folder gone), or none once the file is in place.
    std::error_code saveCache(const PlannerData& data);

    [[nodiscard]] std::optional<std::string> base(std::string_view key);
    // No text removes the key. Every call rewrites bases.json.
    void setBase(std::string_view key, std::optional<std::string> raw);
    // Several keys in one rewrite of bases.json, none when every key already holds its text.
    using BaseChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;
    void setBases(BaseChanges changes);
    [[nodiscard]] std::optional<std::string> baseCrypto() { return base(kCryptoBase); }
    void setBaseCrypto(std::optional<std::string> raw) { setBase(kCryptoBase, std::move(raw)); }
    // The entry that holds the tag of the lineage a key's base was agreed on.
    [[nodiscard]] static std::string lineageName(std::string_view key) {
        return std::string(kLineagePrefix) + std::string(key);
    }
    // Whether bases.json holds a key's text.
    [[nodiscard]] bool hasStoredBases();
    void clearBases();

    [[nodiscard]] bool pending() const;
    // Setting it: the marker's write failure, as saveCache. Removing it cannot fail.
    std::error_code setPending(bool pending);

    // Exactly 32 bytes, else none (the file stays).
    [[nodiscard]] std::optional<SymmetricKey> loadDeviceKey() const;
    void saveDeviceKey(const SymmetricKey& key);
    void clearDeviceKey();

    [[nodiscard]] std::optional<std::string> sessionPushSignature() const { return readText(kSessionPushFile); }
    void setSessionPushSignature(std::optional<std::string> signature);

    // A text file of the caller's naming inside the account folder. "", ".", ".." and names
    // holding "/" or NUL are refused: reading gives none, writing logs and does nothing.
    [[nodiscard]] std::optional<std::string> string(std::string_view name) const;
    void setString(std::string_view name, std::optional<std::string> text);

    // Forgets bases, pending and the push signature; keeps the cache and the device key.
    void wipeSyncState();
    // Removes the whole account folder. It is not made again: later writes are logged.
    void wipeAll();

    static constexpr std::string_view kCryptoBase = "_crypto";
    static constexpr std::string_view kLineagePrefix = "_line.";

private:
    static constexpr std::string_view kCacheFile = "cache.json";
    static constexpr std::string_view kBasesFile = "bases.json";
    static constexpr std::string_view kPendingFile = "pending";
    static constexpr std::string_view kDeviceKeyFile = "device.key";
    static constexpr std::string_view kSessionPushFile = "session-push.sig";

    std::error_code write(std::span<const std::uint8_t> bytes, std::string_view name);
    std::error_code write(std::string_view text, std::string_view name);
    void writeBases(const JSONObject& bases);
    void remove(std::string_view name);
    [[nodiscard]] std::optional<std::string> read(std::string_view name) const;
    [[nodiscard]] std::optional<std::string> readText(std::string_view name) const;
    JSONObject& loadBasesObject();
    void logWriteFailure(std::string_view name, std::string_view description) const;

    std::filesystem::path directory_;
    int folderLock_ = -1;  // the open account folder, flock'ed
    Log log_;
    mutable std::mutex lock_;
    std::optional<JSONObject> basesCache_;
};

}  // namespace morvane
