#!/usr/bin/python3
"""What an assistive technology reads of a program's window, over the accessibility bus.

    accessibles.py PID WINDOW              each accessible under the window, depth first: its role,
                                           name, description and "1" when it shows (else "0"), split by
                                           US (0x1f), each ended by RS (0x1e)
    accessibles.py PID WINDOW ROLE NAME    does the first action (a click) of that accessible

Exits 1 when the program shows no such window (it may not have joined the bus yet) or, for an
action, when the window holds no such accessible. Run apart from the tests' own process, whose
GLib loop the bus's client would otherwise serve.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def window_of(pid, title):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        program = desktop.get_child_at_index(i)
        if program is None or program.get_process_id() != pid:
            continue
        program.clear_cache()
        for w in range(program.get_child_count()):
            shown = program.get_child_at_index(w)
            if shown is not None and shown.get_name() == title:
                return shown
    return None


def each(node, depth=0):
    if depth > 40:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from each(child, depth + 1)


def main():
    Atspi.init()
    shown = window_of(int(sys.argv[1]), sys.argv[2])
    if shown is None:
        return 1
    if len(sys.argv) == 5:
        for node in each(shown):
            if node.get_role_name() == sys.argv[3] and node.get_name() == sys.argv[4]:
                action = node.get_action_iface()
                return 0 if action is not None and action.do_action(0) else 1
        return 1
    out = []
    for node in each(shown):
        showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
        fields = [node.get_role_name(), node.get_name() or "", node.get_description() or "", "1" if showing else "0"]
        out.append("\x1f".join(fields) + "\x1e")
    sys.stdout.write("".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
