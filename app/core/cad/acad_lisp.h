// LISP expressions and command arguments that carry data to AutoCAD.
//
// A text handed to AutoCAD is read by its LISP reader or its command line, so data inside it
// (a path, a code, an identifier) must not be able to change what the expression does. Texts
// become LISP string literals with "\" and """ escaped; identifiers must be plain symbols;
// data that no quoting can keep harmless (control characters: a line break ends the command
// line) is refused with a German reason, which the caller logs.
//
//   LispCall("arxload").string("objectdcl.arx").text()  ->  "(arxload \"objectdcl.arx\") "
//
// Every expression ends with one blank after its closing parenthesis, as AutoCAD's command
// channel expects.
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QStringList>

namespace marovelion {

// Whether a text holds a control character (below 0x20, or DEL), which no quoting keeps harmless:
// an edit whose text goes to AutoCAD refuses it where it is typed.
bool hasControlCharacter(const QString& text);
// A LISP string literal: "C:\P\A "B"" -> "\"C:\\P\\A \\\"B\\\"\"".
platform::Result<QString> lispString(const QString& text);
// A LISP symbol or function name (letters, digits and - _ : * . $ ! ? < > = + /, not
// starting a number); anything else is refused.
platform::Result<QString> lispSymbol(const QString& name);
// An argument of a command-line command, such as a file name with blanks: in double quotes
// when it holds a blank or ";". Refused when it holds a double quote or a control character.
platform::Result<QString> commandArgument(const QString& text);

class LispCall {
public:
    explicit LispCall(const QString& function);
    LispCall& string(const QString& text);
    LispCall& symbol(const QString& name);
    LispCall& number(double value);
    LispCall& integer(qint64 value);
    // The expression, or the first refusal.
    platform::Result<QString> text() const;

private:
    QStringList parts_;
    QString refusal_;
};

}  // namespace marovelion
