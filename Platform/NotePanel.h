#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/Color.h"

namespace talvor {

// What a note shows: a symbol beside a title and a detail line, and a row of buttons at the
// trailing edge. Sizes are in points.
struct NoteView {
    struct Button {
        std::string title;
        bool isDefault = false;  // answers the Return key
        std::function<void()> action;
    };
    std::string symbol;  // "pause.circle.fill", ...
    Color symbolColor;
    std::string title, detail;
    std::vector<Button> buttons;
    double width = 340, padding = 16, spacing = 10;
    double symbolPoints = 26, titlePoints = 14, detailPoints = 12;
};

// A small floating window above every other on every workspace, without a frame, centred on
// the screen; it shows without taking the focus from the application in front.
class NotePanel {
public:
    virtual ~NotePanel() = default;

    // Replaces what the note showed and puts it on screen.
    virtual void show(NoteView view) = 0;
    // The detail line of the note on screen, as a countdown in it moves; it stays where it is.
    virtual void setDetail(const std::string& detail) = 0;
    virtual void close() = 0;
};

}  // namespace talvor
