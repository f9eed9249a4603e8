#include "tests/support/desktop/ThemeErrors.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

// Every GLib message of the display tests' own process passes through here to GLib's usual
// writer; GTK's complaint about a style fails the test that was running.
namespace testsupport {
namespace {

GLogWriterOutput failOnThemeErrors(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "MESSAGE") != 0 || !fields[i].value) continue;
        const auto* text = static_cast<const char*>(fields[i].value);
        const std::string_view message =
            fields[i].length < 0 ? std::string_view(text) : std::string_view(text, std::size_t(fields[i].length));
        if (message.find(kThemeError) != std::string_view::npos) ADD_FAILURE() << "GTK refused a style: " << message;
    }
    return g_log_writer_default(level, fields, count, data);
}

[[maybe_unused]] const bool installed = [] {
    g_log_set_writer_func(failOnThemeErrors, nullptr, nullptr);
    return true;
}();

}  // namespace
}  // namespace testsupport
