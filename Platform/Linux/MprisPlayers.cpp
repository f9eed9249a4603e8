#include "Platform/Linux/MprisPlayers.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <thread>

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

GObjectHandle<GDBusConnection> sessionBus() {
    return GObjectHandle<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

// Owns a reply, or holds why there is none.
struct Reply {
    GVariant* value = nullptr;
    Outcome outcome = Outcome::done;
    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() {
        if (value) g_variant_unref(value);
    }
};

void call(Reply& reply, const std::string& name, const char* interface, const char* method, GVariant* parameters,
          std::chrono::milliseconds limit) {
    const GObjectHandle<GDBusConnection> bus = sessionBus();
    if (!bus) {
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        reply.outcome = Outcome::failed;
        return;
    }
    GError* error = nullptr;
    reply.value =
        g_dbus_connection_call_sync(bus.get(), name.c_str(), kPath, interface, method, parameters, nullptr,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(limit.count()), nullptr, &error);
    if (reply.value) return;
    reply.outcome =
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ? Outcome::denied : Outcome::failed;
    g_error_free(error);
}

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
    std::ranges::sort(names);
    return names;
}

bool isSpotify(std::string_view name) {
    return name == kSpotify || (name.starts_with(kSpotify) && name[kSpotify.size()] == '.');
}

GAppInfo* desktopEntry(const std::string& app) {
    if (app != "spotify") return g_app_info_get_default_for_type("audio/mpeg", FALSE);
    for (const char* id : kSpotifyEntries)
        if (GDesktopAppInfo* entry = g_desktop_app_info_new(id)) return G_APP_INFO(entry);
    return nullptr;
}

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

std::optional<std::string> MprisPlayers::busName(const std::string& app) const {
    for (const std::string& name : busNames()) {
        if (!name.starts_with(kPrefix)) continue;
        if ((app == "spotify") == isSpotify(name)) return name;
    }
    return std::nullopt;
}

bool MprisPlayers::running(const std::string& app) {
    return busName(app).has_value();
}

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
    for (;;) {
        if (running(app)) return Outcome::done;
        if (std::chrono::steady_clock::now() >= until) return Outcome::missing;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

MusicPlayers::Outcome MprisPlayers::send(const std::string& app, Verb verb) {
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

MusicPlayers::Outcome MprisPlayers::setShuffle(const std::string& app, bool on) {
    const std::optional<std::string> name = busName(app);
    if (!name) return Outcome::failed;
    Reply reply;
    call(reply, *name, "org.freedesktop.DBus.Properties", "Set",
         g_variant_new("(ssv)", kPlayer, "Shuffle", g_variant_new_boolean(on)), callLimit_);
    return reply.outcome;
}

std::optional<MusicPlayers::Outcome> MprisPlayers::playPlaylist(const std::string& app, const std::string& wanted) {
    const std::optional<std::string> name = busName(app);
    if (!name) return Outcome::failed;
    constexpr const char* kPlaylists = "org.mpris.MediaPlayer2.Playlists";
    Reply lists;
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
    while (!found && g_variant_iter_next(iter, "(&o&s&s)", &path, &title, nullptr))
        if (wanted == title) found = path;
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
    call(reply, *name, "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", kPlayer), callLimit_);
    if (reply.outcome != Outcome::done || !g_variant_is_of_type(reply.value, G_VARIANT_TYPE("(a{sv})")))
        return std::nullopt;
    GVariant* properties = g_variant_get_child_value(reply.value, 0);
    GVariantDict all;
    g_variant_dict_init(&all, properties);
    g_variant_unref(properties);
    Status status;
    // Values of the wrong type read as absent.
    if (GVariant* state = g_variant_dict_lookup_value(&all, "PlaybackStatus", nullptr)) {
        status.playing = std::string_view(text(state)) == "Playing";
        status.stopped = std::string_view(text(state)) == "Stopped";
        g_variant_unref(state);
    }
    if (GVariant* metadata = g_variant_dict_lookup_value(&all, "Metadata", G_VARIANT_TYPE("a{sv}"))) {
        GVariantDict fields;
        g_variant_dict_init(&fields, metadata);
        g_variant_unref(metadata);
        if (GVariant* title = g_variant_dict_lookup_value(&fields, "xesam:title", nullptr)) {
            status.title = shown(title);
            g_variant_unref(title);
        }
        if (GVariant* artists = g_variant_dict_lookup_value(&fields, "xesam:artist", G_VARIANT_TYPE("as"))) {
            if (g_variant_n_children(artists) > 0) {
                GVariant* first = g_variant_get_child_value(artists, 0);
                status.artist = shown(first);
                g_variant_unref(first);
            }
            g_variant_unref(artists);
        }
        if (GVariant* art = g_variant_dict_lookup_value(&fields, "mpris:artUrl", nullptr)) {
            status.artURL = text(art);
            g_variant_unref(art);
        }
        g_variant_dict_clear(&fields);
    }
    g_variant_dict_clear(&all);
    return status;
}

}  // namespace talvor
