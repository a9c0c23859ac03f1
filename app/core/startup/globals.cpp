#include "app/core/startup/globals.h"

#include "app/core/common/language_texts.h"
#include "app/core/common/path_functions.h"
#include "app/core/common/program_log.h"
#include "app/core/startup/counter_table.h"
#include "app/core/startup/settings_keys.h"
#include "app/core/startup/startup_notices.h"
#include "lib/brush.h"
#include "lib/class_registry.h"
#include "lib/font.h"
#include "platform/base/text_file.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/fs/regular_file.h"
#include "platform/fs/win_path.h"
#include "platform/sys/computer_name.h"
#include "platform/sys/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace marovelion {

std::shared_ptr<IniFileSpec> OINI;
QString gcDBKPath;
QString gcSYSPath;
QString gcPRGPath;
QString gcGFKPath;
QString gcMNUPath;
QString gcDGMPath;
QString gcWinDir;
QString gcStartDrive;
QString gcStartDir;
std::shared_ptr<dbAutoInc> DBZAEHLER;
void* gpAcadWindow = nullptr;

namespace {

QString& workDirOverride() {
    static QString dir;
    return dir;
}

QVariant objectValue(GlobalObjectPtr object) { return QVariant::fromValue(std::move(object)); }

// The class library's predefined colours 6 (edit with the focus) and 7 (without).
const QColor kFocusColour(255, 255, 225);
const QColor kNoFocusColour(255, 255, 255);

}  // namespace

QString WorkDir() {
    if (!workDirOverride().isEmpty()) return workDirOverride();
    return platform::fs::withTrailingBackslash(platform::fs::windowsPath(QCoreApplication::applicationDirPath()));
}

void SetWorkDir(const QString& windowsDirectory) {
    workDirOverride() = windowsDirectory.isEmpty() ? QString() : platform::fs::withTrailingBackslash(windowsDirectory);
}

QString SiblingDirectory(const QString& dataDirectory, const QString& sibling) {
    QString result = dataDirectory;
    return result.replace(QStringLiteral("DBK"), sibling);
}

