#include "Shared/SharedFolder.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor::SharedFolder {

std::optional<std::string> readRegular(const std::filesystem::path& file, std::size_t limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> content;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= limit) {
        content.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                content->append(buffer, static_cast<std::size_t>(got));
                // A file that grows while it is read counts by what was read.
                if (content->size() > limit) {
                    content.reset();
                    break;
                }
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                content.reset();
                break;
            }
        }
    }
    ::close(fd);
    return content;
}

std::vector<std::string> names(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return out;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") out.emplace_back(name);
    }
    ::closedir(directory);
    return out;
}

bool remove(const std::filesystem::path& entry) {
    return ::unlink(entry.c_str()) == 0;
}

}  // namespace talvor::SharedFolder
