// dbObjVerw: the catalogue table of an object profile, one row a designation (the catalogue
// record). Every catalogue window opens one; the designation server and the Topobase link open
// their own. This header is what the catalogue publishes of its table to other subsystems: the
// record's structure, the code grammar and the defaults of a new record come with the class.
//
// Created without arguments it opens the table of the current object profile (GetCurrentProfile,
// in the current directory, which is the data directory while the program runs) shared; with a
// file, that table. Afterwards the order is the tag CODE_NR (UPPER(CODE_NR)) and the first
// record is current. A production index that lacks CODE_NR is rebuilt on open; when the table
// has the field ALT_CODE and its index lacks the tag alt_code, CheckIndex adds it. A table that
// cannot be opened (no current profile, a missing file) gives an object whose Used() is FALSE
// and whose ErrorText() says why in German.
//
// Look-ups by code: SeekCode compares whole codes (trimmed, upper-cased; a stored code that only
// begins with the sought one is not found), which is what every command acting on one
// designation needs. Seek keeps the xBase prefix rule for the places that mean a prefix.
//
// Changes follow the table convention of MyServer: FieldPut into the record buffer, then
// SaveRecord (or Commit) under the record lock; Delete runs under a file lock the caller takes.
#pragma once

#include "platform/mvserver/my_server.h"
#include "platform/mvserver/name_claim.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace marovelion {

class dbObjVerw : public MyServer {
public:
    dbObjVerw();
    explicit dbObjVerw(const QString& file, bool shared = true, bool readOnly = false);

    // The window (or other object) the table belongs to; the table does not own it.
    QObject* Owner() const { return owner_; }
    void setOwner(QObject* owner) { owner_ = owner; }

    // Makes sure the tags the catalogue relies on exist (CODE_NR always, alt_code when the table
    // has ALT_CODE) and sets the order CODE_NR; FALSE when a tag could not be built.
    bool CheckIndex();

    // Positions on the designation whose code, trimmed and upper-cased, equals `code` trimmed
    // and upper-cased; FALSE (and the pointer at the end) otherwise, also for an empty code.
    bool SeekCode(const QString& code);

    // Whether `code`, trimmed, can be stored whole in this table's CODE_NR: no longer than the
    // field and every character in the table's code page. A code that does not fit would be
    // sought whole, not found, and then stored cut beside the designation that has the cut code.
    // The failure's text names the field's width. An empty code (blanks only) is refused too.
    platform::Status CodeFits(const QString& code) const { return CodeFits(*this, code); }
    // The same for any table of the record's structure (the master table's window has its own).
    static platform::Status CodeFits(const MyServer& table, const QString& code);

    // A code names one designation: compared as the tag CODE_NR holds it, and claimed under the
    // table's lock when it is stored (platform::mvserver::claimName), so that two workstations
    // choosing one code at once make one row. The texts name the code that is held and the
    // lock that stayed held by another workstation.
    static const platform::mvserver::NameRule& CodeRule();
    static platform::mvserver::NameClaimTexts CodeClaimTexts(const QString& code);

    // A code as every entry stores it (new, change, copy, archive import, profile join): without
    // leading or trailing blanks, so that SeekCode and the order find it. A code stored with a
    // leading blank would sort apart and be sought in vain, and the next entry would duplicate it.
    static QString StoredCode(const QString& code);

    // The code of the current record, trimmed; empty at the end of the table.
    QString CurrentCode() const;

    // The base name of the table file, without directory and extension (such as "KVNT0000").
    QString TableName() const;

    // SETDEFAULTS: the values of a new record that is neither a copy nor an import, written into
    // the current (freshly appended) record; every other field stays blank.
    bool SetDefaults();

    // The record's structure: the fields of the master table KVNT and of every profile table.
    static platform::xbase::Structure RecordStructure();
    // The code grammar: a group heading is five characters with "000" at 3-5, a sub-heading
    // five with "00" at 4-5 that is no group heading.
    static bool IsGroupHeading(const QString& code);
    static bool IsSubHeading(const QString& code);
    // A code as it is looked up: trimmed and upper-cased.
    static QString LookupCode(const QString& code);
    // A yes/no field reads as yes only when it holds exactly "1".
    static bool IsYes(const QString& flag);
    // An AutoCAD colour index as the record stores it: three wide, right-aligned ("  7").
    static QString ColourIndexText(int index);

private:
    // noProfile: the object was asked for the current profile and there is none.
    void init(bool noProfile);
    QPointer<QObject> owner_;
};

}  // namespace marovelion
