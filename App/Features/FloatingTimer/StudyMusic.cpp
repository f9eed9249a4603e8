#include "App/Features/FloatingTimer/StudyMusic.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Morvane/Logic/WebURL/WebURL.h"
#include "Morvane/Runtime/Offload.h"

namespace talvor {

namespace {

constexpr std::pair<std::string_view, std::string_view> kVerbs[] = {
    {"playpause", "playpause"}, {"next", "next track"}, {"previous", "previous track"}};

std::string tellTo(std::string_view bundleId) {
    return "tell application id \"" + std::string(bundleId) + "\"";
}

// "spotify:" then a lower-case kind, a colon and letters or digits, to the very end: a uri
// with a line feed after it never reaches the quoted text.
bool isSpotifyURI(std::string_view uri) {
    constexpr std::string_view prefix = "spotify:";
    if (!uri.starts_with(prefix)) return false;
    std::size_t at = prefix.size();
    const std::size_t kindStart = at;
    while (at < uri.size() && uri[at] >= 'a' && uri[at] <= 'z') ++at;
    if (at == kindStart || at == uri.size() || uri[at] != ':') return false;
    const std::size_t idStart = ++at;
    for (; at < uri.size(); ++at) {
        const char c = uri[at];
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return at > idStart;
}

// Without white space (line breaks included) at either end.
std::string_view trimmedWhiteSpace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, 0, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(std::size_t(start), std::size_t(end - start));
}

// A name inside an AppleScript string: backslashes doubled first, then quotes escaped.
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

}  // namespace

StudyMusic::StudyMusic(ScriptRunner& runner, const DesktopApplications& applications)
    : runner_(runner), applications_(applications) {}

std::optional<std::string_view> StudyMusic::bundleId(std::string_view app) {
    for (const Player& player : ids)
        if (player.key == app) return player.bundleId;
    return std::nullopt;
}

std::string StudyMusic::script(std::string_view bundleId, std::string_view app, std::string_view action,
                               const std::optional<std::string>& uri, const std::optional<std::string>& playlist,
                               bool shuffle) {
    const std::string id(bundleId);
    if (action == "pause")
        return "if application id \"" + id + "\" is running then\n  " + tellTo(id) + " to pause\nend if\nreturn \"ok\"";
    std::string text =
        "if application id \"" + id + "\" is not running then\n  " + tellTo(id) + " to launch\n  delay 3\nend if";
    const std::string playWhatItHad = "\n" + tellTo(id) + " to play\nreturn \"ok\"";
    if (app == "spotify") {
        if (!uri || !isSpotifyURI(*uri)) return text + playWhatItHad;
        if (shuffle && !uri->starts_with("spotify:track:") && !uri->starts_with("spotify:episode:"))
            return text + "\n" + tellTo(id) + "\n  set shuffling to true\n  play track \"" + *uri +
                   "\"\n  delay 0.5\n  next track\nend tell\nreturn \"ok\"";
        return text + "\n" + tellTo(id) + " to play track \"" + *uri + "\"\nreturn \"ok\"";
    }
    const std::string_view name = trimmedWhiteSpace(playlist ? std::string_view(*playlist) : std::string_view());
    if (name.empty()) return text + playWhatItHad;
    const std::string escaped = quoted(name);
    return text + "\n" + tellTo(id) + "\n  if exists playlist \"" + escaped + "\" then\n    play playlist \"" +
           escaped + "\"\n    return \"ok\"\n  end if\n  play\n  return \"noPlaylist\"\nend tell";
}

std::string StudyMusic::nowPlayingScript(std::string_view bundleId, bool withArtwork) {
    const std::string id(bundleId);
    return "if application id \"" + id + "\" is not running then return \"\"\n" + tellTo(id) +
           "\n  try\n    if player state is stopped then return \"\"\n    set t to current track\n    return "
           "(player state as string) & tab & (name of t) & tab & (artist of t)" +
           (withArtwork ? " & tab & (artwork url of t)" : "") + "\n  on error\n    return \"\"\n  end try\nend tell";
}

std::optional<std::string> StudyMusic::controlScript(std::string_view bundleId, std::string_view command) {
    for (const auto& [name, verb] : kVerbs) {
        if (name != command) continue;
        const std::string id(bundleId);
        return "if application id \"" + id + "\" is running then\n  " + tellTo(id) + " to " + std::string(verb) +
               "\nend if\nreturn \"ok\"";
    }
    return std::nullopt;
}

std::optional<StudyMusic::Track> StudyMusic::track(std::string_view answer) {
    // Only the first four fields count; the rest of a long answer is never split.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (fields.size() < 4) {
        const std::size_t tab = answer.find('\t', start);
        fields.push_back(answer.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() < 3 || fields[1].empty()) return std::nullopt;
    Track track{fields[0] == "playing", std::string(fields[1]), std::string(fields[2]), std::nullopt};
    if (fields.size() > 3 && morvane::WebURL::parse(fields[3])) track.art = std::string(fields[3]);
    return track;
}

StudyMusic::~StudyMusic() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void StudyMusic::work() {
    for (;;) {
        std::packaged_task<Answer()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();
    }
}

std::shared_future<StudyMusic::Answer> StudyMusic::submit(std::string source) {
    std::packaged_task<Answer()> job([runner = &runner_, source = std::move(source)] { return runner->run(source); });
    std::shared_future<Answer> done = job.get_future().share();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
    return done;
}

morvane::Task<StudyMusic::Answer> StudyMusic::execute(std::string source) {
    // Waits on a worker of the loop's own, so that the loop goes on meanwhile.
    auto wait = [done = submit(std::move(source))] { return done.get(); };
    co_return co_await morvane::offload(std::move(wait));
}

morvane::Task<std::optional<StudyMusic::Track>> StudyMusic::nowPlaying(std::string app) {
    const std::optional<std::string_view> id = bundleId(app);
    // A closed player is never started by asking.
    const std::vector<RunningApplication> apps = applications_.running();
    const bool running =
        id && std::any_of(apps.begin(), apps.end(), [&](const RunningApplication& app) { return app.id == *id; });
    std::string answer;
    if (running) {
        std::string source = nowPlayingScript(*id, app == "spotify");
        const Answer result = co_await execute(std::move(source));
        if (result && !result->failed) answer = result->text.value_or("");
    }
    co_return track(answer);
}

morvane::Task<void> StudyMusic::control(std::string app, std::string command) {
    const std::optional<std::string_view> id = bundleId(app);
    if (!id) co_return;
    std::optional<std::string> text = controlScript(*id, command);
    if (!text) co_return;
    (void)co_await execute(std::move(*text));
}

std::optional<std::string> StudyMusic::refusal(const std::string& app, const std::string& action) const {
    const std::optional<std::string_view> id = bundleId(app);
    if (!id || (action != "play" && action != "pause")) return "error";
    if (!applications_.location(std::string(*id))) return "missing";
    return std::nullopt;
}

std::string StudyMusic::runAnswer(const Answer& answer) {
    // A script that could not be made did not play: that is a failure, not "ok".
    if (!answer) return "error";
    if (answer->failed) return answer->errorNumber == -1743 ? "denied" : "error";
    return answer->text.value_or("ok");
}

morvane::Task<std::string> StudyMusic::run(std::string app, std::string action, std::optional<std::string> uri,
                                           std::optional<std::string> playlist, bool shuffle) {
    std::optional<std::string> refused = refusal(app, action);
    if (refused) co_return *refused;
    std::string source = script(*bundleId(app), app, action, uri, playlist, shuffle);
    const Answer answer = co_await execute(std::move(source));
    co_return runAnswer(answer);
}

std::string StudyMusic::runBlocking(const std::string& app, const std::string& action,
                                    const std::optional<std::string>& uri, const std::optional<std::string>& playlist,
                                    bool shuffle) {
    if (std::optional<std::string> refused = refusal(app, action)) return *refused;
    return runAnswer(submit(script(*bundleId(app), app, action, uri, playlist, shuffle)).get());
}

}  // namespace talvor
