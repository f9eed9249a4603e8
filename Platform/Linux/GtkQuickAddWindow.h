#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

#include "Platform/QuickAddWindow.h"

namespace talvor {

// The quick-add panel as an undecorated GTK window, above other windows and on every
// workspace, made on first use and kept. It draws a QuickAddView and hands back what the
// student does; the readback's chips are placed by QuickAddFlow.
class GtkQuickAddWindow final : public QuickAddWindow {
public:
    // `styleSheet`: the panel's (quick-add.css).
    explicit GtkQuickAddWindow(std::filesystem::path styleSheet) : styleSheet_(std::move(styleSheet)) {}
    ~GtkQuickAddWindow() override;
    GtkQuickAddWindow(const GtkQuickAddWindow&) = delete;
    GtkQuickAddWindow& operator=(const GtkQuickAddWindow&) = delete;

    void setHandlers(QuickAddActions actions, std::function<void()> resigned) override;
    double setContent(const QuickAddView& view) override;
    [[nodiscard]] std::optional<Rect> workArea() const override;
    void moveTo(double x, double y) override;
    void present() override;
    void orderOut() override;
    [[nodiscard]] bool isVisible() const override;

    [[nodiscard]] GtkWidget* window() const { return window_; }

private:
    void make();
    void rebuild(const QuickAddView& view);
    // The parts of a drawing, top to bottom: the attachment's header; then either the search
    // over the student's assignments, or the entry row with the readback or a status under it.
    void addHeader(const QuickAddView::Header& header, bool existing);
    void addSearch(const QuickAddView& view);
    [[nodiscard]] GtkWidget* pickerRow(const QuickAddView::PickerRow& row);
    GtkWidget* pickerList(const QuickAddView& view);
    void addEntry(const QuickAddView& view);
    // The readback's title, class and chips, placed in `width`.
    GtkWidget* readbackChips(const QuickAddView::Readback& readback, double width, double spacing);
    GtkWidget* statusRow(const QuickAddView::Status& status);

    std::filesystem::path styleSheet_;
    GtkWidget* window_ = nullptr;
    GtkWidget* box_ = nullptr;
    GtkWidget* entry_ = nullptr;
    GtkWidget* search_ = nullptr;
    GtkWidget* below_ = nullptr;  // everything under the entry row, made anew on each drawing
    QuickAddActions actions_;
    std::function<void()> resigned_;
    bool setting_ = false;         // a text set from the view, not typed
    std::uint64_t toldShown_ = 0;  // the refused presses the status line has shown
};

}  // namespace talvor
