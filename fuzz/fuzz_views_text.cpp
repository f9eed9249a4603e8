// Any text gives the views' plain results, never a crash: the host of an address, a typed
// link, the rows and cells of a pasted table, and the HTML check of a file. A pasted table
// always has a row, and a typed link that is not empty has an address with a scheme.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/AssignmentsLogic/AttachedFiles.h"
#include "Morvane/Logic/AssignmentsLogic/PasteImport.h"
#include "Morvane/Logic/AssignmentsLogic/ResourceRows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane::AssignmentsLogic;
    const std::string input = morvane::text::decodeUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)urlHost(input);
    (void)isYouTubeURL(input);
    (void)drivePreviewURL(input);
    if (pastedRows(input).empty()) std::abort();
    (void)isHTMLFile(input, input, input);
    const LinkResult link = linkRow(input, "", "link");
    if (const auto* ok = std::get_if<LinkResult::Ok>(&link.value)) {
        const std::string scheme = morvane::text::toLower(ok->url.substr(0, 8));
        if (!scheme.starts_with("http://") && !scheme.starts_with("https://")) std::abort();
    }
    return 0;
}
