/*
 * Starts a program by path through posix_spawn, with its descriptors and signal state set
 * beforehand, and leaves GLib to collect its exit status.
 */
#include "Platform/Linux/DetachedProcess.h"

#include <cstring>

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace talvor {

std::optional<std::string> startDetached(const std::string& program) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Closes from 3 upwards, as standard error is 2; descriptors 1 and 2 stay.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with no signal blocked, and with the default handling of those this
    // process may have taken over (GLib's own child watch among them).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int each : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, each);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    // Takes the path as given, with no search in PATH, and answers an error number itself rather
    // than through errno.
    const int failed = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return std::string("cannot start ") + program + ": " + std::strerror(failed);
    // Without this watch an ended child would stay a zombie; GLib's main loop must run for it to
    // act.
    g_child_watch_add(
        child, [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }, nullptr);
    return std::nullopt;
}

}  // namespace talvor
