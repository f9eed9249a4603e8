#include "Morvane/Cloud/HTTPClient.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <variant>

#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/FaultProxy.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testsupport::FaultProxy;
using Step = FaultProxy::Step;

HTTPClient quickClient() {
    return HTTPClient(HTTPClient::sharedSession(), 1000ms);
}

std::string urlOf(const FaultProxy& proxy, const std::string& path = "/v1/thing") {
    return "http://" + proxy.host() + path;
}

// The failure that raw() threw, or no value when it succeeded.
std::optional<HTTPClient::Failure> failureOf(MainLoop& loop, const HTTPClient& client, HTTPRequest request) {
    try {
        testsupport::runTask(loop, client.raw(std::move(request)));
        return std::nullopt;
    } catch (const HTTPClient::Failure& failure) {
        return failure;
    }
}

// curl and its TLS libraries hold megabytes once loaded, and the program makes its clients at
// launch: they are loaded at the first transfer. In a process of its own, where no other test
// has loaded them.
TEST(HTTPClientDeathTest, LoadsCurlAtTheFirstTransferOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto loaded = [] { return dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
    EXPECT_EXIT(
        {
            MainLoop loop(MainLoop::Clock::virtualTime);
            FaultProxy proxy;
            proxy.script(Step::answer(200, "{}"));
            const HTTPClient client = quickClient();
            const bool before = loaded();
            testsupport::runTask(loop, client.raw({urlOf(proxy)}));
            std::_Exit(before ? 1 : loaded() ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(HTTPClient, AnswersOutside2xxCarryTheServiceStatusAndMessage) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy proxy;
    using Status = HTTPClient::Failure::Status;
    struct Case {
        Step step;
        std::optional<Status> failure;
    };
    const std::string page = "<html><body>Bad gateway</body></html>";
    const Case cases[] = {
        {Step::answer(400, R"({"error":{"status":"INVALID_ARGUMENT","message":"EMAIL_EXISTS"}})"),
         Status{400, "INVALID_ARGUMENT", "EMAIL_EXISTS"}},
        {Step::answer(400, R"({"error":{"message":"only message"}})"), Status{400, "", "only message"}},
        {Step::answer(400, R"({"error":{"status":"ONLY_STATUS"}})"),
         Status{400, "ONLY_STATUS", R"({"error":{"status":"ONLY_STATUS"}})"}},
        {Step::answer(502, page, "text/html"), Status{502, "", page}},
        {Step::answer(503, "caf\xC3\xA9 \xFF\xFE!", "text/plain"),
         Status{503, "", "caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD!"}},
        {Step::answer(500, R"({"error":"text, not an object"})"),
         Status{500, "", R"({"error":"text, not an object"})"}},
        {Step::answer(404, R"({"error":{"status":"PERMISSION_DENIED","message":7}})"),
         Status{404, "PERMISSION_DENIED", R"({"error":{"status":"PERMISSION_DENIED","message":7}})"}},
        {Step::answer(300, ""), Status{300, "", ""}},
        {Step::answer(299, "fine"), std::nullopt},
        {Step::answer(200, ""), std::nullopt},
        {Step::rawBytes("SSH-2.0-OpenSSH\r\n"), Status{0, "", "no response"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step.body);
        proxy.script(c.step);
        const auto failure = failureOf(loop, quickClient(), HTTPRequest{urlOf(proxy)});
        if (!c.failure) {
            EXPECT_FALSE(failure);
            continue;
        }
        ASSERT_TRUE(failure);
        ASSERT_TRUE(failure->status());
        EXPECT_EQ(*failure->status(), *c.failure);
    }
}

TEST(HTTPClient, UnreachableServicesAreOffline) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy proxy;
    proxy.script(Step::closeWithoutAnswer());
    proxy.script(Step::stall());
    const testsupport::RefusedPort refused;
    const std::string urls[] = {
        "http://127.0.0.1:" + std::to_string(refused.port()) + "/x",
        urlOf(proxy),  // closed without a word
        urlOf(proxy),  // stalls past the 1-s time-out
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const auto started = std::chrono::steady_clock::now();
        const auto failure = failureOf(loop, quickClient(), HTTPRequest{url});
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->isOffline());
        EXPECT_TRUE(HTTPClient::isOffline(*failure));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    }
}

TEST(HTTPClient, OtherTransportErrorsPassUnchanged) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    try {
        testsupport::runTask(loop, quickClient().raw(HTTPRequest{"ftp://127.0.0.1/x"}));
        FAIL() << "a scheme other than http and https was sent";
    } catch (const HTTPClient::TransportError& error) {
        EXPECT_FALSE(HTTPClient::isOffline(error));
    }
    EXPECT_FALSE(HTTPClient::isOffline(std::runtime_error("x")));
}

TEST(HTTPClient, PostJSONSendsOneObjectAndReadsOneBack) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy proxy;
    proxy.script(Step::answer(204, ""));
    proxy.script(Step::answer(200, "[1,2]"));
    proxy.script(Step::answer(200, R"({"a":1})"));
    const HTTPClient client = quickClient();
    JSONObject body{{"email", "a@b.co"}, {"n", 1.5}};
    EXPECT_TRUE(testsupport::runTask(loop, client.postJSON(urlOf(proxy), body)).isEmpty());
    EXPECT_TRUE(testsupport::runTask(loop, client.postJSON(urlOf(proxy), body)).isEmpty());
    EXPECT_EQ(testsupport::runTask(loop, client.postJSON(urlOf(proxy), body)), (JSONObject{{"a", 1}}));

    const auto log = proxy.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].target, "/v1/thing");
    EXPECT_EQ(log[0].header("Content-Type"), "application/json");
    EXPECT_EQ(log[0].body, R"({"email":"a@b.co","n":1.5})");
    EXPECT_FALSE(log[0].header("Expect"));
    // Sequential requests to one host share one connection.
    EXPECT_EQ(proxy.accepts(), 1);
}

