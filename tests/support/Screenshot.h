#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace testsupport {

// What an X window of the test's display shows, saved for a person to look at as
// <build>/screenshots/<name>.png; the path, or none when it could not be taken. Needs GTK
// initialised on that display.
std::optional<std::filesystem::path> saveScreenshot(unsigned long window, const std::string& name);

// Waits, running the test's GLib loop meanwhile, until the X window shows more than one colour
// (a page has been drawn into it) or `limit` has passed; whether it does.
bool waitUntilDrawn(unsigned long window, std::chrono::milliseconds limit);

// The X window of a realised GTK window of the test's own.
unsigned long xWindowOf(GtkWidget* window);

// The X window of a visible top-level window with exactly this title, or none (xdotool).
std::optional<unsigned long> findWindow(const std::string& title);

}  // namespace testsupport
