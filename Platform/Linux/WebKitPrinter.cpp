/*
 * Prints HTML loaded in off-screen views, and the main page's own print requests, through one
 * path, run. load builds a view and reports when its content is in; the caller then passes that
 * view to print. run copies the settings in shared_, fills in what the job needs, and either
 * prints straight to a file or opens the dialog, whose accepted settings go back to shared_. Each
 * job owns its operation on the heap until WebKit reports it finished or the dialog is cancelled.
 */
#include "Platform/Linux/WebKitPrinter.h"

#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <utility>

#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

namespace {

// Runs finished at most once, and only for a load that did not fail. The caller has to keep the
// view until then, as its destructor drops both signal handlers.
class OffscreenView final : public Printer::View {
public:
    OffscreenView(const Printer::Settings& settings, const std::string& label, std::function<void()> finished)
        : window_(gtk_offscreen_window_new()),
          view_(GTK_WIDGET(LinuxWebView::newView(webkit_user_content_manager_new()))),
          label_(label) {
        gtk_widget_set_size_request(view_, settings.width, settings.height);
        gtk_container_add(GTK_CONTAINER(window_), view_);
        gtk_widget_show_all(window_);
        if (AtkObject* accessible = gtk_widget_get_accessible(view_)) atk_object_set_name(accessible, label.c_str());
        loaded_ = SignalConnection::connect<void(WebKitWebView*, WebKitLoadEvent)>(
            view_, "load-changed", [this, finished = std::move(finished)](WebKitWebView*, WebKitLoadEvent event) {
                if (event != WEBKIT_LOAD_FINISHED || failed_) return;
                // Disconnected before the callback, so a further load in this view cannot report a
                // second time.
                loaded_.disconnect();
                finished();
            });
        loadFailed_ = SignalConnection::connect<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
            view_, "load-failed", [this](WebKitWebView*, WebKitLoadEvent, gchar*, GError*) -> gboolean {
                // WebKit still sends WEBKIT_LOAD_FINISHED after a failure; the flag keeps that
                // event from passing for success. Returning TRUE stops WebKit's stock error page
                // from being loaded.
                failed_ = true;
                return TRUE;
            });
    }
    ~OffscreenView() override {
        // Both handlers capture this, so they go before the widget, whose destruction could still
        // emit signals.
        loaded_.disconnect();
        loadFailed_.disconnect();
        gtk_widget_destroy(window_);
    }

    [[nodiscard]] WebKitWebView* webView() const { return WEBKIT_WEB_VIEW(view_); }
    [[nodiscard]] const std::string& label() const { return label_; }

private:
    GtkWidget* window_;  // a toplevel: GTK holds it until destroyed
    GtkWidget* view_;
    std::string label_;  // the document's title
    bool failed_ = false;
    SignalConnection loaded_;
    SignalConnection loadFailed_;
};

// A print operation and the view it prints, held together until it has finished.
struct Job {
    GObjectHandle<WebKitPrintOperation> operation;
    std::shared_ptr<Printer::View> view;
    SignalConnection finished;
};

// Where a first print to a file goes: the Documents folder, else the home folder.
std::filesystem::path documentsFolder() {
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    std::error_code ignored;
    if (documents && std::filesystem::is_directory(documents, ignored)) return documents;
    return g_get_home_dir();
}

// A document's title as a file name: no folder separator, never empty or a dot name.
std::string fileNameOf(std::string title) {
    // Slashes go before the check: "Week 3/4" gives "Week 3-4.pdf", "/" gives "-.pdf", and ".."
    // falls back to "Talvor Planner.pdf".
    std::replace(title.begin(), title.end(), '/', '-');
    if (title.empty() || title == "." || title == "..") title = "Talvor Planner";
    return title + ".pdf";
}

}  // namespace

// Print settings select a printer by its name, so this has to be the text from GTK's own
// translations; a fixed English name would not match in another language.
const char* WebKitPrinter::filePrinterName() {
    return g_dgettext("gtk30", "Print to File");
}

WebKitPrinter::WebKitPrinter(std::function<GtkWindow*()> parent, std::filesystem::path outputFolder)
    : parent_(std::move(parent)), outputFolder_(std::move(outputFolder)), shared_(gtk_print_settings_new()) {}

WebKitPrinter::~WebKitPrinter() = default;

// Looking for printers loads GTK's print backends, whose CUPS backend starts the desktop's
// keyring (it watches for it, for print servers' passwords): at the first document to print,
// whose dialog loads them anyway, never at the program's start.
void WebKitPrinter::learnPrinters() {
    // learning_ is never reset, so each WebKitPrinter searches once; jobs written to outputFolder_
    // need no printer known.
    if (learning_ || !outputFolder_.empty()) return;
    learning_ = true;
    // Learnt in the background: waiting would stall the program on a slow print server.
    gtk_enumerate_printers(
        [](GtkPrinter* printer, gpointer seen) -> gboolean {
            // FALSE asks for the next printer and TRUE ends the search, so one printer that is not
            // virtual is enough.
            if (gtk_printer_is_virtual(printer)) return FALSE;
            **static_cast<std::shared_ptr<bool>*>(seen) = true;
            return TRUE;
        },
        new std::shared_ptr<bool>(realPrinterSeen_),
        [](gpointer seen) { delete static_cast<std::shared_ptr<bool>*>(seen); }, FALSE);
}

