#include "Platform/Linux/LibraryOnUse.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

// A desktop library loaded at its first use: the X screen saver's, which these tests do not link.
namespace talvor {
namespace {

// Its functions' types need not be exact: they are not called.
struct ScreenSaver {
    static constexpr const char* kLibrary = "libXss.so.1";
    int (*queryExtension)(void* display, int* events, int* errors);
    void* (*allocInfo)();

    void bindEach(FunctionBinder& binder) {
        binder(queryExtension, "XScreenSaverQueryExtension");
        binder(allocInfo, "XScreenSaverAllocInfo");
    }
};

struct Absent {
    static constexpr const char* kLibrary = "libtalvor-absent.so.0";
    int (*queryExtension)(void* display, int* events, int* errors);

    void bindEach(FunctionBinder& binder) { binder(queryExtension, "XScreenSaverQueryExtension"); }
};

// zlib, which GTK has loaded already.
struct Lacking {
    static constexpr const char* kLibrary = "libz.so.1";
    const char* (*version)();
    const char* (*absent)();

    void bindEach(FunctionBinder& binder) {
        binder(version, "zlibVersion");
        binder(absent, "talvor_absent");
    }
};

// Loaded at the first call, once, its symbols out of the program's global scope: a lookup of the
// program's (WebKit's, say) never searches it.
TEST(LibraryOnUse, LoadsAtTheFirstCallOnceAndKeepsItsSymbolsToItself) {
    const auto loaded = [] { return dlopen(ScreenSaver::kLibrary, RTLD_NOW | RTLD_NOLOAD) != nullptr; };
    ASSERT_FALSE(loaded()) << "the tests link " << ScreenSaver::kLibrary;
    std::string why = "unchanged";
    const ScreenSaver* functions = loadedOnUse<ScreenSaver>(&why);
    ASSERT_NE(functions, nullptr) << why;
    EXPECT_EQ(why, "");
    EXPECT_NE(functions->queryExtension, nullptr);
    EXPECT_NE(functions->allocInfo, nullptr);
    EXPECT_TRUE(loaded());
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "XScreenSaverQueryExtension"), nullptr);
    EXPECT_EQ(loadedOnUse<ScreenSaver>(), functions);
}

// A library or a function that is not there gives none, and says why, at every call.
TEST(LibraryOnUse, AMissingLibraryOrFunctionGivesNoneAndSaysWhy) {
    std::string why;
    EXPECT_EQ(loadedOnUse<Absent>(&why), nullptr);
    EXPECT_NE(why.find("libtalvor-absent.so.0"), std::string::npos) << why;
    why.clear();
    EXPECT_EQ(loadedOnUse<Absent>(&why), nullptr);
    EXPECT_NE(why.find("libtalvor-absent.so.0"), std::string::npos) << why;
    EXPECT_EQ(loadedOnUse<Lacking>(&why), nullptr);
    EXPECT_EQ(why, "libz.so.1 has no talvor_absent");
}

}  // namespace
}  // namespace talvor
