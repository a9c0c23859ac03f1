/*
 * Converts numbers, texts and dates into each other and cuts, pads and searches texts, with
 * positions counted from 1. Numbers become text in one path: fixedDigits() rounds the absolute
 * value to decimal digits, a sign is added only if the rounded result is not zero, and then Str()
 * pads it or Transform() lays it into a picture. A number that does not fit its width shows as
 * asterisks, not as cut digits. Widths and repeat counts are limited by kMaxTextLength, and the
 * functions keep no state between calls.
 */
#include "platform/xbase/functions.h"

#include "platform/xbase/codepage.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace platform::xbase {
namespace {

// A negative width becomes 0, a huge one kMaxTextLength, so that a caller's number cannot ask for
// unbounded memory.
int clampCount(qint64 n) { return static_cast<int>(std::clamp<qint64>(n, 0, kMaxTextLength)); }

// Powers up to 1e15 are exact as doubles and come from the table. Round() also asks for negative
// ones, such as 0.01 for -2, which pow() supplies.
double power10(int n) {
    static constexpr double table[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return n >= 0 && n <= 15 ? table[n] : std::pow(10.0, n);
}

// A scaled |x| below 1e15 rounded half away from zero to a whole number. Binary fractions just
// below the half (2.675 is 2.67499999...) and what a few operations lose (1.15 * 3 is
// 3.4499999999999997) round up as a user expects; the allowance grows with the number but stays
// a thousandth of the last place, so that a number of twelve and more digits keeps its own.
double roundScaled(double scaled) { return std::floor(scaled + 0.5 + std::min(std::max(1.0, scaled) * 1e-12, 1e-3)); }

// `digits` (the decimal digits of a whole number) with a "." before the last `decimals` of
// them, zeros in front as far as needed for a "0" before the point.
QString withPoint(QString digits, int decimals) {
    // "5" with two decimals gets two zeros in front, "005", and becomes "0.05".
    if (digits.size() <= decimals) digits.prepend(QString(decimals + 1 - digits.size(), QLatin1Char('0')));
    if (decimals > 0) digits.insert(digits.size() - decimals, QLatin1Char('.'));
    return digits;
}

// |x| with `decimals` decimals for the cases the whole-number arithmetic cannot carry (many
// decimals, large numbers): the shortest text that reads back as x holds every digit a double
// carries (17 significant at most); it is rounded half away from zero at the last decimal asked
// for, and every place beyond it is 0, however many the caller asks for.
QString carriedDigits(double x, int decimals) {
    // The 'f' format writes no exponent, so the text is digits with at most one point. `x` must
    // not be negative: a "-" would be handled as a digit.
    const QString shortest = QString::number(x, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = shortest.indexOf(QLatin1Char('.'));
    QString digits = shortest;
    qsizetype intLength = digits.size();
    if (dot >= 0) {
        digits.remove(dot, 1);
        intLength = dot;
    }
    // The number of digits that remain. For 4000000000000000.5 without decimals there are 17
    // digits and 16 are kept; the 17th, a 5, rounds the last one up and gives 4000000000000001.
    const qsizetype kept = intLength + decimals;
    if (digits.size() > kept) {
        const bool up = digits.at(kept).unicode() >= '5';
        digits.truncate(kept);
        qsizetype i = kept - 1;
        // Carries from the right: a 9 turns to 0 and passes the one on, any other digit takes it
        // and ends the loop.
        for (; up && i >= 0; --i) {
            if (digits.at(i) != QLatin1Char('9')) {
                digits[i] = QChar(char16_t(digits.at(i).unicode() + 1));
                break;
            }
            digits[i] = QLatin1Char('0');
        }
        // The carry ran through nines only, so a new leading 1 is needed. The point does not move,
        // because withPoint() counts decimals from the right.
        if (up && i < 0) digits.prepend(QLatin1Char('1'));
    } else {
        digits.append(QString(kept - digits.size(), QLatin1Char('0')));
    }
    return withPoint(digits, decimals);
}

// |x| rounded half away from zero to `decimals` places, as digits with a "." when decimals > 0,
// as long as the request makes it. x must be finite.
QString fixedDigits(double x, int decimals) {
    x = std::fabs(x);
    decimals = std::max(decimals, 0);
    // Below 1e15 the scaled number is in the range where doubles hold whole numbers exactly, and
    // it fits a qint64. 2.675 with two decimals scales to about 267.5, rounds to 268 and becomes
    // "2.68".
    if (decimals <= 15) {
        const double scaled = x * power10(decimals);
        if (scaled < 1e15) return withPoint(QString::number(static_cast<qint64>(roundScaled(scaled))), decimals);
    }
    return carriedDigits(x, decimals);
}

// Tells whether rounding left nothing: -0.004 with two decimals gives "0.00", which must not carry
// a minus.
bool isZeroText(const QString& digits) {
    for (QChar c : digits)
        if (c != QLatin1Char('0') && c != QLatin1Char('.')) return false;
    return true;
}

// The number formatted without padding, "-" for negatives that do not round to zero.
QString signedDigits(double x, int decimals) {
    QString digits = fixedDigits(x, decimals);
    if (x < 0 && !isZeroText(digits)) digits.prepend(QLatin1Char('-'));
    return digits;
}

// Wider than what Trim() and LTrim() remove, which is the space alone. Val() skips these
// characters in front, and Empty() takes a text made of them as empty.
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Maps one character to one, so Upper() keeps the length of the text and positions in it stay
// valid. ASCII is shifted directly; the rest follows Qt's mapping.
QChar upperChar(QChar c) {
    if (c.unicode() < 128) return (c.unicode() >= 'a' && c.unicode() <= 'z') ? QChar(char16_t(c.unicode() - 32)) : c;
    const QChar u = c.toUpper();
    if (u == c) return c;
    unsigned char b = 0;
    // Stay inside the code page: µ has an upper case only outside it.
    if (windows1252Byte(c, &b) && !windows1252Byte(u, &b)) return c;
    return u;
}

// The counterpart of upperChar(), with the same rule that a character of the code page must not
// leave it.
QChar lowerChar(QChar c) {
    if (c.unicode() < 128) return (c.unicode() >= 'A' && c.unicode() <= 'Z') ? QChar(char16_t(c.unicode() + 32)) : c;
    const QChar l = c.toLower();
    if (l == c) return c;
    unsigned char b = 0;
    if (windows1252Byte(c, &b) && !windows1252Byte(l, &b)) return c;
    return l;
}

}  // namespace

// --- Numbers as text ---------------------------------------------------------------------

QString Str(const Value& number) { return Str(number, 10, number.decimals()); }
// Without decimals the number is rounded, not cut: 2.5 in width 5 gives "    3". The form without
// a width uses the value's own decimals instead.
QString Str(const Value& number, int width) { return Str(number, width, 0); }

// The result has the clamped width in every case: blanks for a value that is no number, asterisks
// for one that does not fit. 1234.5 with two decimals is "1234.50", seven characters, so width 5
// gives "*****" and width 8 one leading blank.
QString Str(const Value& number, int width, int decimals) {
    width = clampCount(width);
    decimals = std::max(decimals, 0);
    if (!number.isNumber()) return QString(width, QLatin1Char(' '));
    const double x = number.numberValue();
    // The shortest text with decimals is "0." and the decimals; no text longer than the width
    // needs to be built to know that it does not fit.
    if (!std::isfinite(x) || (decimals > 0 && qint64(decimals) + 2 > width)) return QString(width, QLatin1Char('*'));
    const QString digits = signedDigits(x, decimals);
    if (digits.size() > width) return QString(width, QLatin1Char('*'));
    return QString(width - digits.size(), QLatin1Char(' ')) + digits;
}

namespace {
// Swaps the leading blanks for zeros at the same width and moves a minus to the front: "   -5"
// becomes "-0005". Asterisks stay, and the blanks Str() gives for a value that is no number turn
// into zeros throughout.
QString zeroFilled(const QString& s) {
    if (s.startsWith(QLatin1Char('*'))) return s;
    qsizetype k = 0;
    while (k < s.size() && s.at(k) == QLatin1Char(' ')) ++k;
    if (k < s.size() && s.at(k) == QLatin1Char('-'))
        return QLatin1Char('-') + QString(k, QLatin1Char('0')) + s.mid(k + 1);
    return QString(k, QLatin1Char('0')) + s.mid(k);
}
}  // namespace

QString StrZero(const Value& number) { return zeroFilled(Str(number)); }
QString StrZero(const Value& number, int width) { return zeroFilled(Str(number, width)); }
QString StrZero(const Value& number, int width, int decimals) { return zeroFilled(Str(number, width, decimals)); }

// Has no width to overflow, so a number that is not finite is a single asterisk and a value that
// is no number an empty text.
QString NTrim(const Value& number) {
    if (!number.isNumber()) return {};
    if (!std::isfinite(number.numberValue())) return QStringLiteral("*");
    return signedDigits(number.numberValue(), number.decimals());
}

// Reads the number at the start of the text and ignores what follows; the places after the point
// become the value's decimals. "12.50 EUR" gives 12.5 with two decimals, "1e5" gives 1.
Value Val(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text.at(i))) ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    const qsizetype start = i;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) ++i;
    qsizetype end = i;
    int decimals = 0;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9') {
            ++i;
            ++decimals;
        }
        end = i;
    }
    const QString literal = text.mid(start, end - start);
    bool ok = false;
    double value = literal.toDouble(&ok);
    // Reached without a usable digit, as for "abc" or a lone sign: the result is 0, not an error.
    if (!ok) value = 0.0;
    return Value::number(negative ? -value : value, decimals);
}

