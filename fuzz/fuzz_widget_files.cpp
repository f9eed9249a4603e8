// The widget feed, the tick notes and the tick file names as the program and its widgets read
// them from the shared folder, where anything may lie. Any bytes either read as nothing or read
// as a value whose written form reads back equal; a name reads back only in its own spelling.
// A number too large for a double reads as infinity and is written as null, which no longer
// reads: such texts are left out of the round trip.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Shared/WidgetData.h"
#include "Shared/WidgetTicks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using talvor::WidgetData;
    using talvor::WidgetTicks;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto feed = WidgetData::read(text)) {
        const std::string written = feed->json();
        const auto again = WidgetData::read(written);
        if (written.find("null") == std::string::npos && (!again || !(*again == *feed))) std::abort();
    }
    if (const auto note = WidgetTicks::Note::read(text); note && std::isfinite(note->at)) {
        const auto again = WidgetTicks::Note::read(note->json());
        if (!again || !(*again == *note)) std::abort();
    }
    if (const auto id = WidgetTicks::id(text, WidgetTicks::kTickPrefix)) {
        if (id->empty() || std::string(WidgetTicks::kTickPrefix) + WidgetTicks::encodedName(*id) != text) std::abort();
    }
    const std::string name = WidgetTicks::encodedName(text);
    if (name.find_first_of("/+=") != std::string::npos) std::abort();
    return 0;
}
