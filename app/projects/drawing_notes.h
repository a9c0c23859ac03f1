// The dated notes of a project's drawings in the drawing register (dbZeichn).
//
// For every date on which a drawing file was last changed the register holds one record with
// the note of that date, and for every drawing one record with an empty date for its general
// note. Records are found by the register's key: the project number right-aligned in 8
// characters, the upper-cased file name padded to the width of Z_NAME, and the date as
// YYYYMMDD (8 blanks for the general note), so a drawing whose name changes only in case keeps
// its records.
//
// Several workstations share the register. registerFiles checks and appends under the table
// lock, so two of them seeing the same new file add its records once; saveNote writes a note
// under the record's lock and, when another workstation saved a different note on that record
// since this one read it, keeps both texts, the stored one first. A lock that stays taken
// fails with a German text; nothing is written then.
#pragma once

#include "platform/base/result.h"
#include "platform/std/my_dir.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class MyServer;

namespace marovelion {

class DrawingNotes {
public:
    explicit DrawingNotes(MyServer& drawingRegister);

    // The key text of a drawing's record; an invalid date gives the general note's key.
    QString key(double projectNumber, const QString& drawingName, const QDate& date = {}) const;
    // The scope of one drawing's records: from the key without date to that text followed by
    // the character 255.
    QString scopeTop(double projectNumber, const QString& drawingName) const;
    QString scopeBottom(double projectNumber, const QString& drawingName) const;
    // A scope that admits no record ("XXXXXXXXXXXXXXXXXX").
    static QString emptyScope();
    // Sets the register's scope (both limits); registerFiles puts the latest one back.
    void setScope(const QString& top, const QString& bottom);

    // Adds the records missing for these ".DWG" files: one dated by the file's date, one
    // general. The register's scopes are lifted meanwhile and put back afterwards. A file whose
    // values the register refuses (a name it cannot hold) gets no record and the others go on:
    // the answer lists those files, each as "name: reason".
    platform::Result<QStringList> registerFiles(double projectNumber, const QList<MyDirEntry>& files);

    struct DatedNote {
        QDate date;
        std::uint32_t record = 0;
        bool hasNote = false;  // the note without surrounding blanks is not empty
    };
    struct History {
        std::vector<DatedNote> dated;  // in register order: ascending date
        std::optional<std::uint32_t> generalNote;
    };
    // Sets the scope to the drawing's records and reads them; the register is left after its
    // last record.
    History history(double projectNumber, const QString& drawingName);

    // The note of a record as stored now.
    platform::Result<QString> note(std::uint32_t record);
    // Writes `edited` as the note of `record`, which held `readBefore` when the user began.
    platform::Status saveNote(std::uint32_t record, const QString& readBefore, const QString& edited);

private:
    int nameWidth() const;
    platform::Status lockTable();
    platform::Status lockRecord(std::uint32_t record);
    MyServer& register_;
    std::optional<std::pair<QString, QString>> scope_;
};

}  // namespace marovelion
