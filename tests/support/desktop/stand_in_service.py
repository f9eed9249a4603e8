#!/usr/bin/python3
"""A python3-dbusmock stand-in for a desktop service, that owns its bus name last.

    stand_in_service.py [--system | --session] [-l LOG] [-p JSON] (-t TEMPLATE | NAME PATH INTERFACE)
                        [--method INTERFACE NAME IN OUT CODE]... [--property INTERFACE NAME VALUE]...
                        [--name-first SECONDS]

The arguments of `python3 -m dbusmock`, and the main object's methods (dbusmock's AddMethod) and
properties (VALUE a Python expression over `dbus`, "dbus.UInt32(1)") given up front. A real
service exports its objects before it owns its name, so that a client that sees the name finds
them answering; dbusmock's own entry owns the name first and leaves a gap. Here the template, the
methods and the properties are all in place when the name is taken, so the name answering is the
service being ready. --name-first SECONDS stands for a service still coming up: it owns the name
and exports its object SECONDS later.
"""
import argparse
import ctypes
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
import dbusmock.mockobject
import dbusmock.testcase
from gi.repository import GLib


def parse_args():
    parser = argparse.ArgumentParser(description="a stand-in service on the bus")
    parser.add_argument("-s", "--system", action="store_true")
    parser.add_argument("--session", action="store_true")
    parser.add_argument("-l", "--logfile")
    parser.add_argument("-t", "--template")
    parser.add_argument("-p", "--parameters")
    parser.add_argument("--method", nargs=5, action="append", default=[],
                        metavar=("INTERFACE", "NAME", "IN", "OUT", "CODE"))
    parser.add_argument("--property", nargs=3, action="append", default=[], metavar=("INTERFACE", "NAME", "VALUE"))
    parser.add_argument("--name-first", type=float, metavar="SECONDS")
    parser.add_argument("name", nargs="?")
    parser.add_argument("path", nargs="?")
    parser.add_argument("interface", nargs="?")
    args = parser.parse_args()
    if bool(args.template) == bool(args.name and args.path and args.interface):
        parser.error("give either a template or NAME, PATH and INTERFACE")
    return args


def main():
    args = parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    system_bus = args.system
    object_manager = False
    if args.template:
        module = dbusmock.mockobject.load_module(args.template)
        args.name, args.path = module.BUS_NAME, module.MAIN_OBJ
        if not args.session and not args.system:
            system_bus = module.SYSTEM_BUS
        object_manager = getattr(module, "IS_OBJECT_MANAGER", False)
        args.interface = (dbusmock.mockobject.OBJECT_MANAGER_IFACE
                          if object_manager and not hasattr(module, "MAIN_IFACE") else module.MAIN_IFACE)
    parameters = json.loads(args.parameters) if args.parameters else None
    bus = dbusmock.testcase.DBusTestCase.get_dbus(system_bus)
    running = {True}
    bus.add_signal_receiver(running.pop, signal_name="Disconnected", path="/org/freedesktop/DBus/Local",
                            dbus_interface="org.freedesktop.DBus.Local")
    held = []

    def export():
        # The connection in place of a bus name: the objects go up before anyone owns one.
        main = dbusmock.mockobject.DBusMockObject(bus, args.path, args.interface, {}, args.logfile, object_manager)
        if args.template:
            main.AddTemplate(args.template, parameters)
        for interface, name, in_signature, out_signature, code in args.method:
            main.AddMethod(interface, name, in_signature, out_signature, code)
        for interface, name, value in args.property:
            main.AddProperty(interface, name, eval(value, {"dbus": dbus}))  # pylint: disable=eval-used
        dbusmock.mockobject.objects[args.path] = main
        held.append(main)
        return False

    def own():
        held.append(dbus.service.BusName(args.name, bus, allow_replacement=True, replace_existing=True,
                                         do_not_queue=True))

    if args.name_first is None:
        export()
        own()
    else:
        own()
        GLib.timeout_add(int(args.name_first * 1000), export)
    libglib = ctypes.cdll.LoadLibrary("libglib-2.0.so.0")
    while running:
        libglib.g_main_context_iteration(None, True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
