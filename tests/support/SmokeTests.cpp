/*
 * Checks that the shared data folder named by the build exists and that one file there has
 * content.
 */
#include <gtest/gtest.h>

#include "tests/support/TestData.h"
#include "tests/support/TestPaths.h"

TEST(TestSupport, FindsSharedTestdata) {
    ASSERT_TRUE(std::filesystem::is_directory(testsupport::testdataDir()))
        << "no folder " << testsupport::testdataDir();
    EXPECT_FALSE(testsupport::readFile(testsupport::testdata("json/nativejson/canada.json")).empty());
}
