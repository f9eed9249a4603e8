#pragma once

#include <gdk/gdk.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "tests/support/fixtures/TestData.h"

// What the Wayland sessions' tests read of their compositors and do to the windows there: a hand's drag on the session's seat
// (the test's display), and the place a widget keeps.
namespace testsupport {

// A compositor's log so far: empty until it is written.
inline std::string sessionLog(const std::filesystem::path& log) {
    std::error_code missing;
    return std::filesystem::exists(log, missing) ? readFile(log) : "";
}
// The word that follows `said` in a compositor's log, up to one of `ends` (XWayland's display as
// it names it once it listens), or none yet.
inline std::optional<std::string> wordAfter(const std::string& text, const std::string& said, const char* ends) {
    const auto at = text.find(said);
    if (at == std::string::npos) return std::nullopt;
    const auto end = text.find_first_of(ends, at + said.size());
    return text.substr(at + said.size(), end - at - said.size());
}

// A window's place on the screen and its size, as xwininfo tells them in `said`, or none.
inline std::optional<GdkRectangle> placeIn(const std::string& said) {
    const auto number = [&](const std::string& name) -> std::optional<int> {
        const auto at = said.find(name + ": ");
        if (at == std::string::npos) return std::nullopt;
        return std::atoi(said.c_str() + at + name.size() + 2);
    };
    const auto x = number("Absolute upper-left X"), y = number("Absolute upper-left Y");
    const auto width = number("Width"), height = number("Height");
    if (!x || !y || !width || !height) return std::nullopt;
    return GdkRectangle{*x, *y, *width, *height};
}

// Presses at x, y, moves by dx, dy in ten steps as a hand does, and lets go.
inline void dragOnTheSeat(int x, int y, int dx, int dy) {
    std::string steps;
    for (int i = 0; i < 10; ++i)
        steps += " mousemove_relative -- " + std::to_string(dx / 10) + " " + std::to_string(dy / 10) + " sleep 0.05";
    runCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.2" + steps +
               " sleep 0.2 mouseup 1");
}

// The place of the widget of this kind kept in the widgets' preferences file, or none.
inline std::optional<std::pair<int, int>> keptWidgetPlace(const std::filesystem::path& preferences,
                                                          const std::string& kind) {
    std::error_code missing;
    if (!std::filesystem::exists(preferences, missing)) return std::nullopt;
    const morvane::JSONValue kept = morvane::JSONParser::parse(readFile(preferences));
    for (const morvane::JSONValue& widget : *kept["widgets"]->arrayValue())
        if (*widget["kind"]->stringValue() == kind)
            return std::pair(int(*widget["x"]->numberValue()), int(*widget["y"]->numberValue()));
    return std::nullopt;
}

}  // namespace testsupport