void INITGLOBALS() {
    OINI = std::make_shared<IniFileSpec>(kSettingsFileName);
    SetGlobal(QStringLiteral("OINI"), objectValue(std::make_shared<IniFileSpecObject>(OINI)));

    gcComputerName = ComputerName();
    OpenProgramLog(LoggingSwitchedOn(*OINI));
    // A file that holds no settings gives the defaults: the user is told which file it was
    // and why. It stays as it is, since the settings file refuses every write to such a file.
    if (const auto ini = platform::fs::nativePath(kSettingsFileName); ini.ok())
        if (const QString problem = OINI->UnreadableReason(); !problem.isEmpty()) {
            LOGGING(QStringLiteral("Einstellungsdatei unlesbar: ") + problem);
            noteAtStartup(QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht gelesen werden: %2.\r\n"
                                         "Sie wird nicht verändert; das Programm verwendet die Standardeinstellungen.")
                              .arg(platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) +
                                       QFileInfo(*ini).fileName(),
                                   problem));
        }

    gcDBKPath = WorkDir().toUpper();
    LOGGING(QStringLiteral("Setze Verzeichnisvariable gcDBKPath: ") + gcDBKPath);
    gcSYSPath = SiblingDirectory(gcDBKPath, QStringLiteral("SYS"));
    LOGGING(QStringLiteral("Setze Verzeichnisvariable gcSYSPath: ") + gcSYSPath);
    gcPRGPath = SiblingDirectory(gcDBKPath, QStringLiteral("PRG"));
    LOGGING(QStringLiteral("Setze Verzeichnisvariable gcPRGPath: ") + gcPRGPath);
    gcGFKPath = SiblingDirectory(gcDBKPath, QStringLiteral("GFK"));
    LOGGING(QStringLiteral("Setze Verzeichnisvariable gcGFKPath: ") + gcGFKPath);
    gcMNUPath = SiblingDirectory(gcDBKPath, QStringLiteral("MNU"));
    LOGGING(QStringLiteral("Setze Verzeichnisvariable gcMNUPath: ") + gcMNUPath);
    gcDGMPath = SiblingDirectory(gcDBKPath, QStringLiteral("DGM"));
    SetGlobal(QStringLiteral("CGFKPATH"), gcGFKPath);
    SetGlobal(QStringLiteral("CDBKPATH"), gcDBKPath);
    SetGlobal(QStringLiteral("CDGMPATH"), gcDGMPath);
    LOGGING(QStringLiteral("Setze Verzeichnisvariable gcDGMPath: ") + gcDGMPath);

    gpAcadWindow = nullptr;

    // Linux has no Windows directory; WINDIR names one where a user keeps the Windows
    // tree, else the home directory stands in for it.
    QString winDir = platform::sys::environmentVariable(QStringLiteral("WINDIR")).trimmed();
    if (winDir.isEmpty()) winDir = platform::fs::windowsPath(QDir::homePath());
    gcWinDir = MAKEFULLPATHNAME(winDir);

    gcStartDrive = QString(platform::fs::currentDrive()) + QStringLiteral(":\\");
    const QString current = platform::fs::currentDirectory();
    gcStartDir = QStringLiteral("\\") + current.mid(3);

    DBZAEHLER = OpenCounterTable(WorkDir());
    // Under the file lock: two workstations starting together add one "P_NR" row between them.
    if (DBZAEHLER->Used() && !SeedProjectCounter(*DBZAEHLER, WorkDir()))
        LOGGING(QStringLiteral("Zähler P_NR nicht angelegt: ") + DBZAEHLER->ErrorText());
    // A damaged counter table is kept as it is (it is never replaced by an empty one, whose
    // numbers would start again); the user learns why no new numbers can be given.
    if (!DBZAEHLER->Used()) {
        LOGGING(QStringLiteral("Zählertabelle AUTOINC nicht geöffnet: ") + DBZAEHLER->ErrorText());
        noteAtStartup(QStringLiteral("Die Zählertabelle \"%1\" kann nicht geöffnet werden:\r\n%2\r\nSie wird nicht "
                                     "ersetzt. Neue Projekte, Bilanzschemata und Objektprofile erhalten erst wieder "
                                     "Nummern, wenn sie geöffnet werden kann; bitte stellen Sie die Datei aus einer "
                                     "Datensicherung wieder her.")
                          .arg(WorkDir() + QStringLiteral("AUTOINC.DBF"), DBZAEHLER->ErrorText()));
    }
    SetGlobal(QStringLiteral("DBZAEHLER"), objectValue(std::make_shared<CounterTableObject>(DBZAEHLER)));

    SetGlobal(QStringLiteral("GOBRUSHFOCUS"), objectValue(std::make_shared<Brush>(kFocusColour)));
    SetGlobal(QStringLiteral("GOBRUSHNOTFOCUS"), objectValue(std::make_shared<Brush>(kNoFocusColour)));

    Class_HKCU registry;
    const QString editFont = EditFontChoice(registry, *OINI);
    if (editFont == u"2") {
        auto font = std::make_shared<Font>();
        font->Family(1);
        font->Height(10);
        font->Width(10);
        font->FaceName(QStringLiteral("Courier"));
        SetGlobal(QStringLiteral("EDITFONT"), objectValue(font));
    } else if (editFont == u"3") {
        auto font = std::make_shared<Font>();
        font->GetReg(&registry, kExtrasFontsKey, QStringLiteral("EditFont"));
        SetGlobal(QStringLiteral("EDITFONT"), objectValue(font));
    }
}

bool INITREGISTRY(const QString& defaultFilePath) {
    Class_HKCU registry;
    QString profile = QStringLiteral("Korvalin Marovelion 5");
    const std::pair<QString, QString> values[] = {{QStringLiteral("WorkDir"), defaultFilePath},
                                                  {QStringLiteral("StandardProfile"), profile.replace(u' ', u'_')}};
    // The AutoCAD preferences take the program directory and the profile from these values:
    // the user learns, before the shell shows, that they stay as an earlier start left them.
    QStringList failed;
    QString reason;
    for (const auto& [name, text] : values) {
        if (registry.WriteString(kRegistryRoot, name, text) == 0) continue;
        failed << u'"' + name + u'"';
        if (reason.isEmpty()) reason = registry.LastErrorText();
    }
    if (failed.isEmpty()) return true;
    noteAtStartup((failed.size() == 1
                       ? QStringLiteral("Die Einstellung %1 konnte beim Programmstart nicht gespeichert "
                                        "werden; es gilt der Wert eines früheren Starts.\r\n\r\n%2")
                       : QStringLiteral("Die Einstellungen %1 konnten beim Programmstart nicht gespeichert "
                                        "werden; es gelten die Werte eines früheren Starts.\r\n\r\n%2"))
                      .arg(failed.join(QStringLiteral(" und ")), reason));
    return false;
}

