/*
 * Checks the arguments of the Notify call without any bus: a request is turned into its GVariant,
 * unpacked into plain values and compared. One request is written twice, first silent, with a
 * subtitle and for a server that reads markup, then with sound, without a subtitle and for one
 * that does not.
 */
#include "Platform/Linux/DBusNotificationServer.h"
#include "tests/support/fixtures/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvor {
namespace {

// The parts of a Notify call under test, copied out so that they outlive the variant they came
// from.
struct Sent {
    std::uint32_t replaces;
    std::string icon, title, body;
    std::vector<std::string> actions;
    bool soundName, suppressSound;
};

Sent sent(const Notifications::Request& request, std::uint32_t replaces, bool markup) {
    // A newly built variant has a floating reference; sinking it makes this function the owner, so
    // the unref at the end frees it.
    GVariant* parameters = g_variant_ref_sink(DBusNotificationServer::notifyParameters(
        request, {{"markDone", "Mark Done"}, {"remindLater", "Remind Me in 1 Hour"}}, replaces, markup));
    Sent out{};
    const gchar *icon = nullptr, *title = nullptr, *body = nullptr;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    // Each `&s` lends a pointer into `parameters`, so the texts are copied before it is released.
    // The iterator and the hints are owned here and freed below; the null arguments skip the
    // program's name and the timeout.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", nullptr, &out.replaces, &icon, &title, &body, &actions, &hints,
                  nullptr);
    out.icon = icon;
    out.title = title;
    out.body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) out.actions.push_back(action);
    g_variant_iter_free(actions);
    GVariantDict dict;
    g_variant_dict_init(&dict, hints);
    out.soundName = g_variant_dict_contains(&dict, "sound-name");
    gboolean suppress = FALSE;
    // The lookup fails when the hint is missing or not a boolean, and both count as not
    // suppressed.
    out.suppressSound = g_variant_dict_lookup(&dict, "suppress-sound", "b", &suppress) && suppress;
    g_variant_dict_clear(&dict);
    g_variant_unref(hints);
    g_variant_unref(parameters);
    return out;
}

// What reaches the bus is well-formed text: a NUL becomes U+FFFD; markup characters are
// escaped only for a server that reads markup.
TEST(DBusNotificationServer, WritesEachRequestAsTheServerReadsIt) {
    // The explicit length 6 carries the NUL into the string; without it the title would end at
    // "Cel".
    const Notifications::Request request{
        "exam-note-e1", {std::string("Cel\0ls", 6), "Biology", "<b>Bio</b> & Co", false, "DUE", {}}, {}};
    const Sent markup = sent(request, 7, true);
    EXPECT_EQ(markup.replaces, 7u);
    // An icon the theme holds: the one installed under the application id.
    EXPECT_EQ(markup.icon, "com.talvorplanner.TalvorPlanner");
    EXPECT_TRUE(std::filesystem::is_regular_file(testsupport::resourcesDir() + "/" + markup.icon + ".svg"));
    // The single NUL byte has become the three bytes of U+FFFD in UTF-8, so 6 bytes are now 8.
    EXPECT_EQ(markup.title, "Cel\xEF\xBF\xBDls");
    // Subtitle and body share the one body field, a line each.
    EXPECT_EQ(markup.body, "Biology\n&lt;b&gt;Bio&lt;/b&gt; &amp; Co");
    EXPECT_EQ(markup.actions, (std::vector<std::string>{"default", "Open", "markDone", "Mark Done", "remindLater",
                                                        "Remind Me in 1 Hour"}));
    EXPECT_FALSE(markup.soundName);
    EXPECT_TRUE(markup.suppressSound);
    Notifications::Request loud = request;
    loud.content.sound = true;
    // With no subtitle the body must start directly, without an empty first line.
    loud.content.subtitle.clear();
    const Sent plain = sent(loud, 0, false);
    EXPECT_EQ(plain.body, "<b>Bio</b> & Co");
    EXPECT_TRUE(plain.soundName);
    EXPECT_FALSE(plain.suppressSound);
}

}  // namespace
}  // namespace talvor
