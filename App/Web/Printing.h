#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Printer.h"
#include "Platform/WebView.h"

namespace talvor {

// The page's "print" message: the HTML it sends is loaded into an off-screen view and printed
// on A4 with 12 mm margins once loaded. Each view stays in `printViews` until 60 s after its
// print operation started. Main loop only.
class Printing {
public:
    static constexpr double kMargin = 12 * 72 / 25.4;  // 12 mm in points
    static constexpr morvane::MainLoop::Duration kKeep{60'000};

    Printing(Printer& printer, std::function<std::string()> siteURL);
    ~Printing();
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;

    // Replies true at once, before anything has loaded or printed.
    morvane::Task<WebView::Result> printMessage(morvane::JSONObject message);
    void printHTML(const std::string& html, const std::string& title);

    [[nodiscard]] const std::vector<std::shared_ptr<Printer::View>>& printViews() const { return printViews_; }
    [[nodiscard]] static Printer::Settings settings();

private:
    void finishPrint(const std::shared_ptr<Printer::View>& view);

    Printer& printer_;
    std::function<std::string()> siteURL_;
    std::vector<std::shared_ptr<Printer::View>> printViews_;
    std::vector<morvane::TimerId> removals_;
};

}  // namespace talvor
