#include "app/core/shell/commands/shell_commands.h"

#include "app/core/common/report_writer.h"
#include "app/core/help/program_help.h"
#include "app/core/online/service_pack.h"
#include "app/core/shell/commands/shell_commands_licence.h"
#include "app/core/shell/commands/shell_commands_open.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/windows/about_window.h"
#include "platform/fs/current_dir.h"
#include "platform/gui/modal_seam.h"

#include <QUrl>

namespace marovelion {

namespace {

const QString kProduct = QStringLiteral("Korvalin Marovelion 5");
const QString kMailSubject = QStringLiteral("Support-Anfrage");

QString mailBody(const QString& version) {
    return QStringLiteral("Ich habe eine Frage zu ") + kProduct + QStringLiteral(" Version: ") + version;
}

QString setting(const QString& key, const QString& fallback) {
    const QString value = ReadPreference(QStringLiteral("Internet"), key).trimmed();
    return value.isEmpty() ? fallback : value;
}

}  // namespace

// --- Support and information ------------------------------------------------------------

QString HomepageSetting() { return setting(QStringLiteral("Homepage"), kDefaultHomepage); }
QString SupportEmailSetting() { return setting(QStringLiteral("SupportEmail"), kDefaultSupportEmail); }

QString SupportHintsText() {
    return QStringLiteral("Bitte beachten Sie folgende Hinweise: \r\n") +
           QStringLiteral("Machen Sie möglichst genaue Angaben, welche Arbeitsschritte Sie ausgeführt haben, \r\n") +
           QStringLiteral("bevor das Problem aufgetreten ist und welches Ziel Sie erreichen wollen.\r\n\r\n") +
           QStringLiteral(
               "Senden Sie folgende Dateien als Anhang mit, falls Sie Fehlermeldungen im Programm erhalten:\r\n") +
           WorkDir() + QStringLiteral("GENERROR.LOG und ") + SiblingDirectory(WorkDir(), QStringLiteral("USR")) +
           QStringLiteral("FEHLER.TXT");
}

QString SupportMailText(const QString& address, const QString& version) {
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + kMailSubject + QStringLiteral("&body=") +
           mailBody(version);
}

QString SupportMailAddress(const QString& address, const QString& version) {
    // Every part encoded on its own: "?", "&" and "=" of the address or the version text
    // stay data and cannot open a field of their own (a further recipient, an attachment).
    const QByteArray keep("@.-_~+");
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), keep)) +
           QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(kMailSubject)) +
           QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(mailBody(version)));
}

void GOWWW() { DesktopOpen(HomepageSetting()); }

