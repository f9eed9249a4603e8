#pragma once

#include <string>
#include <string_view>

#include "Platform/WidgetCenter.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// A widget host that logs each reload: "widgets.reloadTimelines DueToday", or with the kinds of
// one reload: "widgets.reloadTimelines DueToday Schedule".
class RecordingWidgetCenter final : public talvor::WidgetCenter {
public:
    explicit RecordingWidgetCenter(CallLog& log, bool controls = true) : log_(log), controls_(controls) {}

    [[nodiscard]] bool offersControls() const override { return controls_; }
    void reloadTimelines(std::initializer_list<std::string_view> kinds) override {
        std::string line = "widgets.reloadTimelines";
        for (const std::string_view kind : kinds) line.append(" ").append(kind);
        log_.add(line);
    }
    void reloadControls(std::string_view kind) override { log_.add("widgets.reloadControls " + std::string(kind)); }

private:
    CallLog& log_;
    bool controls_;
};

}  // namespace testsupport