// --- Texts -------------------------------------------------------------------------------

QString AllTrim(const QString& text) { return LTrim(Trim(text)); }

// Takes off spaces only; tabs and line ends at the end of the text stay.
QString Trim(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' ')) --n;
    return text.left(n);
}

QString RTrim(const QString& text) { return Trim(text); }

QString LTrim(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    return text.mid(i);
}

QString SubStr(const QString& text, int start) { return SubStr(text, start, kMaxTextLength); }

// Start 1 is the first character and 0 is treated the same; a negative start counts from the end.
// In "ABCDE", start 2 with count 3 gives "BCD" and start -2 gives "DE"; -9 reaches past the front
// and starts at the first character. The sums use 64 bits, so extreme arguments do not overflow.
QString SubStr(const QString& text, int start, int count) {
    const qint64 len = text.size();
    qint64 from = start;
    if (from < 0)
        from = std::max<qint64>(len + from, 0);
    else if (from > 0)
        from -= 1;
    if (from >= len || count <= 0) return {};
    return text.mid(from, std::min<qint64>(count, len - from));
}

// The test is needed because QString::left() and right() return the whole text for a negative
// count.
QString Left(const QString& text, int count) { return count <= 0 ? QString() : text.left(count); }
QString Right(const QString& text, int count) { return count <= 0 ? QString() : text.right(count); }

