/*
 * Controls media players over the session bus through their MPRIS names. Each command first has
 * busName() turn the app into a bus name from a fresh list, then makes a blocking D-Bus call
 * through call(), which leaves the value or the reason for its absence in a Reply. For "spotify"
 * only Spotify's names count; for other apps musicPlayer() picks among the remaining players,
 * using the desktop entries that candidate() caches in entries_. The calls and launch() hold up
 * their thread until an answer or a time limit, so they belong on a worker.
 */
#include "Platform/Linux/MprisPlayers.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/ShortQuote.h"

namespace talvor {

namespace {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr std::string_view kPrefix = "org.mpris.MediaPlayer2.";
constexpr std::string_view kSpotify = "org.mpris.MediaPlayer2.spotify";
// Spotify's desktop entry as Debian-style packages and Flatpak install it.
constexpr const char* kSpotifyEntries[] = {"spotify.desktop", "com.spotify.Client.desktop"};

using Outcome = MusicPlayers::Outcome;

// GLib hands out one shared connection with a new reference, which the handle drops; without a
// session bus the handle is empty.
GObjectHandle<GDBusConnection> sessionBus() {
    return GObjectHandle<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

// Owns a reply, or holds why there is none.
struct Reply {
    GVariant* value = nullptr;
    // call() changes this only on failure, so `done` after a call means that value is set.
    Outcome outcome = Outcome::done;
    Reply() = default;
    // A copy would drop the same reference twice.
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() {
        if (value) g_variant_unref(value);
    }
};

// Blocks for at most `limit`. It takes over floating `parameters` on either path, so callers build
// them in place and never free them. No reply type is asked for, so a caller must check the type
// before unpacking.
void call(Reply& reply, const std::string& name, const char* interface, const char* method, GVariant* parameters,
          std::chrono::milliseconds limit) {
    const GObjectHandle<GDBusConnection> bus = sessionBus();
    if (!bus) {
        // Nothing will consume the floating variant here: sinking it and then dropping the
        // reference frees it.
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        reply.outcome = Outcome::failed;
        return;
    }
    GError* error = nullptr;
    // Without auto-start, a command to a player that has just quit fails instead of having the bus
    // start it again.
    reply.value =
        g_dbus_connection_call_sync(bus.get(), name.c_str(), kPath, interface, method, parameters, nullptr,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(limit.count()), nullptr, &error);
    if (reply.value) return;
    // Only a refusal by the bus is told apart; a timeout, a vanished name or an unknown method all
    // count as failed.
    reply.outcome =
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ? Outcome::denied : Outcome::failed;
    g_error_free(error);
}

// Gives every name on the bus, or an empty list when the bus or the call fails, which callers see
// as no player running.
std::vector<std::string> busNames() {
    std::vector<std::string> names;
    const GObjectHandle<GDBusConnection> bus = sessionBus();
    if (!bus) return names;
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return names;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const gchar* name = nullptr;
    while (g_variant_iter_next(iter, "&s", &name)) names.emplace_back(name);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    // busName() searches this list by halves, and the order also makes "the first player" the same
    // from call to call.
    std::ranges::sort(names);
    return names;
}

bool isSpotify(std::string_view name) {
    // The dot keeps out names that merely begin alike: "...spotify.instance7" matches,
    // "...spotifyd" does not. The equality test comes first, so the index is always inside the
    // name.
    return name == kSpotify || (name.starts_with(kSpotify) && name[kSpotify.size()] == '.');
}

// The names browsers take on the bus ("org.mpris.MediaPlayer2.chromium.instance4242"), for one
// whose desktop entry is not installed or not named.
constexpr std::string_view kBrowserNames[] = {
    "chromium", "chrome", "firefox", "brave", "vivaldi", "opera", "edge", "epiphany", "plasma-browser-integration"};

bool browserByName(std::string_view name) {
    // The name must start with kPrefix, which busName() has seen to.
    // "org.mpris.MediaPlayer2.chromium.instance4242" leaves "chromium"; a name without a further
    // dot is compared whole.
    name.remove_prefix(kPrefix.size());
    const std::string_view first = name.substr(0, name.find('.'));
    return std::ranges::find(kBrowserNames, first) != std::end(kBrowserNames);
}

// An entry id as MPRIS and GIO name it, without ".desktop".
std::string entryId(const char* id) {
    std::string text = id ? id : "";
    if (text.ends_with(".desktop")) text.resize(text.size() - 8);
    return text;
}

// Whether the installed entry `id` is a web browser's; none when no such entry is installed.
std::optional<bool> browserEntry(const std::string& id) {
    // The id comes from the player itself: an empty one, or one with a slash, is treated as not
    // installed.
    if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
    const GObjectHandle<GDesktopAppInfo> entry(g_desktop_app_info_new((id + ".desktop").c_str()));
    if (!entry) return std::nullopt;
    const char* categories = g_desktop_app_info_get_categories(entry.get());
    // Semicolons at both ends let the first and last category match as whole words:
    // "Network;WebBrowser" becomes ";Network;WebBrowser;".
    const std::string list = std::string(";") + (categories ? categories : "") + ";";
    return list.find(";WebBrowser;") != std::string::npos;
}

// The caller owns the entry returned, null when there is none. Anything but "spotify" means the
// default application for MP3 files.
GAppInfo* desktopEntry(const std::string& app) {
    if (app != "spotify") return g_app_info_get_default_for_type("audio/mpeg", FALSE);
    for (const char* id : kSpotifyEntries)
        if (GDesktopAppInfo* entry = g_desktop_app_info_new(id)) return G_APP_INFO(entry);
    return nullptr;
}

// The pointer belongs to the variant, so the text must be copied before the variant is released.
// Null or another type reads as empty.
const char* text(GVariant* value) {
    return value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
}

// A title or an artist, cut here on the worker as it leaves the reply: no more of it is copied.
std::string shown(GVariant* value) {
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return {};
    gsize length = 0;
    const gchar* text = g_variant_get_string(value, &length);
    return shortQuote(std::string_view(text, length), MusicPlayers::kLongestText);
}

}  // namespace

MprisPlayers::MprisPlayers(std::chrono::milliseconds launchLimit, std::chrono::milliseconds callLimit)
    : launchLimit_(launchLimit), callLimit_(callLimit) {}

// Prefers the player of the default audio application, then the first that is no browser, then the
// first of all. With chromium and rhythmbox on the bus and vlc as the default, rhythmbox is
// chosen.
std::optional<std::string> MprisPlayers::musicPlayer(const std::vector<Candidate>& players,
                                                     const std::string& defaultAudioEntry) {
    if (!defaultAudioEntry.empty())
        for (const Candidate& player : players)
            if (player.desktopEntry == defaultAudioEntry) return player.busName;
    for (const Candidate& player : players)
        if (!player.browser) return player.busName;
    if (!players.empty()) return players.front().busName;
    return std::nullopt;
}

// Asks a player for its desktop entry only the first time its bus name is seen; busName() forgets
// the answer once the name has left the bus.
MprisPlayers::Candidate MprisPlayers::candidate(const std::string& name) {
    auto known = entries_.find(name);
    if (known == entries_.end()) {
        Reply reply;
        call(reply, name, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", "org.mpris.MediaPlayer2", "DesktopEntry"), callLimit_);
        std::string entry;
        // The reply's type is up to the player, and unpacking "(v)" from anything else would be an
        // error in GLib.
        if (reply.outcome == Outcome::done && g_variant_is_of_type(reply.value, G_VARIANT_TYPE("(v)"))) {
            GVariant* value = nullptr;
            g_variant_get(reply.value, "(v)", &value);
            entry = entryId(text(value));
            g_variant_unref(value);
        }
        // One that names none, or did not answer, is taken as naming none while it is there.
        known = entries_.emplace(name, std::move(entry)).first;
    }
    // An installed entry decides by its categories, even against the name; the name is judged only
    // when no such entry is found.
    return {name, known->second, browserEntry(known->second).value_or(browserByName(name))};
}

// Looks at the bus afresh on each call, so a player that started or quit since the last one is
// taken into account. None means that no fitting player is there.
std::optional<std::string> MprisPlayers::busName(const std::string& app) {
    std::vector<std::string> names = busNames();
    std::erase_if(names, [](const std::string& name) { return !name.starts_with(kPrefix); });
    // Needs the names still sorted, which erase_if leaves them. A player that comes back under an
    // old name after a look without it is asked again.
    std::erase_if(entries_, [&](const auto& known) { return !std::ranges::binary_search(names, known.first); });
    if (app == "spotify") {
        // In sorted order the plain Spotify name comes before its dotted instances, so it wins
        // when both are there.
        const auto spotify = std::ranges::find_if(names, [](const std::string& name) { return isSpotify(name); });
        return spotify == names.end() ? std::nullopt : std::optional<std::string>(*spotify);
    }
    // Spotify is reached only by its own app name, never as the general music player.
    std::erase_if(names, [](const std::string& name) { return isSpotify(name); });
    // One player is the one whatever it names: it is not asked.
    if (names.size() <= 1) return names.empty() ? std::nullopt : std::optional<std::string>(names.front());
    std::vector<Candidate> players;
    for (const std::string& name : names) players.push_back(candidate(name));
    const GObjectHandle<GAppInfo> audio(g_app_info_get_default_for_type("audio/mpeg", FALSE));
    return musicPlayer(players, audio ? entryId(g_app_info_get_id(audio.get())) : "");
}

bool MprisPlayers::running(const std::string& app) {
    return busName(app).has_value();
}

// Missing stands for three cases: no desktop entry, a launch that failed, and a player that did
// not show up on the bus in time.
MusicPlayers::Outcome MprisPlayers::launch(const std::string& app) {
    const GObjectHandle<GAppInfo> entry(desktopEntry(app));
    if (!entry) return Outcome::missing;
    GError* error = nullptr;
    if (!g_app_info_launch(entry.get(), nullptr, nullptr, &error)) {
        g_error_free(error);
        return Outcome::missing;
    }
    // The player takes commands once its name is on the bus.
    const auto until = std::chrono::steady_clock::now() + launchLimit_;
    // Looking before checking the time gives at least one look, even with a limit of zero. With
    // 200 ms the looks come about every 50 ms, later if the bus is slow to answer.
    for (;;) {
        if (running(app)) return Outcome::done;
        if (std::chrono::steady_clock::now() >= until) return Outcome::missing;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

MusicPlayers::Outcome MprisPlayers::send(const std::string& app, Verb verb) {
    // Indexed by the verb's number, so the order here must stay that of the Verb enumerators.
    constexpr const char* methods[] = {"Play", "Pause", "PlayPause", "Next", "Previous"};
    const std::optional<std::string> name = busName(app);
    if (!name) return Outcome::failed;
    Reply reply;
    call(reply, *name, kPlayer, methods[static_cast<int>(verb)], nullptr, callLimit_);
    return reply.outcome;
}

MusicPlayers::Outcome MprisPlayers::openURI(const std::string& app, const std::string& uri) {
    const std::optional<std::string> name = busName(app);
    if (!name) return Outcome::failed;
    Reply reply;
    call(reply, *name, kPlayer, "OpenUri", g_variant_new("(s)", uri.c_str()), callLimit_);
    return reply.outcome;
}

// Shuffle is a property, not a method, so it goes through the standard Set call, whose last
// argument wraps the boolean in a variant. A player that refuses it gives failed.
MusicPlayers::Outcome MprisPlayers::setShuffle(const std::string& app, bool on) {
    const std::optional<std::string> name = busName(app);
    if (!name) return Outcome::failed;
    Reply reply;
    call(reply, *name, "org.freedesktop.DBus.Properties", "Set",
         g_variant_new("(ssv)", kPlayer, "Shuffle", g_variant_new_boolean(on)), callLimit_);
    return reply.outcome;
}

// None means that the player has no playlist titled exactly `wanted`; failed means that there is
// no player, or that starting the playlist did not work.
std::optional<MusicPlayers::Outcome> MprisPlayers::playPlaylist(const std::string& app, const std::string& wanted) {
    const std::optional<std::string> name = busName(app);
    if (!name) return Outcome::failed;
    constexpr const char* kPlaylists = "org.mpris.MediaPlayer2.Playlists";
    Reply lists;
    // Asks for up to 10,000 playlists from index 0, in alphabetical order and not reversed; one
    // beyond those is not found.
    call(lists, *name, kPlaylists, "GetPlaylists", g_variant_new("(uusb)", 0u, 10'000u, "Alphabetical", FALSE),
         callLimit_);
    // A player without playlists has none of that name either.
    if (lists.outcome != Outcome::done)
        return lists.outcome == Outcome::denied ? std::optional(lists.outcome) : std::nullopt;
    if (!g_variant_is_of_type(lists.value, G_VARIANT_TYPE("(a(oss))"))) return std::nullopt;
    GVariantIter* iter = nullptr;
    g_variant_get(lists.value, "(a(oss))", &iter);
    const gchar *path = nullptr, *title = nullptr;
    std::optional<std::string> found;
    // The path and title point into lists.value, so `found` takes a copy. The first match ends the
    // loop, and the null skips the icon.
    while (!found && g_variant_iter_next(iter, "(&o&s&s)", &path, &title, nullptr))
        if (wanted == title) found = path;
    // Unpacking allocated the iterator, so it is freed before the return for a title not found.
    g_variant_iter_free(iter);
    if (!found) return std::nullopt;
    Reply played;
    call(played, *name, kPlaylists, "ActivatePlaylist", g_variant_new("(o)", found->c_str()), callLimit_);
    return played.outcome;
}

std::optional<MusicPlayers::Status> MprisPlayers::status(const std::string& app) {
    const std::optional<std::string> name = busName(app);
    if (!name) return std::nullopt;
    Reply reply;
    // One GetAll brings state and track together, so they come from the same answer and cost a
    // single round trip.
    call(reply, *name, "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", kPlayer), callLimit_);
    if (reply.outcome != Outcome::done || !g_variant_is_of_type(reply.value, G_VARIANT_TYPE("(a{sv})")))
        return std::nullopt;
    GVariant* properties = g_variant_get_child_value(reply.value, 0);
    GVariantDict all;
    g_variant_dict_init(&all, properties);
    // The dict has taken up the entries by now, so this reference can go.
    g_variant_unref(properties);
    Status status;
    // Values of the wrong type read as absent.
    if (GVariant* state = g_variant_dict_lookup_value(&all, "PlaybackStatus", nullptr)) {
        // "Paused" leaves both flags false, as does a state that is absent or not a string.
        status.playing = std::string_view(text(state)) == "Playing";
        status.stopped = std::string_view(text(state)) == "Stopped";
        g_variant_unref(state);
    }
    // Asking for the type makes a mistyped Metadata come back null, and the track's fields then
    // stay as Status sets them.
    if (GVariant* metadata = g_variant_dict_lookup_value(&all, "Metadata", G_VARIANT_TYPE("a{sv}"))) {
        GVariantDict fields;
        g_variant_dict_init(&fields, metadata);
        g_variant_unref(metadata);
        if (GVariant* title = g_variant_dict_lookup_value(&fields, "xesam:title", nullptr)) {
            status.title = shown(title);
            g_variant_unref(title);
        }
        if (GVariant* artists = g_variant_dict_lookup_value(&fields, "xesam:artist", G_VARIANT_TYPE("as"))) {
            // The list may be empty, and taking child 0 of an empty array is an error. Of several
            // artists only the first is kept.
            if (g_variant_n_children(artists) > 0) {
                GVariant* first = g_variant_get_child_value(artists, 0);
                status.artist = shown(first);
                g_variant_unref(first);
            }
            g_variant_unref(artists);
        }
        if (GVariant* art = g_variant_dict_lookup_value(&fields, "mpris:artUrl", nullptr)) {
            // The address is taken whole, since a shortened one would no longer lead to the
            // picture.
            status.artURL = text(art);
            g_variant_unref(art);
        }
        // A dict on the stack holds references until it is cleared, so a return added between its
        // init and this line would leak them.
        g_variant_dict_clear(&fields);
    }
    g_variant_dict_clear(&all);
    return status;
}

}  // namespace talvor
