#include "Platform/Linux/GtkPrimarySelection.h"

#include <gtk/gtk.h>

#include <memory>

#include "Morvane/JSON/Text.h"

namespace talvor {

namespace {

using Done = std::function<void(std::optional<std::string>)>;

void received(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    // An owner may offer bytes that are not UTF-8 under a text target.
    (*done)(text ? std::optional<std::string>(morvane::text::decodeUTF8(text)) : std::nullopt);
}

}  // namespace

void GtkPrimarySelection::requestText(Done done) {
    gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), &received, new Done(std::move(done)));
}

}  // namespace talvor
