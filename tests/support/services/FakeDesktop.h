/*
 * Stands in for the launcher, the dialogs and the printer, writing each request to a CallLog
 * before acting on it. Dialog calls are coroutines that sleep on the loop and then answer from
 * queues the test fills. Printing has no timer: load hands the view to its caller and keeps the
 * callback in it, and the test decides when finish runs that callback.
 */
#pragma once

#include <deque>
#include <string>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/Dialogs.h"
#include "Platform/Launcher.h"
#include "Platform/Printer.h"
#include "tests/support/services/CallLog.h"

// Recording fakes of the desktop's dialogs and default applications, for the page's requests.
namespace testsupport {

class FakeLauncher final : public talvor::Launcher {
public:
    explicit FakeLauncher(CallLog& log) : log_(log) {}
    void open(const std::string& url) override { log_.add("launcher.open " + url); }

private:
    CallLog& log_;
};

// Each dialog stays up for `shownFor`, then answers from its queue; an empty queue answers as
// a dialog closed without a choice.
class FakeDialogs final : public talvor::Dialogs {
public:
    explicit FakeDialogs(CallLog& log) : log_(log) {}

    std::deque<Answer> alertAnswers;
    std::deque<std::optional<Paths>> openAnswers;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    morvane::MainLoop::Duration shownFor{0};

    // The log line grows with the optional parts that are set: message "Delete?" with buttons
    // Cancel and OK and a title "Plan" gives "dialogs.alert Delete? [Cancel,OK] title=Plan".
    morvane::Task<Answer> alert(Alert alert) override {
        std::string line = "dialogs.alert " + alert.message + " [";
        for (std::size_t i = 0; i < alert.buttons.size(); ++i) line += (i ? "," : "") + alert.buttons[i];
        line += "]";
        if (alert.field) line += " field=" + *alert.field;
        if (alert.title) line += " title=" + *alert.title;
        if (alert.detail) line += " detail=" + *alert.detail;
        log_.add(line);
        co_await morvane::sleep(shownFor);
        // Taken only after the sleep, so an answer queued while the dialog is up still counts.
        co_return take(alertAnswers, Answer{});
    }
    morvane::Task<std::optional<Paths>> openFiles(bool multiple) override {
        log_.add(std::string("dialogs.openFiles") + (multiple ? " multiple" : ""));
        co_await morvane::sleep(shownFor);
        co_return take(openAnswers, std::optional<Paths>());
    }
    morvane::Task<std::optional<std::filesystem::path>> saveFile(std::string suggestedName,
                                                                 std::filesystem::path folder) override {
        log_.add("dialogs.saveFile " + suggestedName + " in " + (folder.empty() ? "-" : folder.string()));
        co_await morvane::sleep(shownFor);
        co_return take(saveAnswers, std::optional<std::filesystem::path>());
    }

private:
    template <class T>
    static T take(std::deque<T>& queue, T fallback) {
        if (queue.empty()) return fallback;
        // Moved out first, because pop_front destroys the element.
        T front = std::move(queue.front());
        queue.pop_front();
        return front;
    }

    CallLog& log_;
};

// Views load until the test calls `finish`; loads and prints are logged.
class FakePrinter final : public talvor::Printer {
public:
    struct FakeView final : View {
        std::string html;
        std::function<void()> finished;
    };

    explicit FakePrinter(CallLog& log) : log_(log) {}

    // In load order, and weak so that the caller alone keeps a view alive. Entries of released
    // views stay, which keeps the indexes given to finish stable.
    std::vector<std::weak_ptr<FakeView>> views;

    std::shared_ptr<View> load(const std::string& html, const std::string& baseURL, const std::string& label,
                               const Settings& settings, std::function<void()> finished) override {
        log_.add("printer.load " + html + " at " + baseURL + " label=" + label + " " + std::to_string(settings.width) +
                 "x" + std::to_string(settings.height));
        auto view = std::make_shared<FakeView>();
        view->html = html;
        view->finished = std::move(finished);
        views.push_back(view);
        return view;
    }
    // The view must come from this fake's load, since the cast to FakeView is unchecked.
    void print(const std::shared_ptr<View>& view, const Settings& settings) override {
        char margin[32];
        std::snprintf(margin, sizeof margin, "%.14f", settings.margin);
        log_.add("printer.print " + static_cast<FakeView&>(*view).html + " " + settings.paper + " margin=" + margin +
                 " job=" + settings.jobTitle);
    }
    void finish(std::size_t index) {
        // The locked pointer keeps the view, and the callback stored in it, alive during the call
        // even if the callback drops the caller's last reference. A view already released is
        // skipped; an index beyond the loads makes at throw.
        if (auto view = views.at(index).lock()) view->finished();
    }

private:
    CallLog& log_;
};

}  // namespace testsupport
