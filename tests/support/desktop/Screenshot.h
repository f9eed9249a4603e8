#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

namespace testsupport {

// What an X window of the test's display shows, saved for a person to look at as
// <build>/screenshots/<name>.png; the path, or none when it could not be taken. Needs GTK
// initialised on that display.
std::optional<std::filesystem::path> saveScreenshot(unsigned long window, const std::string& name);

// Waits, running the test's GLib loop meanwhile, until the X window shows more than one colour
// (a page has been drawn into it) or `limit` has passed; whether it does.
bool waitUntilDrawn(unsigned long window, std::chrono::milliseconds limit);

// One row of what an X window of the test's display shows, each pixel as 0xRRGGBB; empty when
// it could not be taken.
std::vector<std::uint32_t> pixelRow(unsigned long window, int y);

// All of what an X window of the test's display shows, row by row, each pixel as 0xRRGGBB;
// empty when it could not be taken.
std::vector<std::vector<std::uint32_t>> pixelRows(unsigned long window);

// How many pixels of an X window of the test's display show exactly `colour` (0xRRGGBB).
std::size_t pixelsOf(unsigned long window, std::uint32_t colour);

// Where an X window of the test's display first shows exactly `colour` (0xRRGGBB), reading
// row by row from the top left: x and y, or none.
std::optional<std::pair<int, int>> firstPixelOf(unsigned long window, std::uint32_t colour);

// The first and last rows of an X window of the test's display in which at least `least` pixels
// show exactly `colour` (0xRRGGBB), or none: where a button or a bar of that colour lies.
std::optional<std::pair<int, int>> rowsWith(unsigned long window, std::uint32_t colour, int least);

// Asks the client of an X window of the test's display to close it, as a window manager's close
// button does (WM_DELETE_WINDOW).
void closeWindow(unsigned long window);

// The X window of a realised GTK window of the test's own.
unsigned long xWindowOf(GtkWidget* window);

// The X window of a visible top-level window with exactly this title, or none (xdotool).
std::optional<unsigned long> findWindow(const std::string& title);

}  // namespace testsupport
