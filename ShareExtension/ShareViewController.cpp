#include "ShareExtension/ShareViewController.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Morvane/JSON/Character.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "Platform/UniformTypes.h"

namespace talvor {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFileURLType = "public.file-url";
constexpr const char* kURLType = "public.url";
constexpr const char* kImageType = "public.image";
constexpr const char* kPlainTextType = "public.plain-text";

// Every byte but RFC 3986's unreserved characters escaped.
std::string percentEncoded(std::string_view bytes) {
    static constexpr auto kAllButUnreserved = morvane::WebURL::PercentEncodeSet::keeping("-._~");
    return morvane::WebURL::percentEncode(bytes, kAllButUnreserved);
}

// The first `count` user-perceived characters.
std::string prefix(std::string_view text, std::size_t count) {
    // Counts whole characters, not bytes, so the cut never splits an accented letter or an emoji.
    std::string out;
    std::size_t taken = 0;
    for (std::string_view character : morvane::Character::characters(text)) {
        if (taken++ == count) break;
        out += character;
    }
    return out;
}

// Whether the text is something a URL can be made of: no blanks or controls, not empty.
bool formsURL(std::string_view text) {
    if (text.empty()) return false;
    // Without the cast, bytes above 0x7F are negative where char is signed and would count as
    // controls; with it, non-ASCII text passes.
    for (const char byte : text)
        if (static_cast<unsigned char>(byte) <= 0x20 || byte == 0x7F) return false;
    return true;
}

// The name a copy takes in its inbox folder: the source's last component, never one that
// climbs out of the folder.
fs::path copyName(const fs::path& source) {
    // "/a/b/../c/" becomes "/a/c/", which has no file name because of its last slash, so its
    // parent gives "c". "/" has no name even then and takes the fixed one.
    fs::path normal = source.lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    const fs::path name = normal.filename();
    if (name.empty() || name == "." || name == "..") return "Shared file";
    return name;
}

// Writes every byte; false on a failure.
bool writeAll(int fd, std::string_view bytes) {
    // write may take only part of the bytes, so the loop goes on from the first one not yet
    // written; a call interrupted by a signal is repeated.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Copies the regular file open as `in`, of at most `limit` bytes, to a new file `destination`
// (0600), making its folder. Anything else is left alone; a failed copy leaves nothing behind.
bool copyRegular(int in, const fs::path& destination, std::uintmax_t limit) {
    struct stat status {};
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > limit)
        return false;
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) return false;
    // O_EXCL fails when the name already exists, even as a symbolic link, so nothing is
    // overwritten.
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return false;
    bool copied = true;
    std::uintmax_t total = 0;
    char buffer[65536];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // An interrupted read is tried again; any other error ends the loop as a failed copy.
            copied = errno == EINTR;
            continue;
        }
        // A file that grows past the limit while it is copied is not kept.
        total += static_cast<std::uintmax_t>(got);
        copied = total <= limit && writeAll(out, std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    // close can report a write error that came late, so its result counts too.
    if (::close(out) != 0) copied = false;
    if (!copied) {
        fs::remove(destination, error);
        fs::remove(destination.parent_path(), error);  // only when nothing else is in it
    }
    return copied;
}

}  // namespace

// A dataHome that is null, empty or relative is passed over: with the home /home/a the folder is
// then /home/a/.local/share/Talvor Planner. Without a home there is no folder, even when dataHome
// is absolute.
std::optional<fs::path> shareSupportFolder(const char* dataHome, const std::optional<fs::path>& home) {
    if (!home || home->empty()) return std::nullopt;
    const fs::path data = dataHome && *dataHome == '/' ? fs::path(dataHome) : *home / ".local" / "share";
    return data / "Talvor Planner";
}

std::optional<std::string> ShareViewController::url(const std::optional<SharedItem>& item) {
    if (!item) return std::nullopt;
    if (const auto* link = std::get_if<SharedURL>(&*item)) return link->text;
    const std::string* text = nullptr;
    if (const auto* data = std::get_if<SharedData>(&*item)) text = &data->bytes;
    if (const auto* string = std::get_if<SharedString>(&*item)) text = &string->text;
    if (text && formsURL(*text)) return *text;
    return std::nullopt;
}

// Asks for a new UUID at each call, so a caller takes the folder once and reuses it for the whole
// copy.
std::optional<fs::path> ShareViewController::inbox() const {
    if (!deps_.supportFolder) return std::nullopt;
    return *deps_.supportFolder / "Inbox" / deps_.newUUID();
}

// Gives back the source's own path whenever no copy is made: no support folder, a file that cannot
// be opened, is not regular or is over the limit, or a failed write. A missing file thus still
// reaches the URL.
fs::path ShareViewController::keep(const fs::path& source) {
    const auto folder = inbox();
    if (!folder) return source;
    // Opened without waiting, so a FIFO put in the file's place cannot hold the share; the
    // descriptor is what is checked and what is copied.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return source;
    const fs::path destination = *folder / copyName(source);
    const bool copied = copyRegular(in, destination, kMaximumBytes);
    ::close(in);
    return copied ? destination : source;
}

