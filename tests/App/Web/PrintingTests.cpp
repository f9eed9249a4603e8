/*
 * Checks how Printing turns a page's print message into a loaded view, a print job and, a minute
 * after that, a view dropped from the list. The message is answered at once; the fake printer then
 * leaves the load open until finish() is called for it, and only then does printing start. Virtual
 * time makes the 60 s wait exact to the millisecond, and the log's stamps show when each step ran.
 */
#include "App/Web/Printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktop.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using morvane::MainLoop;
using Strings = std::vector<std::string>;

struct PrintFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePrinter printer{log};
    // The function supplies the address that each load line names after "at".
    Printing printing{printer, [] { return std::string("https://planner.test/"); }};

    JSONValue post(const std::string& json) {
        auto reply = testsupport::runTask(loop, printing.printMessage(*morvane::JSONParser::parse(json).objectValue()));
        return reply.value.value_or(JSONValue());
    }
};

TEST(Printing, EachDocumentPrintsOnA4OnceLoadedAndLeavesTheListAMinuteLater) {
    PrintFixture f;
    // Both replies come at once, before anything has loaded.
    EXPECT_EQ(f.post(R"({"type":"print","html":"<p>One</p>","title":"Week"})"), JSONValue(true));
    EXPECT_EQ(f.post(R"({"type":"print","html":"<p>Two</p>"})"), JSONValue(true));
    EXPECT_EQ(f.printing.printViews().size(), 2u);
    EXPECT_EQ(f.log.take(),
              (Strings{"@0 printer.load <p>One</p> at https://planner.test/ label=Week 794x1123",
                       "@0 printer.load <p>Two</p> at https://planner.test/ label=Talvor Planner 794x1123"}));

    // The loads finish in the other order; each view leaves 60 s after its own print started.
    f.loop.advance(MainLoop::Duration(1000));
    // The argument counts loads from 0 in the order they were posted, so 1 is the document "Two".
    f.printer.finish(1);
    f.loop.advance(MainLoop::Duration(4000));
    f.printer.finish(0);
    // The title reaches only the view's label: the job name is the same for the document titled
    // "Week".
    EXPECT_EQ(f.log.take(), (Strings{"@1000 printer.print <p>Two</p> A4 margin=34.01574803149607 job=Talvor Planner",
                                     "@5000 printer.print <p>One</p> A4 margin=34.01574803149607 job=Talvor Planner"}));
    // "Two" printed at 1000 ms and is due to leave at 61000. From 5000, a step of 55999 stops one
    // millisecond short of that, and the next step of 1 removes it. "One", printed at 5000,
    // follows at 65000.
    f.loop.advance(MainLoop::Duration(55'999));
    EXPECT_EQ(f.printing.printViews().size(), 2u);
    f.loop.advance(MainLoop::Duration(1));
    ASSERT_EQ(f.printing.printViews().size(), 1u);
    EXPECT_EQ(static_cast<testsupport::FakePrinter::FakeView&>(*f.printing.printViews()[0]).html, "<p>One</p>");
    f.loop.advance(MainLoop::Duration(4000));
    EXPECT_TRUE(f.printing.printViews().empty());
    // Nothing else holds a printed view once it has left the list.
    EXPECT_TRUE(f.printer.views[0].expired());
}

TEST(Printing, WithoutHtmlAnEmptyDocumentPrints) {
    PrintFixture f;
    // Values of the wrong type count as missing, so the null title gives the default label.
    EXPECT_EQ(f.post(R"({"type":"print","html":7,"title":null})"), JSONValue(true));
    f.printer.finish(0);
    EXPECT_EQ(f.log.take(), (Strings{"@0 printer.load  at https://planner.test/ label=Talvor Planner 794x1123",
                                     "@0 printer.print  A4 margin=34.01574803149607 job=Talvor Planner"}));
    // A load that never finishes is never printed, and stays listed.
    f.post(R"({"type":"print","html":"x"})");
    // Two minutes outlast the 60 s wait: the view printed above leaves in that time, so the one
    // still counted is the one whose load never finished.
    f.loop.advance(MainLoop::Duration(120'000));
    EXPECT_EQ(f.printing.printViews().size(), 1u);
}

}  // namespace
}  // namespace talvor
