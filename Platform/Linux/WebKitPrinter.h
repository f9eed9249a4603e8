#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/Printer.h"

namespace talvor {

// Prints through WebKitGTK: each document in a web view of its own (its own content manager:
// none of the main view's scripts or handlers) inside an off-screen window, then GTK's print
// dialog, modal to the window `parent` gives. With `outputFolder`, each job is written without
// a dialog as "print-<n>.pdf" there (the tests' form). Until the user has chosen a printer, and
// while no real printer is known (they are looked for from the first document on), the dialog
// offers printing to a PDF named after the document in the Documents folder. Main loop only.
class WebKitPrinter final : public Printer {
public:
    explicit WebKitPrinter(std::function<GtkWindow*()> parent, std::filesystem::path outputFolder = {});
    ~WebKitPrinter() override;
    WebKitPrinter(const WebKitPrinter&) = delete;
    WebKitPrinter& operator=(const WebKitPrinter&) = delete;

    std::shared_ptr<View> load(const std::string& html, const std::string& baseURL, const std::string& label,
                               const Settings& settings, std::function<void()> finished) override;
    void print(const std::shared_ptr<View>& view, const Settings& settings) override;
    // The page's own window.print() goes through the same dialog, with the same printer offered.
    void followPrints(WebKitWebView* page);
    // GTK's printer to a file, by the name its file backend gives it in the session's language:
    // "Print to File", "In Datei drucken".
    [[nodiscard]] static const char* filePrinterName();

private:
    void learnPrinters();
    // `settings`: the page setup of a document the program loaded; none keeps the page's own.
    void run(GObjectHandle<WebKitPrintOperation> operation, std::shared_ptr<View> view, const std::string& label,
             const Settings* settings);

    std::function<GtkWindow*()> parent_;
    std::filesystem::path outputFolder_;
    int jobs_ = 0;
    // The program's own print settings: what the user chose last, copied for each job.
    GObjectHandle<GtkPrintSettings> shared_;
    bool chosen_ = false;
    // Set by GTK's printer enumeration, which may end after this printer: shared with it.
    std::shared_ptr<bool> realPrinterSeen_ = std::make_shared<bool>(false);
    bool learning_ = false;
    SignalConnection pagePrint_;
};

}  // namespace talvor
