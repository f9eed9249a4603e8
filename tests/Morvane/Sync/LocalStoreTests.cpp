/*
 * Checks what LocalStore leaves on disk by reading its files directly, and how it reacts to files
 * the tests write without it. The fixture supplies a temporary folder and a log collector, and
 * each store is opened on an account folder below the first and reports into the second. A folder
 * takes one open store at a time, so tests that reopen one hold the store in an optional and reset
 * it first. Failed writes show up as log lines rather than exceptions, which is why an empty log
 * at the end is part of many tests.
 */
#include "Morvane/Sync/LocalStore.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

// A path that can't be read gives 0, which matches none of the expected modes, so a missing file
// fails the check. The mask drops the file type but keeps the set-id and sticky bits, so those
// would show as a difference too.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Writes in place, past the store's own checks and memory. The length comes from the view, so
// invalid UTF-8 and zero bytes reach the file unchanged.
void writeFile(const fs::path& path, std::string_view bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Collects the store's log lines instead of sending them to the system log.
struct LogLines {
    std::vector<std::string> lines;
    // The callback keeps a pointer to this object, which must therefore stay where it is and
    // outlive every store that was given it.
    LocalStore::Log sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

class LocalStoreTest : public ::testing::Test {
protected:
    // Opens the same account folder on every call, so a second call throws while an earlier store
    // is still open.
    LocalStore store() { return LocalStore(folder.path(), "user-1", log.sink()); }
    testsupport::TemporaryFolder folder;
    LogLines log;
};

// The scoped creation mask of one test.
struct Umask {
    // Setting the mask is also how the old one is read. The mask belongs to the whole process, so
    // the destructor puts it back before other tests create files.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

// Dropped characters leave no gap: "ab/../c d" loses its slashes, dots and space and becomes
// "abcd". A uid with nothing left falls back to "anon". The zero byte case gives its length, 3,
// because a plain literal would end after the "a".
TEST(LocalStoreNames, FolderNamesKeepLettersNumbersDashAndUnderscore) {
    const struct {
        std::string uid, name;
    } cases[] = {
        {"ab/../c d", "abcd"},
        {"/// . .", "anon"},
        {"", "anon"},
        {"Xy-_z9", "Xy-_z9"},
        {"\u0436\u0443\u043a-\u65e5\u672c_\u0663", "\u0436\u0443\u043a-\u65e5\u672c_\u0663"},
        {"e\u0301t\u00e9!", "e\u0301t\u00e9"},  // a letter keeps its combining accent
        {"a\u0D4E/b", "ab"},                    // a cluster that carries "/" is dropped whole
        {"a\\b", "ab"},
        {std::string("a\0b", 3), "ab"},
        {"\u00bd\u2163", "\u00bd\u2163"},  // numbers in Unicode's sense
        {"\U0001F600\u200d", "anon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        EXPECT_EQ(LocalStore::folderName(c.uid), c.name);
    }
}

TEST(LocalStoreNames, DefaultRootFollowsTheDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because changing the environment may invalidate the pointer from getenv; after this,
    // `saved` only tells whether the variable was set.
    const std::string old = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(LocalStore::defaultRoot(), fs::path("/data/home/Talvor Planner"));
    ::unsetenv("XDG_DATA_HOME");
    // Without the variable the path depends on the user's home, so only its last two parts are
    // checked.
    EXPECT_EQ(LocalStore::defaultRoot().filename(), "Talvor Planner");
    EXPECT_EQ(LocalStore::defaultRoot().parent_path().filename(), "share");
    if (saved) ::setenv("XDG_DATA_HOME", old.c_str(), 1);
}

TEST_F(LocalStoreTest, FoldersAreOwnerOnlyAndFilesTooWhateverTheMask) {
    // Under mask 0 a folder or file made with default modes would come out open to everyone, and
    // under 022 readable by everyone, so neither mask can produce 0700 and 0600 by itself.
    for (mode_t mask : {mode_t{0}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        const Umask scoped(mask);
        // Each mask needs a root that doesn't exist yet, or the second round would find folders
        // instead of creating them. 022 is 18 in decimal, so the names are root0 and root18.
        const fs::path root = folder.path() / ("root" + std::to_string(mask)) / "deeper";
        LocalStore store(root, "u", log.sink());
        for (fs::path at : {root.parent_path(), root, root / "accounts", root / "accounts" / "u"}) {
            EXPECT_EQ(modeOf(at), 0700u) << at;
        }
        store.saveCache(PlannerData());
        store.setBase("notes", "{}");
        store.setPending(true);
        store.saveDeviceKey(SymmetricKey::generate());
        store.setSessionPushSignature("sig");
        store.setString("extra.txt", "x");
        for (const auto& entry : fs::directory_iterator(store.directory()))
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
    }
    // An existing account folder with wider permissions is narrowed.
    const fs::path wide = folder.path() / "wide" / "accounts" / "v";
    // The mode these folders get depends on the process mask, so the chmod below sets the wide
    // mode explicitly.
    fs::create_directories(wide);
    ::chmod(wide.c_str(), 0755);
    LocalStore narrowed(folder.path() / "wide", "v", log.sink());
    EXPECT_EQ(modeOf(wide), 0700u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LocalStoreTest, CreationFailsWhenTheFolderCannotBeMade) {
    // A plain file stands where the root folder should be, so no folder can be created beneath it.
    // The constructor throws here instead of logging.
    writeFile(folder.path() / "file", "x");
    EXPECT_THROW(LocalStore(folder.path() / "file", "u"), fs::filesystem_error);
}

TEST_F(LocalStoreTest, CacheHoldsTheCanonicalKeysInOrder) {
    LocalStore store = this->store();
    EXPECT_FALSE(store.hasCache());
    EXPECT_FALSE(store.loadCache());
    PlannerData data;
    data.values.clear();
    // "settings" goes in before "classes" but is written after it, and "stray" isn't written at
    // all: the canonical key list decides both order and membership, not the order of insertion.
    data.set("settings", JSONValue(JSONObject{{"theme", "dark"}}));
    data.set("classes", JSONValue(JSONValue::Array{JSONObject{{"id", "c1"}, {"name", "Biology"}}}));
    data.set("stray", JSONValue(1));
    store.saveCache(data);
    EXPECT_TRUE(store.hasCache());
    EXPECT_EQ(readFile(store.directory() / "cache.json"),
              R"({"classes":[{"id":"c1","name":"Biology"}],"settings":{"theme":"dark"}})");
    const auto loaded = store.loadCache();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), 2u);
    EXPECT_EQ(loaded->at("settings"), *data["settings"]);

    // Unknown keys are skipped on reading as well, which leaves one value here.
    writeFile(store.directory() / "cache.json", R"({"notes":{"a":1},"other":true})");
    EXPECT_EQ(store.loadCache()->size(), 1u);
    // Only a JSON object counts as a cache. "{}" loads as present but empty, which callers can
    // tell from a file that doesn't parse or holds another type.
    const struct {
        std::string text;
        bool present;
    } files[] = {{"[]", false}, {"{}", true}, {"{\"notes\":", false}, {"\xFF", false}, {"", false}, {"null", false}};
    for (const auto& c : files) {
        SCOPED_TRACE(c.text);
        writeFile(store.directory() / "cache.json", c.text);
        EXPECT_EQ(store.loadCache().has_value(), c.present);
        EXPECT_EQ(readFile(store.directory() / "cache.json"), c.text);  // a bad file stays as it was
    }
}

// A file replaced by renaming a new one over it gets another inode, so comparing inodes shows
// whether a write took place even when the text is the same. A missing file gives 0.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(LocalStoreTest, BasesKeepTheirOrderAndRewriteTheWholeFile) {
    auto store = std::make_optional<LocalStore>(folder.path(), "user-1", log.sink());
    const fs::path bases = store->directory() / "bases.json";
    EXPECT_FALSE(store->base("notes"));
    EXPECT_FALSE(store->hasStoredBases());
    // The crypto text shares the file with the bases under "_crypto", but doesn't count as a
    // stored base.
    store->setBaseCrypto("{\"v\":1}");
    EXPECT_FALSE(store->hasStoredBases());
    store->setBase("notes", "ENC1:abc:def");
    store->setBase("classes", "[]");
    // Setting an existing key changes its text in place, so "notes" stays ahead of "classes".
    store->setBase("notes", "{}");
    EXPECT_TRUE(store->hasStoredBases());
    EXPECT_EQ(readFile(bases), R"({"_crypto":"{\"v\":1}","notes":"{}","classes":"[]"})");
    store->setBase("notes", std::nullopt);
    EXPECT_EQ(readFile(bases), R"({"_crypto":"{\"v\":1}","classes":"[]"})");
    EXPECT_EQ(store->baseCrypto(), "{\"v\":1}");

    // A batch writes the file once, and not at all when every key already holds its text.
    const ino_t before = inodeOf(bases);
    store->setBases({{"classes", "[]"}, {"notes", std::nullopt}, {"_crypto", "{\"v\":1}"}});
    EXPECT_EQ(inodeOf(bases), before);
    // Entries apply in order: "plan" is added, "classes" removed, "notes" added after "plan", and
    // the second "plan" replaces the first text without moving it.
    store->setBases({{"plan", "[1]"}, {"classes", std::nullopt}, {"notes", "{}"}, {"plan", "[2]"}});
    EXPECT_NE(inodeOf(bases), before);
    EXPECT_EQ(readFile(bases), R"({"_crypto":"{\"v\":1}","plan":"[2]","notes":"{}"})");

    // A fresh store reads the file once; members that are not texts read as absent.
    store.reset();
    writeFile(bases, R"({"notes":5,"plan":"null","3":"x"})");
    auto second = std::make_optional<LocalStore>(folder.path(), "user-1", log.sink());
    EXPECT_FALSE(second->base("notes"));
    EXPECT_EQ(second->base("plan"), "null");
    // The store has already read the file, so this change goes unnoticed, and the next setBase
    // overwrites it from memory.
    writeFile(bases, R"({"plan":"changed"})");
    EXPECT_EQ(second->base("plan"), "null");
    second->setBase("a", "1");
    // The number 5 read as absent but is still carried through the rewrite. The key "3" moves to
    // the front, because integer-like keys are ordered before the others.
    EXPECT_EQ(readFile(bases), R"({"3":"x","notes":5,"plan":"null","a":"1"})");

    second->clearBases();
    EXPECT_FALSE(fs::exists(bases));
    // Clearing leaves the store with an empty set in memory, not an unread one, so it doesn't go
    // back to the file.
    writeFile(bases, R"({"plan":"other writer"})");
    EXPECT_FALSE(second->base("plan"));

    second.reset();
    writeFile(bases, "not json");
    EXPECT_FALSE(this->store().base("plan"));
    EXPECT_TRUE(log.lines.empty());
}

// The second store of a folder, in this process or another, is refused before it changes
// anything; once the first is gone it opens.
TEST_F(LocalStoreTest, OneStorePerAccountFolder) {
    auto first = std::make_optional<LocalStore>(folder.path(), "user-1", log.sink());
    first->saveCache(PlannerData());
    first->setPending(true);
    ::chmod(first->directory().c_str(), 0750);  // a new store would narrow it
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(first->directory())) names.push_back(entry.path().filename());
        // Directory iteration has no defined order, so the names are sorted before two listings
        // are compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> files = listing();
    try {
        LocalStore second(folder.path(), "user-1", log.sink());
        ADD_FAILURE() << "a second store opened the folder";
    } catch (const LocalStore::FolderInUse& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Talvor Planner is already open for this account (" + first->directory().string() + ").");
    }
    // Still 0750, so the refused store gave up before narrowing the folder; the store that opens
    // later does narrow it.
    EXPECT_EQ(modeOf(first->directory()), 0750u);
    EXPECT_EQ(listing(), files);
    LocalStore other(folder.path(), "user-2", log.sink());  // another account's folder is free

    first.reset();
    LocalStore second(folder.path(), "user-1", log.sink());
    EXPECT_TRUE(second.hasCache());
    EXPECT_TRUE(second.pending());
    EXPECT_EQ(modeOf(second.directory()), 0700u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LocalStoreTest, PendingDeviceKeyAndSignatureFiles) {
    LocalStore store = this->store();
    EXPECT_FALSE(store.pending());
    store.setPending(true);
    EXPECT_EQ(readFile(store.directory() / "pending"), "1");
    EXPECT_TRUE(store.pending());
    store.setPending(false);
    // Clearing twice is deliberate: removing a file that is already gone must not log anything.
    store.setPending(false);
    EXPECT_FALSE(fs::exists(store.directory() / "pending"));

    const SymmetricKey key = SymmetricKey::generate();
    store.saveDeviceKey(key);
    EXPECT_EQ(fs::file_size(store.directory() / "device.key"), 32u);
    EXPECT_EQ(store.loadDeviceKey(), key);
    // A key file is exactly 32 bytes, so the sizes just beside that and an empty file read as no
    // key. The rejected file is kept, not deleted.
    for (std::size_t size : {0, 31, 33}) {
        writeFile(store.directory() / "device.key", std::string(size, 'k'));
        EXPECT_FALSE(store.loadDeviceKey()) << size;
        EXPECT_TRUE(fs::exists(store.directory() / "device.key"));
    }
    store.clearDeviceKey();
    EXPECT_FALSE(fs::exists(store.directory() / "device.key"));

    EXPECT_FALSE(store.sessionPushSignature());
    // An empty signature is a value of its own, stored as an empty file; only nullopt removes the
    // file.
    store.setSessionPushSignature("");
    EXPECT_EQ(fs::file_size(store.directory() / "session-push.sig"), 0u);
    EXPECT_EQ(store.sessionPushSignature(), "");
    store.setSessionPushSignature(std::nullopt);
    EXPECT_FALSE(store.sessionPushSignature());
    // An invalid byte is replaced with U+FFFD here, whereas the cache treats such a file as
    // absent.
    writeFile(store.directory() / "session-push.sig", "a\xFF");
    EXPECT_EQ(store.sessionPushSignature(), "a\uFFFD");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LocalStoreTest, NamedTextFilesStayInsideTheAccountFolder) {
    LocalStore store = this->store();
    store.setString("notes.txt", "caf\u00e9");
    EXPECT_EQ(store.string("notes.txt"), "caf\u00e9");
    store.setString("notes.txt", std::nullopt);
    EXPECT_FALSE(store.string("notes.txt"));
    const std::string_view names[] = {"", ".", "..", "../escape", "a/b", std::string_view("a\0b", 3)};
    for (std::string_view name : names) {
        SCOPED_TRACE(name);
        store.setString(name, "x");
        EXPECT_FALSE(store.string(name));
    }
    EXPECT_FALSE(fs::exists(store.directory().parent_path() / "escape"));
    // Each of the six names is both written and read, yet there are six lines: only the refused
    // writes log. Index 3 is therefore the fourth name, "../escape".
    EXPECT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[3], "Talvor Planner: couldn't write ../escape: not a plain file name");
}

TEST_F(LocalStoreTest, WipesForgetSyncStateOrEverything) {
    LocalStore store = this->store();
    store.saveCache(PlannerData());
    store.saveDeviceKey(SymmetricKey::generate());
    store.setBase("notes", "{}");
    store.setPending(true);
    store.setSessionPushSignature("sig");
    // Drops the bases, the pending mark and the push signature, but keeps the cache and the device
    // key.
    store.wipeSyncState();
    EXPECT_TRUE(store.hasCache());
    EXPECT_TRUE(store.loadDeviceKey());
    EXPECT_FALSE(store.pending());
    EXPECT_FALSE(store.sessionPushSignature());
    EXPECT_FALSE(store.base("notes"));
    EXPECT_FALSE(fs::exists(store.directory() / "bases.json"));

    store.wipeAll();
    EXPECT_FALSE(fs::exists(store.directory()));
    EXPECT_TRUE(log.lines.empty());
    // Saving doesn't bring the folder back after wipeAll, so the write fails and is logged.
    store.saveCache(PlannerData());
    EXPECT_FALSE(fs::exists(store.directory()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Talvor Planner: couldn't write cache.json: No such file or directory");
    EXPECT_FALSE(store.loadCache());
}

TEST_F(LocalStoreTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    if (::geteuid() == 0) {
        // Root writes through folder permissions: make the target a folder instead, which
        // no rename can replace.
        LocalStore store = this->store();
        fs::create_directory(store.directory() / "session-push.sig");
        // The rename is the step that fails here, so any temporary file already written has to be
        // removed again.
        store.setSessionPushSignature("new");
        EXPECT_TRUE(fs::is_directory(store.directory() / "session-push.sig"));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].starts_with("Talvor Planner: couldn't write session-push.sig: ")) << log.lines[0];
    } else {
        LocalStore store = this->store();
        store.setSessionPushSignature("old");
        ::chmod(store.directory().c_str(), 0500);
        // With mode 0500 the folder can still be searched, but entries can't be added or replaced.
        // The mode is restored afterwards so that the temporary folder can be cleaned up.
        store.setSessionPushSignature("new");
        ::chmod(store.directory().c_str(), 0700);
        EXPECT_EQ(store.sessionPushSignature(), "old");
        ASSERT_EQ(log.lines.size(), 1u);
    }
    // The one entry is session-push.sig, a folder in the root branch and a file in the other. The
    // count catches a leftover under any name, not just one starting with a dot.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.path() / "accounts" / "user-1")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// Writers replace files while readers loop: every read is one whole version.
TEST_F(LocalStoreTest, ReadersNeverSeeAPartialFile) {
    LocalStore store = this->store();
    // Letter and length both name the writer: writer 2 in round 10 gives 20,000 + 2,000 + 3 =
    // 22,003 bytes of "c". The reader undoes this: 2,003 / 1000 is 2, which matches "c", and the
    // remainder 3 is below 7.
    const auto version = [](int writer, int round) {
        return std::string(20'000 + writer * 1000 + round % 7, static_cast<char>('a' + writer));
    };
    // Written before any thread starts, so the reader can treat a missing file as a failure.
    store.setString("shared.txt", version(0, 0));
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0, reads = 0;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 4; ++writer) {
        // `writer` is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, writer] {
            for (int round = 0; round < 60; ++round) store.setString("shared.txt", version(writer, round));
        });
    }
    std::thread reader([&] {
        while (!done) {
            const auto text = store.string("shared.txt");
            ++reads;
            // The size test has to come before the subtractions, which are unsigned and would wrap
            // for a text under 20,000 bytes.
            const bool whole = text && !text->empty() && text->find_first_not_of((*text)[0]) == std::string::npos &&
                               text->size() >= 20'000 &&
                               static_cast<int>((text->size() - 20'000) / 1000) == (*text)[0] - 'a' &&
                               (text->size() - 20'000) % 1000 < 7;
            if (!whole) {
                ++torn;
            }
        }
    });
    // The reader is told to stop only after all writers have finished, so it keeps reading
    // throughout their writes.
    for (auto& thread : threads) thread.join();
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);
    EXPECT_TRUE(log.lines.empty());
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(store.directory())) {
        (void)entry;
        ++entries;
    }
    // The store is still open at this point, so the count also shows that its lock adds no file to
    // the folder.
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace morvane
