#include "app/catalogue/designation_draw_command.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/core/cad/acad_lisp.h"

#include <QRegularExpression>

namespace marovelion {

namespace {

// A field the table lacks reads as blank, without leaving an error behind on the table.
QString fieldText(const MyServer& table, const QString& name) {
    return table.FieldPos(name) > 0 ? table.FieldGetTrim(name).trimmed() : QString();
}

// A code that the command line reads as one plain word: letters, digits and "_ . - + /", nothing
// that a prompt could read otherwise ("!" reads a LISP variable, "'" starts a command).
bool plainCommandWord(const QString& code) {
    static const QRegularExpression plain(QStringLiteral("^[\\w.+\\-/]*$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return plain.match(code).hasMatch();
}

}  // namespace

DesignationDrawing designationDrawing(const MyServer& table) {
    DesignationDrawing d;
    d.code = fieldText(table, QStringLiteral("CODE_NR"));
    d.kind = fieldText(table, QStringLiteral("FLAECHE")).toInt();
    d.ownFunction = dbObjVerw::IsYes(fieldText(table, QStringLiteral("OBJBEF")));
    d.function = fieldText(table, QStringLiteral("BEFEHL"));
    return d;
}

platform::Result<QString> designationDrawCommand(const DesignationDrawing& designation) {
    const QString code = designation.code.trimmed();
    if (designation.ownFunction) {
        const QString function = designation.function.trimmed();
        if (!lispSymbol(function).ok())
            return platform::Result<QString>::failure(
                QStringLiteral("Der Zeichenbefehl \"%1\" der Festsetzung ist kein gültiger LISP-Name.").arg(function));
        return LispCall(function).string(code).text();
    }
    QString word;
    switch (designation.kind) {
    case 1: word = QStringLiteral("kv-fläche"); break;
    case 2: word = QStringLiteral("kv-markierung"); break;
    case 3: word = QStringLiteral("kv-punkt"); break;
    default: break;
    }
    if (plainCommandWord(code)) return word.isEmpty() ? code + u' ' : word + u' ' + code + u' ';
    // The code travels as a LISP string: nothing in it can start an expression or end the input.
    LispCall call(QStringLiteral("command"));
    if (!word.isEmpty()) call.string(word);
    return call.string(code).text();
}

platform::Result<QString> designationDrawCommand(const MyServer& table) {
    return designationDrawCommand(designationDrawing(table));
}

}  // namespace marovelion
