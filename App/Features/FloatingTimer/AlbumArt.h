#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/Cloud/HTTPClient.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/ImageDecoder.h"

namespace talvor {

// The music row's artwork: the picture behind a player's artwork address, fetched and scaled
// once off the main loop and kept by address. A local file is read only when it is a regular
// file within kMaxBytes (never a pipe, a device or a folder, and never waited on); a web address
// is fetched within kMaxBytes and `timeLimit`. Nothing else is fetched. Main loop only.
class AlbumArt {
public:
    static constexpr int kSide = 30;
    static constexpr std::size_t kMaxBytes = 8 << 20;
    static constexpr std::chrono::milliseconds kTimeLimit{10'000};
    // Addresses kept: the songs of a long session, none of them large.
    static constexpr std::size_t kKept = 64;

    // `loaded` runs on the main loop each time a load has ended, with or without a picture.
    AlbumArt(const ImageDecoder& decoder, std::function<void()> loaded,
             std::shared_ptr<morvane::HTTPClient::Session> session = morvane::HTTPClient::sharedSession(),
             std::chrono::milliseconds timeLimit = kTimeLimit);
    ~AlbumArt();
    AlbumArt(const AlbumArt&) = delete;
    AlbumArt& operator=(const AlbumArt&) = delete;

    // The picture for the address, or none while it loads (the first ask starts the load) and
    // when it cannot be had.
    [[nodiscard]] std::shared_ptr<const Picture> picture(const std::string& address);

    // The path a "file:" address names (without a host, or "localhost"), percent-decoded; none
    // for any other address, or a path with a zero byte.
    [[nodiscard]] static std::optional<std::string> localPath(std::string_view address);
    // The file's bytes when it is a regular file of at most `limit` bytes; none otherwise.
    // Blocking, but it never waits on a pipe or a device.
    [[nodiscard]] static std::optional<std::string> readFile(const std::string& path, std::size_t limit);

private:
    struct Entry {
        bool loading = true;
        std::shared_ptr<const Picture> picture;
    };
    static morvane::Task<void> load(AlbumArt* self, std::string address, std::shared_ptr<bool> gone);
    [[nodiscard]] morvane::Task<std::optional<std::string>> bytesOf(std::string address) const;
    void forgetOldest();

    const ImageDecoder& decoder_;
    std::function<void()> loaded_;
    std::shared_ptr<morvane::HTTPClient::Session> session_;
    std::chrono::milliseconds timeLimit_;
    std::map<std::string, Entry> entries_;
    std::deque<std::string> order_;  // oldest first
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

}  // namespace talvor
