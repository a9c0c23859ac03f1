// The record the expression tests compute over: a field of every type, one of them ("Ort")
// declared in mixed case and one ("name") filled so, as field names are found in any case.
#pragma once

#include "platform/xbase/expression.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/value.h"

#include <QDate>
#include <QString>

#include <vector>

namespace platform::xbase::testing {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

inline std::vector<FieldInfo> exampleFields() {
    return {
        {QStringLiteral("NAME"), QLatin1Char('C'), 20, 0},   {QStringLiteral("Ort"), QLatin1Char('C'), 15, 0},
        {QStringLiteral("BETRAG"), QLatin1Char('N'), 10, 2}, {QStringLiteral("ANZAHL"), QLatin1Char('N'), 5, 0},
        {QStringLiteral("DATUM"), QLatin1Char('D'), 8, 0},   {QStringLiteral("AKTIV"), QLatin1Char('L'), 1, 0},
        {QStringLiteral("NOTIZ"), QLatin1Char('M'), 10, 0},
    };
}

// Müller from Köln, record 17.
inline void fillExample(MemoryRecord& record) {
    record.setValue(QStringLiteral("name"), Value(PadR(u("Müller"), 20)));
    record.setValue(QStringLiteral("ORT"), Value(PadR(u("Köln"), 15)));
    record.setValue(QStringLiteral("BETRAG"), Value::number(-1234.5, 2));
    record.setValue(QStringLiteral("ANZAHL"), Value::number(42, 0));
    record.setValue(QStringLiteral("DATUM"), Value(QDate(2024, 3, 7)));
    record.setValue(QStringLiteral("AKTIV"), Value(true));
    record.setValue(QStringLiteral("NOTIZ"), Value(u("erste Zeile")));
    record.setRecNo(17);
}

}  // namespace platform::xbase::testing
