#include "Platform/Linux/LinuxWebView.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "App/Web/JSString.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/GLibTask.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/WebFixtureServer.h"

// The web view adapter against the stub planner page, in a real WebKitGTK view on the test's
// display, served from the loopback.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::JSONValue;
using morvane::MainLoop;
using morvane::Task;
using Strings = std::vector<std::string>;

Strings texts(const std::optional<JSONValue>& value) {
    Strings out;
    if (value && value->arrayValue()) {
        for (const JSONValue& item : *value->arrayValue()) out.push_back(item.stringValue().value_or("?"));
    }
    return out;
}

// Long texts from the page, the two messages already `messages`: one crosses unquoted beside the
// rest of its message, every character arriving; one long enough to cross apart from its message
// reaches the handler unread beside the message's head, which the handler answers at once, and a
// message posted next arrives after that one; the text, read later, is whole.
void expectLongTextsCross(LinuxWebView& web, std::vector<JSONValue>& messages) {
    const std::string longText = std::string(3000, 'x') + "\"\\\n\u2028\u00e9\U0001F600" + std::string(1, '\0') + "end";
    const WebView::Result posted = testsupport::finish(web.call(
        "return window.webkit.messageHandlers.planner.postMessage({type: 'long', text, n: 1})", {{"text", longText}}));
    EXPECT_EQ(posted.value, JSONValue(true));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], JSONValue(morvane::JSONObject{{"type", "long"}, {"text", longText}, {"n", 1}}));

    std::vector<WebView::Message> apart;
    web.setMessageHandler("planner", [&](WebView::Message message) -> WebView::Reply {
        if (message.longText && message.longText->unread()) {
            apart.push_back(std::move(message));
            return WebView::Result::ok("early");
        }
        messages.push_back(std::move(message).whole());
        return WebView::Result::ok(true);
    });
    const std::string state = std::string(100'000, 'y') + "\n\u00e9\U0001F600";
    const WebView::Result early =
        testsupport::finish(web.call("const handler = window.webkit.messageHandlers.planner;"
                                     "const first = handler.postMessage({type: 'early', text, n: 2});"
                                     "const second = handler.postMessage({type: 'after', text: text.slice(0, 10)});"
                                     "return [await first, await second];",
                                     {{"text", state}}));
    EXPECT_EQ(early.value, JSONValue(JSONValue::Array{"early", true}));
    ASSERT_EQ(apart.size(), 1u);
    EXPECT_EQ(apart[0].head, JSONValue(morvane::JSONObject{{"type", "early"}, {"text", 0}, {"n", 2}}));
    EXPECT_EQ(apart[0].field, "text");
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[3], JSONValue(morvane::JSONObject{{"type", "after"}, {"text", state.substr(0, 10)}}));
    EXPECT_EQ(std::move(apart[0]).whole(),
              JSONValue(morvane::JSONObject{{"type", "early"}, {"text", state}, {"n", 2}}));
    web.setMessageHandler("planner", [&messages](WebView::Message message) -> WebView::Reply {
        messages.push_back(std::move(message).whole());
        return WebView::Result::ok(true);
    });
}

// The view keeps nothing of a message whose reply does not repeat: each reaches the handler as it
// came, the same text byte for byte again included, an answer that was an error too: its head, with 0 in a long text's
// field, and that text, in hand when it crossed within its message, unread when apart.
void expectEveryMessageHandedOn(LinuxWebView& web) {
    Strings seen;
    std::vector<JSONValue> heads;
    web.setMessageHandler("again", [&](WebView::Message message) -> WebView::Reply {
        const bool fail = bool(message.head["fail"]);
        heads.push_back(message.head);
        if (!message.longText) {
            seen.push_back("whole");
        } else {
            const bool unread = message.longText->unread();
            seen.push_back(std::string(unread ? "unread " : "in hand ") +
                           std::to_string(message.longText->text().size()));
        }
        if (fail) return WebView::Result::failure("refused");
        return WebView::Result::ok("handled");
    });
    const char* const kPosts =
        "const handler = window.webkit.messageHandlers.again;"
        "const post = (message) => handler.postMessage(message).catch((error) => 'error ' + error.message);"
        "const other = text.slice(0, -1) + 'y', long = text.repeat(50);"
        "const answers = [];"
        "for (const message of [{text, n: 1}, {text, n: 1}, {text: other, n: 1}, {text, fail: 1}, {text, fail: 1},"
        "    {n: 2}, {n: 2}, {text: long}, {text: long}])"
        "  answers.push(await post(message));"
        "return answers;";
    const WebView::Result answered = testsupport::finish(web.call(kPosts, {{"text", std::string(2000, 'z')}}));
    EXPECT_EQ(texts(answered.value), (Strings{"handled", "handled", "handled", "error refused", "error refused",
                                              "handled", "handled", "handled", "handled"}));
    EXPECT_EQ(seen, (Strings{"in hand 2000", "in hand 2000", "in hand 2000", "in hand 2000", "in hand 2000", "whole",
                             "whole", "unread 100000", "unread 100000"}));
    ASSERT_EQ(heads.size(), 9u);
    EXPECT_EQ(heads[0], JSONValue(morvane::JSONObject{{"text", 0}, {"n", 1}}));
    EXPECT_EQ(heads[1], heads[0]);
    EXPECT_EQ(heads[6], JSONValue(morvane::JSONObject{{"n", 2}}));
    EXPECT_EQ(heads[8], JSONValue(morvane::JSONObject{{"text", 0}}));
    web.setMessageHandler("again", [](WebView::Message) -> WebView::Reply { return WebView::Result::ok(true); });
}

