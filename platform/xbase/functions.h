// The string, number and date functions of the xBase runtime.
//
// One library for index keys, filters, automation arguments and our own C++ code, so that a
// number or a date prints the same way everywhere. Positions are 1-based as in xBase; counts
// and widths below zero act as zero. Texts these functions build are never longer than
// kMaxTextLength characters (a longer request is cut to that length); the expression
// evaluator reports such a request as an error instead.
#pragma once

#include "platform/xbase/value.h"

#include <QDate>
#include <QString>

namespace platform::xbase {

inline constexpr int kMaxTextLength = 1 << 20;

// --- Numbers as text ---------------------------------------------------------------------
// Str: right-aligned in `width` characters (default 10) with `decimals` decimals (default: the
// value's own when no width is given, otherwise 0), rounded half away from zero, "." as the
// decimal point. Places beyond the digits a double carries (about 17 significant) are zeros,
// however many decimals are asked for. A number that does not fit, and one that is not finite,
// gives `width` asterisks. A non-number gives blanks.
QString Str(const Value& number);
QString Str(const Value& number, int width);
QString Str(const Value& number, int width, int decimals);
// Str with leading zeros ("-005" for StrZero(-5, 4)).
QString StrZero(const Value& number);
QString StrZero(const Value& number, int width);
QString StrZero(const Value& number, int width, int decimals);
// Str without the padding: "12.50" for a number with two decimals.
QString NTrim(const Value& number);
// The number at the start of a text (leading blanks and a sign allowed, "." as the decimal
// point); its decimals are the digits written after the point. 0 when none is there.
Value Val(const QString& text);

// --- Texts -------------------------------------------------------------------------------
QString AllTrim(const QString& text);
QString Trim(const QString& text);   // trailing blanks
QString RTrim(const QString& text);  // the same as Trim
QString LTrim(const QString& text);  // leading blanks
// SubStr: from `start` (a negative start counts from the end, 0 acts as 1), `count` characters
// or the rest.
QString SubStr(const QString& text, int start);
QString SubStr(const QString& text, int start, int count);
QString Left(const QString& text, int count);
QString Right(const QString& text, int count);
// Pad to exactly `width` characters; a longer text keeps its first `width` characters.
QString PadR(const QString& text, int width, QChar fill = QLatin1Char(' '));
QString PadL(const QString& text, int width, QChar fill = QLatin1Char(' '));
QString PadC(const QString& text, int width, QChar fill = QLatin1Char(' '));
// Position of the first (At) or last (RAt) occurrence of `needle` in `text`, 0 when it does not
// occur or is empty.
int At(const QString& needle, const QString& text);
int RAt(const QString& needle, const QString& text);
// Replaces occurrences of `search` beginning with occurrence number `start`, at most `count` of
// them (all when count < 0).
QString StrTran(const QString& text, const QString& search, const QString& replacement = {}, int start = 1,
                int count = -1);
// Upper-case and lower-case within Windows-1252: äöü become ÄÖÜ, ß stays.
QString Upper(const QString& text);
QString Lower(const QString& text);
QString Space(int count);
QString Replicate(const QString& text, int count);
// Characters of a text, elements of an array; 0 for other values.
int Len(const Value& value);
// Nil, a text of blanks (also tabs, CR, LF), 0, the empty date, .F., an empty array.
bool Empty(const Value& value);
QString Chr(int code);         // the Windows-1252 character of a code 0..255
int Asc(const QString& text);  // the Windows-1252 code of the first character, 0 for ""

// --- Dates -------------------------------------------------------------------------------
// "dd.mm.yyyy"; the empty date is "  .  .    ".
QString DToC(const QDate& date);
// Parses "dd.mm.yyyy" (one or two digits for day and month; a two-digit year is 19yy);
// anything else, or an impossible date, gives the empty date.
QDate CToD(const QString& text);
// "yyyymmdd"; the empty date is eight blanks.
QString DToS(const QDate& date);
QDate SToD(const QString& text);
int Year(const QDate& date);  // 0 for the empty date
int Month(const QDate& date);
int Day(const QDate& date);
QDate Date();  // today

// --- Other -------------------------------------------------------------------------------
inline Value IIf(bool condition, const Value& whenTrue, const Value& whenFalse) {
    return condition ? whenTrue : whenFalse;
}
// Rounding half away from zero to `decimals` places (negative: to tens, hundreds, ...).
Value Round(const Value& number, int decimals);
Value Int(const Value& number);  // truncated toward zero
Value Abs(const Value& number);

// Transform with the common pictures: for numbers a template of 9 and # with "." and ","
// ("999,999.99"; as wide as the picture, with as many decimals as it has places, digits as Str
// gives them; a number that does not fit, or is not finite, gives asterisks but keeps the ".";
// a picture without places before the point shows a fraction without its "0"), "@Z" (blank
// for zero);
// for texts "@!" (upper case) and templates of "!" (upper), "9", "A", "N", "X", "#" (take a
// character) and other characters inserted as they are; dates as DToC, logicals as "T"/"F"
// (a "Y" picture gives "Y"/"N"). An empty picture gives the value's display text (Str for
// numbers).
QString Transform(const Value& value, const QString& picture);

}  // namespace platform::xbase