QString PadR(const QString& text, int width, QChar fill) {
    width = clampCount(width);
    if (text.size() >= width) return text.left(width);
    return text + QString(width - text.size(), fill);
}

// Fills on the left, yet a text that is too long keeps its beginning as in PadR(): "12345" in
// width 3 is "123".
QString PadL(const QString& text, int width, QChar fill) {
    width = clampCount(width);
    if (text.size() >= width) return text.left(width);
    return QString(width - text.size(), fill) + text;
}

QString PadC(const QString& text, int width, QChar fill) {
    width = clampCount(width);
    if (text.size() >= width) return text.left(width);
    const qsizetype total = width - text.size();
    // An odd remainder goes to the right: "AB" in width 5 gets one fill character before it and
    // two after.
    const qsizetype left = total / 2;
    return QString(left, fill) + text + QString(total - left, fill);
}

int At(const QString& needle, const QString& text) {
    // indexOf() would find an empty needle at the start and report 1; here it counts as not found.
    // Otherwise its -1 for "not found" becomes 0 by the addition below.
    if (needle.isEmpty()) return 0;
    return static_cast<int>(text.indexOf(needle)) + 1;
}

// Searches from the end but still counts the position from the left: "A" in "ABCA" is at 4.
int RAt(const QString& needle, const QString& text) {
    if (needle.isEmpty()) return 0;
    return static_cast<int>(text.lastIndexOf(needle)) + 1;
}

