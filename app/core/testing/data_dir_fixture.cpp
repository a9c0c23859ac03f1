/*
 * Gives a test its own installation directory, fills it with tables and points the process's work
 * directory and current directory at it. create() has to come first: both table methods refuse
 * while no data directory is set, and restore() acts only on what create() saved. The two
 * directories are process-wide state, so they are put back at the latest when the fixture is
 * destroyed. A separate helper resets one counter in a counter table that is already open.
 */
#include "app/core/testing/data_dir_fixture.h"

#include "app/core/startup/globals.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/functions.h"
#include "tools/dbfbuild/table_builder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <vector>

namespace marovelion::testing {

using platform::Status;

DataDirFixture::~DataDirFixture() { restore(); }

Status DataDirFixture::create(const QString& base, const QString& dbk, const QStringList& siblings) {
    // Must precede the removal below: with an empty base, root_ would be the scratch directory
    // itself and everything in it would be deleted.
    if (base.isEmpty() || dbk.isEmpty())
        return Status::failure(QStringLiteral("Installations- und Datenverzeichnis brauchen einen Namen"));
    base_ = base;
    root_ = testing_env::scratchDir() + u'/' + base;
    dataDir_ = root_ + u'/' + dbk;
    if (!QDir(root_).removeRecursively())
        return Status::failure(QStringLiteral("Das Verzeichnis %1 lässt sich nicht leeren").arg(root_));
    for (const QString& dir : QStringList(dbk) + siblings) {
        const QString path = root_ + u'/' + dir;
        if (!QDir().mkpath(path))
            return Status::failure(QStringLiteral("Das Verzeichnis %1 lässt sich nicht anlegen").arg(path));
    }
    // Only the first create() saves. A second one would otherwise record the fixture's own
    // directory as the one to return to.
    if (!saved_) {
        savedWorkDir_ = WorkDir();
        savedCurrentDir_ = platform::fs::currentDirectory();
        saved_ = true;
    }
    SetWorkDir(platform::fs::windowsPath(dataDir_));
    windowsDataDir_ = WorkDir();
    return platform::fs::setCurrentDirectory(windowsDataDir_);
}

Status DataDirFixture::buildTables(const QStringList& sources, const QStringList& shipped) {
    if (dataDir_.isEmpty()) return Status::failure(QStringLiteral("Erst create(), dann die Tabellen"));
    // The texts become files beside the installation, so that a message names source and line.
    const QString textDir = testing_env::scratchDir() + u'/' + base_ + QStringLiteral("-tables");
    QDir(textDir).removeRecursively();
    std::vector<QString> files;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString file = textDir + QStringLiteral("/source%1.tbl").arg(i + 1);
        if (!testing_env::writeFile(file, sources[i].toUtf8()))
            return Status::failure(QStringLiteral("Die Quelle %1 lässt sich nicht schreiben").arg(file));
        files.push_back(file);
    }
    // Shipped tables follow the test's own in one list: one source and "INDEX" give source1.tbl,
    // then INDEX.tbl, both built in a single call.
    for (const QString& name : shipped)
        files.push_back(testing_env::sourceDir() + QStringLiteral("/data/tables/") + name + QStringLiteral(".tbl"));
    return dbfbuild::buildFiles(files, dataDir_);
}

Status DataDirFixture::copyShippedTables(const QStringList& names) {
    if (dataDir_.isEmpty()) return Status::failure(QStringLiteral("Erst create(), dann die Tabellen"));
    const QString from = QStringLiteral(KV_SHIPPED_TABLES_DIR);
    for (const QString& name : names) {
        // Only the DBF is required. A missing FPT or CDX is skipped below, since a table without
        // memos or index has none.
        if (!QFile::exists(from + u'/' + name + QStringLiteral(".DBF")))
            return Status::failure(QStringLiteral("Die Tabelle %1 ist nicht unter %2 gebaut").arg(name, from));
        for (const QString& extension : {QStringLiteral(".DBF"), QStringLiteral(".FPT"), QStringLiteral(".CDX")}) {
            const QString source = from + u'/' + name + extension;
            const QString target = dataDir_ + u'/' + name + extension;
            if (!QFile::exists(source)) continue;
            // QFile::copy() does not overwrite, so an existing target has to go first.
            QFile::remove(target);
            if (!QFile::copy(source, target))
                return Status::failure(QStringLiteral("%1 lässt sich nicht nach %2 kopieren").arg(source, dataDir_));
        }
    }
    return {};
}

void DataDirFixture::restore() {
    if (!saved_) return;
    // Cleared at once, so the destructor does nothing after an explicit restore().
    saved_ = false;
    SetWorkDir({});
    // The saved path is set only when an empty one does not already yield it.
    if (WorkDir() != savedWorkDir_) SetWorkDir(savedWorkDir_);
    const Status back = platform::fs::setCurrentDirectory(savedCurrentDir_);
    // The destructor cannot return a status, so the failure is reported to the running test.
    if (!back.ok()) ADD_FAILURE() << "the current directory is not restored: " << back.message().toStdString();
}

platform::Status putCounterBack(dbAutoInc& counters, const QString& key, qint64 next) {
    if (!counters.Used()) return platform::Status::failure(counters.ErrorText());
    // The key is trimmed and upper-cased before the exact search: " proj " looks for "PROJ".
    if (!counters.SeekExact(platform::xbase::Value(platform::xbase::Upper(key.trimmed()))))
        return platform::Status::failure(QStringLiteral("Kein Zähler ") + key);
    const std::uint32_t rec = counters.RecNo();
    // Nothing else holds the test's own table.
    if (!counters.RLock(rec)) return platform::Status::failure(counters.ErrorText());
    // The record is locked by now. The steps run in this order and stop at the first that fails,
    // so the error text is read right after that step.
    if (!counters.FieldPut("COUNTER", platform::xbase::Value(next)) || !counters.SaveRecord() || !counters.Commit())
        return platform::Status::failure(counters.ErrorText());
    return platform::Status::success();
}

}  // namespace marovelion::testing
