#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Defaults.h"
#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Widget/WidgetHost.h"

namespace talvor {

// The widgets placed on the desktop, kept in the host's own preferences as one list under
// "widgets": {"kind", "family", "x", "y"} each, in the order they were added. One widget per
// kind; an entry of a kind or family this host does not know is skipped.
class WidgetPreferences {
public:
    explicit WidgetPreferences(Defaults& defaults) : defaults_(defaults) {}

    // The host's own preferences, beside the planner's in the user's config folder.
    [[nodiscard]] static std::filesystem::path file(const Folders& folders);
    // Whether a host started now could find a widget to show: not before the first was ever
    // added, when there is no preferences file yet (a host would end at once).
    [[nodiscard]] static bool anySetUp(const Files& files, const Folders& folders);

    // Changes the preferences file as one of its writers (the command line, the host's drags, a
    // second host): under a lock on the file's ".lock" beside it, the file is read afresh, changed
    // and written, so that no writer loses another's change. Waits up to `wait` for the lock (no
    // longer once `stop` is set) and never writes without it: then nothing is changed and the
    // error says why (see FileLock::acquire). `log` hears of a damaged file or a failed write.
    static std::error_code change(Files& files, const std::filesystem::path& file, morvane::MainLoop& loop,
                                  const Log& log, const std::function<void(WidgetPreferences&)>& change,
                                  std::chrono::milliseconds wait = kLockWait, const std::atomic<bool>* stop = nullptr);
    // Writers hold the lock for one read and one write of a small file: one that waits this long
    // waits on a writer that is stuck, or on a machine too busy to notice.
    static constexpr std::chrono::seconds kLockWait{10};
    // What to tell of a change to `file` that was not made for `error`.
    [[nodiscard]] static std::string notChanged(const std::filesystem::path& file, std::error_code error);

    // Where the desktop leaves room for windows (the screen less its panels), in its points.
    struct Area {
        double x = 0, y = 0, width = 0, height = 0;
    };

    [[nodiscard]] std::vector<ShownWidget> widgets() const;
    // The widgets in `file` as it is now, as a reader apart from its writers sees them (--list,
    // the planner's menus): without the lock, as writers replace the file in one step.
    [[nodiscard]] static std::vector<ShownWidget> read(Files& files, const std::filesystem::path& file,
                                                       morvane::MainLoop& loop, const Log& log);
    // Adds the kind, or changes its family when it is already there. A new widget's first place
    // lies within the area, down a column from its top left and then down the next column to
    // the right, clear of every widget already placed; on an area too full for it, at the area's
    // top left. Without an area, below the lowest widget.
    void add(std::string_view kind, WidgetFamily family, std::optional<Area> area = std::nullopt);
    // Whether the kind was there.
    bool remove(std::string_view kind);
    void moved(std::string_view kind, double x, double y);

    // "small", "medium", "large"; none for another name.
    [[nodiscard]] static std::optional<WidgetFamily> family(std::string_view name);
    [[nodiscard]] static std::string familyName(WidgetFamily family);
    // A kind as the student may type it: "DueToday", "due today", "due-today", "study_timer"…
    // Case, spaces, dashes and underscores aside; none for a kind that is not a widget.
    [[nodiscard]] static std::optional<std::string> kind(std::string_view name);
    // The families a kind offers; the first is its own when none is asked for.
    [[nodiscard]] static std::vector<WidgetFamily> families(std::string_view kind);

private:
    void save(const std::vector<ShownWidget>& widgets);

    Defaults& defaults_;
};

}  // namespace talvor
