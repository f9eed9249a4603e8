#pragma once

#include <string>
#include <vector>

#include "App/Web/MimeExtensions.h"
#include "App/Web/OpenedFiles.h"
#include "App/Web/PageDialogs.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/program/AskingView.h"
#include "tests/support/program/FakeWebView.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktop.h"

namespace testsupport {

// A page's dialogs and opened files on recording fakes and the virtual loop.
struct DialogsFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    CallLog log{loop};
    FakeDialogs dialogs{log};
    FakeLauncher launcher{log};
    FakeWebView view{log};
    talvor::MimeExtensions registry;
    talvor::OpenedFiles opened{{launcher, registry, [] { return std::nullopt; }, [] { return std::string("ABCDEF"); }}};
    talvor::PageDialogs page{{dialogs, launcher, opened, askingView(view), "/home/u/Downloads"}};

    // The calls made since the last look, each without its time.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const std::string& line : log.take()) out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }
};

}  // namespace testsupport
