// The display benchmark's peer: a page in a bare WebKitWebView, in a window of the program's
// first size, with a "planner" message handler that answers true to every message. Nothing else:
// what the program costs beyond this is what it adds.
//
//     talvor-bare-view URL

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

static gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    JSCValue* yes = jsc_value_new_boolean(jsc_value_get_context(message), TRUE);
    webkit_script_message_reply_return_value(reply, yes);
    g_object_unref(yes);
    return TRUE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: talvor-bare-view URL\n");
        return 2;
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "planner", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::planner", G_CALLBACK(answer), nullptr);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare view");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 848);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
