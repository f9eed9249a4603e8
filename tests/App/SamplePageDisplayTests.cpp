#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/program/ProgramOnStub.h"

// The program on scripts/run's page, the stub page with its sample planner: the window wears
// the page's colours, as it does on the site.
namespace talvor {
namespace {

using testsupport::kEventWait;
using testsupport::waitFor;

constexpr std::uint32_t kSidebar = testsupport::ProgramOnStub::kPageSidebar, kBorder = 0xC3CBF5, kMain = 0xF4F6FB;

// Where the sidebar's border line stands in a row of the window; none when it is not there.
std::optional<long> borderIn(const std::vector<std::uint32_t>& row) {
    const auto at = std::find(row.begin(), row.end(), kBorder);
    if (at == row.end()) return std::nullopt;
    return at - row.begin();
}

TEST(SamplePageDisplay, TheBandContinuesTheSamplePagesSidebarAndGround) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub({.query = "sample"});
    stub.start();
    const std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window) << stub.log();
    ASSERT_TRUE(stub.showsThePage()) << stub.log();
    // The band (row 10) and the page below it (row 300): the same sidebar, its border line in
    // the same column, then the same ground.
    std::vector<std::uint32_t> band, page;
    const auto continues = [&] {
        band = testsupport::pixelRow(*window, 10);
        page = testsupport::pixelRow(*window, 300);
        return band.size() > 600 && page.size() > 600 && band[120] == kSidebar && band[600] == kMain &&
               borderIn(band) && borderIn(band) == borderIn(page);
    };
    EXPECT_TRUE(waitFor(continues, kEventWait)) << stub.log();
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "sample-page"));
    ASSERT_GT(band.size(), 600u);
    EXPECT_EQ(band[120], kSidebar);
    EXPECT_EQ(band[600], kMain);
    EXPECT_EQ(borderIn(band), borderIn(page));
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
