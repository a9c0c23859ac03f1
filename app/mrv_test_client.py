#!/usr/bin/python3
"""A python3-dbus client of Marovelion's automation object, driven by the application tests.

    mrv_test_client.py <bus name>

Reads one call a line from stdin: <path> <member> <kind> [argument ...], kind 0 method, 1 get,
2 put; an argument is s:<text> (\\| stays a bar, \\s a blank), i:<integer>, d:<yyyy-mm-dd>,
b:1/b:0, m: (missing), o:<path> (an object of the server), or $<n> (the object path the call
on line n answered, counted from 1). Prints one answer line per call: the answer's text form,
"path:<object path>" for an object, "error:<D-Bus error name>" for a failure. The line
"hold" takes a reference (AddRef) and the line "release" gives it back; "pid" prints the
process id of the server.
"""
import os
import sys

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "testing"))
from automation_client import IFACE, server_pid, show, tagged  # noqa: E402


def argument(text, answers):
    if text.startswith("$"):
        return dbus.ObjectPath(answers[int(text[1:]) - 1][len("path:"):])
    kind, _, rest = text.partition(":")
    if kind == "s":
        return rest.replace("\\s", " ")
    if kind == "i":
        return dbus.Int32(int(rest))
    if kind == "d":
        return tagged("date", rest)
    if kind == "b":
        return dbus.Boolean(rest == "1")
    if kind == "m":
        return tagged("missing")
    if kind == "o":
        return dbus.ObjectPath(rest)
    raise ValueError(text)


def main():
    name = sys.argv[1]
    bus = dbus.SessionBus()
    root = bus.get_object(name, "/")
    answers = []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "hold":
            root.AddRef(dbus_interface=IFACE)
            answers.append("held")
        elif words[0] == "release":
            root.Release(dbus_interface=IFACE)
            answers.append("released")
        elif words[0] == "pid":
            answers.append(str(server_pid(bus, name)))
        else:
            path = answers[int(words[0][1:]) - 1][len("path:"):] if words[0].startswith("$") else words[0]
            obj = bus.get_object(name, path)
            args = dbus.Array([argument(w, answers) for w in words[3:]], signature="v")
            try:
                answers.append(show(obj.Invoke(words[1], int(words[2]), args, dbus_interface=IFACE, timeout=600),
                                    escape_breaks=True))
            except dbus.exceptions.DBusException as e:
                answers.append("error:" + e.get_dbus_name())
        print(answers[-1], flush=True)


main()
