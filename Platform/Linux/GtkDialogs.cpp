#include "Platform/Linux/GtkDialogs.h"

#include <memory>

#include "Morvane/Runtime/OneShotEvent.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

namespace {

// Shows the dialog and completes with `read(dialog, response)` once it answers; a dialog
// destroyed first (its parent went) answers as closed. The dialog is destroyed after.
template <class T, class Read>
morvane::OneShotEvent<T> await(GtkWidget* dialog, Read read) {
    struct Ending {
        morvane::OneShotEvent<T> done;
        Read read;
    };
    auto ending = std::make_shared<Ending>(Ending{{}, std::move(read)});
    // The dialog is destroyed once it answers: its handlers live as long as it does.
    SignalConnection::forObjectLifetime<void(GtkDialog*, gint)>(
        dialog, "response", [ending](GtkDialog* shown, gint response) {
            ending->done.complete(ending->read(shown, response));
            gtk_widget_destroy(GTK_WIDGET(shown));
        });
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(dialog, "destroy", [ending](GtkWidget* shown) {
        ending->done.complete(ending->read(GTK_DIALOG(shown), GTK_RESPONSE_DELETE_EVENT));
    });
    gtk_widget_show_all(dialog);
    return ending->done;
}

std::vector<std::filesystem::path> chosenFiles(GtkFileChooser* chooser) {
    std::vector<std::filesystem::path> paths;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item; item = item->next) {
        paths.emplace_back(static_cast<char*>(item->data));
        g_free(item->data);
    }
    g_slist_free(files);
    return paths;
}

// The longer text under the message, selectable so that a command in it can be copied, and no
// wider than a reading line.
void showDetail(GtkMessageDialog* dialog, const std::string& detail) {
    gtk_message_dialog_format_secondary_text(dialog, "%s", detail.c_str());
    GList* labels = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
    if (GList* last = g_list_last(labels)) {
        GtkLabel* text = GTK_LABEL(last->data);
        gtk_label_set_selectable(text, TRUE);
        gtk_label_set_max_width_chars(text, 60);
    }
    g_list_free(labels);
}

}  // namespace

morvane::Task<Dialogs::Answer> GtkDialogs::alert(Alert alert) {
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", alert.message.c_str());
    // Named as the program's windows are: a window manager shows it in the title bar.
    gtk_window_set_title(GTK_WINDOW(dialog), alert.title ? alert.title->c_str() : g_get_application_name());
    if (alert.detail) showDetail(GTK_MESSAGE_DIALOG(dialog), *alert.detail);
    // GTK lays the affirmative button last, at the right: the first, the default, goes there.
    for (std::size_t i = alert.buttons.size(); i-- > 0;)
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert.buttons[i].c_str(), static_cast<gint>(i));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    GtkWidget* entry = nullptr;
    if (alert.field) {
        entry = gtk_entry_new();
        gtk_widget_set_size_request(entry, 260, 24);
        gtk_entry_set_text(GTK_ENTRY(entry), alert.field->c_str());
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry, FALSE, FALSE,
                         0);
    }
    auto done = await<Answer>(dialog, [entry](GtkDialog*, gint response) {
        Answer answer;
        answer.button = response >= 0 ? response : -1;
        if (entry && response >= 0) answer.text = gtk_entry_get_text(GTK_ENTRY(entry));
        return answer;
    });
    if (entry) gtk_widget_grab_focus(entry);
    co_return co_await done;
}

morvane::Task<std::optional<Dialogs::Paths>> GtkDialogs::openFiles(bool multiple) {
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
    auto done = await<std::optional<Paths>>(dialog, [](GtkDialog* shown, gint response) -> std::optional<Paths> {
        if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
        return chosenFiles(GTK_FILE_CHOOSER(shown));
    });
    co_return co_await done;
}

morvane::Task<std::optional<std::filesystem::path>> GtkDialogs::saveFile(std::string suggestedName,
                                                                         std::filesystem::path folder) {
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    // Titled as the program's own windows are, not by the command's name.
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(g_get_application_name(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    // Saving over a file asks first; the caller then removes it.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
    auto done = await<std::optional<std::filesystem::path>>(
        dialog, [](GtkDialog* shown, gint response) -> std::optional<std::filesystem::path> {
            if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
            char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown));
            if (!file) return std::nullopt;
            std::filesystem::path chosen(file);
            g_free(file);
            return chosen;
        });
    co_return co_await done;
}

}  // namespace talvor