// Page calls with arguments of every kind, awaited results, undefined and a thrown error; and a
// message handler that fails answers the page with its error.
void expectCallsAnswered(LinuxWebView& web, const std::string& id) {
    const WebView::Result echoed = testsupport::finish(
        web.call("return [id, n, flag, list, record, await Promise.resolve('later')]",
                 morvane::JSONObject{{"id", id},
                                     {"n", 2.5},
                                     {"flag", false},
                                     {"list", JSONValue::Array{"x", 1}},
                                     {"record", morvane::JSONObject{{"k", "v"}}}}));
    EXPECT_EQ(echoed.value, JSONValue(JSONValue::Array{id, 2.5, false, JSONValue::Array{"x", 1},
                                                       morvane::JSONObject{{"k", "v"}}, "later"}));
    EXPECT_FALSE(echoed.error) << *echoed.error;
    const WebView::Result nothing = testsupport::finish(web.call("timerStopAlarm()", {}));
    EXPECT_FALSE(nothing.value);
    EXPECT_FALSE(nothing.error);
    const WebView::Result thrown = testsupport::finish(web.call("throw new Error('no such assignment')", {}));
    EXPECT_FALSE(thrown.value);
    ASSERT_TRUE(thrown.error);
    EXPECT_NE(thrown.error->find("no such assignment"), std::string::npos) << *thrown.error;

    web.setMessageHandler("failing", [](WebView::Message) -> Task<WebView::Result> {
        co_return WebView::Result{std::nullopt, "Bad message"};
    });
    const WebView::Result rejected = testsupport::finish(
        web.call("try { await window.webkit.messageHandlers.failing.postMessage({}); return 'resolved'; } "
                 "catch (error) { return error.message; }",
                 {}));
    EXPECT_EQ(rejected.value, JSONValue("Bad message"));
}

// The view's setup with both sides of the bridge, as the program gives it.
LinuxWebView::Setup withTheBridge() {
    const std::filesystem::path resources(testsupport::resourcesDir());
    return {"Test/1.0",
            {testsupport::readFile(resources / "bridge.js")},
            testsupport::readFile(resources / "bridge-relay.js")};
}

// A window on screen that holds the view.
GtkWidget* windowOf(LinuxWebView& web, const char* title, int width, int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_container_add(GTK_CONTAINER(window), web.widget());
    gtk_widget_show_all(window);
    return window;
}