void MAILTOSUPPORT(MYSHELLWINDOW& shell) {
    platform::gui::ModalSeam::instance().messageBox(&shell, QStringLiteral("Support-Email"), SupportHintsText(),
                                                    platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
    DesktopOpen(SupportMailAddress(SupportEmailSetting(), GETVERSION()));
}

void ONLINEUPDATE(MYSHELLWINDOW& shell) {
    // A request that arrives while the download of another one runs in its loop.
    if (OnlineUpdateRun::Running()) {
        platform::gui::ModalSeam::instance().messageBox(&shell, QStringLiteral("Online-Update"),
                                                        OnlineUpdateRun::RefusalText(),
                                                        platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
        return;
    }
    QString unreachable;
    if (CHKFORUPDATE({}, &unreachable)) return;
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
    static_cast<void>(platform::fs::setCurrentDirectory(WorkDir()));
    shell.MENUCOMMAND(QStringLiteral("EXTRASVOREINSTELLUNGEN"));
}

int CHKSYSTEMPATHS(MYSHELLWINDOW& shell) {
    const IniFileSpec ini(WorkDir() + QStringLiteral("KORVALIN.INI"));
    if (ini.GetString(QStringLiteral("Verzeichnisse"), QStringLiteral("AutoCAD")).isEmpty())
        shell.MENUCOMMAND(QStringLiteral("EXTRASVOREINSTELLUNGEN"));
    return 0;
}

// --- Registration -------------------------------------------------------------------------

const QStringList& ShellCommandGroup() {
    static const QStringList names = [] {
        QStringList n{
            QStringLiteral("EXTRASVERZEICHNISSE"),
            QStringLiteral("CHKSYSTEMPATHS"),
            QStringLiteral("SHOWLIZENZ"),
            QStringLiteral("PUNKTIMPORT"),
            QStringLiteral("ANWENDUNGEN_SICAD"),
            QStringLiteral("EXPLORER"),
            QStringLiteral("DATEIMANAGER"),
            QStringLiteral("ANWENDUNGEN_EDBS"),
            QStringLiteral("ONLINEUPDATE"),
            QStringLiteral("TEST"),
            QStringLiteral("GOWWW"),
            QStringLiteral("MAILTOSUPPORT"),
            QStringLiteral("OVRA_INFO"),
            QStringLiteral("PRINTKVNTSTRUCTURE"),
            QStringLiteral("SHOWMEMORY"),
            QStringLiteral("KVNTDDEHLP"),
            QStringLiteral("SHOWPROGRAMHELP"),
        };
        for (const LawText& law : LawTexts())
            n << law.command;
        return n;
    }();
    return names;
}

void RegisterShellCommands() {
    static bool done = false;
    if (done)
        return;
    done = true;
    using Shell = MYSHELLWINDOW;
    // EXTRASVOREINSTELLUNGEN is the preferences dialog's own command; the two below open it.
    Shell::DefineCommand(QStringLiteral("EXTRASVERZEICHNISSE"), [](Shell& s) { EXTRASVERZEICHNISSE(s); });
    Shell::DefineCommand(QStringLiteral("CHKSYSTEMPATHS"), [](Shell& s) { CHKSYSTEMPATHS(s); });
    for (const LawText& law : LawTexts())
        Shell::DefineCommand(law.command, [law](Shell&) { ShowLawText(law); });
    Shell::DefineCommand(QStringLiteral("SHOWLIZENZ"), [](Shell& s) { SHOWLIZENZ(s); });
    Shell::DefineCommand(QStringLiteral("PUNKTIMPORT"), [](Shell& s) { PUNKTIMPORT(s); });
    Shell::DefineCommand(QStringLiteral("ANWENDUNGEN_SICAD"), [](Shell&) { ANWENDUNGEN_SICAD(); });
    Shell::DefineCommand(QStringLiteral("EXPLORER"), [](Shell&) { EXPLORER(); });
    Shell::DefineCommand(QStringLiteral("DATEIMANAGER"), [](Shell&) { DATEIMANAGER(); });
    Shell::DefineCommand(QStringLiteral("ANWENDUNGEN_EDBS"), [](Shell& s) { ANWENDUNGEN_EDBS(s); });
    Shell::DefineCommand(QStringLiteral("ONLINEUPDATE"), [](Shell& s) { ONLINEUPDATE(s); });
    Shell::DefineCommand(QStringLiteral("TEST"), [](Shell&) { static_cast<void>(CHKFORUPDATE()); });
    Shell::DefineCommand(QStringLiteral("GOWWW"), [](Shell&) { GOWWW(); });
    Shell::DefineCommand(QStringLiteral("MAILTOSUPPORT"), [](Shell& s) { MAILTOSUPPORT(s); });
    Shell::DefineCommand(QStringLiteral("OVRA_INFO"), [](Shell& s) { SHOWINFO(&s); });
    Shell::DefineCommand(QStringLiteral("PRINTKVNTSTRUCTURE"), [](Shell& s) { PRINTKVNTSTRUCTURE(s); });
    Shell::DefineCommand(QStringLiteral("SHOWMEMORY"), [](Shell& s) { SHOWMEMORY(s); });
    Shell::DefineCommand(QStringLiteral("KVNTDDEHLP"), [](Shell&) { KVNTDDEHLP(); });
    // The help viewer says itself when it cannot show the page.
    Shell::DefineCommand(QStringLiteral("SHOWPROGRAMHELP"), [](Shell& s) { (void)ShowHelpTopic(&s, {}); });
}

}  // namespace marovelion