TEST(HTTPClient, MethodsAndHeadersAsGiven) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy proxy;
    for (int i = 0; i < 3; ++i) proxy.script(Step::answer(200, "ok"));
    HTTPRequest request{urlOf(proxy, "/doc?x=1"), "DELETE"};
    request.setHeader("Authorization", "Bearer a");
    request.setHeader("authorization", "Bearer b");
    const HTTPResponse response = testsupport::runTask(loop, quickClient().raw(request));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");
    testsupport::runTask(loop, quickClient().raw(HTTPRequest{urlOf(proxy), "GET"}));
    testsupport::runTask(loop, quickClient().raw(HTTPRequest{urlOf(proxy), "PATCH", {}, "{}"}));
    const auto log = proxy.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "DELETE");
    EXPECT_EQ(log[0].target, "/doc?x=1");
    EXPECT_EQ(log[0].header("Authorization"), "Bearer b");
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[2].method, "PATCH");
    EXPECT_EQ(log[2].body, "{}");
}

// A kept-alive connection that the service closes without a word after taking a request: a
// request with a body may have been carried out, so it fails offline and is never sent again
// behind the caller's back (a second commit would read as a conflict, as if nothing landed).
TEST(HTTPClient, ARequestWithABodyIsNeverSentTwice) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    for (const char* method : {"POST", "PATCH"}) {
        SCOPED_TRACE(method);
        FaultProxy proxy;
        proxy.script(Step::answer(200, "kept alive"));
        proxy.script(Step::closeWithoutAnswer());
        testsupport::runTask(loop, quickClient().raw(HTTPRequest{urlOf(proxy), "GET"}));
        const auto failure = failureOf(loop, quickClient(), HTTPRequest{urlOf(proxy), method, {}, R"({"n":1})"});
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->isOffline());
        EXPECT_EQ(proxy.log().size(), 2u);
        // A read is still sent again on a fresh connection.
        proxy.script(Step::answer(200, "kept alive"));
        proxy.script(Step::closeWithoutAnswer());
        proxy.script(Step::answer(200, "again"));
        testsupport::runTask(loop, quickClient().raw(HTTPRequest{urlOf(proxy), "GET"}));
        EXPECT_EQ(testsupport::runTask(loop, quickClient().raw(HTTPRequest{urlOf(proxy), "GET"})).body, "again");
    }
}

// The fault proxy closes its connection after an answer it relays, and says so in the answer:
// a client that took the connection for kept alive would reuse it before the close reached it
// on a busy machine, and its next request with a body would fail as if the network were down.
TEST(HTTPClient, AnAnswerTheFaultProxyRelaysSaysItsConnectionCloses) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy upstream;  // answers as the emulators do: by length, leaving the connection open
    FaultProxy proxy(upstream.port());
    upstream.script(Step::answer(200, "read"));
    upstream.script(Step::answer(200, "committed"));
    const HTTPResponse read = testsupport::runTask(loop, quickClient().raw(HTTPRequest{urlOf(proxy), "GET"}));
    EXPECT_EQ(read.body, "read");
    const auto closes = [](const HTTPResponse& response) {
        return std::count_if(response.headers.begin(), response.headers.end(), [](const auto& header) {
            return header.first == "Connection" && header.second == "close";
        });
    };
    EXPECT_EQ(closes(read), 1);
    const HTTPResponse commit =
        testsupport::runTask(loop, quickClient().raw(HTTPRequest{urlOf(proxy), "POST", {}, R"({"n":1})"}));
    EXPECT_EQ(commit.body, "committed");
    EXPECT_EQ(proxy.accepts(), 2);
}

// An answer that never ends, in its body or in its headers, stops at the cap with an error of
// its own: the peer gets to send little more than the cap (what the socket buffers take), so
// nothing past it was held, and the pool serves the next request.
TEST(HTTPClient, AnEndlessAnswerEndsAtTheCapAndTheSessionGoesOn) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy proxy;
    const HTTPClient client(HTTPClient::sharedSession(), 10s);
    const std::pair<Step, std::size_t> endless[] = {{Step::endlessBody(), HTTPClient::kMaxAnswerBytes},
                                                    {Step::endlessHeaders(), HTTPClient::kMaxHeaderBytes}};
    for (const auto& [step, cap] : endless) {
        SCOPED_TRACE(cap);
        const std::size_t at = proxy.log().size();
        proxy.script(step);
        try {
            testsupport::runTask(loop, client.raw(HTTPRequest{urlOf(proxy), "GET"}));
            ADD_FAILURE() << "an endless answer succeeded";
        } catch (const CloudError& error) {
            EXPECT_EQ(error, HTTPClient::answerTooLarge());
        }
        proxy.script(Step::answer(200, "next"));
        EXPECT_EQ(testsupport::runTask(loop, client.raw(HTTPRequest{urlOf(proxy), "GET"})).body, "next");
        // The proxy notes what it sent once its sending fails.
        for (int wait = 0; wait < 500 && proxy.log().at(at).finished == 0; ++wait) std::this_thread::sleep_for(10ms);
        const std::size_t sent = proxy.log().at(at).bytesSent;
        EXPECT_GT(sent, cap);
        EXPECT_LT(sent, cap + (16u << 20));
    }
}

}  // namespace
}  // namespace morvane
