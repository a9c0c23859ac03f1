// Tables for automation clients: creating a table from a field list and the table object
// handed to a client.
//
// CREATEDB(file, fields): fields is "name-type-length-decimals;..." (automation_table_values.h:
// a length or decimals part that does not start with a number counts as 0); a file name
// without extension is the table's ".DBF". The table is created with the engine's creation
// operation (DBF, FPT for memo fields, no index); a table of that name is replaced only while
// it holds no records and nobody has it open: one that holds records stays whole. Answers 1
// when created; 0 when an entry has fewer than four parts or the engine refuses the structure
// or the file (the application object has no ERRORTEXT; nothing is logged).
//
// ERRORTEXT of a table object tells what the last call did: every other member starts with a
// clear last error (a table that could not be opened keeps why), and a member that refuses or
// fails leaves its reason there: CREATEFROMDIC (no description, a table that holds records or
// that another has open), CHKSTRUCFROMDIC, CHKINDEXFROMDIC (no index listed, an order that
// cannot be made) and a malformed call as well as the table class's own failures.
//
// MYCOMDBSERVER is a MyServer (opened shared, read-write, "DBFCDX") that is also an automation
// object: every member of the table class is reachable by name (fields, positioning, seeks,
// LOCATE, orders, filters and scopes, record changes, locks, APPENDDB and COPYDB, DBSTRUCT as
// arrays {name, type, length, decimals}, CLOSE), and so are the members the program adds to
// every table object (RECCOUNT, CREATEFROMDIC, GETNEWFIELDS, CHKSTRUCFROMDIC,
// CHKINDEXFROMDIC). The object lives for its client: CLOSE ends it, and so does the client's
// Release on the object's path or its leaving the bus. CLOSE first stores what the client put
// into the current record; a store that fails, and a record that holds a refused put (which is
// not stored: COMMIT stores the values the table took, REFRESH drops them), answer FALSE and
// leave the table open, ERRORTEXT telling why. A Release or the client's leaving stores nothing of it.
// FIELDPUT and FIELDGET convert so that a client without date or logical types reaches every
// field: a date field takes a text "dd.mm.yyyy" (an empty text gives the empty date, a text that is
// no date is refused as below) and answers that form ("  .  .    " for the empty date); a logical field takes TRUE for
// exactly the text "1" (or the number 1, or a logical TRUE) and FALSE for anything else, and answers "1" or "0". Other
// fields pass values through unchanged. FIELDPUT answers the table object itself, also when the table refuses the value
// (a text longer than its field or with a character Windows-1252 cannot store, a number its field cannot show, a value
// of another type): the field then keeps the value it had, ERRORTEXT tells why, and the program log gets the
// line "ActiveX-Anfrage: FIELDPUT <field> abgelehnt: <reason>".
#pragma once

#include "platform/com/automation_object.h"
#include "platform/mvserver/my_server.h"

#include <QString>

namespace marovelion {

int CREATEDB(const QString& file, const QString& fieldList);

class MYCOMDBSERVER : public platform::com::AutomationObject, public MyServer {
    Q_OBJECT
public:
    explicit MYCOMDBSERVER(const QString& file, QObject* parent = nullptr);
    ~MYCOMDBSERVER() override;

    // Every member but ERRORTEXT starts with a clear last error (see above).
    platform::Result<platform::com::Variant> invoke(platform::com::CallContext& call) override;

    // The converted access described above (automation_table_values.h).
    platform::com::Variant ComFieldGet(const FieldRef& field) const;
    bool ComFieldPut(const FieldRef& field, const platform::com::Variant& value);

private:
    void addMembers();
    void addFieldMembers();
    void addPositionMembers();
    void addOrderMembers();
    void addFileMembers();
    void addDictionaryMembers();
    void addPlainMembers();
};

}  // namespace marovelion
