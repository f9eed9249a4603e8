/*
 * Maps a file extension to a kind and MIME type by lowering its case and looking it up in a fixed
 * table.
 */
#include "Platform/TypeRegistry.h"

#include <map>

#include "Morvane/JSON/ASCII.h"

namespace talvor {

std::optional<TypeRegistry::Type> TypeRegistry::forExtension(std::string_view extension) {
    static const std::map<std::string, std::string, std::less<>> images{
        {"avif", "image/avif"}, {"bmp", "image/bmp"},     {"gif", "image/gif"},
        {"heic", "image/heic"}, {"heif", "image/heif"},   {"ico", "image/vnd.microsoft.icon"},
        {"jpe", "image/jpeg"},  {"jpeg", "image/jpeg"},   {"jpg", "image/jpeg"},
        {"png", "image/png"},   {"svg", "image/svg+xml"}, {"tif", "image/tiff"},
        {"tiff", "image/tiff"}, {"webp", "image/webp"},   {"jxl", "image/jxl"},
    };
    // The table's keys are lower case, so "JPG" matches only once lowered.
    const std::string lower = morvane::ascii::lowered(extension);
    // PDF is answered before the map is searched because every hit there is reported as an image.
    if (lower == "pdf") return Type{Kind::pdf, "application/pdf"};
    const auto found = images.find(lower);
    if (found == images.end()) return std::nullopt;
    return Type{Kind::image, found->second};
}

}  // namespace talvor
