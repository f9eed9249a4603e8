/*
 * Turns the desktop's show-banners setting into an on/off state and tells observers when it flips.
 * The constructor reads the state before it connects to the change signal, and each signal is
 * compared with `on_`, the state last told. Without the settings no signal is connected and the
 * state stays off.
 */
#include "Platform/Linux/GnomeDoNotDisturb.h"

#include <string>

namespace talvor {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.notifications";
constexpr const char* kKey = "show-banners";

// The settings, when the desktop installed their schema (GSettings aborts on an unknown one).
GSettings* settingsOf(GSettingsBackend* backend) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (!schema) return nullptr;
    const bool known = g_settings_schema_has_key(schema, kKey);
    // A missing key also gives no settings, since reading an unknown key would abort the program.
    GSettings* settings = known ? g_settings_new_full(schema, backend, nullptr) : nullptr;
    g_settings_schema_unref(schema);
    return settings;
}

}  // namespace

GnomeDoNotDisturb::GnomeDoNotDisturb(GSettingsBackend* backend) : settings_(settingsOf(backend)) {
    if (!settings_) return;
    on_ = on();
    changed_ = SignalConnection::connect<void(GSettings*, const gchar*)>(
        settings_.get(), (std::string("changed::") + kKey).c_str(), [this](GSettings*, const gchar*) {
            const bool now = on();
            if (now == on_) return;
            on_ = now;
            for (const auto& observer : observers_) observer(now);
        });
}

bool GnomeDoNotDisturb::on() const {
    return settings_ && !g_settings_get_boolean(settings_.get(), kKey);
}

void GnomeDoNotDisturb::observe(std::function<void(bool on)> observer) {
    // Silence here means off: observers hear `false` only after an earlier on.
    if (on_) observer(true);
    observers_.push_back(std::move(observer));
}

}  // namespace talvor
