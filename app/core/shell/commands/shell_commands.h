// The shell's commands of laws, help, support and information, outside programs, the
// structure print and the memory figures.
//
// Each command runs without arguments on the GUI thread and keeps no state between calls;
// failures are reported only in the boxes named below, programs that cannot be started give
// no message. RegisterShellCommands() enters them into the shell's command dispatch; whoever
// makes the shell calls it first.
//
// Directories: the working directory (WorkDir(), ending in "DBK\") and its siblings, formed
// by replacing every "DBK" in it (letter case counts). The law texts look in the SYS
// directory of the upper-cased working directory; the DDE help and the support hints use the
// working directory as it is spelled.
//
// Help files (.CHM, .HLP) open in the program's help windows (help_viewer.h); a help file is
// there when the file is, or its HTML form (a folder of the file's base name beside it). Every
// other file and every address goes to the desktop's opener (app/core/common/desktop_open.h).
//
// Settings (registry ROOT\Extras "Internet-<key>", else Korvalin.INI [Internet] <key>):
//   Homepage     the product home page (default kDefaultHomepage)
//   SupportEmail the support address (default kDefaultSupportEmail)
#pragma once

#include "app/core/shell/shell_command.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

namespace marovelion {

class MYSHELLWINDOW;

inline const QString kDefaultHomepage = QStringLiteral("https://www.veldrak.de/korvalin/");
inline const QString kDefaultSupportEmail = QStringLiteral("support@veldrak.de");

// Enters every command of this group into MYSHELLWINDOW's dispatch, and the members that take
// arguments (SHOWGESETZE, CHKSYSTEMPATHS, SHOWHELP) into the shell's automation object (once per
// process). A shell made before has neither.
void RegisterShellCommands();
// The command names entered by RegisterShellCommands().
QStringList ShellCommandGroup();

// --- Laws and help (shell_commands_help.cpp) ------------------------------------------------

// One law text: the command, its two help files (newer first), the caption and the message of
// the box shown when neither is there, and its item of the shell's menu (none for a law reached
// by name only). Each is a command of the shell's table, reached by automation clients too.
struct LawText {
    QString command;
    QString chm;
    QString hlp;
    QString caption;
    QString message;
    ShellMenuItem item = {};
};
const std::vector<LawText>& LawTexts();

// The upper-cased working directory with "DBK" replaced by "SYS".
QString LawSysDirectory();
// Whether a help file (Windows path) is there: the file itself or its HTML form.
bool HelpFileThere(const QString& windowsPath);

// Opens the law text of `law` (GESETZEBAUGB, ...): the .CHM file, else the .HLP file, else
// the information box naming the SYS directory.
void ShowLawText(const LawText& law);

// SHOWGESETZE: opens a file of the SYS directory; a name without an extension of three
// letters gets ".CHM" or ".HLP" when such a file is there. Answers the system's result of an
// open request: greater than 32 when opened, 2 when the file is not there, 5 (refused and
// logged) when the name is no bare file name: a folder part (a backslash or "/"), a drive, "." or "..".
int SHOWGESETZE(const QString& fileName);

// SHOWHELP: opens the help file `helpFile` (".HLP" added when it has no extension) of
// `directory` in a help window. True when it was opened; false (logged) when `helpFile` is no
// bare file name (as SHOWGESETZE tells) or names no help file (.HLP, .CHM).
bool SHOWHELP(const QString& directory, const QString& helpFile);

// KVNTDDEHLP: the DDE help of the HLP directory, or the box "DDE-Hilfe".
void KVNTDDEHLP();

// --- Support and information ------------------------------------------------------------

// The text of the support-hints box.
QString SupportHintsText();
// "mailto:" + address + "?subject=Support-Anfrage&body=Ich habe eine Frage zu Korvalin
// Marovelion 5 Version: " + version, as one text.
QString SupportMailText(const QString& address, const QString& version);
// The same address as handed to the mail program: subject and body percent-encoded, so that
// no character of the version text or the address adds a header or a field of its own.
QString SupportMailAddress(const QString& address, const QString& version);
QString HomepageSetting();
QString SupportEmailSetting();

// The homepage and the support mail go to the desktop; where it names no program for them (no
// browser, no mail program) a box says so and gives the address (NoBrowserText, NoMailProgramText).
void GOWWW();
void MAILTOSUPPORT(MYSHELLWINDOW& shell);
QString NoBrowserText(const QString& address);
QString NoMailProgramText(const QString& address);
void ONLINEUPDATE(MYSHELLWINDOW& shell);
void PRINTKVNTSTRUCTURE(MYSHELLWINDOW& shell);

// --- Preferences --------------------------------------------------------------------------

// EXTRASVERZEICHNISSE: the working directory becomes current, then the preferences dialog.
void EXTRASVERZEICHNISSE(MYSHELLWINDOW& shell);
// CHKSYSTEMPATHS: the preferences dialog when KORVALIN.INI of the working directory has no
// [Verzeichnisse] AutoCAD. Answers 0.
int CHKSYSTEMPATHS(MYSHELLWINDOW& shell);

// --- Outside programs (shell_commands_programs.cpp) ---------------------------------------

// ANWENDUNGEN_SICAD: the command line of [Verzeichnisse] SICAD, split into program and
// arguments as a command line is (quotes group blanks) and started without a shell.
void ANWENDUNGEN_SICAD();
// The program and arguments of a command line; empty when it names no program.
QStringList SplitCommandLine(const QString& commandLine);
// EXPLORER and DATEIMANAGER: the desktop's file manager on the working directory.
void EXPLORER();
void DATEIMANAGER();
void ANWENDUNGEN_EDBS(MYSHELLWINDOW& shell);
// PUNKTIMPORT: binds or starts "VRPOINTS.APPLICATION"; the warning box when both fail.
void PUNKTIMPORT(MYSHELLWINDOW& shell);

// --- Memory figures (shell_commands_memory.cpp) -------------------------------------------

// "15." + date of PRG\KVNT14.ARX + "." + date of DBK\KVNT14.EXE, each as ddmmyyyy or "000".
QString BuildText(const QString& prgPath, const QString& dbkPath);

// The figures of the program's heap (the C library's allocator).
struct DynamicMemory {
    std::uint64_t free = 0;          // free bytes the heap holds
    std::uint64_t largestBlock = 0;  // the free space at the top of the heap, in one piece
    std::uint64_t used = 0;          // bytes in use, mapped blocks included
};
DynamicMemory DynamicMemoryFigures();
// Hands the heap's free memory back to the system.
void CollectDynamicMemory();
QString MemoryText(const QString& buildText, const DynamicMemory& memory);
void SHOWMEMORY(MYSHELLWINDOW& shell);

}  // namespace marovelion
