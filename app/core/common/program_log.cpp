/*
 * Keeps one log object, whose presence is the switch LOGGING looks at. gcComputerName must be set
 * before OpenProgramLog, which builds the file name from it.
 */
#include "app/core/common/program_log.h"

#include "platform/std/ini_file_object.h"

namespace marovelion {

bool glLogging = false;
std::unique_ptr<MV_LogFile> goLog;
QString gcComputerName;

bool LoggingSwitchedOn(const IniFileSpec& ini) {
    return ini.GetInt(QStringLiteral("System"), QStringLiteral("Logging")) == 1;
}

void OpenProgramLog(bool logging) {
    glLogging = logging;
    // An open log is closed first, even when logging is now off.
    CloseProgramLog();
    if (glLogging) goLog = std::make_unique<MV_LogFile>(gcComputerName + QStringLiteral(".LOG"), true);
}

void CloseProgramLog() {
    if (goLog) goLog->Close();
    goLog.reset();
}

void LOGGING(const QString& text) {
    if (goLog) goLog->WriteDateTime(gcComputerName + u'\t' + text);
}

}  // namespace marovelion
