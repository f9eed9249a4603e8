#pragma once

namespace talvor {

// The program's windows, as the shell's features drive them.
class Windows {
public:
    virtual ~Windows() = default;

    // Brings the main window, holding the web view, to the front with the keyboard focus;
    // makes it first when there is none.
    virtual void showMainWindow() = 0;
};

}  // namespace talvor
