// The program log: one line per event in "<computer name>.LOG", when logging is on.
//
// The log is opened at start (OpenProgramLog) in the current directory, in append mode, so
// one file collects the runs of one workstation, and closed at shutdown. Each line is the
// log file's date-and-time stamp, the computer name, a tab and the text. Lines written
// while the log is closed are dropped.
#pragma once

#include "platform/std/log_file.h"

#include <QString>

#include <memory>

class IniFileSpec;

namespace marovelion {

// TRUE when the settings entry [System] "Logging" is 1, read once at start.
extern bool glLogging;
// The log, present only while it is open.
extern std::unique_ptr<MV_LogFile> goLog;
// The workstation's name, set at start; it names the log file and starts every line.
extern QString gcComputerName;

// Whether the settings file switches logging on ([System] "Logging" is 1).
bool LoggingSwitchedOn(const IniFileSpec& ini);

// Sets glLogging and, when it is on, opens goLog on gcComputerName + ".LOG" for appending.
void OpenProgramLog(bool logging);
// Closes goLog; later lines are dropped.
void CloseProgramLog();

// Writes one line (computer name, tab, text) when the log is open; otherwise does nothing.
void LOGGING(const QString& text);

}  // namespace marovelion
