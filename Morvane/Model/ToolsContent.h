#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The built-in content of the tools panel, the set-up wizard and the welcome tour. Every table is
// built once on first use and never changes; texts are identifiers or copy, reproduced exactly.
namespace morvane::ToolsContent {

struct Command {
    std::string id;
    std::string label;
    std::string alias;
    std::string icon;
    friend bool operator==(const Command&, const Command&) = default;
};

// A built-in keyboard binding; `code` is a physical key code such as "KeyK".
struct Shortcut {
    std::string id;
    std::string label;
    bool meta;
    bool ctrl;
    bool alt;
    bool shift;
    std::string code;
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

struct WhatsNewItem {
    std::string icon;
    std::string title;
    std::string body;
    friend bool operator==(const WhatsNewItem&, const WhatsNewItem&) = default;
};

// `id` is the release day, YYYY-MM-DD, with "b" to "e" for later releases of the same day.
struct WhatsNewEntry {
    std::string id;
    std::vector<WhatsNewItem> items;
    friend bool operator==(const WhatsNewEntry&, const WhatsNewEntry&) = default;
};

// `bodyHTML` is one paragraph of plain text; only the names of on-screen controls are in <b> tags.
struct Tip {
    std::string icon;
    std::string title;
    std::string bodyHTML;
    friend bool operator==(const Tip&, const Tip&) = default;
};

// `pattern` is an ICU regular expression searched in the lower-cased class name; word
// boundaries are spelled out as ASCII look-arounds.
struct IconHint {
    std::string pattern;
    std::string icon;
    friend bool operator==(const IconHint&, const IconHint&) = default;
};

// A school learning platform. `urlKey` names the settings key that holds the school's own
// address; a platform without one has a fixed site.
struct Platform {
    std::string id;
    std::string label;
    std::optional<std::string> site;
    std::string icon;
    std::string hint;
    std::optional<std::string> urlKey;
    std::string example;
    std::optional<std::string> origin;
    friend bool operator==(const Platform&, const Platform&) = default;
};

struct TourStep {
    std::optional<std::string> section;
    std::string icon;
    std::string iconBg;  // "#RRGGBB" or a page style variable such as "var(--primary)"
    std::string title;
    std::string body;
    std::optional<std::string> more;
    std::optional<std::string> example;
    std::optional<std::string> action;
    bool isLast;
    friend bool operator==(const TourStep&, const TourStep&) = default;
};

const std::vector<Command>& commands();
const std::vector<Shortcut>& defaultShortcuts();
const std::vector<WhatsNewEntry>& whatsNew();  // newest first
const std::vector<std::string>& tipPages();
const std::map<std::string, Tip, std::less<>>& tips();  // by page name
const std::vector<IconHint>& wizardIconHints();         // tried in order; the first match wins
const std::vector<std::string>& wizardPalette();
const std::vector<Platform>& platforms();
const std::vector<std::string>& urlPlatforms();
const std::vector<std::string>& extPlatforms();
const std::vector<std::string>& linkIcons();
const std::vector<std::string>& linkColors();
const std::string& extStoreURL();
const std::string& extZipURL();
const std::vector<TourStep>& tourSteps();
constexpr int reviewFromHour = 10;

}  // namespace morvane::ToolsContent
