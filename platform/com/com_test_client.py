#!/usr/bin/python3
"""A python3-dbus client of the automation test server (com_test_server), driven by com_test.

    com_test_client.py <command> <bus name>

Prints one answer line per step so that the test can compare it.
"""
import os
import sys
import time

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing"))
from automation_client import GET, IFACE, METHOD, invoke, show, tagged  # noqa: E402


def main():
    command, name = sys.argv[1], sys.argv[2]
    bus = dbus.SessionBus()
    root = bus.get_object(name, "/")

    if command == "describe":
        print(invoke(root, "describe", METHOD,
                     tagged("missing"), "", "Grüße", dbus.Int32(42), dbus.Int64(2 ** 40), 1.5,
                     True, tagged("date", "2026-12-15"), tagged("nothing"),
                     dbus.Array(["a", dbus.Int32(1)], signature="v")))
        print(show(invoke(root, "ECHO", METHOD, tagged("date", "1999-02-28"))))
        print(show(invoke(root, "Echo", METHOD, tagged("missing"))))
        print(show(invoke(root, "EchoAll", METHOD, "x", dbus.Array([True], signature="v"))))
    elif command == "objects":
        path = invoke(root, "NewCounter", METHOD, dbus.Int32(10))
        counter = bus.get_object(name, path)
        print(show(path))
        print(show(invoke(counter, "Increment", METHOD)))
        print(show(invoke(counter, "value", GET)))
        print(show(invoke(root, "ValueOf", METHOD, path)))
    elif command == "malformed":
        for member, args in (("NoSuchMember", ()), ("Add", (dbus.Int32(1),)), ("Add", ("x", dbus.Int32(1)))):
            try:
                invoke(root, member, METHOD, *args)
                print("answered")
            except dbus.exceptions.DBusException as e:
                print(e.get_dbus_name())
        print(show(invoke(root, "Add", METHOD, dbus.Int32(2), dbus.Int32(3))))
    elif command == "bind":
        root.AddRef(dbus_interface=IFACE)
        print(show(invoke(root, "Pid", GET)), flush=True)
        line = sys.stdin.readline().strip()
        if line == "vanish":
            os._exit(0)
        root.Release(dbus_interface=IFACE)
        print("released", flush=True)
    elif command == "close-modal":
        for _ in range(3000):
            if invoke(root, "IsModalOpen", GET):
                break
            time.sleep(0.01)
        print(show(invoke(root, "CloseModal", METHOD)), flush=True)
    else:
        print("unknown command " + command)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
