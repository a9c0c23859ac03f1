/*
 * Writes and removes the registry keys of an automation server and runs the command-line switches
 * that ask for it. Writing follows the list from entriesOf, while removing has a list of its own
 * in another order, so a new key belongs in both. registerAutomationServer and
 * unregisterAutomationServer wrap the two and report a failure in a box. runRegistrationSwitches
 * knows neither of them: it calls the functions it is handed and combines their answers.
 */
#include "lib/automation_server_registration.h"

#include "lib/class_registry.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"

#include <vector>

namespace {

// One key to write: value becomes its default value, or, with keyOnly set, the key is merely
// created and value is not used.
struct Entry {
    QString key;
    QString value;
    bool keyOnly = false;
};

QString clsidKey(const AutomationServerEntries& s) { return QStringLiteral("CLSID\\") + s.clsid; }
QString appIdKey(const AutomationServerEntries& s) { return QStringLiteral("APPID\\") + s.clsid; }
QString exeKey(const AutomationServerEntries& s) { return QStringLiteral("APPID\\") + programFileName(s.programPath); }
QString categoriesKey(const AutomationServerEntries& s) {
    return clsidKey(s) + QStringLiteral("\\Implemented Categories");
}

// Every entry in the order it is written; removing takes them children first.
std::vector<Entry> entriesOf(const AutomationServerEntries& s) {
    const QString command = localServerCommandLine(s.programPath);
    std::vector<Entry> entries = {
        {s.progIdVersioned, s.name},
        {s.progIdVersioned + QStringLiteral("\\CLSID"), s.clsid},
        {s.progId, s.name},
        {s.progId + QStringLiteral("\\CLSID"), s.clsid},
        {s.progId + QStringLiteral("\\CurVer"), s.progIdVersioned},
        {clsidKey(s), s.name},
        {clsidKey(s) + QStringLiteral("\\LocalServer"), command},
        {clsidKey(s) + QStringLiteral("\\LocalServer32"), command},
        {clsidKey(s) + QStringLiteral("\\ProgID"), s.progIdVersioned},
    };
    if (s.programmable) {
        entries.push_back({clsidKey(s) + QStringLiteral("\\Programmable"), QString(), true});
        // The parent key stands before the category beneath it; removal names the two the other
        // way round.
        entries.push_back({categoriesKey(s), QString(), true});
        entries.push_back({categoriesKey(s) + u'\\' + QLatin1String(kAutomationCategory), QString(), true});
    }
    entries.push_back({clsidKey(s) + QStringLiteral("\\VersionIndependentProgID"), s.progId});
    entries.push_back({appIdKey(s), s.name});
    entries.push_back({exeKey(s), QString(), true});
    entries.push_back({exeKey(s) + QStringLiteral("\\APPID"), s.clsid});
    return entries;
}

}  // namespace

QString localServerCommandLine(const QString& programPath) {
    return u'"' + programPath + QStringLiteral("\" /Automation");
}

// "C:\Prog\kv.exe" gives "KV.EXE". Without a backslash lastIndexOf answers -1, so the part starts
// at 0 and the whole text is taken.
QString programFileName(const QString& programPath) {
    return programPath.mid(programPath.lastIndexOf(u'\\') + 1).toUpper();
}

bool writeAutomationServerEntries(const AutomationServerEntries& server) {
    // The path is upper-cased first, so ".dbg" counts as well.
    if (server.programPath.toUpper().endsWith(QLatin1String(".DBG"))) return true;
    Class_HKCR hkcr;
    for (const Entry& e : entriesOf(server)) {
        const qint32 rc = e.keyOnly ? hkcr.CreateKey(e.key) : hkcr.WriteString(e.key, QString(), e.value);
        // The entries written before the failure stay in the registry.
        if (rc != 0) return false;
    }
    return true;
}

