#include "App/Features/FloatingTimer/AlbumArt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/services/FakeImageDecoder.h"
#include "tests/support/services/FaultProxy.h"

// The music row's artwork: which addresses are read at all, that nothing hostile behind one
// holds the loop or a worker for good, and that each address is read once.
namespace talvor {
namespace {

using morvane::MainLoop;
using testsupport::FaultProxy;

struct ArtFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::FakeImageDecoder decoder;
    int loads = 0;
    testsupport::TemporaryFolder folder;
    std::optional<AlbumArt> art;

    explicit ArtFixture(std::chrono::milliseconds timeLimit = AlbumArt::kTimeLimit) {
        art.emplace(
            decoder, [this] { ++loads; }, morvane::HTTPClient::sharedSession(), timeLimit);
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // The picture once the address's one load has ended.
    std::shared_ptr<const Picture> loaded(const std::string& address) {
        EXPECT_EQ(art->picture(address), nullptr) << "a first ask only starts the load";
        loop.runUntilIdle();
        return art->picture(address);
    }
};

TEST(AlbumArt, OnlyALocalFileAddressNamesAPath) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///home/ann/Music/cover%20art.jpg", "/home/ann/Music/cover art.jpg"},
        {"file://localhost/tmp/a.png", "/tmp/a.png"},
        {"file:///tmp/a.png?size=large#top", "/tmp/a.png"},
        {"file:///tmp/%E2%99%AA.png", "/tmp/\u266A.png"},
        {"file://otherhost/tmp/a.png", std::nullopt},
        {"file:/tmp/a.png", std::nullopt},
        {"file:///tmp/a%00.png", std::nullopt},
        {"FILE:///tmp/a%2.png", "/tmp/a%2.png"},
        {"/tmp/a.png", std::nullopt},
        {"https://i.example/a.png", std::nullopt},
    };
    for (const auto& [address, path] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(AlbumArt::localPath(address), path);
    }
}

// A pipe with no writer, a device without end, a folder, a file far past the limit (without its
// bytes on disc), a link to the pipe: each answered at once with nothing, never waited on.
TEST(AlbumArt, OnlyARegularFileWithinTheLimitIsRead) {
    testsupport::TemporaryFolder folder;
    const auto at = [&](const char* name) { return (folder.path() / name).string(); };
    std::ofstream(at("cover.jpg"), std::ios::binary) << "IMG1234";
    std::ofstream(at("limit.jpg"), std::ios::binary) << std::string(AlbumArt::kMaxBytes, 'x');
    std::ofstream(at("over.jpg"), std::ios::binary) << std::string(AlbumArt::kMaxBytes + 1, 'x');
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    std::ofstream(at("huge.jpg")).close();
    ASSERT_EQ(::truncate(at("huge.jpg").c_str(), 100'000'000), 0);  // sparse: no bytes on disc
    std::filesystem::create_symlink(at("cover.jpg"), at("link.jpg"));
    std::filesystem::create_symlink(at("pipe"), at("link-to-pipe"));
    const std::pair<std::string, std::optional<std::size_t>> cases[] = {
        {at("cover.jpg"), 7},
        {at("link.jpg"), 7},
        {at("limit.jpg"), AlbumArt::kMaxBytes},
        {at("over.jpg"), std::nullopt},
        {at("huge.jpg"), std::nullopt},
        {at("pipe"), std::nullopt},
        {at("link-to-pipe"), std::nullopt},
        {"/dev/zero", std::nullopt},
        {folder.path().string(), std::nullopt},
        {at("missing.jpg"), std::nullopt},
    };
    for (const auto& [path, size] : cases) {
        SCOPED_TRACE(path);
        const std::optional<std::string> bytes = AlbumArt::readFile(path, AlbumArt::kMaxBytes);
        EXPECT_EQ(bytes ? std::optional(bytes->size()) : std::nullopt, size);
    }
}

TEST(AlbumArt, AFileAddressLoadsOnceAndIsKept) {
    ArtFixture f;
    const std::string address = "file://" + f.file("cover.jpg", "IMG12345");
    const std::shared_ptr<const Picture> picture = f.loaded(address);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, AlbumArt::kSide);
    EXPECT_EQ(picture->pixels.front(), 5u);
    EXPECT_EQ(f.loads, 1);
    // Asked again at every drawing: the same picture, not read or scaled again.
    EXPECT_EQ(f.art->picture(address), picture);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.decoder.calls, 1);
    EXPECT_EQ(f.loads, 1);
}

// Each ends its load with no picture, and is not tried again at the next drawing.
TEST(AlbumArt, AnAddressThatGivesNoPictureEndsItsLoadAndStaysFaint) {
    ArtFixture f;
    ASSERT_EQ(::mkfifo((f.folder.path() / "pipe").c_str(), 0600), 0);
    const std::string notAnImage = f.file("notes.txt", "just words");
    const testsupport::RefusedPort refused;
    const std::string addresses[] = {
        "file://" + (f.folder.path() / "pipe").string(),
        "file:///dev/zero",
        "file://" + f.folder.path().string(),
        "file://" + notAnImage,
        "ftp://127.0.0.1/cover.jpg",
        "data:image/png;base64,AAAA",
        "https://127.0.0.1:" + std::to_string(refused.port()) + "/cover.jpg",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        const int before = f.loads;
        EXPECT_EQ(f.loaded(address), nullptr);
        EXPECT_EQ(f.loads, before + 1);
        EXPECT_EQ(f.art->picture(address), nullptr);
        f.loop.runUntilIdle();
        EXPECT_EQ(f.loads, before + 1);
    }
    EXPECT_EQ(f.decoder.calls, 1);  // only the words reached the decoder
}

// A server that answers a picture, ones that send past the limit (without end, or in one
// answer) or refuse, and one that takes the request and never answers, which ends at the time
// limit.
TEST(AlbumArt, AWebAddressLoadsWithinItsLimitsOfSizeAndTime) {
    FaultProxy server;
    server.script(FaultProxy::Step::answer(200, "IMG1", "image/jpeg"), "/cover.jpg");
    server.script(FaultProxy::Step::endlessBody(), "/endless.jpg");
    server.script(FaultProxy::Step::answer(200, "IMG" + std::string(AlbumArt::kMaxBytes, 'x'), "image/jpeg"),
                  "/large.jpg");
    server.script(FaultProxy::Step::answer(404, "none"), "/missing.jpg");
    server.script(FaultProxy::Step::stall(), "/slow.jpg");
    const std::string base = "http://" + server.host();
    {
        ArtFixture f;
        const std::shared_ptr<const Picture> picture = f.loaded(base + "/cover.jpg");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pixels.front(), 1u);
        for (const char* path : {"/endless.jpg", "/large.jpg", "/missing.jpg"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(f.loaded(base + path), nullptr);
        }
        EXPECT_EQ(f.loads, 4);
        EXPECT_EQ(f.decoder.calls, 1);
    }
    ArtFixture impatient(std::chrono::milliseconds(500));
    EXPECT_EQ(impatient.loaded(base + "/slow.jpg"), nullptr);
    EXPECT_EQ(impatient.loads, 1);
}

// A load that ends after its owner went touches nothing of it.
TEST(AlbumArt, ALoadEndingAfterItsOwnerWentIsDropped) {
    ArtFixture f;
    const std::string address = "file://" + f.file("cover.jpg", "IMG1");
    EXPECT_EQ(f.art->picture(address), nullptr);
    f.art.reset();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.loads, 0);
}

}  // namespace
}  // namespace talvor
