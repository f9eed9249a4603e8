#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Web/PageDialogs.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/DarkLook.h"
#include "Platform/StyleSheetColor.h"
#include "Platform/TypeRegistry.h"
#include "tests/support/fixtures/ProcessLocale.h"
#include "tests/support/program/AskingView.h"
#include "tests/support/program/PageDialogsFixture.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktop.h"
#include "tests/support/services/FakeShell.h"

// The shell's texts for machines with the process in the locale GTK sets from the student's
// language: style sheets keep their point, and names compare by ASCII's case rules, Turkish's
// dotless "ı" aside.
namespace talvor {
namespace {

using testsupport::ProcessLocale;

TEST(LocaleFreeShellTexts, StyleSheetColoursKeepTheirPointInADecimalCommaLocale) {
    for (const char* name : testsupport::kDecimalCommaLocales) {
        SCOPED_TRACE(name);
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.set()) << "the build made no " << name << " in " << testsupport::localeDir();
        ASSERT_EQ(ProcessLocale::decimalPoint(), ",");
        // The welcome's button and the floating timer's card, as GTK's style sheets read them.
        EXPECT_EQ(rgba({0.04, 0.04, 0.05, 1}), "rgba(10, 10, 13, 1.000)");
        EXPECT_EQ(rgba({1, 1, 1, 1}, 0.6), "rgba(255, 255, 255, 0.600)");
        EXPECT_EQ(rgba({0, 0, 0, 0.5}, 0.5), "rgba(0, 0, 0, 0.250)");
    }
}

TEST(LocaleFreeShellTexts, NamesCompareByASCIIsCaseRulesInTurkish) {
    ProcessLocale locale(testsupport::kTurkishLocale);
    ASSERT_TRUE(locale.set()) << "the build made no tr_TR.UTF-8 in " << testsupport::localeDir();
    // Extensions in capitals name their types.
    for (const auto& [extension, type] :
         std::vector<std::pair<const char*, const char*>>{{"GIF", "image/gif"},
                                                          {"TIFF", "image/tiff"},
                                                          {"HEIF", "image/heif"},
                                                          {"ICO", "image/vnd.microsoft.icon"}}) {
        const auto found = TypeRegistry::forExtension(extension);
        ASSERT_TRUE(found) << extension;
        EXPECT_EQ(found->mimeType, type);
    }
    EXPECT_FALSE(TypeRegistry::forExtension("g\u0131f"));
    EXPECT_TRUE((DarkLook{std::nullopt, std::nullopt, std::nullopt, "HighContrast-DARK"}.isDark()));
    // A mail link the page opens in capitals goes to the mail program all the same.
    testsupport::DialogsFixture f;
    f.page.newWindow("MAILTO:ilknur@example.com");
    f.loop.runUntilIdle();
    EXPECT_EQ(f.calls(), std::vector<std::string>{"launcher.open MAILTO:ilknur@example.com"});
}

}  // namespace
}  // namespace talvor
