/*
 * Turns the text of one table source into a TableSource, line by line, and stops at the first line
 * that breaks a rule. Directive lines gather name, fields, tags, defaults and columns; after ROWS,
 * lines are cut into cells, freed of escapes and converted by cellValue() against the field their
 * column stands for. Order matters, because DEFAULT and COLUMNS look up fields that must already
 * be declared. What only the end can show, such as a missing TABLE, is checked after the loop.
 */
#include "tools/dbfbuild/table_source.h"

#include "platform/xbase/codepage.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace dbfbuild {

using platform::Result;
using platform::xbase::FieldDef;
using platform::xbase::Value;

namespace {

// Splits a row at unescaped bars; escapes stay in the cells for unescape().
QStringList splitCells(const QString& line) {
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash takes the next character with it: a\|b stays one cell, while in a\\|b the
        // first backslash consumes the second and the bar separates. Quotes do not protect a bar.
        // A backslash at the very end of the line is kept as an ordinary character, and unescape()
        // then reports it.
        if (c == u'\\' && i + 1 < line.size()) {
            cell += c;
            cell += line[++i];
        } else if (c == u'|') {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

// Trims (unless quoted) and resolves the escapes.
Result<QString> unescape(const QString& raw) {
    QString text = raw.trimmed();
    // Quotes come off after the outer trim, so "  7" keeps its two blanks. The size test spares a
    // lone quote, which would match as both first and last character.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) text = text.mid(1, text.size() - 2);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) return Result<QString>::failure(QStringLiteral("Ein \\ am Ende der Zelle"));
        const QChar n = text[++i];
        if (n == u'|' || n == u'\\' || n == u'"')
            out += n;
        else if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else
            return Result<QString>::failure(QStringLiteral("Unbekannte Folge \\%1").arg(n));
    }
    return out;
}

QString at(const QString& file, int line, const QString& message) {
    return QStringLiteral("%1:%2: %3").arg(file, QString::number(line), message);
}

}  // namespace

// Expects text that unescape() has already resolved, from row cells and DEFAULT alike. Blank text
// is accepted for every supported type, and gives a blank or empty value rather than zero or
// false.
Result<Value> cellValue(const FieldDef& field, const QString& text) {
    switch (field.type) {
    case 'C':
    case 'M': {
        for (const QChar c : text) {
            unsigned char byte = 0;
            if (!platform::xbase::windows1252Byte(c, &byte))
                return Result<Value>::failure(QStringLiteral("Das Zeichen U+%1 in %2 gibt es in Windows-1252 nicht")
                                                  .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                                  .arg(field.name));
        }
        // The width counts Windows-1252 bytes, so ä takes one place, not the two of UTF-8. Memo
        // text has no width limit.
        if (field.type == 'C' && platform::xbase::toWindows1252(text).size() > field.length)
            return Result<Value>::failure(QStringLiteral("\"%1\" ist länger als das Feld %2 (%3)")
                                              .arg(text, field.name, QString::number(field.length)));
        return Value(text);
    }
    case 'N':
    case 'F': {
        if (text.isEmpty()) return Value();  // a blank number
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return Result<Value>::failure(QStringLiteral("\"%1\" ist keine Zahl (Feld %2)").arg(text, field.name));
        // Measures the number as written with the field's decimals, point and minus sign included.
        // In N 3,1 the text 1.5 gives 3 characters and fits; 12 becomes 12.0, gives 4 and fails.
        // Surplus decimals are not refused: 1.26 is measured as 1.3.
        if (QString::number(number, 'f', field.decimals).size() > field.length)
            return Result<Value>::failure(
                QStringLiteral("%1 passt nicht in das Feld %2 (%3,%4)")
                    .arg(text, field.name, QString::number(field.length), QString::number(field.decimals)));
        return Value::number(number, field.decimals);
    }
    case 'D': {
        if (text.isEmpty()) return Value::emptyDate();
        // fromString() refuses days the calendar lacks, so 31.02.2020 fails both patterns.
        QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (!date.isValid()) date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid())
            return Result<Value>::failure(QStringLiteral("\"%1\" ist kein Datum (Feld %2)").arg(text, field.name));
        return Value(date);
    }
    case 'L': {
        const QString t = text.toUpper();
        if (t.isEmpty()) return Value();
        if (t == u"T" || t == u"Y" || t == u".T.") return Value(true);
        if (t == u"F" || t == u"N" || t == u".F.") return Value(false);
        return Result<Value>::failure(QStringLiteral("\"%1\" ist kein logischer Wert (Feld %2)").arg(text, field.name));
    }
    default:
        return Result<Value>::failure(
            QStringLiteral("Feldtyp %1 wird nicht unterstützt").arg(QChar::fromLatin1(field.type)));
    }
}

