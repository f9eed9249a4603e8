// Logging a finished run into its plan session and the focus log.
#include <gtest/gtest.h>

#include <string>

#include "tests/Morvane/Logic/Timer/StudyTimer/TimerBench.h"

using timertest::TimerBench;

// Each case restores a timer from a stored record, swaps in the final plan and logs once. It then
// compares the whole plan, the whole focus log and the list of effects, so an extra field or
// effect fails as well.
TEST(StudyTimerLogging, SessionsAndFocusLog) {
    struct Case {
        const char* name;
        const char* session;  // the one plan session
        const char* linked;   // the timer's session id, "" for none
        double total;
        double minutes;
        const char* sessionAfter;
        const char* focusDay;  // the day's focus entry, "" for none
        const char* effects;
        const char* linkedAs = nullptr;  // the session while the timer linked it, when it differed
    };
    // A linked session gets its own class credited, c1, although the timer holds c2. With 0
    // minutes passed in, the session's planned 30 are logged. A session that is done meanwhile
    // logs nothing, and neither does a 300-second break. The number 5 does not match the linked
    // text "5", so that run is logged to the timer's class and the session stays untouched.
    const Case cases[] = {
        {"linked run", R"({"id":"s1","assignmentId":"a1","minutes":30,"classId":"c1","doneBy":"assignment"})", "s1",
         1500, 25,
         R"({"id":"s1","assignmentId":"a1","minutes":30,"classId":"c1","done":true,"loggedOn":"1969-12-31","loggedMins":25})",
         R"({"m":25,"c":{"c1":25}})", "sessionDone s1,renderPage"},
        {"no minutes of its own", R"({"id":"s1","assignmentId":"a1","minutes":30,"classId":"c1"})", "s1", 1500, 0,
         R"({"id":"s1","assignmentId":"a1","minutes":30,"classId":"c1","done":true,"loggedOn":"1969-12-31","loggedMins":30})",
         R"({"m":30,"c":{"c1":30}})", "sessionDone s1,renderPage"},
        {"already done", R"({"id":"s1","assignmentId":"a1","done":true})", "s1", 1500, 25,
         R"({"id":"s1","assignmentId":"a1","done":true})", "", "renderPage", R"({"id":"s1","assignmentId":"a1"})"},
        {"a break", R"({"id":"s1","assignmentId":"a1"})", "", 300, 5, R"({"id":"s1","assignmentId":"a1"})", "", ""},
        {"the timer's class", R"({"id":"s1","assignmentId":"a1"})", "", 1500, 25, R"({"id":"s1","assignmentId":"a1"})",
         R"({"m":25,"c":{"c2":25}})", ""},
        {"a number id", R"({"id":5,"assignmentId":"a1"})", "5", 1500, 25, R"({"id":5,"assignmentId":"a1"})",
         R"({"m":25,"c":{"c2":25}})", "", R"({"id":"5","assignmentId":"a1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerBench bench;
        bench.setDocument("classes", R"([{"id":"c1"},{"id":"c2"}])");
        bench.setDocument("assignments", R"([{"id":"a1"}])");
        const std::string plan = std::string(R"({"sessions":[)") + c.session + "]}";
        // Restoring drops a link to a session that is done or not found. These cases therefore
        // need a plan that still matches while the timer is made, and the real one is set
        // afterwards.
        bench.setDocument("plan", c.linkedAs ? std::string(R"({"sessions":[)") + c.linkedAs + "]}" : plan);
        bench.host.storage["pln_timer_state"] = std::string(R"({"v":1,"total":)") + morvane::jsNumberString(c.total) +
                                                R"(,"secs":)" + morvane::jsNumberString(c.total) +
                                                R"(,"classId":"c2","sessionId":)" +
                                                (*c.linked ? std::string("\"") + c.linked + "\"" : "null") + "}";
        auto& timer = bench.make();
        // Stops here if the link did not survive the restore, as the results below would then come
        // from a run without a session.
        ASSERT_EQ(timer.sessionId(), *c.linked ? std::optional<std::string>(c.linked) : std::nullopt);
        bench.setDocument("plan", plan);
        // Removes the effects of making the timer, leaving those of logFinished.
        bench.host.effects.clear();
        timer.logFinished(c.minutes);
        // The link is cleared in all cases, also when nothing was logged.
        EXPECT_FALSE(timer.sessionId());
        EXPECT_EQ(bench.documentText("plan"), std::string(R"({"sessions":[)") + c.sessionAfter + "]}");
        const std::string focus = bench.documentText("focus");
        if (*c.focusDay) {
            // The clock stands 1000 seconds after the epoch, which is still the evening of
            // 1969-12-31 in New York. The streak stays as it was, since logging a run does not
            // touch it.
            EXPECT_EQ(focus, std::string(R"({"days":{"1969-12-31":)") + c.focusDay +
                                 R"(},"streak":{"count":0,"lastDate":""}})");
        } else {
            EXPECT_EQ(focus, R"({"days":{},"streak":{"count":0,"lastDate":""}})");
        }
        std::string effects;
        for (const auto& effect : bench.host.effects) {
            effects += (effects.empty() ? "" : ",") + testsupport::RecordingTimerHost::describe(effect);
        }
        EXPECT_EQ(effects, c.effects);
    }
}
