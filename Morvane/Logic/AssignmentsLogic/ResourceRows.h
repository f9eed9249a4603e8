#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <unicode/regex.h>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"

// An assignment's resource rows: links, Google Drive documents and files kept on one device.
// Rows in normal form hold "id", "kind", "name", "url" and "addedAt".
namespace morvane::AssignmentsLogic {

// What a typed link gives.
struct LinkResult {
    struct Ok {
        std::string url;
        std::string name;
        friend bool operator==(const Ok&, const Ok&) = default;
    };
    // No address was typed.
    struct Empty {
        friend bool operator==(Empty, Empty) = default;
    };
    // A Drive row was asked for, and the address is no Drive link.
    struct NotDrive {
        friend bool operator==(NotDrive, NotDrive) = default;
    };

    std::variant<Ok, Empty, NotDrive> value = Empty{};

    [[nodiscard]] static LinkResult ok(std::string url, std::string name) {
        return {Ok{std::move(url), std::move(name)}};
    }
    [[nodiscard]] static LinkResult empty() { return {Empty{}}; }
    [[nodiscard]] static LinkResult notDrive() { return {NotDrive{}}; }
    friend bool operator==(const LinkResult&, const LinkResult&) = default;
};

struct EnsuredRows {
    JSONValue::Array rows;
    bool changed = false;   // some element was replaced by a row in normal form
    bool wasArray = false;  // the stored value was an array
    friend bool operator==(const EnsuredRows&, const EnsuredRows&) = default;
};

// A Google Drive or Docs link; group 1 is the file identifier (10 or more of A-Z a-z 0-9 _ -).
[[nodiscard]] const icu::RegexPattern& driveRE();

// Rows with a truthy "id" and "kind" stay as stored; any other element becomes a new row
// that keeps what it can (a bare address text from older data becomes an empty "Link").
[[nodiscard]] EnsuredRows ensureRows(JS::Operand resources, const std::function<std::string()>& newId);

// A typed address and label as a row's url and name: "https://" put before an address
// without a scheme; the name falls back to the Drive kind or the host.
[[nodiscard]] LinkResult linkRow(std::string_view raw, std::string_view label, std::string_view kind);

// The size of a file, the Drive kind or the host of a link; "" for other kinds.
[[nodiscard]] std::string resMeta(const JSONValue& row);

// The host of an address, lower-cased for the web schemes and without "www."; "" when the
// address has no authority or an unusable host ("mailto:x@y.org" has none).
[[nodiscard]] std::string urlHost(std::string_view address);
[[nodiscard]] bool isYouTubeURL(std::string_view address);
[[nodiscard]] std::optional<std::string> driveId(std::string_view address);
// The embeddable preview of a Drive document; forms and files preview as files.
[[nodiscard]] std::optional<std::string> drivePreviewURL(std::string_view address);
// "Google Doc", "Google Sheet", "Google Slides", "Google Form" or "Drive file".
[[nodiscard]] std::string driveLabel(std::string_view address);

}  // namespace morvane::AssignmentsLogic
