#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "tests/support/ProgramOnStub.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WaitFor.h"

// The program run from its build folder, as scripts/run gives it, registers itself in the
// user's folders: a file manager then offers the share for what quick add attaches.
namespace talvor {
namespace {

namespace fs = std::filesystem;
using testsupport::kEventWait;
using testsupport::waitFor;

TEST(BuildFolderDesktopDisplay, TheShareIsOfferedForPDFsAndImagesOnceTheProgramRan) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    const fs::path applications = stub.data() / "applications";
    ASSERT_TRUE(waitFor([&] { return fs::exists(applications / "mimeinfo.cache"); }, kEventWait)) << stub.log();
    // What GIO (a file manager's "Open with") reads, from the user's folder alone.
    testsupport::TemporaryFolder empty;
    const auto offered = [&](const std::string& type) {
        return testsupport::runCommand("XDG_DATA_HOME='" + stub.data().string() + "' XDG_DATA_DIRS='" +
                                       empty.path().string() + "' XDG_CONFIG_HOME='" + empty.path().string() +
                                       "' XDG_CONFIG_DIRS='" + empty.path().string() + "' gio mime " + type)
            .value_or("");
    };
    for (const char* type : {"application/pdf", "image/png", "image/jpeg"}) {
        SCOPED_TRACE(type);
        const std::string said = offered(type);
        const auto recommended = said.find("Recommended applications:");
        ASSERT_NE(recommended, std::string::npos) << said;
        EXPECT_NE(said.find("talvor-share.desktop", recommended), std::string::npos) << said;
    }
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
