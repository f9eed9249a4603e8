#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace {

// The page's side of the bridge and the program's relay, in two script worlds over one document:
// each message's text and each answer arrive as they were sent; a message too long, unknown or
// garbled is answered or ignored without reaching the program, the length counted in the bytes
// the program receives (tools/bridge_scripts_check.js).
TEST(BridgeScripts, MessagesAndAnswersCrossTheWorldsUnchanged) {
    const auto answer = testsupport::runCommand("node " + testsupport::toolsDir() + "/bridge_scripts_check.js " +
                                                testsupport::resourcesDir() + " 2>&1");
    EXPECT_EQ(answer.value_or("node did not run"), "ok 12\n");
}

}  // namespace
