// Saving on this computer when the disk is full or the folder is unwritable: the edit stays
// marked, the owner is told, and the save is tried again until it lands.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// A small tmpfs mounted over a folder for one test (as root), detached at the end even with
// files still open on it.
class SmallDisk {
public:
    explicit SmallDisk(fs::path at) : at_(std::move(at)) {
        if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0) {
            throw std::runtime_error(std::string("couldn't mount a tmpfs (the test runs as root): ") +
                                     std::strerror(errno));
        }
    }
    ~SmallDisk() { ::umount2(at_.c_str(), MNT_DETACH); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Writes a filler file until not one more byte fits.
    void fill() {
        const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {}
        while (::write(fd, "x", 1) > 0) {}
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    void free() { fs::remove(at_ / "filler"); }

private:
    fs::path at_;
};

TEST(SyncEngineLocalSave, AFailedSaveIsShownKeptAndWrittenOnceItCanBe) {
    const struct Case {
        const char* name;
        const char* reason;
        bool onSmallDisk;
        std::function<void(Device&, std::optional<SmallDisk>&)> breakSaving, mendSaving;
    } cases[] = {
        {"a full disk", "No space left on device", true, [](Device&, std::optional<SmallDisk>& disk) { disk->fill(); },
         [](Device&, std::optional<SmallDisk>& disk) { disk->free(); }},
        // Root writes through folder permissions: a file stands where the folder should be.
        {"a file in place of the folder", "Not a directory", false,
         [](Device& device, std::optional<SmallDisk>&) {
             fs::rename(device.accountFolder(), device.folder() / "aside");
             std::ofstream(device.accountFolder()) << "x";
         },
         [](Device& device, std::optional<SmallDisk>&) {
             fs::remove(device.accountFolder());
             fs::rename(device.folder() / "aside", device.accountFolder());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        std::optional<SmallDisk> disk;
        if (c.onSmallDisk) {
            device.engine.reset();
            device.store.reset();
            disk.emplace(device.folder());
            device.reopen();
        }
        rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1","name":"Biology"}])")}});
        ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        rig.cloud->setOffline(true);

        c.breakSaving(device, disk);
        device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
        ASSERT_TRUE(device.engine->lastError());
        const std::string shown = device.engine->lastError()->what();
        EXPECT_NE(shown.find("couldn't be saved on this computer"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_TRUE(device.engine->hasUnsentChanges());
        // The flush that finds no network does not hide it.
        rig.loop.advance(1s);
        EXPECT_EQ(device.engine->status(), Status::offline);
        EXPECT_EQ(device.engine->lastError()->what(), shown);

        c.mendSaving(device, disk);
        rig.loop.advance(5s);  // the retry saves first
        EXPECT_EQ(device.engine->lastError(), std::optional(kOffline));
        EXPECT_TRUE(device.store->pending());
        const auto cached = device.store->loadCache();
        ASSERT_TRUE(cached && cached->contains("notes"));
        EXPECT_EQ(compact(cached->at("notes")), R"({"n":1})");

        device.reopen();
        rig.cloud->setOffline(false);
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        rig.loop.advance(1s);
        EXPECT_EQ(openedField(rig.cloud->document(), "notes"), R"({"n":1})");
        EXPECT_EQ(device.engine->status(), Status::synced);
    }
}

}  // namespace
}  // namespace morvane
