// A text split at a one-character separator into its parts.
//
// One trailing separator is dropped first ("a;b;" gives a and b; "a;;" gives a and an empty
// part); parts are neither trimmed nor dropped when empty; there is always at least one.
#pragma once

#include <QString>
#include <QStringList>

class StrArr {
public:
    explicit StrArr(const QString& text, const QString& separator = QStringLiteral("|"));

    // The length in characters of the text given to the constructor.
    int slen() const { return slen_; }
    int StrCount() const { return int(parts_.size()); }
    const QString& Trennzeichen() const { return separator_; }
    // The object's own list of parts, not a copy.
    QStringList& AStrings() { return parts_; }
    const QStringList& AStrings() const { return parts_; }

private:
    int slen_;
    QString separator_;
    QStringList parts_;
};
