/*
 * Holds the actions behind the shell's support, online update, preference and information
 * commands, and registers them with the shell window. A command arrives by name through one table,
 * whose rows tie the name to an optional menu item and a small function that runs the action. The
 * support actions read their addresses from the "Internet" preferences, build a text or link and
 * hand it to the desktop, falling back to a message box. RegisterShellCommands must run before the
 * table's commands can be reached through the shell; it also adds automation members that return
 * values of their own.
 */
#include "app/core/shell/commands/shell_commands.h"

#include "app/core/common/desktop_open.h"
#include "app/core/common/report_writer.h"
#include "app/core/help/program_help.h"
#include "app/core/online/service_pack.h"
#include "app/core/shell/commands/shell_commands_licence.h"
#include "app/core/shell/shell_automation.h"
#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/windows/about_window.h"
#include "platform/fs/current_dir.h"
#include "platform/gui/modal_seam.h"

#include <QUrl>

namespace marovelion {

namespace {

// Goes into the mail body, so a change here alters the text of both mailto builders below.
const QString kProduct = QStringLiteral("Korvalin Marovelion 5");
const QString kMailSubject = QStringLiteral("Support-Anfrage");

// Shared by the plain and the encoded mailto text, so both carry the same sentence. It returns
// unencoded text with spaces in it; for version "5.1" it ends in "Version: 5.1".
QString mailBody(const QString& version) {
    return QStringLiteral("Ich habe eine Frage zu ") + kProduct + QStringLiteral(" Version: ") + version;
}

// Trims the stored value before testing it, so a preference holding only blanks counts as unset
// and gives the fallback. A value with blanks around it is returned without them.
QString setting(const QString& key, const QString& fallback) {
    const QString value = ReadPreference(QStringLiteral("Internet"), key).trimmed();
    return value.isEmpty() ? fallback : value;
}

}  // namespace

// --- Support and information ------------------------------------------------------------

QString HomepageSetting() { return setting(QStringLiteral("Homepage"), kDefaultHomepage); }
QString SupportEmailSetting() { return setting(QStringLiteral("SupportEmail"), kDefaultSupportEmail); }

// Names the two log files by full path so that the user can find them. The file names are appended
// directly, so WorkDir() and SiblingDirectory() have to deliver paths that end in a separator.
QString SupportHintsText() {
    return QStringLiteral("Bitte beachten Sie folgende Hinweise: \r\n") +
           QStringLiteral("Machen Sie möglichst genaue Angaben, welche Arbeitsschritte Sie ausgeführt haben, \r\n") +
           QStringLiteral("bevor das Problem aufgetreten ist und welches Ziel Sie erreichen wollen.\r\n\r\n") +
           QStringLiteral(
               "Senden Sie folgende Dateien als Anhang mit, falls Sie Fehlermeldungen im Programm erhalten:\r\n") +
           WorkDir() + QStringLiteral("GENERROR.LOG und ") + SiblingDirectory(WorkDir(), QStringLiteral("USR")) +
           QStringLiteral("FEHLER.TXT");
}

// Joins the parts as they are, without any encoding, so spaces stay spaces. MAILTOSUPPORT opens
// the link from SupportMailAddress instead; keep the field order and wording of the two in step.
QString SupportMailText(const QString& address, const QString& version) {
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + kMailSubject + QStringLiteral("&body=") +
           mailBody(version);
}

QString SupportMailAddress(const QString& address, const QString& version) {
    // Every part encoded on its own: "?", "&" and "=" of the address or the version text
    // stay data and cannot open a field of their own (a further recipient, an attachment).
    const QByteArray keep("@.-_~+");
    // The address keeps "@" and "+" readable through the exclusion list, which the subject and
    // body do not need. Percent-encoding yields pure ASCII, with umlauts as UTF-8 bytes, so
    // fromLatin1 loses nothing.
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), keep)) +
           QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(kMailSubject)) +
           QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(mailBody(version)));
}

