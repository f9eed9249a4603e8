#include "Platform/RepeatedReply.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {
namespace {

using Result = WebView::Result;

// The view's side of a message, as the web view takes it: a repeat answered from what is kept,
// else the handler asked and its reply kept. What each message got, in order: "early" and the
// reply's value, or "handler" and its value.
struct Page {
    RepeatedReply repeated;
    bool holds = true;
    std::vector<std::string> seen;

    // `text` none: a long text that crossed unread, or a value of another kind.
    void post(const std::string& handler, std::optional<std::string> text, WebView::Reply reply) {
        if (const Result* again = text ? repeated.again(handler, *text) : nullptr) {
            seen.push_back("early " + again->value->description());
            return;
        }
        if (const Result* now = std::get_if<Result>(&reply))
            seen.push_back("handler " + (now->error ? *now->error : now->value->description()));
        else
            seen.push_back("handler later");
        repeated.replied(handler, text, reply);
    }
    Result repeating(const char* value) {
        Result result = Result::ok(value);
        result.repeats = [this] { return holds; };
        return result;
    }
};

morvane::Task<Result> later() {
    co_return Result::ok(true);
}

TEST(RepeatedReply, OnlyTheSameTextToTheSameHandlerGetsTheKeptReply) {
    Page page;
    const std::string snapshot = "{\"type\":\"snapshot\",\"data\":0}\n\"data\"\n{\"items\":[]}";
    const std::string changed = snapshot.substr(0, snapshot.size() - 1) + " }";
    page.post("planner", snapshot, page.repeating("first"));
    page.post("planner", snapshot, page.repeating("second"));
    page.post("planner", snapshot, page.repeating("third"));
    // A text one byte longer or shorter, a changed one, and the same to another handler.
    page.post("planner", snapshot + " ", page.repeating("longer"));
    page.post("planner", snapshot, page.repeating("back"));
    page.post("planner", snapshot.substr(0, snapshot.size() - 1), page.repeating("shorter"));
    page.post("planner", changed, page.repeating("changed"));
    page.post("planner", changed, page.repeating("unused"));
    page.post("other", changed, page.repeating("other handler"));
    page.post("planner", changed, page.repeating("after the other"));
    EXPECT_EQ(page.seen, (std::vector<std::string>{"handler \"first\"", "early \"first\"", "early \"first\"",
                                                   "handler \"longer\"", "handler \"back\"", "handler \"shorter\"",
                                                   "handler \"changed\"", "early \"changed\"",
                                                   "handler \"other handler\"", "handler \"after the other\""}));
}

// Whatever goes the full way replaces what is kept, so the repeat after it is asked again: a reply
// that does not repeat, a failure, a reply that waits, a long text left unread or a value of
// another kind; and what is kept is dropped at a page's load, and once its `repeats` no longer
// holds, even should it hold again.
TEST(RepeatedReply, AnythingElseInBetweenSendsTheNextRepeatTheFullWay) {
    const std::string text = "{\"type\":\"snapshot\",\"data\":\"{}\"}", other = "{\"type\":\"chrome\"}";
    const struct {
        const char* between;
        std::function<void(Page&)> happens;
        std::vector<std::string> seen;
    } cases[] = {
        {"a reply that does not repeat",
         [&](Page& page) { page.post("planner", other, Result::ok(true)); },
         {"handler true", "handler \"again\"", "early \"again\""}},
        {"a failure",
         [&](Page& page) { page.post("planner", other, Result::failure("Bad message")); },
         {"handler Bad message", "handler \"again\"", "early \"again\""}},
        {"a reply that waits",
         [&](Page& page) { page.post("planner", other, later()); },
         {"handler later", "handler \"again\"", "early \"again\""}},
        {"an unread long text",
         [](Page& page) { page.post("planner", std::nullopt, Result::ok(true)); },
         {"handler true", "handler \"again\"", "early \"again\""}},
        {"a value of another kind",
         [](Page& page) { page.post("planner", std::nullopt, Result::failure("Bad message")); },
         {"handler Bad message", "handler \"again\"", "early \"again\""}},
        {"a page load", [](Page& page) { page.repeated.forget(); }, {"handler \"again\"", "early \"again\""}},
        {"a reply that no longer holds",
         [&](Page& page) {
             page.holds = false;
             EXPECT_FALSE(page.repeated.again("planner", text));
             page.holds = true;
         },
         {"handler \"again\"", "early \"again\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.between);
        Page page;
        page.post("planner", text, page.repeating("first"));
        page.post("planner", text, page.repeating("unused"));
        EXPECT_EQ(page.seen.back(), "early \"first\"");
        page.seen.clear();
        c.happens(page);
        page.post("planner", text, page.repeating("again"));
        page.post("planner", text, page.repeating("unused"));
        EXPECT_EQ(page.seen, c.seen);
    }
}

}  // namespace
}  // namespace talvor
