#include "App/Features/FloatingTimer/AlbumArt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "Morvane/Logic/WebURL/WebURL.h"
#include "Morvane/Runtime/Offload.h"

namespace talvor {

namespace {

bool isWebAddress(std::string_view address) {
    return address.starts_with("https://") || address.starts_with("http://");
}

}  // namespace

AlbumArt::AlbumArt(const ImageDecoder& decoder, std::function<void()> loaded,
                   std::shared_ptr<morvane::HTTPClient::Session> session, std::chrono::milliseconds timeLimit)
    : decoder_(decoder), loaded_(std::move(loaded)), session_(std::move(session)), timeLimit_(timeLimit) {}

AlbumArt::~AlbumArt() {
    *gone_ = true;
}

std::optional<std::string> AlbumArt::localPath(std::string_view address) {
    std::optional<std::string> path = morvane::WebURL::filePath(address);
    // A path with a zero byte in it names another file than it says.
    if (!path || path->find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::optional<std::string> AlbumArt::readFile(const std::string& path, std::size_t limit) {
    // Looked at before it is opened: opening a device may itself do something.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return std::nullopt;
    // Without waiting, should it have become a pipe meanwhile; then looked at again, open.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) return std::nullopt;
    struct stat opened {};
    std::optional<std::string> bytes;
    if (::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size >= 0 &&
        std::size_t(opened.st_size) <= limit) {
        // At most one byte past the limit: a file that grew meanwhile is refused too.
        std::string read(std::size_t(opened.st_size) + 1, '\0');
        std::size_t have = 0;
        for (;;) {
            const ssize_t got = ::read(file, read.data() + have, read.size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            have += std::size_t(got);
            if (have == read.size()) break;
        }
        if (have <= limit && have < read.size()) {
            read.resize(have);
            bytes = std::move(read);
        }
    }
    ::close(file);
    return bytes;
}

std::shared_ptr<const Picture> AlbumArt::picture(const std::string& address) {
    if (const auto known = entries_.find(address); known != entries_.end()) return known->second.picture;
    entries_.emplace(address, Entry{});
    order_.push_back(address);
    forgetOldest();
    morvane::spawn(load(this, address, gone_));
    return nullptr;
}

void AlbumArt::forgetOldest() {
    // A load under way keeps its entry: it ends by writing it.
    for (auto at = order_.begin(); order_.size() > kKept && at != order_.end();) {
        const auto entry = entries_.find(*at);
        if (entry != entries_.end() && entry->second.loading) {
            ++at;
            continue;
        }
        if (entry != entries_.end()) entries_.erase(entry);
        at = order_.erase(at);
    }
}

morvane::Task<std::optional<std::string>> AlbumArt::bytesOf(std::string address) const {
    if (const std::optional<std::string> path = localPath(address)) {
        std::function<std::optional<std::string>()> read = [path = *path] { return readFile(path, kMaxBytes); };
        co_return co_await morvane::offload(std::move(read));
    }
    if (!isWebAddress(address)) co_return std::nullopt;
    std::optional<std::string> body;
    try {
        const morvane::HTTPClient client(session_, timeLimit_, kMaxBytes);
        // Named, not a temporary of the co_await: g++ 12 copies such a temporary bytewise.
        morvane::HTTPRequest request{std::move(address)};
        morvane::HTTPResponse response = co_await client.raw(std::move(request));
        body = std::move(response.body);
    } catch (...) {
        // Unreachable, refused, too slow or too large: the faint square stays.
    }
    co_return body;
}

morvane::Task<void> AlbumArt::load(AlbumArt* self, std::string address, std::shared_ptr<bool> gone) {
    std::optional<std::string> bytes = co_await self->bytesOf(address);
    if (*gone) co_return;
    std::shared_ptr<const Picture> picture;
    if (bytes) {
        std::function<std::optional<Picture>()> decode = [&decoder = self->decoder_, bytes = std::move(*bytes)] {
            return decoder.squareThumbnail(bytes, kSide);
        };
        std::optional<Picture> made = co_await morvane::offload(std::move(decode));
        if (*gone) co_return;
        if (made) picture = std::make_shared<const Picture>(std::move(*made));
    }
    if (const auto entry = self->entries_.find(address); entry != self->entries_.end())
        entry->second = Entry{false, std::move(picture)};
    self->forgetOldest();
    if (self->loaded_) self->loaded_();
}

}  // namespace talvor
