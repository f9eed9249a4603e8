#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/PendingAttachment.h"
#include "App/Web/WebController.h"
#include "Platform/Application.h"
#include "Platform/Defaults.h"
#include "Platform/Files.h"
#include "Platform/Log.h"

namespace talvor {

// The one way in for what other programs hand the planner: talvorplanner: URLs (from the
// widgets, the share program, any link) and files opened with it. Each URL becomes one action:
// a page call once the page is ready, a timer or running-late command, the widget tick inbox,
// or the quick-add panel; a route done in the background ends a launch made for it. Keeps no
// state of its own; main loop only.
//
// The URLs are read as RFC 3986 writes them, not as a browser would: the scheme exactly, the
// host as written, the identifier the first path component percent-decoded, the query items
// decoded with "+" kept and the first of a name winning.
class Inbound {
public:
    // The features the routes hand on to, beyond the page.
    struct Routes {
        std::function<void()> processTicks;
        std::function<void(const std::string& assignmentId)> addUndo;
        std::function<void()> timerToggle;
        std::function<void(std::int64_t minutes)> timerStart;
        std::function<void(std::int64_t minutes)> runningLate;
        std::function<void(const std::string& text, const std::vector<PendingAttachment>& attachments, bool existing)>
            quickAdd;
        // What the quick-add hot key does, which "add" without options stands for (a desktop's
        // own shortcut runs it where the keys are off): an empty panel, or the one shown closed.
        std::function<void()> quickAddKey;
        // The folder the share program leaves files in; only files inside it are attached.
        std::filesystem::path inbox;
    };
    // What the routes reach; the features behind them come with their own parts.
    struct Hooks {
        WebController& web;
        const Defaults& defaults;
        std::function<void()> showMainWindow;
        std::function<bool()> isActive;
        // Set at a launch made to open URLs or files; cleared by the window and by a background end.
        // Such a launch shows no window of its own, so a background end closes none: a window
        // open then was opened by something the student asked for.
        bool& launchedForLink;
        Routes routes;
        // The path with every link resolved, none when it does not resolve.
        std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> canonical;
    };

    explicit Inbound(Hooks hooks);

    // The files among `items` go to one quick-add panel; then each URL is routed in order.
    void open(const std::vector<ApplicationHandler::Item>& items);
    void open(const std::string& url);

    // Once at launch: removes each entry of the inbox older than a day (86400 s, strictly), a
    // folder with everything in it, a link but not what it leads to; an entry whose date
    // cannot be read counts as very old. A missing folder or a failed removal is passed over.
    // An inbox that is itself a link is left alone, with one line in the log: what it leads to
    // is not the planner's to clear.
    static void clearOldInbox(Files& files, const std::filesystem::path& inbox,
                              std::chrono::system_clock::time_point now, const Log& log);

    // "mins": an optional sign then decimal digits, nothing else; none when unreadable.
    [[nodiscard]] static std::optional<std::int64_t> minutes(std::string_view text);

    // Whether what follows a URL's scheme holds only the characters RFC 3986 lets a URI hold,
    // each "%" with two hexadecimal digits after it: "//add?text=a%20b" but not "//a b" or "%2".
    [[nodiscard]] static bool uriCharacters(std::string_view afterScheme);

private:
    void route(const std::string& host, const std::optional<std::string>& identifier,
               const std::map<std::string, std::string>& query, std::string_view path);
    // Shows a place of the page once it is ready.
    void page(std::string script);
    void timerCommand(std::string command, std::int64_t minutes);
    void add(const std::map<std::string, std::string>& query);
    void backgroundEnd();
    [[nodiscard]] bool insideInbox(const std::filesystem::path& file) const;

    Hooks hooks_;
};

}  // namespace talvor
