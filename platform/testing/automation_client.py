"""What the python3-dbus clients of the tests share: the automation interface of our servers.

Every automation object answers Invoke(member, kind, arguments) on IFACE; arguments and
answers are D-Bus variants, with "missing", "nothing" and dates as tagged structs (tag, text).
"""
import dbus

IFACE = "de.korvalin.Automation"
METHOD, GET, PUT = 0, 1, 2


def tagged(tag, payload=""):
    return dbus.Struct((tag, payload), signature="ss")


def invoke(obj, member, kind, *args):
    return obj.Invoke(member, kind, dbus.Array(list(args), signature="v"),
                      dbus_interface=IFACE, timeout=600)


def show(value, escape_breaks=False):
    """A plain text form of an answer; with escape_breaks CR and LF are written as \\r, \\n."""
    if isinstance(value, dbus.Struct):
        return "(" + ",".join(show(v, escape_breaks) for v in value) + ")"
    if isinstance(value, dbus.Array):
        return "[" + ",".join(show(v, escape_breaks) for v in value) + "]"
    if isinstance(value, dbus.Boolean):
        return "true" if value else "false"
    if isinstance(value, dbus.ObjectPath):
        return "path:" + str(value)
    text = str(value)
    return text.replace("\r", "\\r").replace("\n", "\\n") if escape_breaks else text


def server_pid(bus, name):
    """The process id of the owner of a bus name."""
    return int(bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "GetConnectionUnixProcessID", "s", (name,)))
