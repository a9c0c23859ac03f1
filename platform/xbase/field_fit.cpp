/*
 * Decides whether a typed value can go into a field unchanged and words the German refusal when it
 * can't. valueFits() picks its check by the field's type letter. A value of the wrong type breaks
 * out to the shared refusal at the end, and texts go on to windows1252Holds() for their
 * characters. Nothing here alters the value or cuts it to size.
 */
#include "platform/xbase/field_fit.h"

#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"

namespace platform::xbase {

bool textExceeds(const QString& text, int width) {
    // Blanks are dropped only while the text is still too long: six characters ending in two
    // blanks shrink to a width of 4 and fit, while "Köln a" stops at its last letter and does not.
    qsizetype used = text.size();
    while (used > width && text.at(used - 1) == QLatin1Char(' ')) --used;
    return used > width;
}

QString textTooLongMessage(const FieldDef& field, const QString& text) {
    // One arg() call fills the three places in a single pass, so a "%2" inside the typed text
    // stays as it is.
    return QStringLiteral("Der Text \"%1\" passt nicht in das Feld %2 (Länge %3).")
        .arg(text.trimmed(), field.name, QString::number(field.length));
}

Status valueFits(const FieldDef& field, const Value& value) {
    if (value.isNil()) return Status::success();
    switch (field.type) {
    case 'C':
        if (!value.isText()) break;
        if (textExceeds(value.textValue(), field.length))
            return Status::failure(textTooLongMessage(field, value.textValue()));
        return windows1252Holds(field, value.textValue());
    case 'N':
    case 'F':
        if (!value.isNumber()) break;
        // STR() fills the width with asterisks when a number needs more room: at length 6 with 2
        // decimals 999.99 fits, 1000.00 needs seven characters.
        if (Str(value, field.length, field.decimals).contains(QLatin1Char('*')))
            return Status::failure(
                QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (Länge %3, %4 Dezimalstellen).")
                    .arg(NTrim(value), field.name, QString::number(field.length), QString::number(field.decimals)));
        return Status::success();
    case 'D':
        if (!value.isDate()) break;
        // An invalid date is the empty one and passes; the stored form has four digits for the
        // year.
        if (value.dateValue().isValid() && (value.dateValue().year() < 1 || value.dateValue().year() > 9999))
            return Status::failure(QStringLiteral("Das Datum passt nicht in das Feld %1.").arg(field.name));
        return Status::success();
    case 'L':
        if (!value.isLogical()) break;
        return Status::success();
    case 'M':
        if (!value.isText()) break;
        return windows1252Holds(field, value.textValue());
    default: break;
    }
    return Status::failure(QStringLiteral("Datentyp %1 passt nicht zum Feld %2 (Typ %3).")
                               .arg(value.typeLetter(), field.name, QString(QChar::fromLatin1(field.type))));
}

Status windows1252Holds(const FieldDef& field, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        unsigned char byte = 0;
        // Only the yes or no counts here, the byte itself is dropped.
        if (windows1252Byte(text.at(i), &byte)) continue;
        // A character beyond the first plane is two UTF-16 units: the message names it whole.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString where =
            field.type == 'M' ? QStringLiteral("im Memofeld %1").arg(field.name)
                              : QStringLiteral("im Feld %1 (Länge %2)").arg(field.name, QString::number(field.length));
        return Status::failure(QStringLiteral("Das Zeichen \"%1\" kann %2 nicht gespeichert werden: die Tabelle "
                                              "kennt nur die Zeichen von Windows-1252.")
                                   .arg(text.mid(i, units), where));
    }
    return Status::success();
}

int editLength(const FieldDef& field) {
    switch (field.type) {
    case 'C':
    case 'N':
    case 'F': return field.length;
    case 'D': return 10;
    default: return 0;
    }
}

}  // namespace platform::xbase
