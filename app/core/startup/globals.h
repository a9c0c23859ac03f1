// The process-wide values of Marovelion: its directories, the settings file, the counter
// table, and the named values it publishes in the shared store.
//
// Directory scheme: the working directory is the directory of the program file with a
// trailing "\"; its upper-cased form is the data directory (gcDBKPath, ending in "DBK\"),
// and every sibling is the data directory with each "DBK" replaced by the sibling's name.
// A data directory without "DBK" makes every sibling equal to it.
//
// Settings: registry ROOT (HKEY_CURRENT_USER kRegistryRoot) and the settings file
// "Korvalin.INI", opened by its bare name, so that the data directory as current directory
// decides where it lies. A preference edited by the preferences dialog lives in the registry
// under ROOT\Extras as "<section>-<key>"; ReadPreference() takes that value when it is not
// empty and the settings-file entry only when it is.
#pragma once

#include "app/core/common/registry_root.h"
#include "lib/global_store.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/std/ini_file_object.h"

#include <QString>

#include <memory>

class _Class_Registry;

namespace marovelion {

inline const QString kSettingsFileName = QStringLiteral("Korvalin.INI");

extern std::shared_ptr<IniFileSpec> OINI;
extern QString gcDBKPath;
extern QString gcSYSPath;
extern QString gcPRGPath;
extern QString gcGFKPath;
extern QString gcMNUPath;
extern QString gcDGMPath;  // published as CDGMPATH only
extern QString gcWinDir;
extern QString gcStartDrive;  // "Z:\"
extern QString gcStartDir;    // "\HOME\ANNA\PLANUNG\DBK"
extern std::shared_ptr<dbAutoInc> DBZAEHLER;
extern void* gpAcadWindow;

// Store entries that wrap the settings file and the counter table.
class IniFileSpecObject : public GlobalObject {
public:
    explicit IniFileSpecObject(std::shared_ptr<IniFileSpec> ini) : ini(std::move(ini)) {}
    QString ClassName() const override { return QStringLiteral("INIFILESPEC"); }
    void Destroy() override {}
    std::shared_ptr<IniFileSpec> ini;
};
class CounterTableObject : public GlobalObject {
public:
    explicit CounterTableObject(std::shared_ptr<dbAutoInc> table) : table(std::move(table)) {}
    QString ClassName() const override { return QStringLiteral("DBAUTOINC"); }
    void Destroy() override {}
    std::shared_ptr<dbAutoInc> table;
};

// The working directory: the program's directory as the system spells it, with a trailing
// "\" (the application's default file path). Tests and the start-up may set it.
QString WorkDir();
void SetWorkDir(const QString& windowsDirectory);

// Every "DBK" of the (already upper-cased) data directory replaced by `sibling`.
QString SiblingDirectory(const QString& dataDirectory, const QString& sibling);

// Sets every value above and the named values OINI, CGFKPATH, CDBKPATH, CDGMPATH,
// DBZAEHLER, GOBRUSHFOCUS, GOBRUSHNOTFOCUS and (edit-font setting "2" or "3") EDITFONT; opens
// the program log first when the settings file switches it on, and logs the six directories.
void INITGLOBALS();

// Writes ROOT "WorkDir" = `defaultFilePath` and ROOT "StandardProfile" = Korvalin_Marovelion_5;
// answers whether both writes succeeded. A value that could not be written is noted for the
// start's notices (startup_notices.h), with the registry's reason.
bool INITREGISTRY(const QString& defaultFilePath);

// The first 50 characters of VERSION.DAT in gcSYSPath (Windows-1252, or UTF-8 / UTF-16 as a
// byte-order mark tells), trimmed; empty when it does not open.
QString GETVERSION();
// The same, with the SYS directory made from the working directory as it is spelled.
QString GETVER();
// The version text of a given VERSION.DAT; empty when it is no regular file.
QString ReadVersionFile(const QString& windowsPath);

// Makes gcStartDrive and then gcStartDir current again; TRUE when the directory change
// succeeded.
bool RESTOREWORKPATH();

// Releases what INITGLOBALS set and empties the named-value store.
void DESTROYGLOBALS();

// A preference: registry ROOT\Extras "<section>-<key>" when not empty, else the settings
// file's [section] key (empty when neither has it).
QString ReadPreference(const QString& section, const QString& key);

// "Fenstergröße und -position merken", as the preferences page shows it and the shell's end
// keeps it: the number ROOT\Extras "Allgemein-Größe_merken" (1 = keep) once the preferences were
// saved (their leading value "Allgemein-EditFont" is not empty), and before that the settings
// file's [Allgemein] "Größe_merken". The second form reads the given registry and file.
bool KeepShellGeometry();
bool KeepShellGeometry(_Class_Registry& registry, const IniFileSpec& settings);

// The other settings of the general page, each read here only, by the rule above: the page
// shows them and the program keeps to them.
// "Programmende bestätigen": "Allgemein-Beenden_Bestätigen" is 1, before the first save the
// settings file's [Allgemein] "Beenden_Bestätigen" is 1.
bool ConfirmProgramEnd(_Class_Registry& registry, const IniFileSpec& settings);
// "Schließen von AutoCAD Map bestätigen": "Allgemein-ACADEnde_Bestätigen", before the first save
// [Allgemein] "ACADEnde_Bestätigen", each 1.
bool ConfirmAcadEnd(_Class_Registry& registry, const IniFileSpec& settings);
// The font of the input fields: "Allgemein-EditFont" when it is not empty, else [Allgemein]
// "EditFont" ("1" the default font, "2" Courier, "3" the custom font; anything else counts as
// the default font).
QString EditFontChoice(_Class_Registry& registry, const IniFileSpec& settings);

}  // namespace marovelion