// `start` is the first occurrence to replace, `count` how many from there; a negative count means
// all of them. Replacing "X" by "-" in "aXbXcX" with start 2 and count 1 gives "aXb-cX".
QString StrTran(const QString& text, const QString& search, const QString& replacement, int start, int count) {
    if (search.isEmpty() || count == 0) return text;
    if (start < 1) start = 1;
    QString result;
    qsizetype pos = 0;
    int occurrence = 0;
    int replaced = 0;
    while (true) {
        const qsizetype hit = text.indexOf(search, pos);
        if (hit < 0) break;
        ++occurrence;
        if (occurrence >= start) {
            result += QStringView(text).mid(pos, hit - pos);
            result += replacement;
            // Stops as soon as the limit is passed, so that many hits with a long replacement do
            // not build a far larger text first.
            if (result.size() > kMaxTextLength) return result.left(kMaxTextLength);
            ++replaced;
        } else {
            result += QStringView(text).mid(pos, hit - pos + search.size());
        }
        // Goes on behind the hit in the source text, so replacements are not searched again and
        // hits do not overlap.
        pos = hit + search.size();
        if (count > 0 && replaced >= count) break;
    }
    result += QStringView(text).mid(pos);
    return result.left(kMaxTextLength);
}

QString Upper(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = upperChar(c);
    return out;
}

QString Lower(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = lowerChar(c);
    return out;
}

QString Space(int count) { return QString(clampCount(count), QLatin1Char(' ')); }

QString Replicate(const QString& text, int count) {
    if (text.isEmpty() || count <= 0) return {};
    // Only whole copies are made: the division says how many fit into kMaxTextLength. A text
    // longer than that limit gives zero copies, an empty result.
    const qint64 times = std::min<qint64>(count, kMaxTextLength / text.size());
    return text.repeated(times);
}

// Characters of a text or elements of an array; other types, numbers included, have length 0.
int Len(const Value& value) {
    if (value.isText()) return static_cast<int>(value.textValue().size());
    if (value.isArray()) return static_cast<int>(value.items().size());
    return 0;
}

bool Empty(const Value& value) {
    switch (value.type()) {
    case ValueType::Nil: return true;
    // True for a text without characters as well, since all_of() finds nothing that contradicts. A
    // Symbol below is empty only without characters, blanks count there.
    case ValueType::Text: return std::all_of(value.textValue().begin(), value.textValue().end(), isBlank);
    case ValueType::Number: return value.numberValue() == 0.0;
    case ValueType::Date: return !value.dateValue().isValid();
    case ValueType::Logical: return !value.logicalValue();
    case ValueType::Array: return value.items().empty();
    case ValueType::Symbol: return value.textValue().isEmpty();
    case ValueType::Object: return !value.objectValue();
    }
    return true;
}

// Keeps the low eight bits, so 256 is the same as 0 and -1 the same as 255.
QString Chr(int code) { return QString(windows1252Char(static_cast<unsigned char>(code & 0xFF))); }

int Asc(const QString& text) {
    if (text.isEmpty()) return 0;
    unsigned char b = 0;
    // A character without a byte in the code page yields 63, the code of "?".
    return windows1252Byte(text.at(0), &b) ? b : '?';
}

// --- Dates -------------------------------------------------------------------------------

namespace {
// Writes `n` as `digits` decimal digits with leading zeros.
void putDigits(QChar* out, int n, int digits) {
    // Fills from the right, so 7 in two digits is "07"; higher digits that find no place are
    // dropped. `n` must not be negative.
    for (int i = digits - 1; i >= 0; --i, n /= 10) out[i] = QChar(char16_t('0' + n % 10));
}
}  // namespace

QString DToC(const QDate& date) {
    int y = 0, m = 0, d = 0;
    if (date.isValid()) date.getDate(&y, &m, &d);
    // An invalid date left y at 0, so this one test covers it together with years that do not fit
    // four digits. The blank form is ten characters wide like a real date.
    if (y < 1 || y > 9999) return QStringLiteral("  .  .    ");
    QString s(10, QLatin1Char('.'));
    putDigits(s.data(), d, 2);
    putDigits(s.data() + 3, m, 2);
    putDigits(s.data() + 6, y, 4);
    return s;
}

// Takes day, month and year with points between them, leading zeros optional. The blank form of
// DToC() has an empty first part after trimming and so gives an invalid date again.
QDate CToD(const QString& text) {
    const QString t = AllTrim(text);
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 3) return {};
    int numbers[3] = {0, 0, 0};
    const int maxDigits[3] = {2, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts.at(i);
        if (p.isEmpty() || p.size() > maxDigits[i]) return {};
        for (QChar c : p)
            if (c.unicode() < '0' || c.unicode() > '9') return {};
        numbers[i] = p.toInt();
    }
    int year = numbers[2];
    // The number of digits typed decides, not the value: "1.2.05" is in 1905, while "1.2.0005"
    // stays in the year 5.
    if (parts.at(2).size() <= 2) year += 1900;
    if (year < 1) return {};
    const QDate date(year, numbers[1], numbers[0]);
    return date.isValid() ? date : QDate();
}

