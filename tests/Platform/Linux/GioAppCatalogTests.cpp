#include "Platform/Linux/GioAppCatalog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"

// The desktop entries and icons of a data folder of the test's own. GLib reads the XDG folders
// once per process, so the checks run in a child of this test program started with them (no
// display: the icons come from a theme of the test's own).
namespace talvor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kFolderVariable = "TALVOR_APP_CATALOG_DATA";

// A square or oblong of one colour, as a PNG file.
void writeIcon(const fs::path& file, int width, int height, guint32 rgba) {
    fs::create_directories(file.parent_path());
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, rgba);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
}

void writeEntry(const fs::path& share, const std::string& id, const std::string& icon) {
    fs::create_directories(share / "applications");
    std::ofstream(share / "applications" / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=true\n"
        << (icon.empty() ? "" : "Icon=" + icon + "\n");
}

// The data folder: a hicolor theme holding two icons, and four entries.
void writeDataFolder(const fs::path& share) {
    const fs::path hicolor = share / "icons" / "hicolor";
    fs::create_directories(hicolor);
    std::ofstream(hicolor / "index.theme")
        << "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Threshold\n";
    writeIcon(hicolor / "48x48" / "apps" / "org.talvor.TestEditor.png", 48, 48, 0xd02020ff);
    writeIcon(hicolor / "48x48" / "apps" / "application-x-executable.png", 48, 48, 0x2040d0ff);
    writeIcon(share / "wide.png", 72, 24, 0x20a040ff);
    writeEntry(share, "org.talvor.TestEditor", "org.talvor.TestEditor");
    writeEntry(share, "org.talvor.Wide", (share / "wide.png").string());
    writeEntry(share, "org.talvor.Plain", "");
    writeEntry(share, "org.talvor.NoSuchIcon", "org.talvor.nowhere");
}

struct Decoded {
    int width = 0, height = 0;
    guint32 centre = 0, top = 0;  // RGBA of the middle pixel and of the top row's middle
};

std::optional<Decoded> decoded(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    std::optional<Decoded> result;
    if (read && closed && pixbuf && gdk_pixbuf_get_n_channels(pixbuf) == 4) {
        const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        auto at = [&](int x, int y) {
            const guchar* p = pixels + y * stride + x * 4;
            return guint32(p[0]) << 24 | guint32(p[1]) << 16 | guint32(p[2]) << 8 | p[3];
        };
        result = Decoded{width, height, at(width / 2, height / 2), at(width / 2, 0)};
    }
    g_object_unref(loader);
    return result;
}

TEST(GioAppCatalog, FindsTheDesktopEntriesAndDrawsTheirIcons) {
    const char* folder = std::getenv(kFolderVariable);
    if (!folder) {
        testsupport::TemporaryFolder data;
        writeDataFolder(data.path() / "share");
        fs::create_directories(data.path() / "home");
        const fs::path output = data.path() / "child.log";
        // The system's folders stay after the test's own: image loaders find their types in
        // its MIME database.
        const char* system = std::getenv("XDG_DATA_DIRS");
        testsupport::ChildProcess child({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=GioAppCatalog.*"},
                                        output,
                                        {std::string(kFolderVariable) + "=" + data.path().string(),
                                         "XDG_DATA_DIRS=" + (data.path() / "share").string() + ":" +
                                             (system && *system ? system : "/usr/local/share:/usr/share"),
                                         "XDG_DATA_HOME=" + (data.path() / "home").string()});
        EXPECT_EQ(child.wait(testsupport::kEventWait), 0) << testsupport::readFile(output);
        EXPECT_NE(testsupport::readFile(output).find("[  PASSED  ] 1 test"), std::string::npos)
            << testsupport::readFile(output);
        return;
    }

    // In the child: the test's entries first, and icons from the test's theme only.
    GObjectHandle<GtkIconTheme> theme(gtk_icon_theme_new());
    const std::string icons = (fs::path(folder) / "share" / "icons").string();
    const gchar* searched[] = {icons.c_str()};
    gtk_icon_theme_set_search_path(theme.get(), searched, 1);
    const GioAppCatalog catalog(theme.get());
    for (const char* id : {"org.talvor.TestEditor", "org.talvor.Wide", "org.talvor.Plain", "org.talvor.NoSuchIcon"})
        EXPECT_TRUE(catalog.isInstalled(id)) << id;
    for (const char* id : {"org.talvor.Missing", "", "org.talvor.TestEditor.desktop", "../share/applications/x",
                           "applications/org.talvor.TestEditor"})
        EXPECT_FALSE(catalog.isInstalled(id)) << id;
    EXPECT_FALSE(catalog.isInstalled(std::string(1 << 20, 'a')));

    struct Case {
        const char* id;
        std::optional<Decoded> expected;
    };
    const Case cases[] = {
        {"org.talvor.TestEditor", Decoded{36, 36, 0xd02020ff, 0xd02020ff}},
        // Kept in shape: a band across the middle, clear above it.
        {"org.talvor.Wide", Decoded{36, 36, 0x20a040ff, 0}},
        // No icon of its own: the generic one.
        {"org.talvor.Plain", Decoded{36, 36, 0x2040d0ff, 0x2040d0ff}},
        {"org.talvor.NoSuchIcon", std::nullopt},
        {"org.talvor.Missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<std::string> png = catalog.iconPNG(c.id, 36);
        ASSERT_EQ(png.has_value(), c.expected.has_value());
        if (!png) continue;
        const std::optional<Decoded> icon = decoded(*png);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->width, c.expected->width);
        EXPECT_EQ(icon->height, c.expected->height);
        EXPECT_EQ(icon->centre, c.expected->centre);
        EXPECT_EQ(icon->top, c.expected->top);
    }
    EXPECT_EQ(catalog.iconPNG("org.talvor.TestEditor", 36), catalog.iconPNG("org.talvor.TestEditor", 36));
    EXPECT_FALSE(catalog.iconPNG("org.talvor.TestEditor", 0));
}

}  // namespace
}  // namespace talvor
