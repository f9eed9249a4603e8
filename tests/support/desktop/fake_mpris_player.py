#!/usr/bin/python3
"""A media player on the session bus for the music controls' tests.

    fake_mpris_player.py NAME LOG [--delay SECONDS] [--deny] [--silent] [--odd] [--huge] [--long MIB]
                         [--entry ID] [--art ADDRESS]

FAKE_PLAYER_DELAY in the environment gives the delay when --delay does not (a player started
through its desktop entry). Owns org.mpris.MediaPlayer2.NAME after DELAY seconds and writes each call it gets to LOG, one
line each, reads left out ("Next", "OpenUri spotify:album:x", "Shuffle true", "ActivatePlaylist /p/1"). It
plays "Deep Focus" by "Nils" with artwork; its one playlist is "Evening". --deny refuses every
call as the bus refuses a caller; --silent never answers;
--odd reports values of the wrong types; --huge a title and an artist of 1 MiB; --long a title of MIB MiB,
a new one at each read; --entry names its desktop entry (MPRIS's DesktopEntry, none without);
--art gives its song's artwork address in place of one on loopback's discard port that nothing
answers. Each read of its state adds a line to LOG.reads. Quit ends it.
"""
import argparse
import os
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PLAYER = "org.mpris.MediaPlayer2.Player"
PLAYLISTS = "org.mpris.MediaPlayer2.Playlists"
ROOT = "org.mpris.MediaPlayer2"


class Denied(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


class Player(dbus.service.Object):
    def __init__(self, bus, log, deny, silent, loop):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.log, self.deny, self.silent, self.loop = log, deny, silent, loop
        self.long, self.reads = 0, 0
        self.root = {"Identity": "Fake Player"}
        self.props = {
            "PlaybackStatus": "Playing",
            "Shuffle": False,
            "Metadata": dbus.Dictionary({
                "xesam:title": "Deep Focus",
                "xesam:artist": dbus.Array(["Nils", "Other"], signature="s"),
                "mpris:artUrl": "https://127.0.0.1:9/art.jpg",
            }, signature="sv"),
        }

    def record(self, line=None):
        if self.silent:
            time.sleep(3600)
        if self.deny:
            raise Denied("not allowed")
        if line is None:  # a read, not a command
            return
        with open(self.log, "a") as out:
            out.write(line + "\n")

    def verb(self, name, status=None):
        self.record(name)
        if status:
            self.props["PlaybackStatus"] = status

    @dbus.service.method("org.mpris.MediaPlayer2")
    def Quit(self): self.loop.quit()

    @dbus.service.method(PLAYER)
    def Play(self): self.verb("Play", "Playing")

    @dbus.service.method(PLAYER)
    def Pause(self): self.verb("Pause", "Paused")

    @dbus.service.method(PLAYER)
    def PlayPause(self):
        self.verb("PlayPause", "Paused" if self.props["PlaybackStatus"] == "Playing" else "Playing")

    @dbus.service.method(PLAYER)
    def Next(self): self.verb("Next")

    @dbus.service.method(PLAYER)
    def Previous(self): self.verb("Previous")

    @dbus.service.method(PLAYER, in_signature="s")
    def OpenUri(self, uri): self.record("OpenUri " + uri)

    @dbus.service.method(PLAYLISTS, in_signature="uusb", out_signature="a(oss)")
    def GetPlaylists(self, index, count, order, reverse):
        self.record("GetPlaylists")
        return [(dbus.ObjectPath("/p/1"), "Evening", "")]

    @dbus.service.method(PLAYLISTS, in_signature="o")
    def ActivatePlaylist(self, path): self.record("ActivatePlaylist " + path)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        self.record()
        self.reads += 1
        if self.long:
            self.props["Metadata"]["xesam:title"] = "%d " % self.reads + "T" * (self.long << 20)
        with open(self.log + ".reads", "a") as out:
            out.write("GetAll\n")
        if interface == ROOT:
            return self.root
        return self.props if interface == PLAYER else {}

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self.record()
        if interface == ROOT:
            if name not in self.root:
                raise dbus.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")
            return self.root[name]
        return self.props[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ssv")
    def Set(self, interface, name, value):
        self.record("%s %s" % (name, "true" if value else "false"))
        self.props[name] = value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("log")
    parser.add_argument("--delay", type=float, default=float(os.environ.get("FAKE_PLAYER_DELAY", "0")))
    parser.add_argument("--deny", action="store_true")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--odd", action="store_true")
    parser.add_argument("--huge", action="store_true")
    parser.add_argument("--long", type=int, default=0)
    parser.add_argument("--entry")
    parser.add_argument("--art")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    time.sleep(args.delay)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    player = Player(bus, args.log, args.deny, args.silent, loop)
    if args.odd:
        player.props["PlaybackStatus"] = dbus.Int32(1)
        player.props["Metadata"] = dbus.Dictionary(
            {"xesam:title": dbus.Int32(5), "xesam:artist": "Nils", "mpris:artUrl": dbus.Boolean(True)},
            signature="sv")
    if args.huge:
        # "é" straddles byte 200.
        player.props["Metadata"]["xesam:title"] = "x" * 199 + "\u00e9" + "x" * (1 << 20)
        player.props["Metadata"]["xesam:artist"] = dbus.Array(["A" * (1 << 20)], signature="s")
    player.long = args.long
    if args.entry:
        player.root["DesktopEntry"] = args.entry
    if args.art:
        player.props["Metadata"]["mpris:artUrl"] = args.art
    name = dbus.service.BusName("org.mpris.MediaPlayer2." + args.name, bus)
    loop.run()
    del player, name


if __name__ == "__main__":
    main()
