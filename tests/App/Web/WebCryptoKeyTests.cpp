/*
 * Checks where the WebCrypto master key comes from and what stays on disk: the key file is taken
 * first, then the keychain item, and a generated key is used when neither settles the matter. Each
 * case builds a KeyFixture in its own temporary folder, whose scripted keychain and counting
 * generator record which sources were asked. A new fixture therefore stands for a new launch with
 * an empty cache, while a second masterKey() call on the same fixture is a later request of one
 * process.
 */
#include "App/Web/WebCryptoKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "Platform/PosixFiles.h"
#include "tests/support/fixtures/TemporaryFolder.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

class ScriptedKeychain final : public Keychain {
public:
    // Left at its default, this is the answer that leads to a generated key, as the first-launch
    // test relies on.
    Lookup answer;
    // Mutable because genericPassword is const; atomic because the concurrency test calls
    // masterKey() from two threads.
    mutable std::atomic<int> lookups{0};
    mutable std::string service;
    Lookup genericPassword(const std::string& name) const override {
        ++lookups;
        service = name;
        return answer;
    }
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    // A missing file puts nothing into the stream, so it reads as "" just like an empty one; tests
    // that care about the difference ask fs::exists.
    content << in.rdbuf();
    return content.str();
}
void writeAll(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(file, std::ios::binary) << bytes;
}
unsigned mode(const fs::path& path) {
    struct stat info {};
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; after a
    // failed stat the zeroed info gives mode 0.
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type and keeps the permission and special bits: 0100600 for a regular file
    // becomes 0600.
    return info.st_mode & 07777;
}

struct KeyFixture {
    testsupport::TemporaryFolder temporary;
    fs::path support = temporary.path() / "data" / "Talvor Planner";
    ScriptedKeychain keychain;
    PosixFiles files;
    int generated = 0;
    bool generatorFails = false;
    // Declared last because members are initialised in order: the key takes the folder, keychain
    // and files above, and its generator uses the two fields before it through this.
    WebCryptoKey key{{support, keychain, files, "Talvor Planner", [this]() -> std::optional<std::string> {
                          ++generated;
                          if (generatorFails) return std::nullopt;
                          return WebCryptoKey::randomKey();
                      }}};
    fs::path file() const { return support / "webcrypto-master-key"; }
};

using Status = Keychain::Lookup::Status;

TEST(WebCryptoKey, FirstLaunchMakesAPrivateKeyAndKeepsIt) {
    KeyFixture f;
    const auto first = f.key.masterKey();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 16u);
    EXPECT_EQ(f.keychain.service, "Talvor Planner WebCrypto Master Key");
    EXPECT_EQ(readAll(f.file()), *first);
    EXPECT_EQ(mode(f.file()), 0600u);
    EXPECT_EQ(mode(f.support), 0700u);
    EXPECT_EQ(mode(f.support.parent_path()), 0700u);  // made on the way
    // Later requests of the process use the cached key, even when the file is gone.
    fs::remove(f.file());
    EXPECT_EQ(f.key.masterKey(), first);
    EXPECT_EQ(f.generated, 1);
    EXPECT_FALSE(fs::exists(f.file()));

    // A later launch reads the file.
    KeyFixture g;
    // The second fixture has a folder of its own, so the first key is copied there to play the
    // file an earlier launch left.
    writeAll(g.file(), *first);
    EXPECT_EQ(g.key.masterKey(), first);
    EXPECT_EQ(g.keychain.lookups, 0);
}

TEST(WebCryptoKey, AnExistingFolderKeepsItsMode) {
    KeyFixture f;
    // The mode is then set explicitly, since what create_directories gives depends on the umask.
    fs::create_directories(f.support);
    ::chmod(f.support.c_str(), 0755);
    EXPECT_TRUE(f.key.masterKey());
    EXPECT_EQ(mode(f.support), 0755u);
    EXPECT_EQ(mode(f.file()), 0600u);
}