// Shows the address itself so that the user can still type it into a browser by hand. There is a
// single arg() call, so a "%" inside the address is not taken for another placeholder.
QString NoBrowserText(const QString& address) {
    return QStringLiteral(
               "Ich kann die Homepage nicht öffnen: Auf diesem Rechner ist kein Webbrowser eingetragen, "
               "oder er lässt sich nicht starten.\r\nBitte öffnen Sie die Adresse selbst:\r\n%1")
        .arg(address);
}

QString NoMailProgramText(const QString& address) {
    return QStringLiteral(
               "Ich kann keine E-Mail anlegen: Auf diesem Rechner ist kein E-Mail-Programm eingetragen, "
               "oder es lässt sich nicht starten.\r\nBitte schreiben Sie selbst an:\r\n%1")
        .arg(address);
}

// Takes no shell argument, so the warning box gets its owner from MYSHELLWINDOW::instance(). The
// box appears only on failure.
void GOWWW() {
    const QString address = HomepageSetting();
    // A result above 32 counts as opened, the convention of the Windows ShellExecute call; 32
    // itself is already a failure.
    if (DesktopOpen(address) > 32) return;
    platform::gui::ModalSeam::instance().messageBox(MYSHELLWINDOW::instance(), QStringLiteral("Korvalin Homepage"),
                                                    NoBrowserText(address),
                                                    platform::gui::MB_OK | platform::gui::MB_ICONWARNING);
}

