#include "app/core/startup/reorganisation.h"

#include "app/core/startup/globals.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/std/my_dir.h"

#include <QFile>

#include <algorithm>

namespace marovelion {

namespace {

const QString kReorgFile = QStringLiteral("REORG.TXT");

QString installationDirectory() {
    return WorkDir().toUpper().replace(QStringLiteral("DBK\\"), QString());
}

bool staysInside(const QString& mask) {
    if (mask.startsWith(u'\\') || mask.startsWith(u'/') || (mask.size() > 1 && mask[1] == u':'))
        return false;
    const QStringList parts = QString(mask).replace(u'/', u'\\').split(u'\\');
    return !parts.contains(QStringLiteral(".."));
}

void deleteMatching(const QString& directory, const QString& mask) {
    for (const MyDirEntry& entry : MyDir(directory + mask))
        (void)platform::fs::deleteFile(directory + entry.name);
}

}  // namespace

bool WriteReorgRequest() {
    auto path = platform::fs::nativePath(WorkDir() + kReorgFile);
    if (!path)
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray content = "DBK\\*.NTX\r\nDBK\\*.CDX\r\n";
    return file.write(content) == content.size() && file.flush();
}

void CHKREORG() {
    const QString request = WorkDir() + kReorgFile;
    if (!platform::fs::exists(request))
        return;
    QByteArray content;
    if (auto path = platform::fs::nativePath(request)) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly))
            content = file.readAll();
    }
    const QString install = installationDirectory();
    for (const QString& raw : QString::fromLatin1(content).split(QStringLiteral("\r\n"))) {
        QString line = raw;
        while (!line.isEmpty() && line[0] == u' ')
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(u';') || !staysInside(line))
            continue;
        deleteMatching(install + platform::fs::directoryPart(line), platform::fs::fileNamePart(line));
    }
    (void)platform::fs::deleteFile(request);

    const QString projects = WorkDir() + QStringLiteral("PROJEKTE.DBF");
    if (!platform::fs::exists(projects))
        return;
    // The request has usually just deleted PROJEKTE.CDX, so the number order may be gone: the
    // highest number comes from a pass over the records, which needs no index. A project only
    // marked deleted keeps its number (its drawing rows stay), so every record counts.
    double lastNumber = 0;
    {
        MyServer table(projects, true, false, QStringLiteral("DBFCDX"));
        if (!table.Used())
            return;
        table.SetOrder(0);
        const std::uint32_t count = table.RecCount();
        for (std::uint32_t recno = 1; recno <= count && table.GoTo(recno) && !table.EoF(); ++recno)
            lastNumber = std::max(lastNumber, table.FieldGet("P_NR").numberValue());
        table.Close();
    }
    dbAutoInc counter(WorkDir() + QStringLiteral("AUTOINC.DBF"));
    if (counter.Used() && counter.SeekExact(platform::xbase::Value(QStringLiteral("P_NR"))) && counter.RLock()) {
        // The counter never goes back: a number it gave out may belong to a project that is gone
        // from the table but not from the drawings and result tables that carry it.
        const qint64 next = std::max(static_cast<qint64>(counter.FieldGet("COUNTER").numberValue()),
                                     static_cast<qint64>(lastNumber) + 1);
        counter.FieldPut("COUNTER", platform::xbase::Value(next));
        counter.SaveRecord();
        counter.Commit();
        counter.Unlock();
    }
    counter.Close();
}

bool EXTRASREORGANISATION(const ReorganisationShell& shell) {
    using namespace platform::gui;
    const int answer = ModalSeam::instance().messageBox(
        shell.window, QStringLiteral("Datenreorganisation"),
        QStringLiteral("Das Programm muß nach der Reorganisation neu gestartet werden!\r\n"
                       "Wollen Sie die Reorganisation jetzt durchführen?"),
        MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    if (answer != IDYES)
        return false;
    const auto status = [&](const QString& text) {
        if (shell.statusText)
            shell.statusText(text);
    };
    for (const char* mask : {"*.NTX", "*.CDX"}) {
        for (const MyDirEntry& entry : MyDir(WorkDir() + QString::fromLatin1(mask))) {
            status(QStringLiteral("Lösche Indexdatei ") + entry.name);
            (void)platform::fs::deleteFile(WorkDir() + entry.name);
        }
    }
    if (shell.checkProjectTable)
        shell.checkProjectTable();
    ModalSeam::instance().beep(0);
    (void)WriteReorgRequest();
    status(QString());
    InfoBox(shell.window, QStringLiteral("Datenreorganisation"),
            QStringLiteral("Reorganisation abgeschlossen, das Programm wird beendet!"));
    if (shell.endWithoutQuestion)
        shell.endWithoutQuestion();
    return true;
}

}  // namespace marovelion
