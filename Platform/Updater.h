#pragma once

#include <functional>
#include <string>
#include <utility>

#include "Platform/Defaults.h"
#include "Platform/DefaultsKey.h"

namespace talvor {

// The program's software updater. Main loop only.
class Updater {
public:
    virtual ~Updater() = default;

    virtual void start() = 0;
    // Told the current value at once and every change after it.
    virtual void observeCanCheck(std::function<void(bool canCheck)> observer) = 0;
    virtual void checkInBackground() = 0;
    // The check the user asks for, with the updater's own progress and result dialogs.
    virtual void checkForUpdates() = 0;
    // Whether the updater checks by itself now and then; the updater keeps the choice.
    [[nodiscard]] virtual bool automaticallyChecks() const = 0;
    virtual void setAutomaticallyChecks(bool on) = 0;
};

// Linux installs and updates the program through its package manager: there is nothing to
// check, so a started updater can always "check", and a check the student asks for tells them
// who updates the program. The automatic-check choice is kept in the preferences
// (`kAutomaticChecks`), as an updater keeps its own.
class HeadlessUpdater final : public Updater {
public:
    static constexpr BoolKey kAutomaticChecks{"autoUpdates", true};
    static constexpr const char* kExplanation =
        "Your system\u2019s package manager keeps Talvor Planner up to date, together with the rest of your "
        "software.";

    HeadlessUpdater(Defaults& defaults, std::function<void(const std::string& text)> explain)
        : defaults_(defaults), explain_(std::move(explain)) {}

    void start() override {
        started_ = true;
        if (observer_) observer_(true);
    }
    void observeCanCheck(std::function<void(bool)> observer) override {
        observer_ = std::move(observer);
        observer_(started_);
    }
    void checkInBackground() override { ++checks_; }
    void checkForUpdates() override {
        ++checks_;
        explain_(kExplanation);
    }
    bool automaticallyChecks() const override { return kAutomaticChecks(defaults_); }
    void setAutomaticallyChecks(bool on) override { kAutomaticChecks.set(defaults_, on); }

    [[nodiscard]] int checks() const { return checks_; }

private:
    bool started_ = false;
    int checks_ = 0;
    Defaults& defaults_;
    std::function<void(const std::string& text)> explain_;
    std::function<void(bool)> observer_;
};

}  // namespace talvor
