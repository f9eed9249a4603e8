#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/Log.h"
#include "Platform/StatusItem.h"

typedef struct _AppIndicator AppIndicator;

namespace talvor {

// The status item as an application indicator (libayatana-appindicator, the
// StatusNotifierItem protocol): the label beside an icon shipped with the program, in
// `iconFolder`; the menu ends with "Open Panel", which a middle click on the item activates too,
// below the entries the program gives it.
// Every label has an icon, a countdown the timer's, since an indicator cannot show text alone.
// Made, it keeps its label and menu to itself until `appear` puts it on the desktop, which loads
// the indicator's library; without that library it never shows, and `log` says so once.
class LinuxStatusItem final : public StatusItem {
public:
    explicit LinuxStatusItem(const std::filesystem::path& iconFolder, Log log = {});
    ~LinuxStatusItem() override;
    LinuxStatusItem(const LinuxStatusItem&) = delete;
    LinuxStatusItem& operator=(const LinuxStatusItem&) = delete;

    void setSymbol(const std::string& symbol) override;
    void setText(const std::string& text) override;
    void setOpenPanel(std::function<void()> open) override { open_ = std::move(open); }
    void setMenuItems(std::vector<MenuItem> items) override;
    void setAppeared(std::function<void()> appeared) override { appeared_ = std::move(appeared); }
    // Puts the item on the desktop with the label it has; once.
    void appear();

    // Whether the desktop shows the item: a status-notifier host took it, or an X11 tray
    // holds its fallback icon.
    [[nodiscard]] bool shown() const;

    // The item's menu and indicator (none before `appear`), for tests.
    [[nodiscard]] GtkWidget* menu() const { return menu_.get(); }
    [[nodiscard]] AppIndicator* indicator() const { return indicator_.get(); }

private:
    // The menu's widget for `item`, at `place` (its index, and each submenu's below it).
    GtkWidget* entry(const MenuItem& item, const std::vector<std::size_t>& place);
    [[nodiscard]] std::function<void()> actionAt(const std::vector<std::size_t>& place) const;

    std::filesystem::path iconFolder_;
    Log log_;
    bool unavailable_ = false;  // the indicator's library is missing
    std::optional<std::string> symbol_, text_;
    GObjectHandle<AppIndicator> indicator_;
    GObjectHandle<GtkWidget> menu_;
    GtkWidget* openEntry_ = nullptr;
    SignalConnection activated_, connected_;
    std::function<void()> open_, appeared_;
    std::vector<MenuItem> items_;
    // The widgets above "Open Panel", which the menu owns, and the handlers of every entry.
    std::vector<GtkWidget*> entries_;
    std::vector<SignalConnection> activations_;
};

}  // namespace talvor