Result<TableSource> parseTableSource(const QString& text, const QString& file) {
    TableSource source;
    source.file = file;
    bool inRows = false;
    const QStringList lines = text.split(u'\n');
    // Maps each cell position to an index in source.fields and grows in step with source.columns.
    // With fields A, B, C and COLUMNS C|A it holds 2, 0. The indexes stay valid because FIELD is
    // refused once columns exist.
    std::vector<int> columnFields;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        const auto fail = [&](const QString& message) {
            return Result<TableSource>::failure(at(file, lineNo, message));
        };
        // This runs before the row branch, so blank and # lines are skipped among rows too. A row
        // whose first cell starts with # must quote it, and an empty cell in a one-column table
        // must be written as "".
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) continue;
        if (inRows) {
            if (source.rowsFromDictionary)
                return fail(QStringLiteral("Nach ROWS DICTIONARY sind keine Zeilen erlaubt"));
            const QStringList cells = splitCells(line);
            if (cells.size() != static_cast<qsizetype>(columnFields.size()))
                return fail(QStringLiteral("%1 Zellen, COLUMNS nennt %2").arg(cells.size()).arg(columnFields.size()));
            RowSource row;
            row.line = lineNo;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                auto cell = unescape(cells[c]);
                if (!cell) return fail(cell.message());
                auto value = cellValue(source.fields[columnFields[c]], *cell);
                if (!value) return fail(value.message());
                row.values.push_back(*value);
            }
            source.rows.push_back(std::move(row));
            continue;
        }
        const QString trimmed = line.trimmed();
        const qsizetype space = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString word = (space < 0 ? trimmed : trimmed.left(space)).toUpper();
        const QString rest = space < 0 ? QString() : trimmed.mid(space).trimmed();
        const QStringList args = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (word == u"TABLE") {
            if (args.size() != 1) return fail(QStringLiteral("TABLE erwartet einen Namen"));
            source.name = args[0];
        } else if (word == u"LIKE") {
            if (args.size() != 1) return fail(QStringLiteral("LIKE erwartet einen Tabellennamen"));
            source.like = args[0];
        } else if (word == u"DICTIONARY") {
            bool ok = false;
            const int nr = args.value(0).toInt(&ok);
            if (args.size() != 1 || !ok || nr <= 0 || nr > 9999)
                return fail(QStringLiteral("DICTIONARY erwartet eine Nummer von 1 bis 9999"));
            source.dictionaryNumber = nr;
        } else if (word == u"FIELD") {
            if (!source.columns.empty()) return fail(QStringLiteral("FIELD nach COLUMNS"));
            // D, L and M may leave out the length, which is then passed on as 0; FIELD A D 8 still
            // has its length read. contains() would also match DL, but the single-letter test
            // below refuses that.
            const bool fixedWidth = args.size() == 2 && QStringLiteral("DLM").contains(args[1].toUpper());
            if ((args.size() < 3 && !fixedWidth) || args.size() > 4 || args.value(1).size() != 1)
                return fail(QStringLiteral("FIELD erwartet Name, Typ, Länge und Nachkommastellen"));
            FieldDef field;
            field.name = args[0];
            field.type = args[1].toUpper()[0].toLatin1();
            bool ok1 = false, ok2 = true;
            field.length = fixedWidth ? 0 : args[2].toInt(&ok1);
            if (fixedWidth) ok1 = true;
            if (args.size() == 4) field.decimals = args[3].toInt(&ok2);
            if (!ok1 || !ok2) return fail(QStringLiteral("Länge und Nachkommastellen müssen Zahlen sein"));
            if (platform::xbase::findField(source.fields, field.name) >= 0)
                return fail(QStringLiteral("Das Feld %1 gibt es schon").arg(field.name));
            source.fields.push_back(field);
            // Normalizing after every field, not once at the end, ties a refusal to the line of
            // the field that caused it. Later lookups see the normalized list.
            auto normalized = platform::xbase::normalizeStructure(source.fields);
            if (!normalized) return fail(normalized.message());
            source.fields = *normalized;
        } else if (word == u"TAG") {
            if (args.size() < 2) return fail(QStringLiteral("TAG erwartet Name und Schlüsselausdruck"));
            const QString name = args[0];
            if (name.size() > 10) return fail(QStringLiteral("Der Tag-Name %1 ist länger als 10 Zeichen").arg(name));
            // The name is the first word of rest, so everything behind it is the key, inner blanks
            // included. The key is stored unparsed, with its line, so that a later failure can
            // still point at it.
            source.tags.push_back({name, rest.mid(rest.indexOf(name) + name.size()).trimmed(), lineNo});
        } else if (word == u"DEFAULT") {
            if (args.size() < 1) return fail(QStringLiteral("DEFAULT erwartet Feld und Wert"));
            const int index = platform::xbase::findField(source.fields, args[0]);
            if (index < 0) return fail(QStringLiteral("Das Feld %1 gibt es nicht").arg(args[0]));
            auto value = unescape(rest.mid(args[0].size()));
            if (!value) return fail(value.message());
            // The conversion serves only as a check; the text itself is stored, under the name the
            // structure holds. A DEFAULT without a value stores empty text, and a second one for
            // the same field replaces the first.
            if (auto check = cellValue(source.fields[index], *value); !check) return fail(check.message());
            source.defaults[source.fields[index].name] = *value;
        } else if (word == u"COLUMNS") {
            if (!source.columns.empty()) return fail(QStringLiteral("COLUMNS steht schon da"));
            for (const QString& raw : rest.split(u'|')) {
                const QString name = raw.trimmed().toUpper();
                const int index = platform::xbase::findField(source.fields, name);
                if (index < 0) return fail(QStringLiteral("Das Feld %1 gibt es nicht").arg(name));
                if (std::find(columnFields.begin(), columnFields.end(), index) != columnFields.end())
                    return fail(QStringLiteral("Das Feld %1 steht zweimal in COLUMNS").arg(name));
                columnFields.push_back(index);
                source.columns.push_back(name);
            }
        } else if (word == u"ROWS") {
            // Since LIKE excludes FIELD, this also keeps rows out of a LIKE source.
            if (source.fields.empty()) return fail(QStringLiteral("ROWS ohne FIELD"));
            if (args.size() == 1 && args[0].toUpper() == u"DICTIONARY") {
                source.rowsFromDictionary = true;
            } else if (!args.isEmpty()) {
                return fail(QStringLiteral("ROWS erwartet nichts oder DICTIONARY"));
            } else if (source.columns.empty()) {
                return fail(QStringLiteral("ROWS ohne COLUMNS"));
            }
            inRows = true;
        } else {
            return fail(QStringLiteral("Unbekannte Anweisung %1").arg(word));
        }
    }
    const int last = static_cast<int>(lines.size());
    if (source.name.isEmpty()) return Result<TableSource>::failure(at(file, last, QStringLiteral("TABLE fehlt")));
    if (source.fields.empty() && source.like.isEmpty())
        return Result<TableSource>::failure(at(file, last, QStringLiteral("Die Tabelle hat keine Felder")));
    if (!source.fields.empty() && !source.like.isEmpty())
        return Result<TableSource>::failure(at(file, last, QStringLiteral("LIKE und FIELD schließen sich aus")));
    return source;
}

Result<TableSource> readTableSource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Result<TableSource>::failure(QStringLiteral("%1:0: Die Datei lässt sich nicht lesen").arg(path));
    const QByteArray bytes = f.readAll();
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return Result<TableSource>::failure(QStringLiteral("%1:0: Die Datei ist kein UTF-8").arg(path));
    return parseTableSource(text, path);
}

}  // namespace dbfbuild
