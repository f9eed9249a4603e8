// The display benchmark's peer: a page in a bare WebKitWebView, in a window of the program's
// first size, with a "planner" message handler that answers true to every message. Nothing else:
// what the program costs beyond this is what it adds.
//
//     talvor-bare-view [--matched] URL
//
// --matched: with the program's three settings for WebKit, which the default bare view leaves at
// WebKit's defaults: on a display no compositor owns, compositing off
// (WEBKIT_DISABLE_COMPOSITING_MODE) and hardware acceleration never; and no memory-pressure
// monitor in this process (WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR while the first web context is
// made).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    JSCValue* yes = jsc_value_new_boolean(jsc_value_get_context(message), TRUE);
    webkit_script_message_reply_return_value(reply, yes);
    g_object_unref(yes);
    return TRUE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const bool matched = argc == 3 && std::strcmp(argv[1], "--matched") == 0;
    if (argc != 2 && !matched) {
        std::fprintf(stderr, "usage: talvor-bare-view [--matched] URL\n");
        return 2;
    }
    const char* address = argv[argc - 1];
    const bool composited = gdk_screen_is_composited(gdk_screen_get_default());
    if (matched) {
        if (!composited) setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", TRUE);
        webkit_web_context_get_default();
        g_unsetenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR");
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "planner", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::planner", G_CALLBACK(answer), nullptr);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    if (matched)
        webkit_settings_set_hardware_acceleration_policy(
            webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
            composited ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare view");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 848);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