std::shared_ptr<Printer::View> WebKitPrinter::load(const std::string& html, const std::string& baseURL,
                                                   const std::string& label, const Settings& settings,
                                                   std::function<void()> finished) {
    learnPrinters();
    auto view = std::make_shared<OffscreenView>(settings, label, std::move(finished));
    webkit_web_view_load_html(view->webView(), html.c_str(), baseURL.c_str());
    return view;
}

void WebKitPrinter::print(const std::shared_ptr<View>& view, const Settings& settings) {
    auto* offscreen = static_cast<OffscreenView*>(view.get());
    run(GObjectHandle<WebKitPrintOperation>(webkit_print_operation_new(offscreen->webView())), view, offscreen->label(),
        &settings);
}

void WebKitPrinter::followPrints(WebKitWebView* page) {
    pagePrint_ = SignalConnection::connect<gboolean(WebKitWebView*, WebKitPrintOperation*)>(
        page, "print", [this](WebKitWebView* view, WebKitPrintOperation* operation) -> gboolean {
            learnPrinters();
            const char* title = webkit_web_view_get_title(view);
            // The signal only lends the operation, so the job takes a reference of its own to
            // outlast this handler. Null settings leave the page setup as WebKit gave it.
            run(GObjectHandle<WebKitPrintOperation>::retain(operation), nullptr,
                title && *title ? title : "Talvor Planner", nullptr);
            return TRUE;  // WebKit's own dialog would offer no printer to print to
        });
}

void WebKitPrinter::run(GObjectHandle<WebKitPrintOperation> held, std::shared_ptr<View> view, const std::string& label,
                        const Settings* settings) {
    auto* job = new Job{std::move(held), std::move(view), {}};
    WebKitPrintOperation* operation = job->operation.get();
    // A copy, so that this job's paper, title and output file leave shared_ as it was if the
    // dialog is cancelled.
    const GObjectHandle<GtkPrintSettings> printSettings(gtk_print_settings_copy(shared_.get()));
    if (settings) {
        GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
        gtk_print_settings_set_paper_size(printSettings.get(), a4);
        const GObjectHandle<GtkPageSetup> page(gtk_page_setup_new());
        gtk_page_setup_set_paper_size(page.get(), a4);
        gtk_paper_size_free(a4);
        // Points are 1/72 inch: a margin of 36 leaves half an inch on each side.
        gtk_page_setup_set_top_margin(page.get(), settings->margin, GTK_UNIT_POINTS);
        gtk_page_setup_set_bottom_margin(page.get(), settings->margin, GTK_UNIT_POINTS);
        gtk_page_setup_set_left_margin(page.get(), settings->margin, GTK_UNIT_POINTS);
        gtk_page_setup_set_right_margin(page.get(), settings->margin, GTK_UNIT_POINTS);
        // GTK names a print job after the document; the title names the file printed to.
        gtk_print_settings_set(printSettings.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME, settings->jobTitle.c_str());
        webkit_print_operation_set_page_setup(operation, page.get());
    }
    job->finished =
        SignalConnection::connect<void(WebKitPrintOperation*)>(operation, "finished", [job](WebKitPrintOperation*) {
            // The signal comes from the operation the job owns, through the connection it owns;
            // deleting at once would destroy both during the emission. The idle callback runs
            // after the emission has returned.
            g_idle_add(
                [](gpointer held) -> gboolean {
                    delete static_cast<Job*>(held);
                    return G_SOURCE_REMOVE;
                },
                job);
        });
    if (!outputFolder_.empty()) {
        // The counter goes up first, so the first job is print-1.pdf. The folder has to be
        // absolute, as g_filename_to_uri returns null for a relative path.
        const std::string file = (outputFolder_ / ("print-" + std::to_string(++jobs_) + ".pdf")).string();
        char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
        gtk_print_settings_set_printer(printSettings.get(), filePrinterName());
        gtk_print_settings_set(printSettings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(printSettings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        webkit_print_operation_set_print_settings(operation, printSettings.get());
        webkit_print_operation_print(operation);
        return;
    }
    // The flag is also false while the search still runs, so an early document may be offered the
    // file even where a printer exists; the dialog still lets the user pick another.
    if (!chosen_ && !*realPrinterSeen_) {
        const std::string file = (documentsFolder() / fileNameOf(label)).string();
        if (char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr)) {
            gtk_print_settings_set_printer(printSettings.get(), filePrinterName());
            gtk_print_settings_set(printSettings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            gtk_print_settings_set(printSettings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
            g_free(uri);
        }
    }
    webkit_print_operation_set_print_settings(operation, printSettings.get());
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    if (webkit_print_operation_run_dialog(operation, parent) != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        delete job;  // cancelled: nothing will finish
        return;
    }
    // What the user chose is the starting point of the next job.
    if (GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation)) {
        shared_ = GObjectHandle<GtkPrintSettings>(gtk_print_settings_copy(chosen));
        chosen_ = true;
    }
}

}  // namespace talvor
