#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/program/ProgramOnStub.h"

// The program run from its build folder, as scripts/run gives it, registers itself in the
// user's folders, and the share program beside it, which claims no type there: what opens a PDF
// or an image stays as it was, and a file manager lists the share only among every other program.
namespace talvor {
namespace {

namespace fs = std::filesystem;
using testsupport::kEventWait;
using testsupport::waitFor;

TEST(BuildFolderDesktopDisplay, TryingTheProgramLeavesWhatOpensPDFsAndImagesAsItWas) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    const fs::path applications = stub.data() / "applications";
    ASSERT_TRUE(waitFor([&] { return fs::exists(applications / "mimeinfo.cache"); }, kEventWait)) << stub.log();
    ASSERT_TRUE(fs::exists(applications / "talvor-share.desktop"));
    // The student's viewer, installed for the system; what GIO (a file manager's "Open with")
    // reads from the student's folder and that one alone.
    testsupport::TemporaryFolder system, empty;
    fs::create_directories(system.path() / "applications");
    std::ofstream(system.path() / "applications" / "viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %U\nMimeType=application/pdf;image/png;\n";
    ASSERT_TRUE(testsupport::runCommand("update-desktop-database '" + (system.path() / "applications").string() + "'"));
    const auto opens = [&](const std::string& type) {
        return testsupport::runCommand("XDG_DATA_HOME='" + stub.data().string() + "' XDG_DATA_DIRS='" +
                                       system.path().string() + "' XDG_CONFIG_HOME='" + empty.path().string() +
                                       "' XDG_CONFIG_DIRS='" + empty.path().string() + "' LC_ALL=C.UTF-8 gio mime " +
                                       type)
            .value_or("");
    };
    for (const char* type : {"application/pdf", "image/png"}) {
        SCOPED_TRACE(type);
        const std::string said = opens(type);
        EXPECT_TRUE(said.substr(0, said.find('\n')).ends_with(": viewer.desktop")) << said;
        EXPECT_EQ(said.find("talvor-share.desktop"), std::string::npos) << said;
    }
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