TEST(WebCryptoKey, FilesAndKeychainItemsDecideTheKey) {
    const std::string key16 = "0123456789abcdef";
    const std::string key32 = key16 + "ghijklmnopqrstuv";
    struct Case {
        const char* name;
        std::optional<std::string> file;  // its content, when there is one
        Keychain::Lookup item;
        std::optional<std::string> expected;
        // False also covers a file that was there but gave no key: it must stay as it was.
        bool written;  // a file holding the key is left behind
    };
    const Case cases[] = {
        {"a 32-byte file is taken whole", key32, {Status::failed, ""}, key32, true},
        {"a 10-byte file gives none, without asking the keychain",
         std::string(10, 'x'),
         {Status::found, key16},
         std::nullopt,
         false},
        {"an item holding the Base64 of 16 bytes",
         std::nullopt,
         {Status::found, "MDEyMzQ1Njc4OWFiY2RlZg=="},
         key16,
         true},
        {"an item of 20 bytes that are not Base64",
         std::nullopt,
         {Status::found, "not base64 !!! 20 b."},
         "not base64 !!! 20 b.",
         true},
        {"an item of 8 bytes", std::nullopt, {Status::found, "12345678"}, std::nullopt, false},
        {"16 Base64 characters that decode to 12 bytes: the text itself",
         std::nullopt,
         {Status::found, "MDEyMzQ1Njc4OWFi"},
         "MDEyMzQ1Njc4OWFi",
         true},
        {"the keychain refuses", std::nullopt, {Status::failed, ""}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyFixture f;
        if (c.file) writeAll(f.file(), *c.file);
        f.keychain.answer = c.item;
        EXPECT_EQ(f.key.masterKey(), c.expected);
        EXPECT_EQ(f.keychain.lookups, c.file ? 0 : 1);
        // Not even an unusable file, an unusable item or a refusal may lead to a new key, which
        // could not decrypt what an older one encrypted.
        EXPECT_EQ(f.generated, 0);
        if (c.written) {
            EXPECT_EQ(readAll(f.file()), *c.expected);
        } else {
            EXPECT_EQ(fs::exists(f.file()), c.file.has_value());
            if (c.file) {
                EXPECT_EQ(readAll(f.file()), *c.file);
            }
        }
        // None is never cached: the next request asks again.
        if (!c.expected) {
            EXPECT_EQ(f.key.masterKey(), std::nullopt);
            EXPECT_EQ(f.keychain.lookups, c.file ? 0 : 2);
        }
    }
}

TEST(WebCryptoKey, FailuresLeaveNothingAndAreRetried) {
    {  // A failing generator.
        KeyFixture f;
        f.generatorFails = true;
        EXPECT_EQ(f.key.masterKey(), std::nullopt);
        EXPECT_FALSE(fs::exists(f.file()));
        f.generatorFails = false;
        EXPECT_TRUE(f.key.masterKey());
        // The counter rises before the generator fails, so one failure and one success make 2.
        EXPECT_EQ(f.generated, 2);
    }
    {  // A file where the folder should be (no reliance on modes: tests may run as root).
        KeyFixture f;
        // Puts a regular file at the folder's own path, so the folder cannot be made until it is
        // removed.
        writeAll(f.support, "in the way");
        EXPECT_EQ(f.key.masterKey(), std::nullopt);
        fs::remove(f.support);
        EXPECT_TRUE(f.key.masterKey());
    }
}

TEST(WebCryptoKey, ConcurrentFirstRequestsMakeOneKey) {
    KeyFixture f;
    // Each thread writes its own element, and both are joined before either is read.
    std::optional<std::string> keys[2];
    std::thread one([&] { keys[0] = f.key.masterKey(); });
    std::thread two([&] { keys[1] = f.key.masterKey(); });
    one.join();
    two.join();
    ASSERT_TRUE(keys[0]);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(f.generated, 1);
    EXPECT_EQ(readAll(f.file()), *keys[0]);
    // One entry means the key file alone: no temporary or second file remains beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.support), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace talvor