bool removeAutomationServerEntries(const AutomationServerEntries& server) {
    const QString clsid = clsidKey(server);
    // Subkeys come before the keys that hold them, so each parent is deleted after the children
    // listed here.
    QStringList keys = {
        server.progIdVersioned + QStringLiteral("\\CLSID"),
        server.progId + QStringLiteral("\\CLSID"),
        server.progId + QStringLiteral("\\CurVer"),
        server.progIdVersioned,
        server.progId,
        clsid + QStringLiteral("\\LocalServer"),
        clsid + QStringLiteral("\\LocalServer32"),
        clsid + QStringLiteral("\\ProgID"),
    };
    // These keys are deleted only with programmable set, so removal needs the same flag the server
    // was registered with.
    if (server.programmable)
        keys << clsid + QStringLiteral("\\Programmable")
             << categoriesKey(server) + u'\\' + QLatin1String(kAutomationCategory) << categoriesKey(server);
    keys << clsid + QStringLiteral("\\VersionIndependentProgID") << clsid << appIdKey(server)
         << exeKey(server) + QStringLiteral("\\APPID") << exeKey(server);
    // Every key is tried; a key that is not there is removed already.
    Class_HKCR hkcr;
    bool removed = true;
    for (const QString& key : keys) {
        const qint32 rc = hkcr.DeleteSubKey(key);
        if (rc != 0 && rc != qint32(platform::registry::kFileNotFound)) removed = false;
    }
    return removed;
}

bool registerAutomationServer(const AutomationServerEntries& server) {
    if (writeAutomationServerEntries(server)) return true;
    platform::gui::ModalSeam::instance().messageBox(
        nullptr, QString(), QStringLiteral("ActiveX Server Registration Error Encountered"), platform::gui::MB_OK);
    // The false result also keeps runRegistrationSwitches from claiming success after this box
    // when this function is its step.
    return false;
}

bool unregisterAutomationServer(const AutomationServerEntries& server) {
    if (removeAutomationServerEntries(server)) return true;
    platform::gui::ModalSeam::instance().messageBox(
        nullptr, QString(), QStringLiteral("ActiveX Server Unregistration Error Encountered"), platform::gui::MB_OK);
    return false;
}

bool runRegistrationSwitches(const QStringList& arguments, const std::function<bool()>& registerServer,
                             const std::function<bool()>& unregisterServer) {
    // The program path is not searched: a POSIX path is full of "/" and a directory named
    // like a switch must not register anything.
    const QString line = arguments.mid(1).join(u' ').toUpper();
    // The sign must stand directly before the name, so "/UNREGISTER" is not taken for "/REGISTER"
    // as well. The name may stand anywhere in the line, and "--register" matches through its
    // second dash.
    auto has = [&line](const char* name) {
        const QString n = QLatin1String(name);
        return line.contains(u'/' + n) || line.contains(u'-' + n);
    };
    bool any = false;
    bool succeeded = true;  // a failure was told by its own box
    QString box;
    // The order of these blocks decides, not the order typed: "/UNREGISTER /REGISTER" registers
    // first, then unregisters, and the box says "unregistered!".
    if (has("REGISTER")) {
        succeeded = registerServer() && succeeded;
        any = true;
        box = QStringLiteral("registered!");
    }
    if (has("UNREGISTER")) {
        // The call stands left of the &&, so this step runs even when an earlier one failed; the
        // other way round it would be skipped.
        succeeded = unregisterServer() && succeeded;
        any = true;
        box = QStringLiteral("unregistered!");
    }
    if (has("REGSERVER")) {
        succeeded = registerServer() && succeeded;
        any = true;
        // Drops the text an earlier switch left: "/REGISTER /REGSERVER" registers twice and shows
        // no success box.
        box.clear();
    }
    if (has("UNREGSERVER")) {
        succeeded = unregisterServer() && succeeded;
        any = true;
        box.clear();
    }
    if (any && succeeded && !box.isEmpty())
        platform::gui::ModalSeam::instance().messageBox(nullptr, QStringLiteral("Command Line Switch Processing"),
                                                        QStringLiteral("Server successfully ") + box,
                                                        platform::gui::MB_OK);
    // Also true when a step failed, since it tells that a switch was given and not that it worked.
    return any;
}
