#include "app/catalogue/pages/line_types.h"

#include "platform/base/text_file.h"

namespace marovelion {

namespace {

// As the Windows text functions read it: a UTF-16 file of a Unicode editor names its types too.
QString decode(const QByteArray& bytes) { return platform::decodeTextFile(bytes).text; }

bool significant(const QString& line) { return !line.startsWith(QLatin1String(";;")) && !line.trimmed().isEmpty(); }

bool isPattern(const QString& line) { return line.startsWith(u'A') || line.startsWith(u'a'); }

}  // namespace

QStringList lineTypeNames(const QByteArray& content, const QString& fileName, const LineTypeLog& log) {
    const auto report = [&](qsizetype lineNo, const QString& what) {
        if (log)
            log(QStringLiteral("Linientypdatei ") + fileName + QStringLiteral(", Zeile ") + QString::number(lineNo) +
                QStringLiteral(": ") + what);
    };
    QStringList lines = decode(content).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    QStringList names;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!line.startsWith(u'*')) continue;
        if (line.contains(QChar(0))) {
            report(i + 1, QStringLiteral("nicht lesbar, übergangen"));
            continue;
        }
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0) {
            report(i + 1, QStringLiteral("Kopfzeile ohne Komma übergangen"));
            continue;
        }
        names << line.mid(1, comma - 1);
        // The name counts without its pattern, but the CAD program would refuse such a type.
        qsizetype next = i + 1;
        while (next < lines.size() && !significant(lines[next])) ++next;
        if (next == lines.size() || !isPattern(lines[next]))
            report(i + 1, QStringLiteral("Linientyp ohne Musterzeile"));
    }
    return names;
}

}  // namespace marovelion
