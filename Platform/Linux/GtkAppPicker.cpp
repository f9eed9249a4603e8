/*
 * Lets the user tick installed applications in a modal dialog and returns the ticked ones. The
 * desktop's entries are first gathered into sorted rows, and each row becomes a list entry with a
 * check button, an icon and a name. `rows` and `checks` run in parallel, so the ticks are read
 * back by index after the dialog has answered.
 */
#include "Platform/Linux/GtkAppPicker.h"

#include <algorithm>
#include <string_view>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

namespace {

struct Row {
    std::string id, name;
    GObjectHandle<GIcon> icon;
};

// The entries the desktop's menus show but `ownId`'s, by name as the student's language sorts it.
std::vector<Row> shownApplications(std::string_view ownId) {
    std::vector<Row> rows;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        auto* info = G_APP_INFO(item->data);
        const char* id = g_app_info_get_id(info);
        const char* name = g_app_info_get_display_name(info);
        // An entry may lack an id, and without one it could be neither told apart from `ownId` nor
        // returned.
        if (!id || !name || !g_app_info_should_show(info)) continue;
        std::string bare(id);
        // "editor.desktop" becomes "editor": 14 characters less the 8 of the suffix. An id without
        // the suffix stays as it is.
        if (bare.ends_with(".desktop")) bare.resize(bare.size() - std::string_view(".desktop").size());
        if (bare == ownId) continue;
        // The info only lends its icon and is released with the list below, so the row needs a
        // reference of its own.
        rows.push_back({std::move(bare), name, GObjectHandle<GIcon>::retain(g_app_info_get_icon(info))});
    }
    g_list_free_full(all, g_object_unref);
    // Entries whose names collate as equal keep the order GIO gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return g_utf8_collate(a.name.c_str(), b.name.c_str()) < 0; });
    return rows;
}

// The check button must be packed first: `choose` and its row handler both take the box's first
// child to be the toggle button.
GtkWidget* rowWidget(const Row& row) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    gtk_container_set_border_width(GTK_CONTAINER(box), 4);
    GtkWidget* check = gtk_check_button_new();
    gtk_widget_set_name(check, row.id.c_str());
    gtk_box_pack_start(GTK_BOX(box), check, FALSE, FALSE, 0);
    GtkWidget* image = row.icon ? gtk_image_new_from_gicon(row.icon.get(), GTK_ICON_SIZE_LARGE_TOOLBAR)
                                : gtk_image_new_from_icon_name("application-x-executable", GTK_ICON_SIZE_LARGE_TOOLBAR);
    gtk_image_set_pixel_size(GTK_IMAGE(image), GtkAppPicker::kIconPixels);
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    GtkWidget* label = gtk_label_new(row.name.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    return box;
}

}  // namespace

std::optional<std::vector<AppCatalog::App>> GtkAppPicker::choose(const std::string& confirmText) {
    const std::vector<Row> rows = shownApplications(ownId_);
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        "Choose Applications", parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Cancel",
        GTK_RESPONSE_CANCEL, confirmText.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 420, 480);

    GtkWidget* list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_NONE);
    gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list), TRUE);
    std::vector<GtkToggleButton*> checks;
    // Adds one check button per row in the same order, so `checks[i]` belongs to `rows[i]`.
    for (const Row& row : rows) {
        GtkWidget* widget = rowWidget(row);
        gtk_container_add(GTK_CONTAINER(list), widget);
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        checks.push_back(GTK_TOGGLE_BUTTON(children->data));
        // Only the list's cells are ours to free; the widgets in it belong to the box.
        g_list_free(children);
    }
    // A click anywhere on a row ticks its box.
    SignalConnection::forObjectLifetime<void(GtkListBox*, GtkListBoxRow*)>(
        list, "row-activated", [](GtkListBox*, GtkListBoxRow* row) {
            GtkWidget* box = gtk_bin_get_child(GTK_BIN(row));
            GList* children = gtk_container_get_children(GTK_CONTAINER(box));
            GtkToggleButton* check = GTK_TOGGLE_BUTTON(children->data);
            g_list_free(children);
            gtk_toggle_button_set_active(check, !gtk_toggle_button_get_active(check));
        });
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_container_add(GTK_CONTAINER(scrolled), list);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), scrolled, TRUE, TRUE, 0);
    gtk_widget_show_all(dialog);

    // The dialog is this program's own: it may be destroyed while running (its parent went).
    g_object_ref(dialog);
    // Blocks here in a nested main loop. If the dialog is destroyed meanwhile, the answer is not
    // ACCEPT, so the check buttons, gone by then, are not read.
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    // Stays empty on cancel or close; accepting with nothing ticked gives an empty vector instead,
    // so callers can tell the two apart.
    std::optional<std::vector<AppCatalog::App>> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        chosen.emplace();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (gtk_toggle_button_get_active(checks[i])) chosen->push_back({rows[i].id, rows[i].name});
    }
    // Does no harm to a dialog already destroyed with its parent, because the reference taken
    // before the run still holds its memory; that reference must go last.
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    return chosen;
}

}  // namespace talvor
