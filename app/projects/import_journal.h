// The journal of a project import, so that an import is whole or undone whatever stops it.
//
// Before the import appends its first row it makes a journal "~KVIMP<random>.JNL" beside the
// register and holds it under an exclusive lock for as long as it runs (the lock dies with the
// process). Before each append, under the register's lock, it notes the record number the row
// will get, the project number and the name it carries, made durable before the row is
// written. A finished import, or one that took its rows back itself, removes its journal.
//
// takeBackUnfinishedImports() runs at the start and before every import: a journal whose lock
// nobody holds belongs to an import that was killed (or lost its machine); the rows it names
// are deleted from the register, the journal removed, and the user is told every project that
// was taken back, by the name the journal gives: also a row whose values never reached the
// file, and one the table's mending had already marked deleted (a row the kill caught halfway
// through its write). A journal another running import holds is left alone.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <memory>

class MyServer;

namespace marovelion {

class ImportJournal {
public:
    // Opens the journal beside the register `registerTable` (its file's directory).
    static platform::Result<std::unique_ptr<ImportJournal>> begin(MyServer& registerTable);
    ~ImportJournal();  // closes it; a journal not finished stays for the next start
    ImportJournal(const ImportJournal&) = delete;
    ImportJournal& operator=(const ImportJournal&) = delete;

    // The row about to be appended as record `recno` with project number `number` under the
    // project name `name`; on disk when this answers success.
    platform::Status note(std::uint32_t recno, qint64 number, const QString& name);
    // The import is whole (or was undone by itself): the journal goes.
    platform::Status finish();

private:
    ImportJournal(int fd, QString path);
    int fd_;
    QString path_;
};

// Takes back what the unfinished imports beside `registerTable` appended. The answer is the
// German text for the user, empty when no import was unfinished; a failure (a row that could
// not be deleted, a journal that cannot be read) keeps that journal for the next time.
platform::Result<QString> takeBackUnfinishedImports(MyServer& registerTable);

}  // namespace marovelion
