// A scratch data directory for the tests of the application, made the program's working
// directory and the current directory, as the start-up leaves them.
//
// Layout. create() lays out "<scratchDir() of the case>/<base>" afresh (one of the name left
// by an earlier step of the same case is removed first): the data directory "<base>/<dbk>"
// and the sibling directories asked for ("SYS", "USR", ...). The data directory then is the
// working directory (SetWorkDir, so WorkDir() answers its Windows form with a trailing "")
// and the current directory (platform::fs::setCurrentDirectory, which QDir::current follows).
//
// Tables. buildTables() builds table sources (tools/dbfbuild/table_source.h) into the data
// directory: sources given as text and those of the shipped tables named (data/tables/
// <name>.tbl) in one build, so that LIKE and a dictionary (ROWS DICTIONARY) see all of them.
// copyShippedTables() copies shipped tables as the build made them (DBF, FPT and CDX).
//
// Restoring. The first create() remembers the working directory and the current directory;
// the destructor (or restore()) puts both back. A test's fixture holds one as a member, so
// that its own TearDown still sees the data directory. The directories themselves stay
// until the test process ends. Failures come back as a Status with the reason.
//
// Counters. putCounterBack() sets a counter of AUTOINC.DBF back, as an older copy of the
// table put back from a backup leaves it.
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QStringList>

class dbAutoInc;

namespace marovelion::testing {

class DataDirFixture {
public:
    DataDirFixture() = default;
    DataDirFixture(const DataDirFixture&) = delete;
    DataDirFixture& operator=(const DataDirFixture&) = delete;
    ~DataDirFixture();  // restore()

    platform::Status create(const QString& base = QStringLiteral("Planung"), const QString& dbk = QStringLiteral("DBK"),
                            const QStringList& siblings = {});

    // `sources`: texts of table sources; `shipped`: names of shipped tables ("KVNT").
    platform::Status buildTables(const QStringList& sources, const QStringList& shipped = {});
    platform::Status copyShippedTables(const QStringList& names);

    // The working directory and the current directory as they were before the first create().
    void restore();

    // The installation directory and the data directory (paths of this machine), and the data
    // directory as WorkDir() answers it.
    QString root() const { return root_; }
    QString dataDir() const { return dataDir_; }
    QString windowsDataDir() const { return windowsDataDir_; }

private:
    bool saved_ = false;
    QString savedWorkDir_;
    QString savedCurrentDir_;
    QString base_;
    QString root_;
    QString dataDir_;
    QString windowsDataDir_;
};

// Puts COUNTER of the row of `key` (compared as the counter table's index does) back to `next`,
// as a copy of AUTOINC.DBF from an older backup leaves it: the program itself only ever raises
// a counter. Fails, with the reason, when the key has no row or the row cannot be written.
platform::Status putCounterBack(dbAutoInc& counters, const QString& key, qint64 next);

}  // namespace marovelion::testing
