/*
 * Drives scripts, downloads and print jobs through the GLib main loop and checks what comes back.
 * The fixture wires a web view to page hooks, these to the page's dialogs, and those to GTK
 * dialogs, a recording launcher and a temporary folder. A dialog test starts its script without
 * waiting, iterates the loop until a window shows, responds to it, then iterates again until the
 * result is in. Print setups run a loop of their own, so a timer looks at them, answers them and
 * leaves its findings in a struct the test reads. GTK must be initialised before a fixture or
 * window is made.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App/Web/MimeExtensions.h"
#include "App/Web/OpenedFiles.h"
#include "App/Web/PageDialogs.h"
#include "App/Web/Printing.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GioLauncher.h"
#include "Platform/Linux/GtkDialogs.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/WebKitPageHooks.h"
#include "Platform/Linux/WebKitPrinter.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/Toplevels.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/AskingView.h"
#include "tests/support/program/WebFixtureServer.h"

// What the page asks of the desktop, in a real WebKitGTK view with real GTK dialogs on the
// test's display: the test answers each dialog as a user would and reads what the page got.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::JSONValue;
using morvane::Task;
namespace fs = std::filesystem;

// Keeps what it is asked to open and hands it on to `next`, when set.
class RecordingLauncher final : public Launcher {
public:
    std::vector<std::string> opened;
    // Null unless a test sets it, so that an address is recorded without leaving the test.
    Launcher* next = nullptr;
    void open(const std::string& url) override {
        opened.push_back(url);
        if (next) next->open(url);
    }
};

// Iterates the loop until the task is done and gives its value, or nullopt once the limit has
// passed. The value is read by a second small task, since a handle is awaited from within a
// coroutine.
template <class T>
std::optional<T> finish(morvane::TaskHandle<T> handle, std::chrono::milliseconds limit = testsupport::kEventWait) {
    testsupport::iterateUntil([&] { return handle.isDone(); }, limit);
    if (!handle.isDone()) return std::nullopt;
    std::optional<T> value;
    // Captures nothing on purpose: a coroutine keeps its parameters in its own frame, while
    // captures would stay in the lambda object.
    auto take = [](morvane::TaskHandle<T> done, std::optional<T>& into) -> Task<void> { into = co_await done; };
    auto taking = take(handle, value);
    const auto took = morvane::spawn(std::move(taking));
    testsupport::iterateUntil([&] { return took.isDone(); }, testsupport::kEventWait);
    return value;
}

// A file that does not exist reads as an empty string, so callers may poll for content before the
// file is there.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The first shown top-level window of the given type, once one shows.
GtkWidget* shownWindow(GType type) {
    GtkWidget* found = nullptr;
    testsupport::iterateUntil(
        [&] {
            const std::vector<GtkWidget*> shown = testsupport::mappedToplevels(type);
            // Looked up afresh on each pass, so the result is null when the wait runs out with no
            // such window.
            found = shown.empty() ? nullptr : shown.front();
            return found != nullptr;
        },
        testsupport::kEventWait);
    return found;
}

// Searches depth first and returns the first entry, the widget itself included, or null when there
// is none.
GtkWidget* entryIn(GtkWidget* widget) {
    if (GTK_IS_ENTRY(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item && !found; item = item->next) found = entryIn(GTK_WIDGET(item->data));
    // The list belongs to the caller but the widgets in it do not, so the list alone is freed.
    g_list_free(children);
    return found;
}

// The order of the members matters: each is built from those above it, such as the hooks from the
// web view and the page, and they are destroyed in reverse, so users go before what they use.
struct PageDesktop {
    morvane::MainLoop loop{morvane::MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    LinuxWebView web{LinuxWebView::Setup{}};
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    RecordingLauncher launcher;
    GtkDialogs dialogs{[this] { return GTK_WINDOW(window); }};
    MimeExtensions registry = MimeExtensions::fromSystem();
    testsupport::TemporaryFolder temporary;
    std::optional<fs::path> runtimeFolder;  // where opened files go; the temporary folder when none
    // The folder is worked out when the lambda is called, so a test can set runtimeFolder after
    // construction. The fixed identifier makes the names of opened files predictable.
    OpenedFiles opened{{launcher, registry,
                        [this] { return OpenedFiles::privateFolder(runtimeFolder.value_or(temporary.path()), "/"); },
                        [] { return std::string("5EED0042"); }}};
    PageDialogs page{{dialogs, launcher, opened, testsupport::askingView(web), temporary.path()}};
    WebKitPageHooks hooks{WEBKIT_WEB_VIEW(web.widget()), page};

    PageDesktop() {
        gtk_window_set_title(GTK_WINDOW(window), "Page desktop test");
        gtk_window_set_default_size(GTK_WINDOW(window), 800, 500);
        gtk_container_add(GTK_CONTAINER(window), web.widget());
        gtk_widget_show_all(window);
    }
    // Runs before the members are destroyed, so the window goes while the web view object it shows
    // still exists.
    ~PageDesktop() { gtk_widget_destroy(window); }

    // Returns once the view reports the load finished. The ASSERT needs a method returning void,
    // and its failure leaves this method alone: the calling test goes on.
    void loadHTML(const char* html) {
        bool finished = false;
        web.setLoadObserver([&](WebView::LoadEvent event, const WebView::LoadFailure&) {
            if (event == WebView::LoadEvent::finished) finished = true;
        });
        // The base address gives the page an http origin, although its content comes from memory.
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(web.widget()), html, "http://127.0.0.1/");
        testsupport::iterateUntil([&] { return finished; }, testsupport::kEventWait);
        ASSERT_TRUE(finished);
    }

    // Runs a script that opens a dialog; `answer` acts on the dialog once it shows.
    WebView::Result withDialog(const std::string& script, const std::function<void(GtkWidget*)>& answer,
                               GType type = GTK_TYPE_MESSAGE_DIALOG) {
        // Spawned, not awaited: the script stays pending until its dialog is answered, so waiting
        // for the result here would run into the limit.
        auto running = morvane::spawn(web.call(script, {}));
        GtkWidget* dialog = shownWindow(type);
        EXPECT_TRUE(dialog) << script;
        if (!dialog) return {};
        answer(dialog);
        // A script that never finishes becomes an error, which keeps it apart from one that
        // answered undefined: that has neither value nor error.
        return finish(running).value_or(WebView::Result{std::nullopt, std::string("no answer")});
    }
};

// Once the window has been drawn.
bool screenshot(GtkWidget* window, const std::string& name, std::chrono::milliseconds limit = testsupport::kEventWait) {
    const unsigned long id = testsupport::xWindowOf(window);
    // No picture is taken when the window has not been drawn within the limit.
    return testsupport::waitUntilDrawn(id, limit) && testsupport::saveScreenshot(id, name);
}

// Emits the dialog's response as a pressed button would. In the confirm and prompt dialogs 0
// stands for OK and 1 for Cancel.
void respond(GtkWidget* dialog, int response) {
    gtk_dialog_response(GTK_DIALOG(dialog), response);
}

TEST(PageDesktop, ScriptDialogsFileInputsAndNewWindowsOnARealPage) {
    // Without a display this returns false where gtk_init would end the whole test program. It
    // comes before the fixture, whose members create widgets.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    PageDesktop f;
    // The file input covers the whole page, so a click at any point of it lands on the input. Its
    // id also makes it reachable as the global "f" in scripts.
    f.loadHTML(
        "<html><body style='margin:0'><input id=f type=file multiple "
        "style='position:absolute;left:0;top:0;width:100%;height:100%'></body></html>");

    // An alert answers undefined once closed; the dialog is modal to the page's window.
    WebView::Result alerted = f.withDialog("return alert('Your essay is due tomorrow.')", [&](GtkWidget* dialog) {
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(f.window));
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        EXPECT_TRUE(screenshot(dialog, "page-alert"));
        respond(dialog, 0);
    });
    // Undefined arrives as an absent value, unlike the null of a cancelled prompt, which arrives
    // as a present JSONValue().
    EXPECT_FALSE(alerted.value);
    EXPECT_FALSE(alerted.error);

    const std::string confirm = "return confirm('Delete this class?')";
    // Titled as the program is, with OK, the affirmative answer, last: right of Cancel.
    f.withDialog(confirm, [](GtkWidget* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), g_get_application_name());
        GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 0);
        GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 1);
        ASSERT_TRUE(ok && cancel);
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(ok)), "OK");
        EXPECT_TRUE(screenshot(dialog, "page-confirm"));
        int okX = 0, cancelX = 0;
        // Maps each button's left edge into the dialog's coordinates, since positions can be
        // compared only in a common frame.
        gtk_widget_translate_coordinates(ok, dialog, 0, 0, &okX, nullptr);
        gtk_widget_translate_coordinates(cancel, dialog, 0, 0, &cancelX, nullptr);
        EXPECT_GT(okX, cancelX);
        // The default widget is the one Enter activates, so Enter confirms.
        EXPECT_EQ(gtk_window_get_default_widget(GTK_WINDOW(dialog)), ok);
        respond(dialog, 0);
    });
    EXPECT_EQ(f.withDialog(confirm, [](GtkWidget* d) { respond(d, 0); }).value, JSONValue(true));
    EXPECT_EQ(f.withDialog(confirm, [](GtkWidget* d) { respond(d, 1); }).value, JSONValue(false));
    // Closing the window by its title bar counts as Cancel, not as consent.
    EXPECT_EQ(f.withDialog(confirm, [](GtkWidget* d) { respond(d, GTK_RESPONSE_DELETE_EVENT); }).value,
              JSONValue(false));

    // A prompt's field holds the default text and the typing focus.
    const std::string prompt = "return prompt('Name this list', 'Reading')";
    const WebView::Result typed = f.withDialog(prompt, [](GtkWidget* dialog) {
        GtkWidget* entry = entryIn(dialog);
        ASSERT_TRUE(entry);
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Reading");
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(dialog)), entry);
        int width = 0, height = 0;
        // Reads the size the dialog asked for, not the one allocated, so the theme's own minimum
        // does not enter into it.
        gtk_widget_get_size_request(entry, &width, &height);
        EXPECT_EQ(width, 260);
        EXPECT_EQ(height, 24);
        gtk_entry_set_text(GTK_ENTRY(entry), "Week 3 reading");
        EXPECT_TRUE(screenshot(dialog, "page-prompt"));
        respond(dialog, 0);
    });
    EXPECT_EQ(typed.value, JSONValue("Week 3 reading"));
    // An emptied field that is accepted gives "", which a page must be able to tell from the null
    // of Cancel.
    EXPECT_EQ(f.withDialog(prompt,
                           [](GtkWidget* d) {
                               // Replaces the default text "Reading", which would otherwise be the
                               // answer.
                               gtk_entry_set_text(GTK_ENTRY(entryIn(d)), "");
                               respond(d, 0);
                           })
                  .value,
              JSONValue(""));
    const WebView::Result cancelled = f.withDialog(prompt, [](GtkWidget* d) { respond(d, 1); });
    EXPECT_EQ(cancelled.value, JSONValue());  // null
    EXPECT_FALSE(cancelled.error);

    // New windows never open: the browser gets web addresses, other schemes are dropped.
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(f.web.widget())), TRUE);
    // The setting above lets window.open run without a user's gesture. The script gets null from
    // all three calls, so it cannot tell a dropped address from one handed on; the launcher's
    // record below shows the difference.
    const auto opened = finish(morvane::spawn(f.web.call(
        "return [window.open('https://example.com/syllabus') === null, window.open('javascript:1') === null, "
        "window.open('file:///etc/passwd') === null]",
        {})));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->value, JSONValue(JSONValue::Array{true, true, true}));
    // Compares the whole list: one address too many, such as the file one, fails as surely as a
    // missing one.
    EXPECT_EQ(f.launcher.opened, std::vector<std::string>{"https://example.com/syllabus"});

    // A file input that allows several files: a click (a user's gesture) opens the chooser.
    const fs::path picks = f.temporary.path() / "picks";
    // A folder of its own, so that selecting all in the chooser cannot pick up other files from
    // the temporary folder.
    fs::create_directory(picks);
    std::ofstream(picks / "notes.txt") << "n";
    std::ofstream(picks / "plan.pdf") << "p";
    // The change listener is installed by a task started before the click, so the choice finds
    // someone waiting. The names are sorted, as the chooser's order is not what is tested.
    auto chosen = morvane::spawn(f.web.call(
        "return await new Promise(r => { f.onchange = () => r([...f.files].map(x => x.name).sort()); })", {}));
    const unsigned long page = testsupport::xWindowOf(f.window);
    // A real pointer click through the X server, as WebKit opens a chooser for a user's gesture.
    // The point is relative to the window, and 100, 100 lies well inside its 800 by 500.
    testsupport::runCommand("xdotool mousemove --window " + std::to_string(page) + " 100 100 click 1");
    GtkWidget* chooser = shownWindow(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_TRUE(chooser);
    // The input's "multiple" attribute has reached the dialog; without it the selection of two
    // files below could not be made.
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(chooser)));
    // The folder holds just the two files: selecting all, once it has loaded, picks both.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), picks.c_str());
    guint selected = 0;
    // The chooser loads a folder in the background, so an early select-all finds nothing or too
    // little. It is repeated on each pass until two names come back.
    testsupport::iterateUntil(
        [&] {
            gtk_file_chooser_select_all(GTK_FILE_CHOOSER(chooser));
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
            selected = g_slist_length(files);
            // Both the list and the names in it belong to the caller.
            g_slist_free_full(files, g_free);
            return selected == 2;
        },
        testsupport::kEventWait);
    EXPECT_EQ(selected, 2u);
    respond(chooser, GTK_RESPONSE_ACCEPT);
    const auto files = finish(chosen);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->value, JSONValue(JSONValue::Array{"notes.txt", "plan.pdf"}))
        << (files->value ? files->value->description() : "undefined");
}

TEST(PageDesktop, PrintedDocumentsAreA4PDFs) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    morvane::MainLoop loop{morvane::MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    testsupport::TemporaryFolder folder;
    // This printer has no parent window and is given a folder: its jobs become numbered PDFs
    // there, and the test has no dialog to answer.
    WebKitPrinter printer([] { return nullptr; }, folder.path());
    Printing printing(printer, [] { return std::string("http://127.0.0.1/"); });
    // Sends a message the way the page would, as a parsed JSON object, and waits for the reply.
    // The text must be an object, as the optional is dereferenced unchecked.
    auto post = [&](const char* json) {
        auto message = *morvane::JSONValue(morvane::JSONParser::parse(json)).objectValue();
        return finish(morvane::spawn(printing.printMessage(message)));
    };
    EXPECT_EQ(post(R"({"html":"<h1>Week 12</h1><p>Essay due Friday</p>","title":"Week"})")->value, JSONValue(true));
    EXPECT_EQ(post(R"({"html":"<h1>Grades</h1>"})")->value, JSONValue(true));
    // A message with neither HTML nor title is still accepted and printed: it becomes the third
    // job, whose PDF is checked with the others.
    EXPECT_EQ(post(R"({})")->value, JSONValue(true));
    // Three messages make three views: a later job does not take over the view of an earlier one.
    EXPECT_EQ(printing.printViews().size(), 3u);
    // Each job is written whole once its operation has finished and let its view go.
    const auto pdf = [&](int n) { return folder.path() / ("print-" + std::to_string(n) + ".pdf"); };
    testsupport::iterateUntil(
        [&] {
            // A PDF ends with the marker "%%EOF", so finding it in a file means the end has been
            // written. A file not yet created reads as empty and keeps the wait going.
            for (int n = 1; n <= 3; ++n)
                if (contentOf(pdf(n)).find("%%EOF") == std::string::npos) return false;
            return true;
        },
        testsupport::kEventWait);
    for (int n = 1; n <= 3; ++n) {
        const std::string bytes = contentOf(pdf(n));
        const std::size_t box = bytes.find("/MediaBox [");
        ASSERT_NE(box, std::string::npos) << n;
        double x = -1, y = -1, width = 0, height = 0;
        // A space in the format matches any run of blanks, even none, so the spacing after the
        // bracket does not matter. The result is 4 when all four numbers were read.
        ASSERT_EQ(std::sscanf(bytes.c_str() + box, "/MediaBox [ %lf %lf %lf %lf", &x, &y, &width, &height), 4);
        // 210 mm / 25.4 * 72 = 595.28 points and 297 mm gives 841.89. The tolerance admits the
        // rounded 595 and 842, which are 0.28 and 0.11 away, but not US Letter's 612 by 792.
        EXPECT_NEAR(width, 595.28, 0.5);  // A4, whole points
        EXPECT_NEAR(height, 841.89, 0.5);
        EXPECT_NE(bytes.find("/Count 1"), std::string::npos) << n;  // one page each
    }
    // The first two documents hold different text, so equal files would mean one job had printed
    // the other's page.
    EXPECT_NE(contentOf(pdf(1)), contentOf(pdf(2)));
}

// Downloads go where the user saves them in the real save dialog, replacing what is there.
TEST(PageDesktop, DownloadsLandWhereTheUserSaves) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // Declared before the fixture, so the server outlives the view that downloads from it.
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    PageDesktop f;
    // A different name from the one the dialog suggests, so a download that ignored the user's
    // choice would leave this file's old content in place.
    const fs::path target = f.temporary.path() / "planner copy.html";
    std::ofstream(target) << "old content";
    WebKitWebView* view = WEBKIT_WEB_VIEW(f.web.widget());
    bool askedToReplace = false;
    // Starts a download, lets the caller answer its save dialog and waits for the end. The
    // "finished" signal also follows a failed or cancelled download, so both uses below can wait
    // for it.
    auto download = [&](const std::function<void(GtkWidget*)>& answer) {
        WebKitDownload* started = webkit_web_view_download_uri(view, server.url("/planner.html").c_str());
        bool finished = false;
        // Connected before the loop runs again, so the signal cannot be missed.
        const gulong handler = g_signal_connect(
            started, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer done) { *static_cast<bool*>(done) = true; }),
            &finished);
        GtkWidget* dialog = shownWindow(GTK_TYPE_FILE_CHOOSER_DIALOG);
        EXPECT_TRUE(dialog);
        if (dialog) {
            char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
            EXPECT_STREQ(name, "planner.html");
            EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), g_get_application_name());
            g_free(name);
            answer(dialog);
        }
        testsupport::iterateUntil([&] { return finished; }, testsupport::kEventWait);
        EXPECT_TRUE(finished);
        // The handler points at a local variable and must be gone before this call returns. The
        // reference released next is the one the start of the download gave.
        g_signal_handler_disconnect(started, handler);
        g_object_unref(started);
    };
    download([&](GtkWidget* dialog) {
        // The user names the existing file in the Downloads folder and confirms replacing it.
        // GTK asks before replacing; the user agrees.
        g_signal_connect(dialog, "confirm-overwrite",
                         G_CALLBACK(+[](GtkFileChooser*, gpointer asked) -> GtkFileChooserConfirmation {
                             *static_cast<bool*>(asked) = true;
                             // Accepts the name at once, in place of GTK's own question, which
                             // would be a second dialog to answer.
                             return GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME;
                         }),
                         &askedToReplace);
        // Sets the name alone and keeps the folder the dialog opened in. The download therefore
        // replaces the target only if that folder was the fixture's temporary one.
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), target.filename().c_str());
        testsupport::settleForScreenshot(500ms, testsupport::loopMoment);
        EXPECT_TRUE(screenshot(dialog, "page-download-save"));
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    });
    EXPECT_TRUE(askedToReplace);
    EXPECT_EQ(contentOf(target), contentOf(testsupport::fixture("web") / "planner.html"));
    // Cancelled: nothing is written.
    fs::remove(target);
    download([](GtkWidget* dialog) { respond(dialog, GTK_RESPONSE_CANCEL); });
    EXPECT_FALSE(fs::exists(target));
    // Counts what is left in the folder: zero also rules out a partial file under another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.temporary.path()), fs::directory_iterator()), 0);
}

// A "data:" window opens as a file in the desktop's default application for its type: a test
// handler registered for plain text copies what it is given.
TEST(PageDesktop, DataWindowsOpenInTheDefaultApplication) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Stops before anything is written when a variable is missing, as the handler and the default
    // below go into these folders.
    ASSERT_TRUE(dataHome && configHome && runtime) << "run under scripts/with-display";
    testsupport::TemporaryFolder received;
    fs::create_directories(fs::path(dataHome) / "applications");
    // The handler's copy appears whole, by a rename: the test reads it as soon as it exists.
    std::ofstream(fs::path(dataHome) / "applications" / "talvor-test-text.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test text handler\nMimeType=text/plain;\n"
        << "Exec=/bin/sh -c 'cp \"$1\" \"$2.part\" && mv \"$2.part\" \"$2\"' sh %f \""
        << (received.path() / "got.txt").string() << "\"\n";
    // Makes the handler the default for plain text. Both streams are temporaries, closed at the
    // end of their statements, so the files are complete before the launcher looks for them.
    std::ofstream(fs::path(configHome) / "mimeapps.list")
        << "[Default Applications]\ntext/plain=talvor-test-text.desktop\n";

    PageDesktop f;
    GioLauncher desktop;
    // The recorder now hands addresses on to the desktop's real launcher, so the file is actually
    // opened.
    f.launcher.next = &desktop;
    f.runtimeFolder = fs::path(runtime);
    f.loadHTML("<html><body>files</body></html>");
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(f.web.widget())), TRUE);
    // The "%20" escapes must come out as spaces in the file. The script gets null here too, as no
    // window is made.
    const auto result = finish(
        morvane::spawn(f.web.call("return window.open('data:text/plain,Week%2012%20reading%20list') === null", {})));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value, JSONValue(true));
    // The name carries the first six characters of the fixture's identifier, "5EED00" out of
    // "5EED0042", and the ending that belongs to text/plain.
    const fs::path written = fs::path(runtime) / "Talvor Planner Files" / "Attachment 5EED00.txt";
    // Waiting for the copy is enough for both files: the handler makes it from the written one,
    // which must have been there first.
    testsupport::iterateUntil([&] { return fs::exists(received.path() / "got.txt"); }, testsupport::kEventWait);
    EXPECT_EQ(contentOf(written), "Week 12 reading list");
    EXPECT_EQ(contentOf(received.path() / "got.txt"), "Week 12 reading list");
}

// What a print dialog showed, looked at from its own loop, which then cancels it.
struct PrintWatch {
    GtkWidget* parent;
    std::string screenshot;
    // Timer ticks counted while a dialog is up; those before it shows do not count.
    int shownTicks = 0;
    bool transient = false, saved = false, cancelled = false, printable = false;
    std::string printer, file;
};

// Runs every 100 ms, also inside the dialog's own loop, where the test's code is held up. It stays
// scheduled until it has looked at a dialog once.
gboolean watchPrintDialog(gpointer data) {
    auto& seen = *static_cast<PrintWatch*>(data);
    // The type is found by name at each tick, as GTK registers it when it is first used; until
    // then the name gives no type.
    const std::vector<GtkWidget*> dialogs = testsupport::mappedToplevels(g_type_from_name("GtkPrintUnixDialog"));
    GtkWidget* dialog = dialogs.empty() ? nullptr : dialogs.front();
    // A second to draw, then the picture, then Cancel.
    if (!dialog || ++seen.shownTicks < 10) return G_SOURCE_CONTINUE;
    // Reached on the tenth tick with a dialog up: 10 * 100 ms is the second allowed for drawing.
    seen.transient = gtk_window_get_transient_for(GTK_WINDOW(dialog)) == GTK_WINDOW(seen.parent);
    GObject* printer = nullptr;
    GtkPrintSettings* settings = nullptr;
    // Both objects come with a reference to release, and either may be null, which leaves the
    // matching string empty.
    g_object_get(dialog, "selected-printer", &printer, "print-settings", &settings, nullptr);
    if (printer) {
        gchar* name = nullptr;
        g_object_get(printer, "name", &name, nullptr);
        seen.printer = name ? name : "";
        g_free(name);
        g_object_unref(printer);
    }
    if (settings) {
        // The text belongs to the settings, so it is copied before they are released.
        const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
        seen.file = uri ? uri : "";
        g_object_unref(settings);
    }
    GtkWidget* print = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // A greyed Print button means the chosen printer cannot take the job.
    seen.printable = print && gtk_widget_is_sensitive(print);
    seen.saved = testsupport::saveScreenshot(testsupport::xWindowOf(dialog), seen.screenshot).has_value();
    // Cancelling ends the dialog's loop and may take the dialog with it, so everything is read and
    // the picture taken before this.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    seen.cancelled = true;
    // Removes the timer, which is why the tests remove it themselves only when nothing was
    // cancelled.
    return G_SOURCE_REMOVE;
}

// The print setup the user sees: GTK's print dialog, modal to the main window. It runs its own
// loop, in which the test looks at it and cancels it.
TEST(PageDesktop, ThePrintSetupShowsOverTheMainWindow) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    morvane::MainLoop loop{morvane::MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 600);
    gtk_widget_show_all(window);
    // With no folder given, unlike the PDF test's printer, this one asks the user through the
    // dialog.
    WebKitPrinter printer([&] { return GTK_WINDOW(window); });
    Printing printing(printer, [] { return std::string("http://127.0.0.1/"); });
    PrintWatch watch{window, "page-print-setup", 0, false, false, false, false, {}, {}};
    // Started before the printing: once the dialog runs its own loop, nothing after the print call
    // could answer it.
    const guint source = g_timeout_add(100, &watchPrintDialog, &watch);
    printing.printHTML("<h1>Week 12</h1><p>Essay due Friday</p>", "Week");
    testsupport::iterateUntil([&] { return watch.cancelled; }, testsupport::kEventWait);
    // After a timeout the timer would still hold a pointer to the local struct, so it is taken
    // away here. A cancelled dialog has already removed it.
    if (!watch.cancelled) g_source_remove(source);
    EXPECT_TRUE(watch.cancelled);
    EXPECT_TRUE(watch.transient);
    EXPECT_TRUE(watch.saved);
    EXPECT_TRUE(watch.printable);
    // No printer but the file: it is chosen, and the file is named after the document.
    EXPECT_EQ(watch.printer, WebKitPrinter::filePrinterName());
    // The document's title "Week" has become the file's name; the folder before it is left open.
    EXPECT_TRUE(watch.file.ends_with("/Week.pdf")) << watch.file;
    gtk_widget_destroy(window);
}

// The page's own window.print() gets the same dialog, with a printer to print to: WebKit's
// would offer none and grey its Print out.
TEST(PageDesktop, ThePagesOwnPrintOffersAPrinter) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 600);
    WebKitWebView* page = LinuxWebView::newView(webkit_user_content_manager_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(page));
    gtk_widget_show_all(window);
    WebKitPrinter printer([&] { return GTK_WINDOW(window); });
    // Attached before the page loads, as the page prints by itself soon after its load event.
    printer.followPrints(page);
    PrintWatch watch{window, "page-window-print", 0, false, false, false, false, {}, {}};
    const guint source = g_timeout_add(100, &watchPrintDialog, &watch);
    webkit_web_view_load_html(page,
                              "<title>Reading list</title><h1>Week 12</h1>"
                              "<script>addEventListener('load', () => setTimeout(() => print(), 0))</script>",
                              "http://127.0.0.1/");
    // Nothing here calls for printing: the loop loads the page, its script prints, and the timer
    // answers the dialog that follows.
    testsupport::iterateUntil([&] { return watch.cancelled; }, testsupport::kEventWait);
    if (!watch.cancelled) g_source_remove(source);
    EXPECT_TRUE(watch.cancelled);
    EXPECT_TRUE(watch.transient);
    EXPECT_TRUE(watch.saved);
    EXPECT_TRUE(watch.printable);
    EXPECT_EQ(watch.printer, WebKitPrinter::filePrinterName());
    // Checks the ending alone, so the name given to a page's own print is not fixed by this test.
    EXPECT_TRUE(watch.file.ends_with(".pdf")) << watch.file;
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace talvor
