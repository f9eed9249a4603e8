#pragma once

#include <functional>
#include <memory>
#include <string>

namespace talvor {

// Prints documents the page hands over as HTML, each through an off-screen web view of its
// own: no user scripts and no bridge of the main view.
class Printer {
public:
    // An off-screen view; it stays alive while its value or its print operation holds it.
    class View {
    public:
        virtual ~View() = default;
    };

    struct Settings {
        std::string paper;  // a paper name: "A4"
        double margin = 0;  // each of the four, in points
        std::string jobTitle;
        int width = 0, height = 0;  // the view's size, in pixels
    };

    virtual ~Printer() = default;

    // Starts loading `html` against `baseURL` in a new view of `settings`' size; `finished` runs
    // once the load has ended well. `label` names the view for assistive technology.
    [[nodiscard]] virtual std::shared_ptr<View> load(const std::string& html, const std::string& baseURL,
                                                     const std::string& label, const Settings& settings,
                                                     std::function<void()> finished) = 0;
    // Runs the print dialog for a loaded view, modal to the main window when there is one.
    virtual void print(const std::shared_ptr<View>& view, const Settings& settings) = 0;
};

}  // namespace talvor
