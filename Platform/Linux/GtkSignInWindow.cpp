/*
 * Shows a modeless dialog while sign-in goes on in the browser, and reports when the student gives
 * up. One dialog is open at a time: showing another first closes the current one, dropping its
 * callback uncalled.
 */
#include "Platform/Linux/GtkSignInWindow.h"

#include <utility>

namespace talvor {

void GtkSignInWindow::show(std::function<void()> cancel) {
    close();
    cancel_ = std::move(cancel);
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    dialog_ = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE,
                                     "Continue in your browser");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog_),
        "Sign in with Google on the page that opened in your web browser, then come back here.");
    gtk_dialog_add_button(GTK_DIALOG(dialog_), "Cancel", GTK_RESPONSE_CANCEL);
    gtk_window_set_title(GTK_WINDOW(dialog_), "Sign in with Google");
    // Any answer, the close button's included, cancels; closing from here does not.
    answered_ = SignalConnection::connect<void(GtkDialog*, gint)>(dialog_, "response", [this](GtkDialog*, gint) {
        // Moved to a local first, because close() empties cancel_. The callback runs last, when
        // dialog_ is already null.
        auto cancel = std::move(cancel_);
        close();
        if (cancel) cancel();
    });
    gtk_widget_show_all(dialog_);
}

void GtkSignInWindow::present() {
    if (dialog_) gtk_window_present(GTK_WINDOW(dialog_));
}

void GtkSignInWindow::close() {
    answered_.disconnect();
    cancel_ = nullptr;
    // Null before the destroy, so a repeated close, as from the destructor, does nothing.
    if (GtkWidget* open = std::exchange(dialog_, nullptr)) gtk_widget_destroy(open);
}

}  // namespace talvor
