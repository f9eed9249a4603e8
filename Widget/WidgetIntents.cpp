/*
 * Carries out what the widgets' buttons ask for, by changing the tick files where the action
 * concerns a tick and then telling the program through a URL. The file comes first, so that the
 * program finds the change in place when the URL reaches it, and a tick that cannot be written is
 * not announced. registerIn() wraps the same actions as named intents, whose parameter names and
 * types must match what its lambdas read back. Those lambdas hold `this`, so the object has to
 * outlive their use by the host.
 */
#include "Widget/WidgetIntents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "Morvane/Logic/WebURL/WebURL.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Platform/Clock.h"

namespace talvor {
namespace {

constexpr std::string_view kApp = "talvorplanner://";

// Replaces the file's content, as a plain write: no folder is made and nothing is renamed.
void writePlainly(const std::filesystem::path& file, std::string_view bytes) {
    // The old content is gone as soon as this succeeds, so a write that fails later leaves the
    // file empty or cut short. The mode applies only when the file is created; an existing one
    // keeps its own.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + file.string());
    // One write may take less than it was given: if 60 of 100 bytes go, the next turn offers the
    // other 40. Empty input skips the loop and leaves an empty file.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // Interrupted by a signal before anything was written, so the same bytes are offered
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            // Kept aside because close() may overwrite errno before the exception is made.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // Some file systems report a failed write only on closing, so this counts as a failed write as
    // well.
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "cannot write " + file.string());
}

IntentParameter parameter(std::string name, IntentParameter::Kind kind, std::string title) {
    IntentParameter out;
    out.name = std::move(name);
    out.kind = kind;
    out.title = std::move(title);
    // Made without a value, an intent has nothing to run with: the host asks instead.
    out.required = true;
    return out;
}

// Expects the name to be there and to hold a string, which the required text parameters declared
// below stand for. The reference leads into `values` and lives no longer than they do.
const std::string& text(const IntentValues& values, std::string_view name) {
    return std::get<std::string>(values.find(name)->second);
}

}  // namespace

// "%" is not among the bytes kept, so an id is taken as plain text and one that looks escaped is
// escaped again: "50% a" becomes "50%25%20a", and "a%2Fb" becomes "a%252Fb". "?" and "#" are
// escaped too, as they would end the path.
std::string escapedPathComponent(std::string_view id, bool keepSlash) {
    using morvane::WebURL::PercentEncodeSet;
    static constexpr PercentEncodeSet kSegment = PercentEncodeSet::keeping("!$&'()*+,-.:=@_~");
    static constexpr PercentEncodeSet kPath = PercentEncodeSet::keeping("!$&'()*+,-.:=@_~/");
    return morvane::WebURL::percentEncode(id, keepSlash ? kPath : kSegment);
}

morvane::Task<void> WidgetIntents::tellApp(std::string url) {
    // The callback gets its own copy of the event, and completing that copy is what resumes the
    // wait below. It takes no result, so the caller cannot tell a failed handover.
    morvane::OneShotEvent<> handedOver;
    opener_.openInBackground(url, [handedOver] { handedOver.complete(); });
    co_await handedOver;
}

// The strings are taken by value so that they live in the coroutine's frame, whatever becomes of
// the caller's own.
morvane::Task<void> WidgetIntents::tickOff(std::string id, std::string name) {
    const double now = since1970::seconds(clock_.now());
    // The clock's seconds count from 1970 and the note's from the reference date, hence the
    // subtraction.
    const WidgetTicks::Note note{std::move(name), now - WidgetTicks::kReferenceDate};
    writePlainly(ticks_.file(id), note.json());
    co_await tellApp(std::string(kApp) + "ticked");
}

morvane::Task<void> WidgetIntents::undoTick(std::string id) {
    ticks_.remove(id);
    co_await tellApp(std::string(kApp) + "untick/" + escapedPathComponent(id, false));
}

morvane::Task<void> WidgetIntents::runTimer(bool run) {
    co_await tellApp(std::string(kApp) + "timer/" + (run ? "on" : "off"));
}

morvane::Task<void> WidgetIntents::startTimer(std::int64_t minutes) {
    co_await tellApp(std::string(kApp) + "timer/start?mins=" + std::to_string(minutes));
}

void WidgetIntents::registerIn(IntentsHost& host) {
    using Kind = IntentParameter::Kind;
    const auto offer = [&host](std::string name, std::string title, std::vector<IntentParameter> parameters,
                               std::function<morvane::Task<IntentAnswer>(IntentValues)> perform) {
        IntentDefinition definition;
        definition.name = std::move(name);
        definition.title = std::move(title);
        definition.parameters = std::move(parameters);
        definition.perform = std::move(perform);
        definition.isDiscoverable = false;
        host.registerIntent(std::move(definition));
    };
    // The lambdas given here are coroutines: `values` is kept in the frame, but `this` is kept in
    // the lambda itself, so the registered definition must stay alive while one of its tasks runs.
    offer("TickOffIntent", "Tick Off",
          {parameter("id", Kind::text, "Assignment ID"), parameter("name", Kind::text, "Title")},
          [this](IntentValues values) -> morvane::Task<IntentAnswer> {
              co_await tickOff(text(values, "id"), text(values, "name"));
              co_return IntentAnswer{};
          });
    offer("UndoTickIntent", "Undo Tick", {parameter("id", Kind::text, "Assignment ID")},
          [this](IntentValues values) -> morvane::Task<IntentAnswer> {
              co_await undoTick(text(values, "id"));
              co_return IntentAnswer{};
          });
    offer("TimerRunIntent", "Start or Pause the Timer", {parameter("run", Kind::boolean, "Run")},
          [this](IntentValues values) -> morvane::Task<IntentAnswer> {
              co_await runTimer(std::get<bool>(values.find("run")->second));
              co_return IntentAnswer{};
          });
    // Does the same as the intent above under another parameter name: "value" here, "run" there.
    // The lookup has to use the name declared beside it.
    offer("TimerControlIntent", "Study Timer", {parameter("value", Kind::boolean, "Running")},
          [this](IntentValues values) -> morvane::Task<IntentAnswer> {
              co_await runTimer(std::get<bool>(values.find("value")->second));
              co_return IntentAnswer{};
          });
    offer("TimerPresetIntent", "Start a Timer", {parameter("minutes", Kind::integer, "Minutes")},
          [this](IntentValues values) -> morvane::Task<IntentAnswer> {
              // An integer parameter is read as std::int64_t exactly; std::get throws if the value
              // holds another type.
              co_await startTimer(std::get<std::int64_t>(values.find("minutes")->second));
              co_return IntentAnswer{};
          });
}

}  // namespace talvor
