#include "app/core/shell/commands/shell_commands.h"

#include "app/core/common/desktop_open.h"
#include "app/core/common/program_log.h"
#include "app/core/help/help_viewer.h"
#include "app/core/shell/shell_menu.h"
#include "app/core/startup/globals.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/functions.h"

#include <QFileInfo>

namespace marovelion {

namespace {

// What an open request answers for a file that is not there (ERROR_FILE_NOT_FOUND).
constexpr int kFileNotFound = 2;
// What it answers for a name it will not open (SE_ERR_ACCESSDENIED).
constexpr int kRefused = 5;
constexpr int kOpened = 42;

// A law text is a file of SYS named bare: a folder, a drive or a step up in the name would
// hand any file of the machine to the desktop's opener, and automation clients name it.
bool isBareFileName(const QString& name) {
    return !name.contains(u'\\') && !name.contains(u'/') && !name.contains(u':') && name != u"." && name != u"..";
}

bool isHelpExtension(const QString& name) {
    const QString upper = name.toUpper();
    return upper.endsWith(QLatin1String(".CHM")) || upper.endsWith(QLatin1String(".HLP"));
}

bool fileThere(const QString& windowsPath) {
    const auto native = platform::fs::nativePath(windowsPath);
    return native.ok() && QFileInfo(native.value()).isFile();
}

// The help file's HTML form (a folder of its base name), found without regard to letter
// case; empty when there is none.
QString htmlFolder(const QString& windowsPath) {
    if (!isHelpExtension(windowsPath)) return {};
    const auto folder = platform::fs::nativePath(windowsPath.left(windowsPath.size() - 4));
    return folder.ok() && QFileInfo(folder.value()).isDir() ? folder.value() : QString();
}

// Opens a help file in a help window, maximised when asked; false when it could not be read.
bool openHelpWindow(const QString& windowsPath, bool maximised) {
    QString target = windowsPath;
    // The help window looks for the HTML form beside the file in the file's own spelling.
    if (!fileThere(windowsPath))
        if (const QString folder = htmlFolder(windowsPath); !folder.isEmpty())
            target = platform::fs::windowsPath(folder) + windowsPath.right(4);
    QWidget* help = CallHtmlHelp(nullptr, target, HH_DISPLAY_TOPIC, HtmlHelpData{});
    if (!help) return false;
    if (maximised) help->showMaximized();
    return true;
}

}  // namespace

const std::vector<LawText>& LawTexts() {
    static const std::vector<LawText> laws{
        {QStringLiteral("GESETZEBAUGB"),
         QStringLiteral("BAUGB.CHM"),
         QStringLiteral("BAUGB.HLP"),
         QStringLiteral("BauGB"),
         QStringLiteral("Ich habe die Datei für das BauGB nicht gefunden!"),
         {kIdGesetze, 10, 7729, QStringLiteral("&BauGB"), QStringLiteral("Baugesetzbuch anzeigen")}},
        {QStringLiteral("GESETZEBAUNVO"),
         QStringLiteral("BauNVO.CHM"),
         QStringLiteral("BauNVO.HLP"),
         QStringLiteral("BauNVO"),
         QStringLiteral("Ich habe die Datei für die Baunutzungsverordnung nicht gefunden!"),
         {kIdGesetze, 20, 7730, QStringLiteral("Bau&NVO"), QStringLiteral("Baunutzungsverordnung anzeigen")}},
        {QStringLiteral("GESETZEBNATSCHG"),
         QStringLiteral("BNATSCHG.CHM"),
         QStringLiteral("BNATSCHG.HLP"),
         QStringLiteral("BNatSchG"),
         QStringLiteral("Ich habe die Datei für das Bundesnaturschutz-Gesetz nicht gefunden!"),
         {kIdGesetze, 30, 7731, QStringLiteral("BNat&SchG"), QStringLiteral("Bundesnaturschutzgesetz anzeigen")}},
        {QStringLiteral("GESETZEBAUGBMASSNAHMENG"), QStringLiteral("BAUGBMAS.CHM"), QStringLiteral("BAUGBMAS.HLP"),
         QStringLiteral("BauGBMas"),
         QStringLiteral("Ich habe die Datei für das BauGB-Massnahmen Gesetz nicht gefunden!")},
    };
    return laws;
}

QString LawSysDirectory() { return SiblingDirectory(platform::xbase::Upper(WorkDir()), QStringLiteral("SYS")); }

bool HelpFileThere(const QString& windowsPath) { return fileThere(windowsPath) || !htmlFolder(windowsPath).isEmpty(); }

void ShowLawText(const LawText& law) {
    const QString sys = LawSysDirectory();
    if (HelpFileThere(sys + law.chm))
        SHOWGESETZE(law.chm);
    else if (HelpFileThere(sys + law.hlp))
        SHOWGESETZE(law.hlp);
    else
        // The box names the files it looked for, so that the user knows what to put where.
        platform::gui::InfoBox(nullptr, law.caption,
                               sys + QStringLiteral("\r\n") + law.message +
                                   QStringLiteral("\r\nGesucht: %1 oder %2").arg(law.chm, law.hlp));
}

int SHOWGESETZE(const QString& fileName) {
    const QString sys = LawSysDirectory();
    if (!isBareFileName(fileName.trimmed())) {
        LOGGING(QStringLiteral("Gesetzestext abgelehnt, kein Dateiname im SYS-Verzeichnis: ") + fileName);
        return kRefused;
    }
    QString name = fileName;
    if (name.size() < 4 || name.at(name.size() - 4) != u'.') {
        if (HelpFileThere(sys + name + QStringLiteral(".CHM")))
            name += QStringLiteral(".CHM");
        else if (HelpFileThere(sys + name + QStringLiteral(".HLP")))
            name += QStringLiteral(".HLP");
    }
    const QString directory = sys.trimmed();
    const QString target = directory + name.trimmed();
    if (isHelpExtension(target) && HelpFileThere(target) && openHelpWindow(target, true)) return kOpened;
    // Anything else is the desktop's to open; a file that is not there is not handed on.
    if (!fileThere(target)) return kFileNotFound;
    return DesktopOpen(target, directory);
}

bool SHOWHELP(const QString& directory, const QString& helpFile) {
    // The help program opened help files only: a client's name stays a help file of the folder
    // it names, and no other file reaches the desktop's opener, which would start its program.
    QString file = helpFile;
    if (!isBareFileName(file.trimmed())) {
        LOGGING(QStringLiteral("Hilfedatei abgelehnt, kein Dateiname im Verzeichnis: ") + helpFile);
        return false;
    }
    if (!QFileInfo(file).fileName().contains(u'.')) file += QStringLiteral(".HLP");
    if (!isHelpExtension(file.trimmed())) {
        LOGGING(QStringLiteral("Hilfedatei abgelehnt, keine Hilfedatei: ") + helpFile);
        return false;
    }
    const QString path = platform::fs::withTrailingBackslash(directory) + file;
    if (HelpFileThere(path) && openHelpWindow(path, false)) return true;
    return fileThere(path) && DesktopOpen(path, directory) > 32;
}

void KVNTDDEHLP() {
    const QString help = SiblingDirectory(WorkDir(), QStringLiteral("HLP"));
    if (HelpFileThere(help + QStringLiteral("DDE.HLP")))
        SHOWHELP(help, QStringLiteral("DDE"));
    else
        platform::gui::InfoBox(nullptr, QStringLiteral("DDE-Hilfe"), help + QStringLiteral("DDE.HLP nicht gefunden!"));
}

}  // namespace marovelion
