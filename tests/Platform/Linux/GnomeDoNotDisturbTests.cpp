#include "Platform/Linux/GnomeDoNotDisturb.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/support/desktop/GLibLoop.h"

// GNOME's Do Not Disturb over settings kept in memory, written as the desktop's panel would.
namespace talvor {
namespace {

using namespace std::chrono_literals;

TEST(GnomeDoNotDisturb, ShowBannersOffIsDoNotDisturbAndOnlyChangesAreTold) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE) : nullptr;
    if (!schema) GTEST_SKIP() << "GNOME's notification settings are not installed";
    g_settings_schema_unref(schema);

    GObjectHandle<GSettingsBackend> backend(g_memory_settings_backend_new());
    GnomeDoNotDisturb doNotDisturb(backend.get());
    EXPECT_FALSE(doNotDisturb.on());
    std::vector<bool> told;
    doNotDisturb.observe([&](bool on) { told.push_back(on); });
    GObjectHandle<GSettings> panel(g_settings_new_with_backend("org.gnome.desktop.notifications", backend.get()));
    const auto set = [&](bool banners) {
        g_settings_set_boolean(panel.get(), "show-banners", banners);
        testsupport::iterateUntil([] { return false; }, 50ms);
    };

    set(false);
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(doNotDisturb.on());
    set(false);
    EXPECT_EQ(told, std::vector<bool>{true});
    set(true);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // Flipped a hundred times: each change told, never a repeat, ending where it began.
    for (int flip = 0; flip < 100; ++flip) g_settings_set_boolean(panel.get(), "show-banners", flip % 2 == 1);
    testsupport::iterateUntil([] { return false; }, 100ms);
    EXPECT_LE(told.size(), 102u);
    for (std::size_t i = 1; i < told.size(); ++i) EXPECT_NE(told[i], told[i - 1]);
    EXPECT_FALSE(doNotDisturb.on());
}

// On before anyone asks, as when the student kept it on from yesterday: an observer learns it at
// once, and a later one too; off, nobody is told anything until it changes.
TEST(GnomeDoNotDisturb, AnObserverLearnsThatItIsOnAlready) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE) : nullptr;
    if (!schema) GTEST_SKIP() << "GNOME's notification settings are not installed";
    g_settings_schema_unref(schema);

    GObjectHandle<GSettingsBackend> backend(g_memory_settings_backend_new());
    GObjectHandle<GSettings> panel(g_settings_new_with_backend("org.gnome.desktop.notifications", backend.get()));
    {
        GnomeDoNotDisturb doNotDisturb(backend.get());
        std::vector<bool> told;
        doNotDisturb.observe([&](bool on) { told.push_back(on); });
        EXPECT_TRUE(told.empty());
    }
    g_settings_set_boolean(panel.get(), "show-banners", FALSE);
    GnomeDoNotDisturb doNotDisturb(backend.get());
    std::vector<bool> first, second;
    doNotDisturb.observe([&](bool on) { first.push_back(on); });
    doNotDisturb.observe([&](bool on) { second.push_back(on); });
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_EQ(second, std::vector<bool>{true});
    g_settings_set_boolean(panel.get(), "show-banners", TRUE);
    testsupport::iterateUntil([] { return false; }, 50ms);
    EXPECT_EQ(first, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace talvor