std::optional<fs::path> ShareViewController::writeImage(const std::string& bytes, std::string_view type) {
    const auto folder = inbox();
    if (!folder) return std::nullopt;
    // The extension follows the type, not the bytes; an unknown type, or one without an extension,
    // is saved as png.
    const UniformTypes::Type* known = UniformTypes::lookup(type);
    const std::string extension =
        known && !known->preferredExtension.empty() ? std::string(known->preferredExtension) : "png";
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error) return std::nullopt;
    const fs::path image = *folder / ("Shared image." + extension);
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is buffered, so the one test after it covers opening, writing and
    // flushing.
    out.close();
    if (!out) return std::nullopt;
    return image;
}

// Writes into the caller's variables by reference, so they must outlive the task; send keeps them
// in its own frame while it awaits. An attachment is tried as file, link, image and plain text in
// that order and gives at most one of them. The first file and the first link found are kept.
morvane::Task<void> ShareViewController::collect(std::string& text, std::optional<fs::path>& file,
                                                 std::optional<std::string>& link) {
    static const std::vector<ExtensionItem> kNone;
    const std::vector<ExtensionItem>& items = deps_.context ? deps_.context->inputItems() : kNone;
    for (const ExtensionItem& item : items) {
        // An empty content text still wins over the title and ends the search, but a plain-text
        // attachment can fill it later.
        if (item.contentText || item.title) {
            text = item.contentText ? *item.contentText : *item.title;
            break;
        }
    }
    for (const ExtensionItem& item : items) {
        for (const std::shared_ptr<ItemProvider>& provider : item.attachments) {
            if (!file && provider->hasItemConformingTo(kFileURLType)) {
                auto loading = provider->loadItem(kFileURLType);
                const std::optional<SharedItem> loaded = co_await std::move(loading);
                const std::optional<std::string> shared = url(loaded);
                // A URL of another scheme names no file here: the link rule may take it.
                const std::optional<fs::path> path = shared ? morvane::WebURL::filePath(*shared) : std::nullopt;
                if (path) {
                    file = keep(*path);
                    // This attachment is used up; going on would load the same file again as a
                    // link.
                    continue;
                }
            }
            if (!link && provider->hasItemConformingTo(kURLType)) {
                auto loading = provider->loadItem(kURLType);
                const std::optional<SharedItem> loaded = co_await std::move(loading);
                if (const std::optional<std::string> shared = url(loaded)) {
                    if (const std::optional<fs::path> path = morvane::WebURL::filePath(*shared)) {
                        // A file URL offered as a link counts as the file. When a file is already
                        // held it is dropped and does not become the link.
                        if (!file) file = keep(*path);
                    } else {
                        link = *shared;
                    }
                    continue;
                }
            }
            if (!file && provider->hasItemConformingTo(kImageType)) {
                // Asks for the first image type the provider registers, such as public.jpeg, so
                // that the extension chosen in writeImage fits the bytes.
                std::string type = "public.png";
                for (const std::string& registered : provider->registeredTypeIdentifiers()) {
                    if (UniformTypes::conforms(registered, kImageType)) {
                        type = registered;
                        break;
                    }
                }
                auto loading = provider->loadData(type);
                const std::optional<std::string> data = co_await std::move(loading);
                // When loading or writing fails, file stays empty and a later attachment may still
                // fill it.
                if (data) file = writeImage(*data, type);
                continue;
            }
            if (text.empty() && provider->hasItemConformingTo(kPlainTextType)) {
                auto loading = provider->loadItem(kPlainTextType);
                const std::optional<SharedItem> loaded = co_await std::move(loading);
                if (loaded)
                    if (const auto* string = std::get_if<SharedString>(&*loaded)) text = string->text;
            }
        }
    }
}

morvane::Task<void> ShareViewController::send() {
    std::string text;
    std::optional<fs::path> file;
    std::optional<std::string> link;
    co_await collect(text, file, link);
    // A file shared without text lends its name: "Essay draft.pdf" gives "Essay draft". A link
    // alone leaves the text empty.
    if (text.empty() && file) text = file->stem().string();
    // Runs even when nothing was found; the URL then ends at "text=".
    deps_.open(addURL(text, file, link));
    if (deps_.context) deps_.context->completeRequest();
}

std::string ShareViewController::addURL(std::string_view text, const std::optional<fs::path>& file,
                                        const std::optional<std::string>& link) {
    // The text is cut before it is escaped, so no %XX is split. Escaping keeps a "&" in the text
    // from starting a new parameter: "a&b" becomes "a%26b".
    const std::string whole = morvane::text::decodeUTF8(text);
    std::string out = "talvorplanner://add?text=" + percentEncoded(prefix(whole, 300));
    // The path's own bytes are escaped without decoding, so a name that is not UTF-8 still leads
    // to its file.
    if (file) out += "&file=" + percentEncoded(file->native());
    if (link) out += "&url=" + percentEncoded(*link) + "&label=" + percentEncoded(prefix(whole, 120));
    return out;
}

}  // namespace talvor
