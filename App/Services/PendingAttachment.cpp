/*
 * Names a pending file or link for display and says why it cannot be attached. `problem` relies on
 * `label` for its wording and on `mimeType` for the accepted kinds, while links skip its file
 * checks altogether. `writtenHost` picks the host out of the address text without validating it.
 */
#include "App/Services/PendingAttachment.h"

#include "Platform/TypeRegistry.h"

namespace talvor {

std::optional<std::string> writtenHost(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    // With no path, query or fragment the count runs past the end, and `substr` stops at the end
    // of the text.
    std::string authority = url.substr(scheme + 3, url.find_first_of("/?#", scheme + 3) - (scheme + 3));
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        // "[::1]:80" has its bracket at 4, so three characters from 1 give "::1". Colons inside
        // brackets never count as a port.
        authority = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else if (const std::size_t colon = authority.find(':'); colon != std::string::npos) {
        authority.erase(colon);
    }
    if (authority.empty()) return std::nullopt;
    return authority;
}

std::string PendingAttachment::label() const {
    if (const File* f = file()) return f->path.filename().string();
    const Link& l = std::get<Link>(value);
    if (!l.label.empty()) return l.label;
    return writtenHost(l.url).value_or(l.url);
}

std::optional<std::string> PendingAttachment::mimeType() const {
    const File* f = file();
    if (!f) return std::nullopt;
    std::string extension = f->path.extension().string();
    if (extension.empty()) return std::nullopt;
    // `extension()` keeps the leading dot, which the registry lookup is given without.
    const auto type = TypeRegistry::forExtension(std::string_view(extension).substr(1));
    if (!type) return std::nullopt;
    return type->mimeType;
}

std::optional<std::string> PendingAttachment::problem(const FileProbe& files) const {
    const File* f = file();
    if (!f) return std::nullopt;
    const std::string name = label();
    // The type is judged from the extension alone, before the disk is touched.
    if (!mimeType()) return name + " isn\u2019t a PDF or an image. Add anything else as a link.";
    const std::string unreadable = "Couldn\u2019t read " + name + ".";
    if (!files.isReadable(f->path)) return unreadable;
    const auto status = files.status(f->path);
    if (!status || !status->regular) return unreadable;
    if (status->size == 0) return name + " is empty.";
    // A file of exactly `kMaximumBytes` still passes.
    if (status->size > kMaximumBytes) return name + " is over the 25 MB limit.";
    return std::nullopt;
}

}  // namespace talvor
