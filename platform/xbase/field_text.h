// A field's value from a text as a person typed it or a client sent it: the one reading of
// such a text, used by every bound control and every automation put.
//
// fieldValueOfText() reads the text for the field's type, numbers and dates without the blanks
// around them:
// - N and F: an empty text is 0. Otherwise an optional sign, digits and at most one decimal
//   separator, which may be "," (as a German user types it) or "."; at least one digit, and no
//   more decimals than the field keeps (none at all, and no separator, for a whole number).
//   Anything else ("abc", "2,4 m", "1.234,5", ",") is refused: nothing is ever read as 0 or
//   cut at the first letter.
// - D: an empty text, or the empty date as DToC shows it ("  .  .    "), is the empty date.
//   Otherwise day.month.year with a day and a month of one or two digits and a year of four;
//   a year of two digits lies in the hundred years that end 19 years after today's year
//   (in 2026: 1946 to 2045), so that "31.12.20" is 31.12.2020. A day the calendar lacks
//   ("31.02.2021") and every other form ("2021-03-04") is refused.
// - L: TRUE for exactly the text "1" (no blanks), FALSE for everything else (the clients'
//   convention).
// - C and M: the text as it is; valueFits() asks whether it fits.
// A refusal is a German text that quotes the text and names the field ("... das Feld NAME"),
// so that a window can name the field by its caption instead.
//
// textUnderway() tells a text that is no value yet but becomes one with further keys: an edit
// that writes with every key leaves such a text in the edit and the old value in the record
// until the next key ("-" or "," on its way to a number; "3", "31.1" or "31.12.202" on its way
// to a date). Whatever it holds when the typing ends is read by fieldValueOfText().
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/dbf_structure.h"
#include "platform/xbase/value.h"

#include <QDate>
#include <QString>

namespace platform::xbase {

Result<Value> fieldValueOfText(const FieldDef& field, const QString& text);

// A number as fieldValueOfText() reads it for a field of any width and decimals (an empty text
// is 0), for a number that goes into no field as it is (a value an automation client sends).
Result<double> numberOfText(const QString& text);

// The year a two-digit year stands for, seen from `today`'s year.
int fullYear(int twoDigitYear, const QDate& today = QDate::currentDate());

bool textUnderway(const FieldDef& field, const QString& text);

}  // namespace platform::xbase
