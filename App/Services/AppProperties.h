#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/JSON/JSONObject.h"
#include "Platform/Files.h"
#include "Platform/Log.h"

namespace talvor {

// The program's own properties ("PlannerURL", "GoogleOAuthClientID"): a JSON object in a
// file installed with the program. The environment variable TALVOR_PLANNER_PROPERTIES names
// another file to read in its place, so that a test or a demo run can point the program
// elsewhere without touching the user's preferences.
class AppProperties {
public:
    AppProperties() = default;
    explicit AppProperties(morvane::JSONObject values) : values_(std::move(values)) {}

    // Reads `override` when given, else `installed`. A file that cannot be read, or holds no
    // JSON object, is logged and gives no properties.
    [[nodiscard]] static AppProperties load(const Files& files, const std::filesystem::path& installed,
                                            const char* override, const Log& log);

    // The text under the key; none when absent or not a text.
    [[nodiscard]] std::optional<std::string> text(std::string_view key) const;

private:
    morvane::JSONObject values_;
};

}  // namespace talvor
