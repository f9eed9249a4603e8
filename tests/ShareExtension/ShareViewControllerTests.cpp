/*
 * Drives the share controller through fake providers on virtual time and checks the URL it opens,
 * the copies it leaves and the order of its loads. The collecting tests fill a ShareFixture's
 * request, run send() through the fixture's run(), and read the query back from opened; the copy
 * tests call keep() and inbox() directly. The fixture numbers inbox folders F1, F2 and so on, and
 * the expected paths lean on that count.
 */
#include "ShareExtension/ShareViewController.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/UUID.h"
#include "tests/ShareExtension/ShareTestSupport.h"
#include "tests/support/fixtures/TestData.h"

namespace talvor::sharetesting {
namespace {

// share has to run before the controller does: it sets up the request and also returns the
// expected query, because the expected paths depend on that fixture's home.
struct Case {
    const char* name;
    // Fills the request; gives the query the planner is to get.
    std::function<Query(ShareFixture& f)> share;
    bool context = true;
};

TEST(ShareViewController, CollectsOneTextOneFileAndOneLink) {
    const Case cases[] = {
        {"nothing",
         [](ShareFixture&) {
             // text is in the URL even when empty, so a share of nothing still opens the planner.
             return Query{{"text", ""}};
         }},
        {"no context",
         [](ShareFixture&) {
             return Query{{"text", ""}};
         },
         false},
        {"a page with its title",
         [](ShareFixture& f) {
             f.request.items = {{std::nullopt, "Page title", {f.linkProvider("https://e.org/p?q=1#s")}}};
             return Query{{"text", "Page title"}, {"url", "https://e.org/p?q=1#s"}, {"label", "Page title"}};
         }},
        {"a link without text",
         [](ShareFixture& f) {
             f.request.items = {{std::nullopt, std::nullopt, {f.linkProvider("https://e.org/")}}};
             // label goes with url: it repeats the text, even an empty one, and is absent when
             // there is no link.
             return Query{{"text", ""}, {"url", "https://e.org/"}, {"label", ""}};
         }},
        {"one file",
         [](ShareFixture& f) {
             f.request.items = {{std::nullopt, std::nullopt, {f.fileProvider(f.file("a.tar.gz"))}}};
             // Without a text of its own, the share is named by its file less the last extension,
             // so a.tar.gz gives a.tar. F1 is the first folder name the fixture hands out.
             return Query{{"text", "a.tar"}, {"file", (f.inbox() / "F1" / "a.tar.gz").string()}};
         }},
        {"two files: the second dropped",
         [](ShareFixture& f) {
             f.request.items = {
                 {"Notes", std::nullopt, {f.fileProvider(f.file("README")), f.fileProvider(f.file("b.pdf"))}}};
             return Query{{"text", "Notes"}, {"file", (f.inbox() / "F1" / "README").string()}};
         }},
        {"a file, then a link",
         [](ShareFixture& f) {
             f.request.items = {
                 {"T", std::nullopt, {f.fileProvider(f.file("a.pdf")), f.linkProvider("mailto:q@e.org")}}};
             return Query{{"text", "T"},
                          {"file", (f.inbox() / "F1" / "a.pdf").string()},
                          {"url", "mailto:q@e.org"},
                          {"label", "T"}};
         }},
        {"a link, then a file, in two items",
         [](ShareFixture& f) {
             f.request.items = {{std::nullopt, std::nullopt, {f.linkProvider("https://e.org/")}},
                                {std::nullopt, std::nullopt, {f.fileProvider(f.file("a.pdf"))}}};
             // The link was read before the file, yet its label is the file's name: the label is
             // settled only once the text is.
             return Query{{"text", "a"},
                          {"file", (f.inbox() / "F1" / "a.pdf").string()},
                          {"url", "https://e.org/"},
                          {"label", "a"}};
         }},
        {"a URL that names a file",
         [](ShareFixture& f) {
             f.request.items = {
                 {std::nullopt, std::nullopt, {f.linkProvider(morvane::WebURL::fileURL(f.file("c d.txt").native()))}}};
             // The provider offers public.url, but its URL names a local file, so it is copied
             // like one, and the name comes back with its space unescaped.
             return Query{{"text", "c d"}, {"file", (f.inbox() / "F1" / "c d.txt").string()}};
         }},
        {"a jpeg image",
         [](ShareFixture& f) {
             auto image = f.provider({"public.jpeg", "public.png"});
             image->data = "JPEG";
             f.request.items = {{std::nullopt, std::nullopt, {image}}};
             // An image comes as data without a name, so it is written as "Shared image" with an
             // extension from its types, here that of jpeg, which is offered before png.
             return Query{{"text", "Shared image"}, {"file", (f.inbox() / "F1" / "Shared image.jpeg").string()}};
         }},
        {"an image type without an extension: png",
         [](ShareFixture& f) {
             auto image = f.provider({"dyn.unknown", "public.image"});
             image->data = "PNG";
             f.request.items = {{std::nullopt, std::nullopt, {image}}};
             return Query{{"text", "Shared image"}, {"file", (f.inbox() / "F1" / "Shared image.png").string()}};
         }},
        {"an image that also offers text, its data failing",
         [](ShareFixture& f) {
             // No data is set, so the image load fails. The provider has been taken as an image by
             // then, and its caption is not used as text instead.
             auto image = f.provider({"public.png", "public.plain-text"});
             image->item = SharedItem(SharedString{"caption"});
             f.request.items = {{std::nullopt, std::nullopt, {image}}};
             return Query{{"text", ""}};
         }},
        {"an empty content text wins over the title; a text attachment fills it",
         [](ShareFixture& f) {
             auto text = f.provider({"public.utf8-plain-text"});
             text->item = SharedItem(SharedString{"From the attachment"});
             // The first item's empty string counts as a given text, so Title is not used. Being
             // empty, it can still be filled by the attachment, and once filled it is not replaced
             // by Later.
             f.request.items = {{"", "Title", {text}}, {"Later", std::nullopt, {}}};
             return Query{{"text", "From the attachment"}};
         }},
        {"text arriving as data stays empty",
         [](ShareFixture& f) {
             auto text = f.provider({"public.plain-text"});
             text->item = SharedItem(SharedData{"bytes"});
             f.request.items = {{std::nullopt, std::nullopt, {text}}};
             return Query{{"text", ""}};
         }},
        {"a failed file load goes on to the link rule",
         [](ShareFixture& f) {
             auto failing = f.provider({"public.file-url"});
             f.request.items = {{std::nullopt, std::nullopt, {failing, f.linkProvider("https://e.org/")}}};
             return Query{{"text", ""}, {"url", "https://e.org/"}, {"label", ""}};
         }},
        {"a file URL of another host is no file",
         [](ShareFixture& f) {
             // The host is another machine, so the URL goes on as a link, nothing is copied, and
             // the text gets no name from it.
             f.request.items = {{std::nullopt, std::nullopt, {f.linkProvider("file://server/share/a.pdf")}}};
             return Query{{"text", ""}, {"url", "file://server/share/a.pdf"}, {"label", ""}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so folder names start again at F1 and no provider or log line
        // carries over.
        ShareFixture f;
        const Query expected = c.share(f);
        auto controller = f.controller(c.context);
        f.run(controller);
        ASSERT_EQ(f.opened.size(), 1u);
        EXPECT_EQ(queryOf(f.opened[0]), expected) << f.opened[0];
        EXPECT_TRUE(f.opened[0].starts_with("talvorplanner://add?text="));
        const auto lines = f.log.take();
        // With a context, completion has to be the last thing logged; without one there is nobody
        // to tell, and the line must be absent.
        EXPECT_EQ(!lines.empty() && lines.back().ends_with("share.complete"), c.context);
        for (const auto& provider : f.providers) EXPECT_FALSE(provider->overlapped);
        // A file item comes right after text. The conditional makes a temporary string, and
        // binding it to a const reference keeps it alive for the checks below.
        const auto& file = expected.size() > 1 && expected[1].first == "file" ? expected[1].second : std::string();
        if (!file.empty()) {
            EXPECT_TRUE(fs::exists(file));
        }
    }
}

TEST(ShareViewController, LoadsOneAtATimeInOrder) {
    ShareFixture f;
    auto first = f.provider({"public.png"});
    // The png has no data, so its load fails after 500 and adds nothing, but still has to finish
    // first. The link then starts at 500 and ends at 600; loaded side by side, it would be logged
    // at 0.
    first->delay = morvane::MainLoop::Duration(500);
    auto link = f.linkProvider("https://e.org/");
    link->delay = morvane::MainLoop::Duration(100);
    f.request.items = {{std::nullopt, std::nullopt, {first, link}}};
    auto controller = f.controller();
    f.run(controller);
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{"@0 loadData public.png", "@500 loadItem public.url", "@600 share.complete"}));
}

TEST(ShareViewController, FailuresHandTheSourceOnAndLeaveTheFolder) {
    {
        SCOPED_TRACE("a folder is not copied");
        ShareFixture f;
        const fs::path folder = f.home.path() / "Work";
        fs::create_directories(folder);
        // A copy that went down into the folder and opened this pipe would wait for a writer that
        // never comes.
        ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
        f.request.items = {{std::nullopt, std::nullopt, {f.fileProvider(folder)}}};
        auto controller = f.controller();
        f.run(controller);
        EXPECT_EQ(queryOf(f.opened.at(0)), (Query{{"text", "Work"}, {"file", folder.string()}}));
        EXPECT_FALSE(fs::exists(f.inbox()));
    }
    {
        SCOPED_TRACE("a FIFO itself is never opened, a missing file handed on");
        ShareFixture f;
        const fs::path pipe = f.home.path() / "pipe";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        auto controller = f.controller();
        // When keep() copies nothing it gives back the path it was given, so the source itself is
        // handed on.
        EXPECT_EQ(controller.keep(pipe), pipe);
        EXPECT_EQ(controller.keep(f.home.path() / "missing.pdf"), f.home.path() / "missing.pdf");
    }
    {
        SCOPED_TRACE("the image's folder cannot be made; the next file gets its own");
        ShareFixture f;
        fs::create_directories(f.inbox());
        // A regular file named F1 makes creating the folder F1 fail. The image is then dropped and
        // leaves no text behind, while b.pdf draws the next name, F2, and names the share.
        std::ofstream(f.inbox() / "F1") << "a file where the folder goes";
        auto image = f.provider({"public.png"});
        image->data = "PNG";
        f.request.items = {{std::nullopt, std::nullopt, {image, f.fileProvider(f.file("b.pdf"))}}};
        auto controller = f.controller();
        f.run(controller);
        EXPECT_EQ(queryOf(f.opened.at(0)), (Query{{"text", "b"}, {"file", (f.inbox() / "F2" / "b.pdf").string()}}));
    }
    {
        SCOPED_TRACE("no account entry: the source, and no image written");
        ShareFixture f;
        const fs::path source = f.file("a.pdf");
        auto image = f.provider({"public.png"});
        image->data = "PNG";
        f.request.items = {{std::nullopt, std::nullopt, {image, f.fileProvider(source)}}};
        // Without a support folder there is no inbox. The file has a source path to fall back on;
        // the image is only bytes, so it is left out and the text comes from a.pdf.
        auto controller = f.controller(true, false);
        f.run(controller);
        EXPECT_EQ(queryOf(f.opened.at(0)), (Query{{"text", "a"}, {"file", source.string()}}));
        EXPECT_FALSE(fs::exists(f.support()));
    }
}

// Only a regular file quick add can take is copied: never a folder (not even one holding the
// inbox, which once copied itself level after level), never more than quick add's limit.
TEST(ShareViewController, CopiesStayInsideTheInbox) {
    ShareFixture f;
    auto controller = f.controller();
    const fs::path folder = f.home.path() / "Project";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "notes.txt") << "n";
    fs::create_symlink("sub/notes.txt", folder / "link");
    fs::create_directories(f.inbox() / "earlier");
    // Each of these calls draws a folder name although nothing is copied, so F1 to F4 are used up
    // without being made and the next copy lands in F5.
    for (const fs::path& shared : {folder, f.home.path(), f.support(), f.inbox()}) {
        SCOPED_TRACE(shared);
        EXPECT_EQ(controller.keep(shared), shared);
    }
    std::vector<fs::path> inInbox;
    for (const auto& entry : fs::recursive_directory_iterator(f.inbox())) inInbox.push_back(entry.path());
    EXPECT_EQ(inInbox, std::vector<fs::path>{f.inbox() / "earlier"});
    // A link to a file gives the file's bytes.
    const fs::path copy = controller.keep(folder / "link");
    // The copy takes the link's own name, not its target's.
    EXPECT_EQ(copy, f.inbox() / "F5" / "link");
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(testsupport::readFile(copy), "n");
    // The limit, to the byte (sparse files, so nothing is taken on disk).
    const fs::path largest = f.file("largest.pdf"), larger = f.file("larger.pdf");
    fs::resize_file(largest, ShareViewController::kMaximumBytes);
    fs::resize_file(larger, ShareViewController::kMaximumBytes + 1);
    EXPECT_EQ(controller.keep(larger), larger);
    // larger drew F6 but no folder was made for it; largest then takes F7, and the dotted name
    // below F8.
    EXPECT_FALSE(fs::exists(f.inbox() / "F6"));
    EXPECT_EQ(fs::file_size(controller.keep(largest)), ShareViewController::kMaximumBytes);
    // A name that would climb out of the folder.
    const fs::path dots = f.file("..x");
    // The name only begins with two dots and is an ordinary file name, so it is kept unchanged
    // inside F8.
    EXPECT_EQ(controller.keep(dots), f.inbox() / "F8" / "..x");
}

TEST(ShareViewController, InboxFoldersAreFreshUpperCaseUUIDs) {
    testsupport::TemporaryFolder home;
    ShareViewController controller({.context = nullptr,
                                    .supportFolder = shareSupportFolder(nullptr, home.path()),
                                    .newUUID = newUUID,
                                    .open = [](const std::string&) {}});
    // ^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$
    const auto uuidForm = [](const std::string& text) {
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23, for 32 + 4 = 36
        // characters. Lower-case hex digits fail the check.
        if (text.size() != 36) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            const char c = text[i];
            if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
        }
        return true;
    };
    const auto first = controller.inbox();
    const auto second = controller.inbox();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(uuidForm(first->filename().string())) << *first;
    EXPECT_TRUE(uuidForm(second->filename().string())) << *second;
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->parent_path(), home.path() / ".local/share/Talvor Planner/Inbox");
    EXPECT_FALSE(fs::exists(home.path() / ".local"));  // reading it makes nothing
    // An absolute data folder wins over the home folder, and a relative one is ignored. Without a
    // home the result is empty, even with /data given.
    EXPECT_EQ(shareSupportFolder("/data", home.path()), fs::path("/data/Talvor Planner"));
    EXPECT_EQ(shareSupportFolder("relative", home.path()), home.path() / ".local/share/Talvor Planner");
    EXPECT_EQ(shareSupportFolder("/data", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace talvor::sharetesting
