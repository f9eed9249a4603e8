#pragma once

#include <functional>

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
// check, so a started updater can always "check" and each check is only counted.
class HeadlessUpdater final : public Updater {
public:
    void start() override {
        started_ = true;
        if (observer_) observer_(true);
    }
    void observeCanCheck(std::function<void(bool)> observer) override {
        observer_ = std::move(observer);
        observer_(started_);
    }
    void checkInBackground() override { ++checks_; }
    void checkForUpdates() override { ++checks_; }
    bool automaticallyChecks() const override { return automatic_; }
    void setAutomaticallyChecks(bool on) override { automatic_ = on; }

    [[nodiscard]] int checks() const { return checks_; }

private:
    bool started_ = false;
    int checks_ = 0;
    bool automatic_ = true;
    std::function<void(bool)> observer_;
};

}  // namespace talvor
