#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"
#include "Morvane/Model/ToolsContent.h"

// The tools panel's one search field: commands (">" alone searches only them), classes,
// passages of class notes and assignments; an empty query shows the first classes and the
// next assignments due. Offsets are in UTF-16 code units, as the panel's text fields count.
namespace morvane::ToolsSearch {

struct Item {
    struct Command {
        ToolsContent::Command command;
        friend bool operator==(const Command&, const Command&) = default;
    };
    struct Cls {
        JSONValue cls;
        friend bool operator==(const Cls&, const Cls&) = default;
    };
    struct Note {
        JSONValue cls;  // the class whose note matched
        std::string snippet;
        friend bool operator==(const Note&, const Note&) = default;
    };
    struct Assignment {
        JSONValue assignment;
        friend bool operator==(const Assignment&, const Assignment&) = default;
    };

    std::variant<Command, Cls, Note, Assignment> value;

    [[nodiscard]] static Item command(ToolsContent::Command command) { return {Command{std::move(command)}}; }
    [[nodiscard]] static Item cls(JSONValue cls) { return {Cls{std::move(cls)}}; }
    [[nodiscard]] static Item note(JSONValue cls, std::string snippet) { return {Note{std::move(cls), std::move(snippet)}}; }
    [[nodiscard]] static Item assignment(JSONValue record) { return {Assignment{std::move(record)}}; }

    friend bool operator==(const Item&, const Item&) = default;
};

struct Section {
    std::string title;
    std::vector<Item> items;
    friend bool operator==(const Section&, const Section&) = default;
};

// Why the list is empty.
struct Empty {
    struct NoCommands {
        std::string text;  // what followed ">", untrimmed
        friend bool operator==(const NoCommands&, const NoCommands&) = default;
    };
    struct NoResults {
        std::string text;  // the query as typed
        friend bool operator==(const NoResults&, const NoResults&) = default;
    };
    struct StartTyping {
        friend bool operator==(StartTyping, StartTyping) = default;
    };

    std::variant<NoCommands, NoResults, StartTyping> value;

    [[nodiscard]] static Empty noCommands(std::string text) { return {NoCommands{std::move(text)}}; }
    [[nodiscard]] static Empty noResults(std::string text) { return {NoResults{std::move(text)}}; }
    [[nodiscard]] static Empty startTyping() { return {StartTyping{}}; }

    friend bool operator==(const Empty&, const Empty&) = default;
};

struct Results {
    std::vector<Section> sections;  // in display order
    std::optional<Empty> empty;     // only when there is no section

    // Every section's items, section by section.
    [[nodiscard]] std::vector<Item> items() const;
    friend bool operator==(const Results&, const Results&) = default;
};

struct CommandMatch {
    bool isCmdMode = false;
    std::vector<ToolsContent::Command> cmds;
    friend bool operator==(const CommandMatch&, const CommandMatch&) = default;
};

[[nodiscard]] Results results(std::string_view query, const PlannerData& data, const PlannerContext& context);

// ">" drops one code unit, then the rest is trimmed and lower-cased; a row is taken when its
// lower-cased label contains that, or its alias equals it exactly. ">" alone takes all rows.
[[nodiscard]] CommandMatch matchCommands(std::string_view query);

// The passage around a hit at UTF-16 offset i: 30 units before it to 40 after the query, line
// feeds as spaces, "…" in front when i − 30 > 0 and behind when text goes on.
[[nodiscard]] std::string snippet(std::string_view text, std::size_t i, std::string_view query);
// The UTF-16 units from `from` on; a surrogate pair cut in two becomes U+FFFD.
[[nodiscard]] std::string utf16Slice(std::string_view text, std::size_t from);
// The UTF-16 offset of the first occurrence of part; 0 for an empty part.
[[nodiscard]] std::optional<std::size_t> indexOf(std::string_view text, std::string_view part);

}  // namespace morvane::ToolsSearch
