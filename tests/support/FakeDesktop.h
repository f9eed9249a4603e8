/*
 * Stands in for the launcher and the dialogs without showing anything: each call becomes a line in
 * the shared CallLog. A dialog logs its request first, sleeps on the main loop for `shownFor`, and
 * only then takes its answer from the queue of its kind. The log is held by reference and must
 * outlive both fakes.
 */
#pragma once

#include <deque>
#include <string>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/Dialogs.h"
#include "Platform/Launcher.h"
#include "tests/support/CallLog.h"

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

    morvane::Task<Answer> alert(Alert alert) override {
        // Buttons are joined by commas without spaces: "Delete?" with OK and Cancel gives
        // "dialogs.alert Delete? [OK,Cancel]". A field that is present but empty still adds "
        // field=".
        std::string line = "dialogs.alert " + alert.message + " [";
        for (std::size_t i = 0; i < alert.buttons.size(); ++i) line += (i ? "," : "") + alert.buttons[i];
        line += "]";
        if (alert.field) line += " field=" + *alert.field;
        log_.add(line);
        co_await morvane::sleep(shownFor);
        // Taken after the sleep, so a test can still queue the answer while the dialog is up.
        co_return take(alertAnswers, Answer{});
    }
    morvane::Task<std::optional<Paths>> openFiles(bool multiple) override {
        log_.add(std::string("dialogs.openFiles") + (multiple ? " multiple" : ""));
        co_await morvane::sleep(shownFor);
        co_return take(openAnswers, std::optional<Paths>());
    }
    morvane::Task<std::optional<std::filesystem::path>> saveFile(std::string suggestedName,
                                                                 std::filesystem::path folder) override {
        // An empty folder is written as "-", which keeps the line's end readable.
        log_.add("dialogs.saveFile " + suggestedName + " in " + (folder.empty() ? "-" : folder.string()));
        co_await morvane::sleep(shownFor);
        co_return take(saveAnswers, std::optional<std::filesystem::path>());
    }

private:
    template <class T>
    static T take(std::deque<T>& queue, T fallback) {
        // A queued none and an empty queue look the same to the caller of openFiles() or
        // saveFile(), as the fallback there is none as well.
        if (queue.empty()) return fallback;
        T front = std::move(queue.front());
        queue.pop_front();
        return front;
    }

    CallLog& log_;
};

}  // namespace testsupport
