/*
 * Reads typed or sent text into values by matching it against fixed forms before converting
 * anything. fieldValueOfText() chooses the reader by the field's type; number() and date() strip
 * the text, take an empty one as a value of its own and refuse what doesn't match. numberOfText()
 * shares readNumber() with number() but sets no limit on decimals. textUnderway() runs the full
 * reading first and looks at unfinished forms only when that refuses.
 */
#include "platform/xbase/field_text.h"

#include <QRegularExpression>

#include <optional>
#include <utility>

namespace platform::xbase {

namespace {

// Blanks around a typed or sent text, tabs and line ends of a paste included.
QString stripped(const QString& text) { return text.trimmed(); }

// Digits are optional on both sides of the separator, so "", "-" and "," match as well.
// readNumber() therefore asks for a digit itself, and textUnderway() relies on the loose match.
const QRegularExpression& numberForm() {
    // sign, whole digits, one separator, decimals
    static const QRegularExpression form(QStringLiteral("^([+-]?)([0-9]*)(?:([.,])([0-9]*))?$"));
    return form;
}

const QRegularExpression& dateForm() {
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{2}|[0-9]{4})$"));
    return form;
}

bool emptyDateText(const QString& text) {
    for (QChar c : text)
        if (c != u' ' && c != u'.') return false;
    return true;
}

Failure refused(const QString& text, const FieldDef& field, const QString& what) {
    return Status::failure(
        ErrorKind::Refused,
        QStringLiteral("Der Wert \"%1\" ist %2 für das Feld %3.").arg(stripped(text), what, field.name));
}

// The number a text reads as, with the decimals it was typed with; a failure names no field.
std::optional<std::pair<double, int>> readNumber(const QString& text, bool* separator) {
    const QString t = stripped(text);
    const QRegularExpressionMatch m = numberForm().match(t);
    if (!m.hasMatch() || m.captured(2).size() + m.captured(4).size() == 0) return std::nullopt;
    QString literal = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    if (!m.captured(4).isEmpty()) literal += u'.' + m.captured(4);
    bool ok = false;
    const double value = literal.toDouble(&ok);
    // Digits alone can still fail, when there are so many that the number overflows a double.
    if (!ok) return std::nullopt;
    if (separator) *separator = !m.captured(3).isEmpty();
    // Decimals are counted as typed, trailing zeros included: "2,340" has three and is refused for
    // a field with two.
    return std::make_pair(m.captured(1) == u"-" ? -value : value, int(m.captured(4).size()));
}

Result<Value> number(const FieldDef& field, const QString& text) {
    const QString t = stripped(text);
    if (t.isEmpty()) return Value::number(0, field.decimals);
    bool separator = false;
    const auto read = readNumber(t, &separator);
    if (!read) return refused(text, field, QStringLiteral("keine Zahl"));
    // The separator is asked for separately, since "1." has no decimals to count yet is no whole
    // number.
    if (read->second > field.decimals || (field.decimals == 0 && separator))
        return refused(text, field,
                       field.decimals == 0
                           ? QStringLiteral("keine ganze Zahl")
                           : QStringLiteral("eine Zahl mit mehr als %1 Nachkommastellen").arg(field.decimals));
    return Value::number(read->first, field.decimals);
}

Result<Value> date(const FieldDef& field, const QString& text) {
    const QString t = stripped(text);
    if (emptyDateText(t)) return Value::emptyDate();
    const QRegularExpressionMatch m = dateForm().match(t);
    if (!m.hasMatch()) return refused(text, field, QStringLiteral("kein Datum (TT.MM.JJJJ)"));
    int year = m.captured(3).toInt();
    // The number of digits typed decides, not the year's value: "0020" stays the year 20.
    if (m.captured(3).size() == 2) year = fullYear(year);
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid() || year < 1) return refused(text, field, QStringLiteral("kein Tag des Kalenders"));
    return Value::date(d);
}

}  // namespace

Result<double> numberOfText(const QString& text) {
    if (stripped(text).isEmpty()) return 0.0;
    if (const auto read = readNumber(text, nullptr)) return read->first;
    return Status::failure(ErrorKind::Refused, QStringLiteral("Der Wert \"%1\" ist keine Zahl.").arg(stripped(text)));
}

int fullYear(int twoDigitYear, const QDate& today) {
    const int last = today.year() + 19;
    // The century comes from the last year of the window, not from today. In 2026 the window ends
    // in 2045, so 46 first gives 2046 and drops to 1946; in 2081 it ends in 2100, so 50 gives 2150
    // and then 2050.
    int year = (last / 100) * 100 + twoDigitYear;
    if (year > last) year -= 100;
    return year;
}

Result<Value> fieldValueOfText(const FieldDef& field, const QString& text) {
    switch (field.type) {
    case 'N':
    case 'F': return number(field, text);
    case 'D': return date(field, text);
    case 'L': return Value::logical(text == u"1");
    default: return Value::text(text);
    }
}

bool textUnderway(const FieldDef& field, const QString& text) {
    // A text that already reads as a value is finished, even if more keys could follow, as with
    // "2," or "31.12.20".
    if (fieldValueOfText(field, text).ok()) return false;
    const QString t = stripped(text);
    switch (field.type) {
    case 'N':
    case 'F': {
        const QRegularExpressionMatch m = numberForm().match(t);
        // Only a text without digits is underway; one refused for too many decimals gets no better
        // with further keys. A separator rules it out for a whole number.
        return m.hasMatch() && m.captured(2).isEmpty() && m.captured(4).isEmpty() &&
               !(m.captured(3).size() > 0 && field.decimals == 0);
    }
    case 'D': {
        static const QRegularExpression partial(QStringLiteral("^[0-9]{0,2}(?:\\.[0-9]{0,2}(?:\\.[0-9]{0,4})?)?$"));
        // A whole date with its four-digit year is finished, a day the calendar lacks too.
        const QRegularExpressionMatch whole = dateForm().match(t);
        // A two-digit year may still grow: "29.02.21" is no day of the calendar, but "29.02.2104"
        // is.
        return partial.match(t).hasMatch() && !(whole.hasMatch() && whole.captured(3).size() == 4);
    }
    default: return false;
    }
}

}  // namespace platform::xbase
