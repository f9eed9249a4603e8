/*
 * Has the page fetch an address, writes the bytes to a file closed to other users and hands that
 * file to the launcher. `open` runs the steps in order: script answer, `decode`, folder, name,
 * write, launch; the first that yields nothing ends it. The launcher learns of the file only once
 * it is written and closed.
 */
#include "App/Web/OpenedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "App/Web/Base64.h"
#include "Morvane/Logic/WebURL/WebURL.h"

namespace talvor {

namespace {

// A folder of this user's that nobody else may enter, made when missing; never a link.
bool ownFolder(const std::filesystem::path& folder) {
    // A folder that exists already is no failure here: the checks below judge it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // `lstat` looks at the entry itself, so a link to a good folder still fails `S_ISDIR`.
    if (::lstat(folder.c_str(), &info) != 0) return false;
    // Mode 0750 leaves 050 under the mask and is refused; 0700 leaves 0.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::optional<OpenedFiles::Fetched> OpenedFiles::decode(const WebView::Result& answer) {
    if (answer.error || !answer.value) return std::nullopt;
    const auto array = answer.value->arrayValue();
    if (!array || array->size() != 2) return std::nullopt;
    const auto type = (*array)[0].stringValue();
    const auto text = (*array)[1].stringValue();
    if (!type || !text) return std::nullopt;
    auto bytes = decodeBase64Strictly(*text);
    if (!bytes) return std::nullopt;
    return Fetched{*type, std::move(*bytes)};
}

std::string OpenedFiles::fileName(const std::string& mimeType) const {
    const std::string extension = deps_.extensions.preferred(mimeType).value_or("bin");
    return "Attachment " + deps_.newIdentifier().substr(0, 6) + "." + extension;
}

std::optional<std::filesystem::path> OpenedFiles::privateFolder(
    const std::optional<std::filesystem::path>& runtimeFolder, const std::filesystem::path& temporaryFolder) {
    std::filesystem::path base;
    if (runtimeFolder && runtimeFolder->is_absolute()) {
        base = *runtimeFolder;
    } else {
        // The user id keeps users apart, as in "talvor-planner-1000", and this base must pass the
        // check before anything is made inside it.
        base = temporaryFolder / ("talvor-planner-" + std::to_string(::getuid()));
        if (!ownFolder(base)) return std::nullopt;
    }
    const std::filesystem::path folder = base / "Talvor Planner Files";
    if (!ownFolder(folder)) return std::nullopt;
    return folder;
}

bool OpenedFiles::writeFile(const std::filesystem::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = true;
    std::size_t done = 0;
    // One write may take only part: if 4 of 10 bytes go, the next starts at offset 4. An
    // interrupted write is tried again.
    while (written && done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno != EINTR) {
            written = false;
        }
    }
    // `close` comes first so that the descriptor is released after a failed write too; its own
    // error also counts as failure.
    return ::close(fd) == 0 && written;
}

morvane::Task<void> OpenedFiles::open(std::string url, AskPage page) {
    morvane::JSONObject arguments;
    arguments.set("u", url);
    const std::optional<WebView::Result> answer = co_await page(std::string(kFetchScript), std::move(arguments));
    if (!answer) co_return;
    const auto fetched = decode(*answer);
    if (!fetched) co_return;
    const auto folder = deps_.folder();
    if (!folder) co_return;
    const std::filesystem::path file = *folder / fileName(fetched->mimeType);
    if (!writeFile(file, fetched->bytes)) co_return;
    deps_.launcher.open(morvane::WebURL::fileURL(file.native()));
}

}  // namespace talvor
