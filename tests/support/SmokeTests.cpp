#include <gtest/gtest.h>

#include "tests/support/TestData.h"

TEST(TestSupport, FindsSharedTestdata) {
    ASSERT_TRUE(std::filesystem::is_directory(TALVOR_TESTDATA_DIR)) << "no folder " << TALVOR_TESTDATA_DIR;
    EXPECT_FALSE(testsupport::readFile(testsupport::testdata("json/nativejson/canada.json")).empty());
}
