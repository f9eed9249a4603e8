// The scripts the widget and Focus features send, run by node against the stub page.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "App/Features/Focus/StudyFocus.h"
#include "App/Features/Mirrors/WidgetTickInbox.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/StubPageScripts.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;

// A Focus Mode panel for the stub's functions to show and hide, and the query to find it.
constexpr const char* kPanel =
    "const panel = {classList: {on: false, toggle(name, on) { this.on = on; }}};"
    "document.getElementById = (id) => id === 'focus-mode' ? panel : {textContent: '', appendChild() {}};"
    "document.querySelector = (s) => s === '#focus-mode.active' && panel.classList.on ? panel : null;";

TEST(PageScripts, CompletionAndFocusScriptsActOnTheStubPageLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    JSONValue::Array cases;
    // Six ids by two states make 12 cases. Each id holds something a script literal has to carry
    // unharmed: a quote, a backslash, a line feed, the separator U+2028, a closing script tag. The
    // stub must record the very same id, so an escape that changes it fails here.
    for (const char* id : {"plain", "quo\"te's", "back\\slash", "line\nbreak", "sep\u2028arator", "</script>"})
        for (bool done : {true, false})
            cases.emplace_back(JSONObject{{"kind", "evaluate"},
                                          {"script", WidgetTickInbox::completionScript(id, done)},
                                          {"calls", JSONValue::Array{JSONValue::Array{"setCompleted", id, done}}}});
    const std::string query = StudyFocus::kFocusModeShown;
    // With the panel set up but not opened, the query has to answer false and call nothing on the
    // page.
    cases.emplace_back(JSONObject{
        {"kind", "call"}, {"script", query}, {"setup", kPanel}, {"calls", JSONValue::Array{}}, {"result", false}});
    // The check runs the selector itself after the script, so a recorded call to openFocusMode
    // that left the panel hidden would still fail.
    cases.emplace_back(JSONObject{{"kind", "evaluate"},
                                  {"script", StudyFocus::kOpenFocusMode},
                                  {"setup", kPanel},
                                  {"calls", JSONValue::Array{JSONValue::Array{"openFocusMode"}}},
                                  {"check", "document.querySelector('#focus-mode.active') === panel"},
                                  {"checkValue", true}});
    // The setup opens the panel before the query runs, and that opening counts among the recorded
    // calls; the query adds none of its own.
    cases.emplace_back(JSONObject{{"kind", "call"},
                                  {"script", query},
                                  {"setup", std::string(kPanel) + "openFocusMode();"},
                                  {"calls", JSONValue::Array{JSONValue::Array{"openFocusMode"}}},
                                  {"result", true}});
    // Opened by the setup, closed by the script: both calls are listed in that order, and the
    // selector then finds null because the panel is no longer active.
    cases.emplace_back(
        JSONObject{{"kind", "evaluate"},
                   {"script", StudyFocus::kCloseFocusMode},
                   {"setup", std::string(kPanel) + "openFocusMode();"},
                   {"calls", JSONValue::Array{JSONValue::Array{"openFocusMode"}, JSONValue::Array{"closeFocusMode"}}},
                   {"check", "document.querySelector('#focus-mode.active')"},
                   {"checkValue", nullptr}});
    // 16 is the 12 completion cases and the 4 for Focus Mode; a case added above needs this number
    // raised with it.
    EXPECT_EQ(testsupport::checkOnStubPage(JSONValue(std::move(cases))), testsupport::stubPagePassed(16));
}

}  // namespace
}  // namespace talvor
