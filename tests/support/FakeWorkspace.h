#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppleScriptRunner.h"
#include "Platform/Workspace.h"
#include "tests/support/CallLog.h"

namespace testsupport {

// An application that logs each request ("app.hide com.example.game") and, when told to,
// answers it by hiding, showing or ending.
class FakeApplication final : public talvor::RunningApplication {
public:
    FakeApplication(CallLog& log, std::optional<std::string> bundleId, std::int32_t pid)
        : log_(log), bundleId_(std::move(bundleId)), pid_(pid) {}

    bool hidden = false, terminated = false, active = false;
    bool hidesOnRequest = false, quitsOnRequest = false;

    [[nodiscard]] std::optional<std::string> bundleId() const override { return bundleId_; }
    [[nodiscard]] std::int32_t pid() const override { return pid_; }
    [[nodiscard]] bool isTerminated() const override { return terminated; }
    [[nodiscard]] bool isHidden() const override { return hidden; }
    [[nodiscard]] bool isActive() const override { return active; }
    void hide() override {
        log_.add("app.hide " + name());
        if (hidesOnRequest) hidden = true;
    }
    void unhide() override {
        log_.add("app.unhide " + name());
        hidden = false;
    }
    void activate() override { log_.add("app.activate " + name()); }
    void terminate() override {
        log_.add("app.terminate " + name());
        if (quitsOnRequest) terminated = true;
    }

private:
    [[nodiscard]] std::string name() const { return bundleId_.value_or("(none)"); }

    CallLog& log_;
    std::optional<std::string> bundleId_;
    std::int32_t pid_;
};

// The running applications as the test lists them; activations and launches sent by the test;
// "workspace.open <id>" logged, answered by `installed`.
class FakeWorkspace final : public talvor::Workspace {
public:
    explicit FakeWorkspace(CallLog& log) : log_(log) {}

    std::vector<std::shared_ptr<FakeApplication>> running;
    std::shared_ptr<FakeApplication> front;
    std::vector<std::string> installed;

    std::shared_ptr<FakeApplication> launch(const std::string& bundleId) {
        running.push_back(std::make_shared<FakeApplication>(log_, bundleId, nextPid_++));
        return running.back();
    }
    // Tells the observers that `app` came to the front (or was launched).
    void activate(const std::shared_ptr<FakeApplication>& app) {
        for (const auto& observer : observers_) observer(app->bundleId(), app->pid());
    }
    void activate(std::optional<std::string> bundleId, std::optional<std::int32_t> pid) {
        for (const auto& observer : observers_) observer(bundleId, pid);
    }

    [[nodiscard]] Application frontmost() const override { return front; }
    // Those that have not ended.
    [[nodiscard]] std::vector<Application> runningApplications() const override {
        std::vector<Application> list;
        for (const auto& app : running)
            if (!app->terminated) list.push_back(app);
        return list;
    }
    [[nodiscard]] Application application(std::int32_t pid) const override {
        for (const auto& app : running)
            if (app->pid() == pid && !app->terminated) return app;
        return nullptr;
    }
    bool openApplication(const std::string& bundleId) override {
        log_.add("workspace.open " + bundleId);
        for (const std::string& id : installed)
            if (id == bundleId) return true;
        return false;
    }
    void observeActivations(
        std::function<void(std::optional<std::string>, std::optional<std::int32_t>)> observer) override {
        observers_.push_back(std::move(observer));
    }

private:
    CallLog& log_;
    std::int32_t nextPid_ = 100;
    std::vector<std::function<void(std::optional<std::string>, std::optional<std::int32_t>)>> observers_;
};

// Logs "script.compile <source>" and "script.run <source>" (line feeds as "|"); each run
// answers `answer(source)`.
class FakeAppleScriptRunner final : public talvor::AppleScriptRunner {
public:
    explicit FakeAppleScriptRunner(CallLog& log) : log_(log) {}

    std::function<std::optional<std::string>(const std::string& source)> answer = [](const std::string&) {
        return std::nullopt;
    };

    [[nodiscard]] std::shared_ptr<Script> compile(const std::string& source) override {
        log_.add("script.compile " + oneLine(source));
        return std::make_shared<Source>(source);
    }
    [[nodiscard]] std::optional<std::string> run(Script& script) override {
        const std::string& source = static_cast<Source&>(script).text;
        log_.add("script.run " + oneLine(source));
        return answer(source);
    }

private:
    struct Source final : Script {
        explicit Source(std::string text) : text(std::move(text)) {}
        std::string text;
    };
    static std::string oneLine(std::string text) {
        for (char& c : text)
            if (c == '\n') c = '|';
        return text;
    }

    CallLog& log_;
};

}  // namespace testsupport
