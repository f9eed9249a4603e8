#include "App/Services/HotKeyTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace talvor {
namespace {

// Each row names one hot key: no two share a name or keys, and each name finds its own row,
// with the title the desktop's settings show; a name of none, or in another case, finds none.
TEST(HotKeyTable, EachNameFindsItsOwnRow) {
    std::set<std::string> names, keys;
    for (const HotKeyRow& row : hotKeyTable::all) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(keys.insert(row.keys().displayText()).second) << row.name;
        ASSERT_EQ(hotKeyTable::find(row.name), &row) << row.name;
        EXPECT_NE(std::string(row.title), "") << row.name;
    }
    EXPECT_EQ(hotKeyTable::quickAdd.keys().displayText(), "Super+Alt+Space");
    EXPECT_EQ(hotKeyTable::find("runningLate")->title, std::string("Running late"));
    EXPECT_EQ(hotKeyTable::find("quickadd"), nullptr);
    EXPECT_EQ(hotKeyTable::find(""), nullptr);
}

}  // namespace
}  // namespace talvor