// Shows the hints first, because they tell the user what to describe and attach, and starts the
// mail program only after that box is closed.
void MAILTOSUPPORT(MYSHELLWINDOW& shell) {
    platform::gui::ModalSeam::instance().messageBox(&shell, QStringLiteral("Support-Email"), SupportHintsText(),
                                                    platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
    // Kept apart from the link so that the failure box can show the readable address, not its
    // percent-encoded form.
    const QString address = SupportEmailSetting();
    if (DesktopOpen(SupportMailAddress(address, GETVERSION())) > 32) return;
    platform::gui::ModalSeam::instance().messageBox(&shell, QStringLiteral("Support-Email"), NoMailProgramText(address),
                                                    platform::gui::MB_OK | platform::gui::MB_ICONWARNING);
}

// Runs the check and adds at most one box of its own: already running, server unreachable, or
// nothing newer. The order of the tests matters, since the last box is right only after the other
// outcomes are ruled out.
void ONLINEUPDATE(MYSHELLWINDOW& shell) {
    // A request that arrives while the download of another one runs in its loop.
    if (OnlineUpdateRun::Running()) {
        // CHKFORUPDATE answers a second call during a download with false and no box, so the
        // reason has to be given here, before it is called.
        platform::gui::ModalSeam::instance().messageBox(&shell, QStringLiteral("Online-Update"),
                                                        OnlineUpdateRun::RefusalText(),
                                                        platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
        return;
    }
    // Receives the reason when the server could not be reached; it stays empty otherwise and then
    // selects the "nothing newer" text.
    QString unreachable;
    bool told = false;
    // The empty first argument means no progress callback. True means the pack was downloaded, and
    // the check has already told the user where it lies, so no further box follows.
    if (CHKFORUPDATE({}, &unreachable, &told)) return;
    // An offered pack that was declined, cancelled or not saved: the check has said so.
    if (told) return;
    // Not reaching the server is no news that nothing newer exists.
    if (!unreachable.isEmpty())
        platform::gui::ModalSeam::instance().messageBox(
            &shell, QStringLiteral("Online-Update"),
            QStringLiteral("Ich konnte den Update-Server nicht erreichen!\r\n") + unreachable,
            platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
    else
        platform::gui::ModalSeam::instance().messageBox(
            &shell, QStringLiteral("Online-Update"),
            QStringLiteral("Ich habe keine aktuellere Version im Internet gefunden!"), platform::gui::MB_OK);
}

// Prints the structure table through kvnt.rpt, with both files taken from the work directory. If
// the report is not valid, nothing is printed, but Close() still runs.
void PRINTKVNTSTRUCTURE(MYSHELLWINDOW& shell) {
    const QString dir = WorkDir();
    RpReport report(&shell, dir + QStringLiteral("kvnt.rpt"), dir,
                    {{QStringLiteral("structure"), QStringLiteral("structure.dbf"), QStringLiteral("structure.cdx")}});
    if (report.IsValid())
        report.Print(QStringLiteral("Objektprofil"), QStringLiteral("Objektprofil.prn"), QStringLiteral("Drucken"),
                     QStringLiteral("Drucke Aufbau der Objektprofil-Datenbank..."));
    report.Close();
}

// --- Preferences --------------------------------------------------------------------------

void EXTRASVERZEICHNISSE(MYSHELLWINDOW& shell) {
    // The result is dropped on purpose: the preferences dialog opens even if the directory could
    // not be changed. The change comes first so that the dialog starts out from the work
    // directory.
    static_cast<void>(platform::fs::setCurrentDirectory(WorkDir()));
    shell.MENUCOMMAND(QStringLiteral("EXTRASVOREINSTELLUNGEN"));
}

// Opens the preferences when the "AutoCAD" entry under "Verzeichnisse" in KORVALIN.INI is empty.
// The return value is 0 in either case, so callers cannot tell from it whether the dialog was
// opened.
int CHKSYSTEMPATHS(MYSHELLWINDOW& shell) {
    const IniFileSpec ini(WorkDir() + QStringLiteral("KORVALIN.INI"));
    if (ini.GetString(QStringLiteral("Verzeichnisse"), QStringLiteral("AutoCAD")).isEmpty())
        shell.MENUCOMMAND(QStringLiteral("EXTRASVOREINSTELLUNGEN"));
    return 0;
}

// --- Registration -------------------------------------------------------------------------

namespace {

// The shell's commands as rows: menu item, automation member, what runs.
const ShellCommandTable& shellCommandTable() {
    using S = MYSHELLWINDOW;
    // Built on the first call and not at program start, so LawTexts() is not called during static
    // initialisation. Later calls return the same table.
    static const ShellCommandTable table = [] {
        // Rows with {} in second place, such as TEST and DATEIMANAGER, have a command name but no
        // menu item. The TEST row drops the result of CHKFORUPDATE and shows none of the boxes
        // that ONLINEUPDATE adds.
        ShellCommandTable t{
            // EXTRASVOREINSTELLUNGEN is the preferences dialog's own command; the two below open it.
            {QStringLiteral("EXTRASVERZEICHNISSE"), {}, true, [](S& s) { EXTRASVERZEICHNISSE(s); }},
            {QStringLiteral("CHKSYSTEMPATHS"), {}, true, [](S& s) { CHKSYSTEMPATHS(s); }},
            {QStringLiteral("SHOWLIZENZ"),
             {kIdExtras, 40, 7740, QStringLiteral("&Lizenzbestimmungen"), {}, true},
             true,
             [](S& s) { SHOWLIZENZ(s); }},
            {QStringLiteral("PUNKTIMPORT"),
             {kIdExtras, 50, 7742, QStringLiteral("&Punktimport"), {}, true},
             true,
             [](S& s) { PUNKTIMPORT(s); }},
            {QStringLiteral("ANWENDUNGEN_SICAD"),
             {kIdAnwendungen, 10, 7745, QStringLiteral("&SICAD-Konvertierung")},
             true,
             [](S&) { ANWENDUNGEN_SICAD(); }},
            {QStringLiteral("EXPLORER"),
             {kIdAnwendungen, 20, 7746, QStringLiteral("&Windows-Explorer")},
             true,
             [](S&) { EXPLORER(); }},
            {QStringLiteral("DATEIMANAGER"), {}, true, [](S&) { DATEIMANAGER(); }},
            {QStringLiteral("ANWENDUNGEN_EDBS"), {}, true, [](S& s) { ANWENDUNGEN_EDBS(s); }},
            {QStringLiteral("ONLINEUPDATE"),
             {kIdInternet, 10, 7749, QStringLiteral("Online - Update"),
              QStringLiteral("Prüft die Verfügbarkeit eines Updates im Internet")},
             true,
             [](S& s) { ONLINEUPDATE(s); }},
            {QStringLiteral("GOWWW"),
             {kIdInternet, 20, kIdHomepage, QStringLiteral("Korvalin &Homepage"),
              QStringLiteral("Direkter Link auf die Homepage von Korvalin"), true},
             true,
             [](S&) { GOWWW(); }},
            {QStringLiteral("MAILTOSUPPORT"),
             {kIdInternet, 30, kIdEmail, QStringLiteral("Email an den Korvalin-Support"),
              QStringLiteral("Schicken Sie eine Email an das Korvalin-Supportteam"), true},
             true,
             [](S& s) { MAILTOSUPPORT(s); }},
            {QStringLiteral("TEST"), {}, true, [](S&) { static_cast<void>(CHKFORUPDATE()); }},
            // The help viewer says itself when it cannot show the page.
            {QStringLiteral("SHOWPROGRAMHELP"),
             {kIdHilfe, 10, kIdHilfethemen, QStringLiteral("&Hilfethemen\tF1"),
              QStringLiteral("Die Hilfe zu Korvalin Marovelion anzeigen")},
             false,
             [](S& s) { (void)ShowHelpTopic(&s, {}); }},
            {QStringLiteral("OVRA_INFO"),
             {kIdHilfe, 20, kIdInfo, QStringLiteral("Über &Korvalin Marovelion"),
              QStringLiteral("Über Korvalin Marovelion"), true},
             true,
             [](S& s) { SHOWINFO(&s); }},
            {QStringLiteral("PRINTKVNTSTRUCTURE"),
             {kIdTechnik, 10, 7762, QStringLiteral("Objektdatenbankstruktur drucken")},
             true,
             [](S& s) { PRINTKVNTSTRUCTURE(s); }},
            {QStringLiteral("SHOWMEMORY"),
             {kIdTechnik, 20, 7763, QStringLiteral("Speicher&informationen"),
              QStringLiteral("Aktuelle Speicherinformationen")},
             true,
             [](S& s) { SHOWMEMORY(s); }},
            {QStringLiteral("KVNTDDEHLP"), {}, true, [](S&) { KVNTDDEHLP(); }},
        };
        // Adds one command for each law text after the fixed rows. The lambda captures law by
        // value, because the table outlives this loop and its reference.
        for (const LawText& law : LawTexts())
            t.push_back({law.command, law.item, true, [law](S&) { ShowLawText(law); }});
        return t;
    }();
    return table;
}

}  // namespace

// Lists the names in table order, law texts last, including commands without a menu item. It reads
// the table only and registers nothing.
QStringList ShellCommandGroup() {
    QStringList names;
    for (const ShellCommand& row : shellCommandTable()) names << row.name;
    return names;
}

// Takes effect once per process; further calls return at once, so commands and members are not
// defined twice.
void RegisterShellCommands() {
    static bool done = false;
    if (done) return;
    // Set before the definitions start, so a call that comes back here while they run returns too.
    done = true;
    MYSHELLWINDOW::DefineCommands(shellCommandTable());
    using S = MYSHELLWINDOW;
    using platform::Result;
    using platform::com::CallContext;
    using platform::com::Variant;
    // These members hand a result back to the automation caller, which the table's functions,
    // returning nothing, cannot do. The last number of each entry matches the arguments its
    // handler reads: 1, 0 and 2. Adjust it when a handler reads more.
    DefineAutomationMembers({
        {QStringLiteral("SHOWGESETZE"),
         [](S&, CallContext& c) -> Result<Variant> {
             return Variant(static_cast<qint64>(SHOWGESETZE(c.arg(0).text())));
         },
         0, 1},
        // The operation CHKSYSTEMPATHS answers 0, not the shell.
        {QStringLiteral("CHKSYSTEMPATHS"),
         [](S& s, CallContext&) -> Result<Variant> { return Variant(static_cast<qint64>(CHKSYSTEMPATHS(s))); }, 0, 0},
        {QStringLiteral("SHOWHELP"),
         [](S&, CallContext& c) -> Result<Variant> { return Variant(SHOWHELP(c.arg(0).text(), c.arg(1).text())); }, 0,
         2},
    });
}

}  // namespace marovelion
