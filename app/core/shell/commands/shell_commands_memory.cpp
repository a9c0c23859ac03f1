/*
 * Builds the memory box from the dates of two program files and from the heap's figures as the C
 * library's allocator reports them. SHOWMEMORY takes the directories from the globals gcPRGPath
 * and gcDBKPath, shows build text and figures in one box, and then gives free heap memory back to
 * the system.
 */
#include "app/core/shell/commands/shell_commands.h"

#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"

#include <QDateTime>
#include <QFileInfo>

#include <malloc.h>

namespace marovelion {

namespace {

// The date of the one file of that name as ddmmyyyy, or "000".
QString fileDate(const QString& directory, const QString& name) {
    const auto native = platform::fs::nativePath(platform::fs::withTrailingBackslash(directory) + name);
    if (!native.ok()) return QStringLiteral("000");
    const QFileInfo info(native.value());
    if (!info.isFile()) return QStringLiteral("000");
    // The dots are cut after formatting: 7 April 2003 becomes 07.04.2003 and then 07042003.
    return info.lastModified().date().toString(QStringLiteral("dd.MM.yyyy")).remove(u'.');
}

}  // namespace

QString BuildText(const QString& prgPath, const QString& dbkPath) {
    return QStringLiteral("15.") + fileDate(prgPath, QStringLiteral("KVNT14.ARX")) + u'.' +
           fileDate(dbkPath, QStringLiteral("KVNT14.EXE"));
}

DynamicMemory DynamicMemoryFigures() {
    const struct mallinfo2 info = mallinfo2();
    DynamicMemory memory;
    memory.free = info.fordblks;
    memory.largestBlock = info.keepcost;
    // uordblks leaves out blocks the allocator maps on their own, so hblkhd is added to count
    // large allocations as used.
    memory.used = info.uordblks + info.hblkhd;
    return memory;
}

void CollectDynamicMemory() { malloc_trim(0); }

QString MemoryText(const QString& buildText, const DynamicMemory& memory) {
    return QStringLiteral("Korvalin Marovelion 5 (interner Build: ") + buildText + QStringLiteral(")\r\n") +
           QStringLiteral("Freier dynamischer Speicher: ") + QString::number(memory.free) + QStringLiteral("\r\n") +
           QStringLiteral("Größter zusammenhängender Speicherblock: ") + QString::number(memory.largestBlock) +
           QStringLiteral("\r\n") + QStringLiteral("Benutzter dynamischer Speicher: ") + QString::number(memory.used);
}

void SHOWMEMORY(MYSHELLWINDOW& shell) {
    const QString build = BuildText(gcPRGPath, gcDBKPath);
    platform::gui::InfoBox(&shell, QStringLiteral("Speicherinformationen"), MemoryText(build, DynamicMemoryFigures()));
    // The trim comes after the figures are read, so the box shows the heap as it was before it.
    CollectDynamicMemory();
}

}  // namespace marovelion
