#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/DesktopApplications.h"
#include "Platform/ScriptRunner.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// A running application as the test sets it up; when told to, it answers a request by hiding,
// ending or asking a question of its own (a dialog: whether to save, say).
struct FakeApplication {
    std::string id;
    std::int64_t processId = 0;
    bool hidden = false, terminated = false, active = false, asking = false;
    bool hidesOnRequest = false, quitsOnRequest = false, asksOnRequest = false;
    bool foreign = false, terminal = false, ownerUntold = false;

    [[nodiscard]] talvor::RunningApplication value() const {
        return {id, processId, hidden, terminated, active, asking, foreign, terminal, ownerUntold};
    }
};

// The running applications as the test lists them, those installed by identifier, activations
// and launches sent by the test. With a log, each request is logged ("app.hide com.example.game",
// "workspace.open <id>").
class FakeDesktopApplications final : public talvor::DesktopApplications {
public:
    FakeDesktopApplications() = default;
    explicit FakeDesktopApplications(CallLog& log) : log_(&log) {}

    std::vector<std::shared_ptr<FakeApplication>> apps;
    std::shared_ptr<FakeApplication> front;
    std::set<std::string> installed;

    std::shared_ptr<FakeApplication> launch(const std::string& id) {
        apps.push_back(std::make_shared<FakeApplication>(FakeApplication{id, nextProcess_++}));
        return apps.back();
    }
    // Tells the observers that `app` came to the front (or was launched).
    void activate(const std::shared_ptr<FakeApplication>& app) { activate(app->id, app->processId); }
    void activate(std::optional<std::string> id, std::optional<std::int64_t> processId) {
        for (const auto& observer : observers_) observer(id, processId);
    }

    [[nodiscard]] std::optional<talvor::RunningApplication> frontmost() const override {
        if (!front) return std::nullopt;
        return front->value();
    }
    [[nodiscard]] std::vector<talvor::RunningApplication> running() const override {
        std::vector<talvor::RunningApplication> list;
        for (const auto& app : apps)
            if (!app->terminated) list.push_back(app->value());
        return list;
    }
    [[nodiscard]] std::optional<talvor::RunningApplication> application(std::int64_t processId) const override {
        const std::shared_ptr<FakeApplication> app = find(processId);
        if (!app || app->terminated) return std::nullopt;
        return app->value();
    }
    [[nodiscard]] std::optional<std::string> location(const std::string& id) const override {
        if (!installed.contains(id)) return std::nullopt;
        return "/usr/share/applications/" + id + ".desktop";
    }
    bool open(const std::string& id) override {
        add("workspace.open " + id);
        return installed.contains(id);
    }
    void hide(const talvor::RunningApplication& application) override {
        add("app.hide " + name(application));
        if (const auto app = find(application.processId); app && app->hidesOnRequest) app->hidden = true;
    }
    void unhide(const talvor::RunningApplication& application) override {
        add("app.unhide " + name(application));
        if (const auto app = find(application.processId)) app->hidden = false;
    }
    void activate(const talvor::RunningApplication& application) override { add("app.activate " + name(application)); }
    void terminate(const talvor::RunningApplication& application) override {
        add("app.terminate " + name(application));
        if (const auto app = find(application.processId)) {
            if (app->quitsOnRequest) app->terminated = true;
            if (app->asksOnRequest) app->asking = true;
        }
    }
    void observeActivations(Activation observer) override { observers_.push_back(std::move(observer)); }

private:
    [[nodiscard]] std::shared_ptr<FakeApplication> find(std::int64_t processId) const {
        for (const auto& app : apps)
            if (app->processId == processId) return app;
        return nullptr;
    }
    static std::string name(const talvor::RunningApplication& application) {
        return application.id.empty() ? "(none)" : application.id;
    }
    void add(const std::string& line) {
        if (log_) log_->add(line);
    }

    CallLog* log_ = nullptr;
    std::int64_t nextProcess_ = 100;
    std::vector<Activation> observers_;
};

// Runs no script: keeps each source, in order, and answers each run with `answer(source)`
// (unset: a script that returned nothing; none: no script could be made of it) after `delay` of
// real time, counting the runs under way at once. With a log, logs "script.compile <source>"
// and "script.run <source>" (line feeds as "|").
class FakeScriptRunner final : public talvor::ScriptRunner {
public:
    FakeScriptRunner() = default;
    explicit FakeScriptRunner(CallLog& log) : log_(&log) {}

    std::function<std::optional<Result>(const std::string& source)> answer;
    std::chrono::milliseconds delay{0};
    std::atomic<int> mostAtOnce{0};

    [[nodiscard]] std::shared_ptr<Script> prepare(const std::string& source) override {
        add("script.compile " + oneLine(source));
        return std::make_shared<Source>(source);
    }
    [[nodiscard]] Result run(Script& script) override {
        return answered(static_cast<Source&>(script).text).value_or(Result{true, std::nullopt, std::nullopt});
    }
    [[nodiscard]] std::optional<Result> run(const std::string& source) override {
        add("script.compile " + oneLine(source));
        return answered(source);
    }
    // The sources run since the last look.
    std::vector<std::string> scripts() {
        std::lock_guard lock(mutex_);
        return std::exchange(scripts_, {});
    }

private:
    struct Source final : Script {
        explicit Source(std::string text) : text(std::move(text)) {}
        std::string text;
    };
    std::optional<Result> answered(const std::string& source) {
        add("script.run " + oneLine(source));
        const int running = ++running_;
        if (running > mostAtOnce) mostAtOnce = running;
        std::this_thread::sleep_for(delay);
        std::optional<Result> result;
        {
            std::lock_guard lock(mutex_);
            scripts_.push_back(source);
            result = answer ? answer(source) : std::optional<Result>(Result{});
        }
        --running_;
        return result;
    }
    static std::string oneLine(std::string text) {
        for (char& c : text)
            if (c == '\n') c = '|';
        return text;
    }
    void add(const std::string& line) {
        if (log_) log_->add(line);
    }

    CallLog* log_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> scripts_;
    std::atomic<int> running_{0};
};

}  // namespace testsupport
