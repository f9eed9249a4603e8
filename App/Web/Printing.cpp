/*
 * Prints HTML through an off-screen view: loading keeps the view in a list, the loaded callback
 * starts its print, and a main-loop timer later drops it. The list owns the views, so leaving it
 * is what lets go of one here.
 */
#include "App/Web/Printing.h"

#include <algorithm>

#include "Morvane/Model/RecordReading.h"

namespace talvor {

Printing::Printing(Printer& printer, std::function<std::string()> siteURL)
    : printer_(printer), siteURL_(std::move(siteURL)) {}

Printing::~Printing() {
    // The removal timers capture `this`, so none may fire after destruction.
    for (const morvane::TimerId removal : removals_) morvane::MainLoop::current().cancel(removal);
}

Printer::Settings Printing::settings() {
    return {"A4", kMargin, "Talvor Planner", 794, 1123};
}

morvane::Task<WebView::Result> Printing::printMessage(morvane::JSONObject message) {
    using morvane::record::text;
    printHTML(text(message["html"]).value_or(""), text(message["title"]).value_or("Talvor Planner"));
    co_return WebView::Result::ok(true);
}

void Printing::printHTML(const std::string& html, const std::string& title) {
    // The view learns of its own end through a weak reference, so that it does not hold itself.
    auto self = std::make_shared<std::weak_ptr<Printer::View>>();
    auto view = printer_.load(html, siteURL_(), title, settings(), [this, self] {
        if (auto loaded = self->lock()) finishPrint(loaded);
    });
    *self = view;
    printViews_.push_back(std::move(view));
}

void Printing::finishPrint(const std::shared_ptr<Printer::View>& view) {
    // A view already dropped from the list is not printed.
    if (std::find(printViews_.begin(), printViews_.end(), view) == printViews_.end()) return;
    printer_.print(view, settings());
    // The timer keeps a bare address, used just for comparison, so it does not prolong the view's
    // life.
    const Printer::View* printed = view.get();
    removals_.push_back(morvane::MainLoop::current().after(kKeep, [this, printed] {
        std::erase_if(printViews_, [&](const auto& held) { return held.get() == printed; });
    }));
}

}  // namespace talvor
