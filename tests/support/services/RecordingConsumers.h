#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Web/PageBridge.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Stand-ins for the features that follow the planner's state, each logging what it is told:
// "DueNotifications.update 3" (the snapshot's dueToday) or "… none".
class RecordingConsumer final : public talvor::SnapshotConsumer {
public:
    RecordingConsumer(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void update(const talvor::SnapshotFacts& facts) override {
        const std::optional<talvor::PlannerSnapshot>& snapshot = facts.snapshot();
        log_.add(name_ + (snapshot ? " " + std::to_string(snapshot->dueToday) : " none"));
    }

private:
    CallLog& log_;
    std::string name_;
};

// The twelve consumers in the order the bridge tells them, and the Focus mode last.
struct RecordingConsumers {
    explicit RecordingConsumers(CallLog& log) {
        for (const char* name : {"DueNotifications.update", "AppleSync.snapshot+syncSoon", "SessionShortcuts.update",
                                 "SpotlightIndex.update", "WidgetFeed.update", "ClassReminders.update",
                                 "SessionReminders.update", "GoalShortcuts.update", "DockFeatures.snapshot+applyBadge",
                                 "FloatingTimer.update", "DistractionShield.update", "WidgetTickInbox.process"})
            all.push_back(std::make_unique<RecordingConsumer>(log, name));
        studyFocus = std::make_unique<RecordingConsumer>(log, "StudyFocus.update");
    }
    std::vector<talvor::SnapshotConsumer*> list() const {
        std::vector<talvor::SnapshotConsumer*> out;
        for (const auto& consumer : all) out.push_back(consumer.get());
        return out;
    }

    std::vector<std::unique_ptr<RecordingConsumer>> all;
    std::unique_ptr<RecordingConsumer> studyFocus;
};

}  // namespace testsupport
