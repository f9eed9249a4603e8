#!/usr/bin/python3
"""Starts the program on the display it is given and saves its four faces as PNG files: the
main window, the top bar's panel, quick add and the floating timer.

    tools/screenshot_tour.py PROGRAM PROPERTIES FOLDER

Run it under scripts/with-display: on that private session bus a stand-in status-notifier
watcher (python3-dbusmock) takes the program's item, whose menu opens the panel as a top bar
does. Ends with status 1, saying which step failed, when a face does not show.
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

APP = "com.talvorplanner.TalvorPlanner"
ITEM = "/org/ayatana/NotificationItem/talvor_planner"
WATCHER = "org.kde.StatusNotifierWatcher"


def fail(step, log):
    with open(log, encoding="utf-8", errors="replace") as lines:
        sys.exit("screenshots: %s\n--- the program's log:\n%s" % (step, lines.read()))


def wait_for(check, seconds):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    return None


def gdbus(destination, path, method, *arguments):
    command = ["gdbus", "call", "--session", "--dest", destination, "--object-path", path, "--method", method]
    done = subprocess.run(command + ["--", *arguments], capture_output=True, text=True)
    return done.stdout if done.returncode == 0 else ""


def window(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                           capture_output=True, text=True).stdout.split()
    return int(found[0]) if found else None


def capture(xid):
    foreign = GdkX11.X11Window.foreign_new_for_display(Gdk.Display.get_default(), xid)
    if not foreign:
        return None
    # GDK keeps the window it wrapped first with the size it had then, and reads no more than
    # that from it: the window is read off the screen where and as big as the server says it is
    # now (quick add grows once its chips come in).
    _, _, width, height = foreign.get_geometry()
    _, x, y = foreign.get_origin()
    return Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)


def drawn(xid):
    """Whether the window shows more than one colour, read on a few rows."""
    pixels = capture(xid)
    if not pixels:
        return False
    data = pixels.get_pixels()
    return len(set(data[i:i + 3] for i in range(0, len(data), pixels.get_n_channels() * 7))) > 1


def shoot(title, name, folder, log, seconds=30):
    xid = wait_for(lambda: window(title), seconds)
    if not xid or not wait_for(lambda: drawn(xid), 20):
        fail("the window \"%s\" did not show" % title, log)
    time.sleep(1.5)  # past fades and the last layout
    capture(xid).savev(os.path.join(folder, name + ".png"), "png", [], [])
    return xid


def main():
    program, properties, folder = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)
    log = os.path.join(folder, "program.log")
    Gdk.init([])
    # The welcome of a first launch is passed: the screenshots show the planner.
    preferences = os.path.join(os.environ["XDG_CONFIG_HOME"], "talvor-planner")
    os.makedirs(preferences, exist_ok=True)
    with open(os.path.join(preferences, "defaults.json"), "w", encoding="utf-8") as out:
        out.write('{"welcomeSeen": true}\n')

    watcher = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--session", WATCHER, "/StatusNotifierWatcher",
                                WATCHER], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, TALVOR_PLANNER_PROPERTIES=properties)
    with open(log, "w", encoding="utf-8") as out:
        started = subprocess.Popen([program], stdout=out, stderr=subprocess.STDOUT, env=env)
    try:
        mock = "org.freedesktop.DBus.Mock"
        if not wait_for(lambda: gdbus(WATCHER, "/StatusNotifierWatcher", mock + ".AddMethod", WATCHER,
                                      "RegisterStatusNotifierItem", "s", "", ""), 20):
            fail("the stand-in status-notifier watcher did not start", log)
        gdbus(WATCHER, "/StatusNotifierWatcher", mock + ".AddProperty", WATCHER, "IsStatusNotifierHostRegistered",
              "<true>")
        # The item's label is the due count once the page's first snapshot is in.
        label = lambda: "<'2'>" in gdbus(APP, ITEM, "org.freedesktop.DBus.Properties.Get",
                                         "org.kde.StatusNotifierItem", "XAyatanaLabel")
        if not wait_for(label, 90):
            fail("the planner page did not load", log)
        shoot("Talvor Planner", "main-window", folder, log)

        menu = gdbus(APP, ITEM, "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Menu")
        menu = menu[menu.find("'/") + 1:menu.find("'", menu.find("'/") + 1)]
        layout = gdbus(APP, menu, "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")
        entry = layout.rfind("(", 0, layout.find("'label': <'Open Panel'>"))
        item = layout[entry + 1:].split(",")[0]
        gdbus(APP, menu, "com.canonical.dbusmenu.Event", item, "clicked", "<0>", "0")
        shoot("Talvor Planner Panel", "menu-bar-panel", folder, log)

        subprocess.run([program, "talvorplanner://add?text=Read%20chapter%205%20friday"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        quick_add = shoot("Quick Add", "quick-add", folder, log)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(quick_add), "key", "Escape"])

        gdbus(APP, "/com/talvorplanner/TalvorPlanner", "org.gtk.Actions.Activate", "floatingTimer", "[]", "{}")
        shoot("Floating Timer", "floating-timer", folder, log)
    finally:
        started.terminate()
        try:
            started.wait(30)
        except subprocess.TimeoutExpired:
            started.kill()
        watcher.terminate()
        watcher.wait()


if __name__ == "__main__":
    main()
