#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Shared/SnapshotDecoding.h"

namespace talvor {

// Ticks handed from the widgets to the program through the folder "Ticked" of the support
// folder, without locks: a widget writes "tick-" + the id's name when the student ticks an
// assignment off; the program renames it to "done-" + name once the page has applied it, and
// removes done files a minute after the tick. The name of an id is the unpadded base64url form
// of its UTF-8 bytes, so no name holds a path separator.
class WidgetTicks {
public:
    static constexpr std::string_view kTickPrefix = "tick-";
    static constexpr std::string_view kDonePrefix = "done-";
    // Seconds from 1970 to 1 January 2001, the origin of a note's "at".
    static constexpr double kReferenceDate = 978307200;

    struct Note {
        decoding::Text title;
        double at = 0;  // seconds since 1 January 2001, as written
        // None for anything but a JSON object with a text "title" and a number "at".
        [[nodiscard]] static std::optional<Note> read(std::string_view json);
        [[nodiscard]] std::string json() const;
        // "at" in seconds since 1970.
        [[nodiscard]] double instant() const { return at + kReferenceDate; }
        friend bool operator==(const Note&, const Note&) = default;
    };
    struct Tick {
        decoding::Text id;
        Note note;
        friend bool operator==(const Tick&, const Tick&) = default;
    };

    // "~~~" -> "fn5-", "ÿÿ" -> "w7_Dvw".
    [[nodiscard]] static std::string encodedName(std::string_view id);
    // The id a file name stands for under `prefix`: none unless the rest is a non-empty name
    // that re-encodes to itself ("tick-YWJ" is none, though it would decode to "ab") and its
    // bytes are UTF-8.
    [[nodiscard]] static std::optional<std::string> id(std::string_view name, std::string_view prefix);

    explicit WidgetTicks(const std::filesystem::path& support) : folder_(support / "Ticked") {}

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
    [[nodiscard]] std::filesystem::path file(std::string_view id) const;
    [[nodiscard]] std::filesystem::path doneFile(std::string_view id) const;
    // The folder's entries, in listing order; empty when it cannot be listed.
    [[nodiscard]] std::vector<std::string> names() const;
    // The ids of the tick files, in listing order; the contents are not read.
    [[nodiscard]] std::vector<std::string> pending() const;
    // Deletes the id's tick file, then its done file, whatever fails.
    void remove(std::string_view id) const;
    // The latest tick or done note with now - at < 10 s and at <= now + 1 s (now in seconds
    // since 1970); the first listed among equals. Unreadable notes are skipped, never deleted.
    [[nodiscard]] std::optional<Tick> latest(double now) const;

    // The program's side. Makes the folder (0700, with its parents); a failure is left for the
    // next launch.
    void prepare() const;
    // After the page applied the id's tick: its tick file becomes its done file, replacing an
    // older one; when that fails neither file is left, so no run meets the tick again.
    void markDone(std::string_view id) const;
    // Deletes each done file whose note is over 60 s old at `now` (seconds since 1970), and each
    // that holds no note. One entry each, never a folder's contents.
    void sweep(double now) const;

    // A note is at most this long; a longer file is no note.
    static constexpr std::size_t kNoteLimit = 64 * 1024;
    // The note in a file, when it holds one.
    [[nodiscard]] static std::optional<Note> readNote(const std::filesystem::path& file);

private:
    std::filesystem::path folder_;
};

}  // namespace talvor
