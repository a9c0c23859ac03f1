/*
 * Finds or appends the row of one drawing object, fills and saves it, and in a second pass gives
 * the rows their running numbers. Both functions work on an open table that the caller owns, and
 * report a failure with the table's own error text. Writing switches to the order OBJ_ID for its
 * search and goes back to CODE_NR, the order the numbering afterwards relies on.
 */
#include "app/projects/result_table_rows.h"

#include "platform/mvserver/my_server.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/seek_key.h"
#include "platform/xbase/value.h"

namespace marovelion {

using platform::Status;
using platform::xbase::Value;

namespace {
const QString kCode = QStringLiteral("CODE_NR");
const QString kObject = QStringLiteral("OBJ_ID");
}  // namespace

Status writeResultRow(MyServer& t, MyServer* designations, const ResultRow& row) {
    const int objectPos = t.FieldPos(kObject);
    if (objectPos > 0) {
        // FieldPos counts from 1 and the structure list from 0, so field 3 is element 2. The check
        // stands before the order change, the seek and the append, so a refusal returns with the
        // table untouched.
        const Status fits = platform::xbase::valueFits(t.DbStruct()[size_t(objectPos - 1)], Value(row.objectId));
        if (!fits.ok()) return fits;
    }
    t.SetOrder(kObject);
    if (!t.SeekExact(Value(platform::xbase::SeekKey(row.objectId))))
        if (!t.Append()) {
            t.SetOrder(kCode);
            return Status::failure(t.ErrorText());
        }
    static const char* const values[] = {"WERT1", "WERT2", "WERT3"};
    bool put = t.FieldPut(kCode, Value(row.code)) && t.FieldPut(QStringLiteral("BEZEICHN"), Value(row.description)) &&
               t.FieldPut(QStringLiteral("FLAECHE"),
                          Value::number(row.value, t.FieldGet(QStringLiteral("FLAECHE")).decimals())) &&
               t.FieldPut(kObject, Value(row.objectId));
    for (int i = 0; put && i < 3; ++i) {
        double v = 0;
        if (row.values[i])
            v = *row.values[i];
        else if (designations && designations->Used())
            v = designations->SeekExact(Value(platform::xbase::SeekKey(row.code)))
                    ? designations->FieldGet(QString::fromLatin1(values[i])).numberValue()
                    : -1;
        put = t.FieldPut(QString::fromLatin1(values[i]), Value::number(v, 0));
    }
    put = put && t.FieldPut(QStringLiteral("TYPUS"), Value(row.kind.value_or(QString()))) &&
          t.FieldPut(QStringLiteral("ANZAHL"), Value::number(row.count.value_or(0), 2));
    const bool saved = put && t.SaveRecord();
    // Read before Refresh and SetOrder, so that the text returned is the one the failed put or
    // save left.
    const QString why = t.ErrorText();
    if (!saved) t.Refresh();
    t.SetOrder(kCode);
    return saved ? Status() : Status::failure(why);
}

Status numberResultRows(MyServer& t, qint64* numbered) {
    qint64 n = 0;
    Status result;
    // The walk takes the rows in whatever order is active, so CODE_NR has to be set on entry.
    for (RecordWalk walk(t, RecordWalk::FromTop); walk.more(); walk.next()) {
        if (!t.FieldPut(QStringLiteral("LFD_NUM"), Value::number(double(n + 1), 0)) || !t.SaveRecord()) {
            result = Status::failure(t.ErrorText());
            t.Refresh();
            break;
        }
        ++n;
    }
    if (numbered) *numbered = n;
    return result;
}

}  // namespace marovelion
