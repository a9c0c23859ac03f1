/*
 * Turns data into pieces of text that AutoCAD's LISP reader or command line takes as data and
 * nothing else. The check functions return either the finished piece or a German reason. LispCall
 * collects such pieces and keeps the first reason it meets; later pieces may still be added, but
 * text() then returns that reason and no expression. A chain of calls thus needs only one check,
 * at its end.
 */
#include "app/core/cad/acad_lisp.h"

#include <cmath>

namespace marovelion {

bool hasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

namespace {

// Makes line breaks visible, so that a reason quoting the refused text stays on one line in the
// log.
QString shown(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

}  // namespace

platform::Result<QString> lispString(const QString& text) {
    if (hasControlCharacter(text))
        return platform::Result<QString>::failure(
            QStringLiteral("Der Text \"%1\" enthält Steuerzeichen und wird nicht an AutoCAD übergeben.")
                .arg(shown(text)));
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

platform::Result<QString> lispSymbol(const QString& name) {
    static const QString allowed = QStringLiteral("-_:*.$!?<>=+/");
    bool ok = !name.isEmpty() && !name[0].isDigit();
    // The limit of 0x80 keeps out letters such as "Ä", which Qt counts as letters too.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !allowed.contains(c)) ok = false;
    if (!ok)
        return platform::Result<QString>::failure(
            QStringLiteral("Der Name \"%1\" ist kein gültiger LISP-Bezeichner und wird nicht an AutoCAD übergeben.")
                .arg(shown(name)));
    return name;
}

platform::Result<QString> commandArgument(const QString& text) {
    if (hasControlCharacter(text) || text.contains(QLatin1Char('"')))
        return platform::Result<QString>::failure(
            QStringLiteral("Das Argument \"%1\" lässt sich nicht sicher an einen AutoCAD-Befehl übergeben.")
                .arg(shown(text)));
    // An empty text is quoted as well, so that it still stands as an argument.
    if (text.isEmpty() || text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char(';')))
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

LispCall::LispCall(const QString& function) {
    auto s = lispSymbol(function);
    if (s)
        parts_ << *s;
    else
        refusal_ = s.message();
}

LispCall& LispCall::string(const QString& text) {
    auto s = lispString(text);
    if (s)
        parts_ << *s;
    else if (refusal_.isEmpty())
        refusal_ = s.message();
    return *this;
}

LispCall& LispCall::symbol(const QString& name) {
    auto s = lispSymbol(name);
    if (s)
        parts_ << *s;
    else if (refusal_.isEmpty())
        refusal_ = s.message();
    return *this;
}

// NaN and infinity have no written form as a LISP number, so they are refused like unfit text.
LispCall& LispCall::number(double value) {
    if (!std::isfinite(value)) {
        if (refusal_.isEmpty()) refusal_ = QStringLiteral("Die Zahl %1 wird nicht an AutoCAD übergeben.").arg(value);
        return *this;
    }
    parts_ << QString::number(value, 'g', 15);
    return *this;
}

LispCall& LispCall::integer(qint64 value) {
    parts_ << QString::number(value);
    return *this;
}

platform::Result<QString> LispCall::text() const {
    if (!refusal_.isEmpty()) return platform::Result<QString>::failure(refusal_);
    return QLatin1Char('(') + parts_.join(QLatin1Char(' ')) + QStringLiteral(") ");
}

}  // namespace marovelion