TEST(LinuxWebView, TheStubPlannerPostsItsSnapshotAndAnswersPageCalls) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    LinuxWebView web(withTheBridge());
    GtkWidget* window = windowOf(web, "Web view test", 1000, 700);
    // The virtual display has no compositor: the page is drawn without accelerated compositing,
    // which there leaves closed menus' grey rectangles over it.
    ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default()));
    EXPECT_EQ(
        webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(web.widget()))),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    Strings events;
    web.setLoadObserver([&](WebView::LoadEvent event, const WebView::LoadFailure& failure) {
        const char* names[] = {"started", "committed", "finished", "failed", "processEnded"};
        events.push_back(names[static_cast<int>(event)] +
                         (failure.description.empty() ? "" : " " + failure.description));
    });
    std::vector<JSONValue> messages;
    web.setMessageHandler("planner", [&](WebView::Message message) -> Task<WebView::Result> {
        messages.push_back(std::move(message).whole());
        co_return WebView::Result{JSONValue(true), std::nullopt};
    });
    const auto loadStarted = std::chrono::steady_clock::now();
    web.load(server.url("/planner.html"));
    testsupport::iterateUntil([&] { return !messages.empty() && !events.empty() && events.back() == "finished"; },
                              testsupport::kEventWait);
    const auto loaded = std::chrono::steady_clock::now();
    EXPECT_EQ(events, (Strings{"started", "committed", "finished"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(*messages[0]["type"]->stringValue(), "snapshot");
    const JSONValue snapshot = morvane::JSONParser::parse(*messages[0]["data"]->stringValue());
    EXPECT_EQ(snapshot["signedIn"]->boolValue(), true);
    EXPECT_EQ(*(*snapshot["timer"])["state"]->stringValue(), "ready");

    // The first page call, timed for the record.
    const auto callStarted = std::chrono::steady_clock::now();
    const WebView::Result replies = testsupport::finish(web.call("return window.stubReplies", {}));
    const auto firstCall = std::chrono::steady_clock::now() - callStarted;
    EXPECT_EQ(replies.value, JSONValue(JSONValue::Array{true}));  // the page got the handler's reply
    std::printf(
        "page loaded in %lld ms; first page call answered in %.1f ms\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(loaded - loadStarted).count()),
        std::chrono::duration<double, std::milli>(firstCall).count());

    // Plain evaluations run in order; texts from outside go in through jsString.
    const std::string id = "a\"b\\c/</script>\u2028é😀";
    web.evaluate("timerToggle()");
    web.evaluate("openAssignmentModal(" + jsString(id) + ")");
    web.evaluate("timerSet(50, 'break')");
    const WebView::Result log = testsupport::finish(web.call("return window.stubLog", {}));
    EXPECT_EQ(texts(log.value), (Strings{"timerToggle()", "openAssignmentModal(" + JSONValue(id).description() + ")",
                                         "timerSet(50, \"break\")"}));
    // The toggle changed the timer, so the page posted a new snapshot.
    testsupport::iterateUntil([&] { return messages.size() == 2; }, testsupport::kEventWait);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1]["data"]->stringValue()->find("\"running\""), std::string::npos);

    expectLongTextsCross(web, messages);

    expectEveryMessageHandedOn(web);

    expectCallsAnswered(web, id);

    const unsigned long windowId = testsupport::xWindowOf(window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(windowId, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(windowId, "web-view-stub"));
    gtk_widget_destroy(window);
}

// A reply that repeats answers the same message text again from the view, and nothing else: a
// changed text, a long text that crossed apart and a repeat once the reply no longer holds reach
// the handler; and after a reload, or another page loaded in the view, the same text from the new
// page reaches it again.
TEST(LinuxWebView, ARepeatingReplyAnswersOnlyTheSameTextFromTheSamePage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    LinuxWebView web(withTheBridge());
    GtkWidget* window = windowOf(web, "Web view repeat test", 800, 600);
    int finished = 0;
    web.setLoadObserver([&](WebView::LoadEvent event, const WebView::LoadFailure&) {
        if (event == WebView::LoadEvent::finished) ++finished;
    });
    // The page's own snapshots go to "planner", which has no handler here: only these posts arrive.
    int handled = 0;
    bool holds = true;
    web.setMessageHandler("repeat", [&](WebView::Message) -> WebView::Reply {
        WebView::Result result = WebView::Result::ok("answer " + std::to_string(++handled));
        result.repeats = [&holds] { return holds; };
        return result;
    });
    const auto loaded = [&](auto load) {
        const int before = finished;
        load();
        return testsupport::iterateUntil([&] { return finished > before; }, testsupport::kEventWait);
    };
    // Each message posted in turn, each answer awaited; what each got.
    const auto posts = [&](const std::string& list) {
        const WebView::Result answers =
            testsupport::finish(web.call("const handler = window.webkit.messageHandlers.repeat; const answers = [];"
                                         "for (const data of " +
                                             list +
                                             ") answers.push(await handler.postMessage({type: 'snapshot', data}));"
                                             "return answers;",
                                         {{"text", std::string(2000, 's')}}));
        EXPECT_FALSE(answers.error) << *answers.error;
        return texts(answers.value);
    };
    ASSERT_TRUE(loaded([&] { web.load(server.url("/planner.html")); }));
    EXPECT_EQ(posts("[text, text, text + 'x', text, text]"),
              (Strings{"answer 1", "answer 1", "answer 2", "answer 3", "answer 3"}));
    EXPECT_EQ(posts("[text.repeat(40), text.repeat(40), text, text]"),
              (Strings{"answer 4", "answer 5", "answer 6", "answer 6"}));
    holds = false;
    EXPECT_EQ(posts("[text]"), (Strings{"answer 7"}));
    holds = true;
    EXPECT_EQ(posts("[text, text]"), (Strings{"answer 7", "answer 7"}));
    ASSERT_TRUE(loaded([&] { web.reload(); }));
    EXPECT_EQ(posts("[text, text]"), (Strings{"answer 8", "answer 8"}));
    ASSERT_TRUE(loaded([&] { web.load(server.url("/planner.html?another")); }));
    EXPECT_EQ(posts("[text, text]"), (Strings{"answer 9", "answer 9"}));

    const unsigned long windowId = testsupport::xWindowOf(window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(windowId, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(windowId, "web-view-repeat"));
    gtk_widget_destroy(window);
}

// A view put in a window already on screen, under a loading screen that draws each frame, its page
// slow to come: each frame's paint of the view would wait for the web process, half a second at a
// time, holding the loop (and the page's navigation, which the loop decides). While the page is on
// its way the view is asked to draw with each frame, and none of those draws reaches WebKit's
// painting; the page is drawn once it comes.
TEST(LinuxWebView, TheLoopKeepsRunningWhileThePageIsOnItsWayAndThePageIsDrawnWhenItComes) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    server.holdUntilReleased("/planner.html");
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Web view first paint test");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_widget_show_all(window);
    const unsigned long windowId = testsupport::xWindowOf(window);
    LinuxWebView web({"Test/1.0", {}, ""});
    Strings events;
    web.setLoadObserver([&](WebView::LoadEvent event, const WebView::LoadFailure&) {
        events.push_back(event == WebView::LoadEvent::finished    ? "finished"
                         : event == WebView::LoadEvent::committed ? "committed"
                                                                  : "other");
    });
    // Under a loading screen that draws each frame, as the program's does.
    GtkWidget* overlay = gtk_overlay_new();
    GtkWidget* loading = gtk_drawing_area_new();
    gtk_widget_set_size_request(loading, 100, 100);
    gtk_widget_set_halign(loading, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(loading, GTK_ALIGN_CENTER);
    gtk_widget_add_tick_callback(
        loading,
        [](GtkWidget* widget, GdkFrameClock*, gpointer) -> gboolean {
            gtk_widget_queue_draw(widget);
            return G_SOURCE_CONTINUE;
        },
        nullptr, nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), loading);
    gtk_container_add(GTK_CONTAINER(window), overlay);
    gtk_widget_show_all(overlay);
    testsupport::iterateUntil([&] { return gtk_widget_get_mapped(loading); }, testsupport::kEventWait);
    gtk_container_add(GTK_CONTAINER(overlay), web.widget());
    gtk_widget_show(web.widget());

    // The view's draws: each one asked (an emission hook sees it before any handler), and those
    // that reach WebKit's painting (a handler connected after the view's own, which a held draw
    // never reaches).
    struct Draws {
        GtkWidget* view;
        int asked = 0, painted = 0;
    } draws{web.widget()};
    const guint drawSignal = g_signal_lookup("draw", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(
        drawSignal, 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
            auto* draws = static_cast<Draws*>(data);
            if (g_value_get_object(&values[0]) == draws->view) ++draws->asked;
            return TRUE;
        },
        &draws, nullptr);
    g_signal_connect(web.widget(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                         ++static_cast<Draws*>(data)->painted;
                         return FALSE;
                     }),
                     &draws);
    web.load(server.url("/planner.html"));
    EXPECT_TRUE(testsupport::iterateUntil([&] { return draws.asked >= 3; }, testsupport::kEventWait));
    EXPECT_EQ(draws.painted, 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "committed"), 0);  // the page still on its way
    server.release("/planner.html");
    testsupport::iterateUntil([&] { return !events.empty() && events.back() == "finished"; }, testsupport::kEventWait);
    EXPECT_EQ(events.back(), "finished");

    ASSERT_TRUE(testsupport::waitUntilDrawn(windowId, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::iterateUntil([&] { return testsupport::pixelsOf(windowId, 0xf4f6fb) > 10000; },
                                          testsupport::kEventWait));
    EXPECT_GT(draws.painted, 0);
    g_signal_remove_emission_hook(drawSignal, hook);
    EXPECT_TRUE(testsupport::saveScreenshot(windowId, "web-view-first-paint"));
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace talvor
