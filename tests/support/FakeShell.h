#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Activation.h"
#include "Platform/Defaults.h"
#include "Platform/Files.h"
#include "Platform/Processes.h"
#include "Platform/WebView.h"
#include "Platform/Windows.h"
#include "tests/support/CallLog.h"

// Recording fakes of the platform's services, for the shell's tests on the virtual loop. Each
// writes the calls it gets to one shared CallLog and answers from what the test scripted.
namespace testsupport {

class FakeWindows final : public talvor::Windows {
public:
    explicit FakeWindows(CallLog& log) : log_(log) {}
    void showMainWindow() override { log_.add("windows.showMainWindow"); }
    void closeMainWindow() override { log_.add("windows.closeMainWindow"); }
    bool isActive() const override { return active; }
    bool active = false;

private:
    CallLog& log_;
};

class FakeActivation final : public talvor::Activation {
public:
    explicit FakeActivation(CallLog& log) : log_(log) {}
    void setPolicy(Policy policy) override {
        log_.add(std::string("activation.policy ") + (policy == Policy::regular ? "regular" : "accessory"));
    }
    void activate() override { log_.add("activation.activate"); }

private:
    CallLog& log_;
};

// The page answers `call` from `answers`, in order, after `callTime`; then undefined.
class FakeWebView final : public talvor::WebView {
public:
    explicit FakeWebView(CallLog& log) : log_(log) {}

    std::deque<Result> answers;
    morvane::MainLoop::Duration callTime{0};
    // The main frame's address: the last one loaded, or where the page went.
    std::optional<std::string> shownURL;

    void load(const std::string& url, CachePolicy policy = CachePolicy::protocolDefault) override {
        log_.add("web.load " + url + (policy == CachePolicy::cacheOnly ? " cacheOnly" : ""));
        shownURL = url;
    }
    std::optional<std::string> currentURL() const override { return shownURL; }
    void reload() override { log_.add("web.reload"); }
    void setLoadObserver(LoadObserver observer) override { observer_ = std::move(observer); }
    void evaluate(const std::string& script) override { log_.add("web.evaluate " + script); }
    morvane::Task<Result> call(std::string body, morvane::JSONObject arguments) override {
        log_.add("web.call " + body + " " + morvane::JSONValue(std::move(arguments)).description());
        co_await morvane::sleep(callTime);
        if (answers.empty()) co_return Result{};
        Result answer = std::move(answers.front());
        answers.pop_front();
        co_return answer;
    }
    void setMessageHandler(const std::string& name, MessageHandler handler) override {
        handlers_[name] = std::move(handler);
    }
    void setNavigationPolicy(ActionPolicy action, ResponsePolicy response) override {
        actionPolicy = std::move(action);
        responsePolicy = std::move(response);
    }
    // What the web host answers the view's policy questions.
    ActionPolicy actionPolicy;
    ResponsePolicy responsePolicy;

    // What the page would do: a load event, a posted message (its reply is the task's).
    void loadEvent(LoadEvent event, LoadFailure failure = {}) { observer_(event, failure); }
    morvane::Task<Result> post(const std::string& name, morvane::JSONValue message) {
        return handlers_.at(name)(std::move(message));
    }

private:
    CallLog& log_;
    LoadObserver observer_;
    std::map<std::string, MessageHandler> handlers_;
};

// Files in memory. `unreadable` paths exist but cannot be read; writes to `failingWrites`
// fail with "no space", moves from `failingMoves` with "busy", removals of `failingRemovals`
// with "busy". A folder lists what `listings` holds for it; `links` are symbolic links. Writes,
// moves and removals are logged.
class FakeFiles final : public talvor::Files {
public:
    explicit FakeFiles(CallLog& log) : log_(log) {}

    std::map<std::filesystem::path, std::string> contents;
    std::set<std::filesystem::path> unreadable;
    std::set<std::filesystem::path> failingWrites;
    std::set<std::filesystem::path> failingMoves;
    std::set<std::filesystem::path> failingRemovals;
    std::map<std::filesystem::path, std::vector<Entry>> listings;
    std::set<std::filesystem::path> links;

    std::optional<std::string> read(const std::filesystem::path& file, std::size_t limit) const override {
        const auto found = contents.find(file);
        if (found == contents.end() || unreadable.contains(file) || found->second.size() > limit) return std::nullopt;
        return found->second;
    }
    bool isReadable(const std::filesystem::path& file) const override {
        return contents.contains(file) && !unreadable.contains(file);
    }
    bool exists(const std::filesystem::path& path) const override { return contents.contains(path); }
    bool isLink(const std::filesystem::path& path) const override { return links.contains(path); }
    std::error_code writeAtomically(const std::filesystem::path& file, std::string_view bytes) override {
        log_.add("files.write " + file.string());
        if (failingWrites.contains(file)) return std::make_error_code(std::errc::no_space_on_device);
        contents[file] = std::string(bytes);
        return {};
    }
    std::error_code move(const std::filesystem::path& from, const std::filesystem::path& to) override {
        log_.add("files.move " + from.string() + " " + to.string());
        if (failingMoves.contains(from)) return std::make_error_code(std::errc::device_or_resource_busy);
        const auto found = contents.find(from);
        if (found == contents.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        contents[to] = std::move(found->second);
        contents.erase(from);
        return {};
    }
    std::optional<std::vector<Entry>> list(const std::filesystem::path& folder) const override {
        const auto found = listings.find(folder);
        if (found == listings.end()) return std::nullopt;
        return found->second;
    }
    std::error_code removeAll(const std::filesystem::path& path) override {
        log_.add("files.removeAll " + path.string());
        if (failingRemovals.contains(path)) return std::make_error_code(std::errc::device_or_resource_busy);
        std::erase_if(contents, [&](const auto& item) {
            return std::mismatch(path.begin(), path.end(), item.first.begin(), item.first.end()).first == path.end();
        });
        for (auto& [folder, entries] : listings)
            std::erase_if(entries, [&](const Entry& entry) { return entry.path == path; });
        return {};
    }

private:
    CallLog& log_;
};

// Each run takes `runTime` and answers from `results`, in order; then exit status 0.
class FakeProcesses final : public talvor::Processes {
public:
    explicit FakeProcesses(CallLog& log) : log_(log) {}

    std::deque<std::optional<Result>> results;
    morvane::MainLoop::Duration runTime{0};

    morvane::Task<std::optional<Result>> run(std::vector<std::string> command) override {
        std::string line = "processes.run";
        for (const std::string& argument : command) line += " " + argument;
        log_.add(line);
        co_await morvane::sleep(runTime);
        if (results.empty()) co_return Result{};
        std::optional<Result> result = std::move(results.front());
        results.pop_front();
        co_return result;
    }

private:
    CallLog& log_;
};

// Preferences in memory; changes are logged.
class FakeDefaults final : public talvor::Defaults {
public:
    explicit FakeDefaults(CallLog& log) : log_(log) {}

    std::map<std::string, Value, std::less<>> values;

    std::optional<Value> value(std::string_view key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<Value>(found->second);
    }
    void set(std::string_view key, Value value) override {
        log_.add("defaults.set " + std::string(key));
        values.insert_or_assign(std::string(key), std::move(value));
    }
    void remove(std::string_view key) override {
        log_.add("defaults.remove " + std::string(key));
        if (const auto found = values.find(key); found != values.end()) values.erase(found);
    }

private:
    CallLog& log_;
};

}  // namespace testsupport
