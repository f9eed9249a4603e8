#include <gtest/gtest.h>

#include <string>

#include "Platform/WidgetDrawing.h"
#include "Widget/WidgetPreferences.h"
#include "Widget/WidgetView.h"
#include "tests/support/fixtures/ProcessLocale.h"

// The widgets' texts for machines with the process in the locale GTK sets from the student's
// language: the sizes in font names and the numbers of a view's dump keep their point, and
// widget names compare by ASCII's case rules.
namespace talvor {
namespace {

using testsupport::ProcessLocale;

TEST(LocaleFreeWidgetTexts, FontSizesAndViewNumbersKeepTheirPointInADecimalCommaLocale) {
    for (const char* name : testsupport::kDecimalCommaLocales) {
        SCOPED_TRACE(name);
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.set()) << "the build made no " << name << " in " << testsupport::localeDir();
        ASSERT_EQ(ProcessLocale::decimalPoint(), ",");
        // The Streak widget's flame: its size written into the font name, and read back.
        EXPECT_EQ(nodes::fontSize(29.76), "29.76");
        EXPECT_EQ(nodes::fontSize(12), "12");
        EXPECT_EQ(parseFont("system " + nodes::fontSize(29.76) + " bold").size, 29.76);
        WidgetView view;
        view.background = Color{0.5, 0.25, 1, 0.6};
        view.root = nodes::stack(ViewNode::Kind::vstack, "leading", 2.5, {});
        EXPECT_EQ(dump(view), "link=none\nbackground=rgb(0.500 0.250 1.000 / 0.6)\nvstack align=leading spacing=2.5\n");
    }
}

TEST(LocaleFreeWidgetTexts, WidgetNamesCompareByASCIIsCaseRulesInTurkish) {
    ProcessLocale locale(testsupport::kTurkishLocale);
    ASSERT_TRUE(locale.set()) << "the build made no tr_TR.UTF-8 in " << testsupport::localeDir();
    EXPECT_EQ(WidgetPreferences::kind("STUDY TIMER"), "StudyTimer");
    EXPECT_EQ(WidgetPreferences::kind("Study-Timer"), "StudyTimer");
    EXPECT_EQ(WidgetPreferences::kind("DUE TODAY"), "DueToday");
    EXPECT_EQ(WidgetPreferences::kind("study t\u0131mer"), std::nullopt);
}

}  // namespace
}  // namespace talvor
