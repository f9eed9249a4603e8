#pragma once

#include <functional>

namespace talvor {

// The program's windows, as the shell's features drive them.
class Windows {
public:
    virtual ~Windows() = default;

    // Brings the main window, holding the web view, to the front with the keyboard focus;
    // makes it first when there is none.
    virtual void showMainWindow() = 0;
    // Closes the main window; the web view it held lives on for the next one.
    virtual void closeMainWindow() = 0;
    // Runs `then` once, on a later turn, after the main window's first frame, or as soon as no
    // main window is waiting for one.
    virtual void afterFirstFrame(std::function<void()> then) = 0;
    // Whether one of the program's windows has the keyboard focus.
    [[nodiscard]] virtual bool isActive() const = 0;
};

}  // namespace talvor