QString ReadVersionFile(const QString& windowsPath) {
    auto native = platform::fs::nativePath(windowsPath);
    if (!native) return {};
    // A FIFO or device under the file's name would hold the start for ever: regular files only.
    QFile file;
    if (platform::fs::openRegularFile(file, *native) != platform::fs::RegularFileError::None) return {};
    // The first 50 characters count, in the encoding the file's editor wrote (a byte-order
    // mark of UTF-16 or UTF-8, else Windows-1252 byte for character): read enough bytes for
    // them and a mark, so that a multi-byte character is not cut.
    const QByteArray bytes = file.read(2 + 50 * 4);
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError) return {};
    return platform::decodeTextFile(bytes).text.left(50).trimmed();
}

QString GETVERSION() { return ReadVersionFile(gcSYSPath + QStringLiteral("VERSION.DAT")); }

QString GETVER() {
    return ReadVersionFile(SiblingDirectory(WorkDir(), QStringLiteral("SYS")) + QStringLiteral("VERSION.DAT"));
}

bool RESTOREWORKPATH() {
    if (!gcStartDrive.isEmpty())
        // The drive of the start was current then: it fails only when its mapping has just been removed.
        (void)platform::fs::setCurrentDrive(gcStartDrive[0]);
    return platform::fs::setCurrentDirectory(gcStartDrive.left(2) + gcStartDir).ok();
}

void DESTROYGLOBALS() {
    gcDBKPath.clear();
    OINI.reset();
    if (DBZAEHLER) DBZAEHLER->Close();
    DBZAEHLER.reset();
    gpAcadWindow = nullptr;
    gcLanguage.clear();
    if (goLog) {
        LOGGING(QStringLiteral("Ende..."));
        LOGGING(QString(50, u'*'));
    }
    CloseProgramLog();
    FreeLanguageLibrary();
    AxitGlobal();
}

QString ReadPreference(const QString& section, const QString& key) {
    Class_HKCU registry;
    const QString value = registry.GetString(kRegistryRoot + QStringLiteral("\\Extras"), section + u'-' + key);
    if (!value.isEmpty()) return value;
    return IniFileSpec(kSettingsFileName).GetString(section, key);
}

namespace {

// The general page's settings lived in the settings file before the preferences were first
// saved; the font choice, the page's leading value, tells which of the two holds them.
bool generalPageInSettingsFile(_Class_Registry& registry) {
    return registry.GetString(kExtrasKey, QStringLiteral("Allgemein-EditFont")).isEmpty();
}

bool generalFlag(_Class_Registry& registry, const IniFileSpec& settings, const QString& key) {
    if (generalPageInSettingsFile(registry)) return settings.GetInt(QStringLiteral("Allgemein"), key) == 1;
    return registry.GetInt(kExtrasKey, QStringLiteral("Allgemein-") + key) == 1;
}

}  // namespace

bool KeepShellGeometry(_Class_Registry& registry, const IniFileSpec& settings) {
    return generalFlag(registry, settings, QStringLiteral("Größe_merken"));
}

bool ConfirmProgramEnd(_Class_Registry& registry, const IniFileSpec& settings) {
    return generalFlag(registry, settings, QStringLiteral("Beenden_Bestätigen"));
}

bool ConfirmAcadEnd(_Class_Registry& registry, const IniFileSpec& settings) {
    return generalFlag(registry, settings, QStringLiteral("ACADEnde_Bestätigen"));
}

QString EditFontChoice(_Class_Registry& registry, const IniFileSpec& settings) {
    const QString stored = registry.GetString(kExtrasKey, QStringLiteral("Allgemein-EditFont"));
    return stored.isEmpty() ? settings.GetString(QStringLiteral("Allgemein"), QStringLiteral("EditFont")) : stored;
}

bool KeepShellGeometry() {
    Class_HKCU registry;
    return KeepShellGeometry(registry, IniFileSpec(kSettingsFileName));
}

}  // namespace marovelion
