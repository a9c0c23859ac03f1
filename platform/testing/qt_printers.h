// How GoogleTest prints Qt's text types in a failed assertion: as readable UTF-8 in quotes,
// not as the bytes of the object. Every test source gets it through kv_add_test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i) *out << (i ? ", " : " ") << '"' << list[i].toStdString() << '"';
    *out << (list.isEmpty() ? "}" : " }");
}