// Year first and fixed width, so that comparing the texts orders the dates. The three calls fill
// all eight characters, which is why the string can start uninitialized.
QString DToS(const QDate& date) {
    int y = 0, m = 0, d = 0;
    if (date.isValid()) date.getDate(&y, &m, &d);
    if (y < 1 || y > 9999) return QStringLiteral("        ");
    QString s(8, Qt::Uninitialized);
    putDigits(s.data(), y, 4);
    putDigits(s.data() + 4, m, 2);
    putDigits(s.data() + 6, d, 2);
    return s;
}

QDate SToD(const QString& text) {
    if (text.size() != 8) return {};
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9') return {};
    // Only ASCII digits get this far, so toInt() meets no sign or blank, which it would accept.
    // Month and day ranges are left to QDate.
    const int year = QStringView(text).left(4).toInt();
    if (year < 1) return {};
    const QDate date(year, QStringView(text).mid(4, 2).toInt(), QStringView(text).mid(6, 2).toInt());
    return date.isValid() ? date : QDate();
}

int Year(const QDate& date) { return date.isValid() ? date.year() : 0; }
int Month(const QDate& date) { return date.isValid() ? date.month() : 0; }
int Day(const QDate& date) { return date.isValid() ? date.day() : 0; }
QDate Date() { return QDate::currentDate(); }

// --- Other -------------------------------------------------------------------------------

Value Round(const Value& number, int decimals) {
    // Negative decimals round before the point: 1234 with -2 scales to 12.34, rounds to 12 and
    // returns as 1200, with 0 decimals noted in the result.
    decimals = std::clamp(decimals, -15, 15);
    const double x = number.numberValue();
    if (!std::isfinite(x)) return Value::number(x, 0);
    const double scale = power10(decimals);
    const double scaled = std::fabs(x) * scale;
    // From 1e15 on the scaled number is not rounded. The work is done on the absolute value, so
    // -2.5 without decimals becomes -3.
    double r = scaled < 1e15 ? roundScaled(scaled) : scaled;
    r /= scale;
    return Value::number(x < 0 ? -r : r, std::max(decimals, 0));
}

// Cuts toward zero, so -3.7 gives -3, and drops the decimals, whereas Abs() keeps them.
Value Int(const Value& number) { return Value::number(std::trunc(number.numberValue()), 0); }
Value Abs(const Value& number) { return Value::number(std::fabs(number.numberValue()), number.decimals()); }

namespace {

QString transformNumber(const Value& value, const QString& functions, const QString& mask) {
    const double x = value.numberValue();
    // Looks at the number itself, not its rounded form: 0.001 in a picture "9.9" still shows
    // zeros. Without a picture the ten blanks match the default width of Str().
    if (functions.contains(QLatin1Char('Z')) && x == 0.0)
        return QString(mask.isEmpty() ? 10 : mask.size(), QLatin1Char(' '));
    if (mask.isEmpty()) return Str(value);
    // Starts as a copy of the picture, so characters that are no placeholders stay where they are.
    QString out = mask;
    // Covers what was already filled in, so no partial number shows: the picture "999.99" turns
    // into "***.**".
    const auto overflow = [&out] {
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out.at(i) != QLatin1Char('.')) out[i] = QLatin1Char('*');
        return out;
    };
    if (!std::isfinite(x)) return overflow();
    const qsizetype dot = mask.indexOf(QLatin1Char('.'));
    // The picture's width bounds the decimals, and the text below grows with them.
    int decimals = 0;
    if (dot >= 0)
        for (qsizetype i = dot + 1; i < mask.size(); ++i)
            if (mask.at(i) == QLatin1Char('9') || mask.at(i) == QLatin1Char('#')) ++decimals;
    const QString digits = fixedDigits(x, decimals);
    const bool negative = x < 0 && !isZeroText(digits);
    const qsizetype digitsDot = digits.indexOf(QLatin1Char('.'));
    QString intDigits = digitsDot >= 0 ? digits.left(digitsDot) : digits;
    const QString fraction = digitsDot >= 0 ? digits.mid(digitsDot + 1) : QString();

