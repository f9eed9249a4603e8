#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Color.h"
#include "Platform/ImageDecoder.h"

namespace talvor {

// What the floating timer's card shows, worked out by the program; the adapter draws exactly
// this and calls the actions. Sizes are in points (pixels at scale 1); symbols are names such
// as "play.fill", which the adapter draws as it can.
struct FloatingTimerCard {
    struct Item {
        std::string title;
        bool enabled = true;
        bool separator = false;  // a divider; no title, no action
        std::function<void()> action;
    };
    struct Button {
        std::string symbol, help;
        std::function<void()> action;
    };
    // The song of the music strip: in the header as a menu, or as a row of its own.
    struct Song {
        bool playing = false;
        std::string symbol;  // the header's "waveform" or "pause.fill"
        std::string text;    // "Name · Artist", or the name alone
        std::string help;    // "Name · Artist", the separator kept
        std::string name, artist;
        std::optional<std::string> art;  // an artwork address; none: the "music.note" square
        // The row's picture of `art` once loaded; none while it loads or when it cannot be had,
        // which shows the faint square alone.
        std::shared_ptr<const Picture> artwork;
        std::vector<Item> menu;       // the header's
        std::vector<Button> buttons;  // the row's: previous, play or pause, next
    };

    double width = 360, height = 112, cornerRadius = 18;
    bool dark = false;
    // Set when there is no usable planner: the card shows this text alone.
    std::optional<std::string> signInText;

    std::string header;  // "Session", "Break", "Paused", "Time’s up"
    Color accent;
    double barWidth = 0;  // points of the card's width; 0 draws no bar
    double barOpacity = 1;
    std::string title;  // also its tooltip
    std::string className;
    std::optional<Color> classDot;  // none: the secondary colour at `greyDotOpacity`
    double greyDotOpacity = 0.5;
    std::string classHelp;
    std::vector<Item> classMenu;
    std::string assignmentHelp;
    std::vector<Item> assignmentMenu;  // empty: no assignment menu
    std::string time;                  // "25:00", "00:00" while ringing
    Button open, main;
    std::vector<Item> moreMenu;
    std::optional<Song> headerSong, musicRow;
    // The card was dragged: false on each move, true at the end (and where the desktop moved the
    // window itself, after each of its moves: the panel's origin is then where it left it).
    std::function<void(bool ended)> drag;
};

// The borderless window that holds the floating timer: above other windows on every
// workspace, left out of the task bar, never taking the focus when it shows. Coordinates are
// the desktop's, y growing downwards. Main loop only.
class FloatingPanel {
public:
    struct Point {
        double x = 0, y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    virtual ~FloatingPanel() = default;

    // Builds the window, hidden, at (0, 0); once.
    virtual void make() = 0;
    // Draws `card` and takes its size.
    virtual void setContent(const FloatingTimerCard& card) = 0;
    [[nodiscard]] virtual bool isVisible() const = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    [[nodiscard]] virtual Point origin() const = 0;
    virtual void setOrigin(Point origin) = 0;
    // The primary monitor's area without panels and docks; none without a monitor.
    [[nodiscard]] virtual std::optional<Rect> workArea() const = 0;
    // The pointer, on the desktop.
    [[nodiscard]] virtual Point pointer() const = 0;
    // Whether the desktop uses its dark appearance now.
    [[nodiscard]] virtual bool isDark() const = 0;
};

}  // namespace talvor