    const qsizetype intEnd = dot >= 0 ? dot : mask.size();
    // A picture without places before the point (".99") shows a fraction without its "0".
    const bool hasIntPlaces = std::any_of(mask.begin(), mask.begin() + intEnd,
                                          [](QChar m) { return m == QLatin1Char('9') || m == QLatin1Char('#'); });
    if (!hasIntPlaces && intDigits == QLatin1String("0")) intDigits.clear();
    qsizetype next = intDigits.size() - 1;
    bool signPlaced = !negative;
    // Fills from the point leftward. -1234.5 in "99,999.99" places 4, 3, 2, the comma, 1 and then
    // the minus: "-1,234.50". For 12 the digits are used up before the comma, which becomes a
    // blank.
    for (qsizetype i = intEnd - 1; i >= 0; --i) {
        const QChar m = mask.at(i);
        if (m == QLatin1Char('9') || m == QLatin1Char('#')) {
            if (next >= 0) {
                out[i] = intDigits.at(next--);
            } else if (!signPlaced) {
                out[i] = QLatin1Char('-');
                signPlaced = true;
            } else {
                out[i] = QLatin1Char(' ');
            }
        } else if (m == QLatin1Char(',')) {
            out[i] = next >= 0 ? QLatin1Char(',') : QLatin1Char(' ');
        }
    }
    // Digits left over or a minus without a place mean the picture is too small: -12 in "99" gives
    // "**".
    if (next >= 0 || !signPlaced) return overflow();
    qsizetype f = 0;
    for (qsizetype i = intEnd + 1; i < mask.size(); ++i) {
        const QChar m = mask.at(i);
        if (m == QLatin1Char('9') || m == QLatin1Char('#'))
            out[i] = f < fraction.size() ? fraction.at(f++) : QLatin1Char('0');
    }
    return out;
}

QString transformText(const QString& text, const QString& functions, const QString& mask) {
    const bool upper = functions.contains(QLatin1Char('!'));
    if (mask.isEmpty()) return upper ? Upper(text) : text;
    QString out;
    qsizetype next = 0;
    // Each placeholder takes the next character whatever its kind; other picture characters are
    // inserted without using one up. "AB12" in "!!-99" gives "AB-12". A short text is filled with
    // blanks, and what exceeds the placeholders is dropped.
    for (QChar m : mask) {
        const bool takes = m == QLatin1Char('!') || m == QLatin1Char('9') || m == QLatin1Char('A') ||
                           m == QLatin1Char('N') || m == QLatin1Char('X') || m == QLatin1Char('#') ||
                           m == QLatin1Char('L') || m == QLatin1Char('Y');
        if (!takes) {
            out += m;
            continue;
        }
        QChar c = next < text.size() ? text.at(next) : QLatin1Char(' ');
        ++next;
        if (upper || m == QLatin1Char('!')) c = upperChar(c);
        out += c;
    }
    return out;
}

}  // namespace

QString Transform(const Value& value, const QString& picture) {
    QString functions;
    QString mask = picture;
    if (picture.startsWith(QLatin1Char('@'))) {
        // The functions run from the "@" to the first space and the rest is the mask: "@Z 999.99"
        // gives "Z" and "999.99". Without a space there is no mask. Of the functions, only "Z" for
        // numbers and "!" for texts have an effect.
        const qsizetype space = picture.indexOf(QLatin1Char(' '));
        functions = Upper(space < 0 ? picture.mid(1) : picture.mid(1, space - 1));
        mask = space < 0 ? QString() : picture.mid(space + 1);
    }
    switch (value.type()) {
    case ValueType::Number: return transformNumber(value, functions, mask);
    case ValueType::Text: return transformText(value.textValue(), functions, mask);
    case ValueType::Date: return DToC(value.dateValue());
    case ValueType::Logical:
        // Only the first character of the mask counts here; the answer is one letter, however long
        // the mask is.
        if (mask.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive))
            return value.logicalValue() ? QStringLiteral("Y") : QStringLiteral("N");
        return value.logicalValue() ? QStringLiteral("T") : QStringLiteral("F");
    default: return value.toDisplayText();
    }
}

}  // namespace platform::xbase
