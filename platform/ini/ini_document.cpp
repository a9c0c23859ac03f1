#include "platform/ini/ini_document.h"

#include "platform/base/windows1252.h"

namespace platform::ini::internal {

QString decodeWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        text += platform::windows1252Char(b);
    }
    return text;
}

std::optional<QString> firstNotInWindows1252(const QString& text) {
    unsigned char byte = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (platform::windows1252Byte(text[i], &byte)) continue;
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        return text.mid(i, pair ? 2 : 1);
    }
    return std::nullopt;
}

QByteArray encodeWindows1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar ch : text) {
        unsigned char byte = '?';
        (void)platform::windows1252Byte(ch, &byte);
        bytes += char(byte);
    }
    return bytes;
}

Document Document::parse(const QByteArray& bytes) {
    Document doc;
    const platform::DecodedText decoded = platform::decodeTextFile(bytes);
    doc.encoding_ = decoded.encoding;
    const QString& text = decoded.text;
    bool lineEndSeen = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype stop = start;
        while (stop < text.size() && text[stop] != u'\n' && text[stop] != u'\r') ++stop;
        QByteArray end;
        if (stop < text.size()) {
            if (text[stop] == u'\r' && stop + 1 < text.size() && text[stop + 1] == u'\n')
                end = "\r\n";
            else
                end = QByteArray(1, char(text[stop].unicode()));
        }
        doc.lines_.append(Line{text.mid(start, stop - start), end});
        if (!lineEndSeen && !end.isEmpty()) {
            doc.lineEnd_ = end;
            lineEndSeen = true;
        }
        start = stop + end.size();
    }
    return doc;
}

QByteArray Document::serialize() const {
    QString text;
    for (const Line& line : lines_) text += line.text + QString::fromLatin1(line.end);
    return platform::encodeTextFile(text, encoding_);
}

QString Document::unreadableReason() const {
    bool blank = true;
    for (const Line& line : lines_) {
        if (line.text.contains(QChar(u'\0'))) return QStringLiteral("Die Datei enthält Binärdaten");
        blank = blank && line.text.trimmed().isEmpty();
    }
    if (blank) return {};
    for (const SectionRange& range : sections())
        if (!range.name.isEmpty()) return {};
    return QStringLiteral("Die Datei enthält keinen Abschnitt mit Einstellungen");
}

std::optional<QString> Document::sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'[')) return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0) return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<EntryPosition> Document::entry(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u';') || trimmed.startsWith(u'[')) return std::nullopt;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    const QString key = trimmed.left(eq).trimmed();
    if (key.isEmpty()) return std::nullopt;
    EntryPosition position;
    position.key = key;
    position.value = trimmed.mid(eq + 1).trimmed();
    return position;
}

QList<SectionRange> Document::sections() const {
    QList<SectionRange> result;
    for (int i = 0; i < lines_.size(); ++i) {
        if (const std::optional<QString> name = sectionName(lines_[i].text)) {
            if (!result.isEmpty()) result.last().end = i;
            result.append(SectionRange{i, int(lines_.size()), *name});
        }
    }
    return result;
}

std::optional<SectionRange> Document::findSection(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const SectionRange& range : sections()) {
        if (range.name.compare(wanted, Qt::CaseInsensitive) == 0) return range;
    }
    return std::nullopt;
}

std::optional<EntryPosition> Document::findKey(const SectionRange& section, const QString& key) const {
    const QString wanted = key.trimmed();
    for (int i = section.header + 1; i < section.end; ++i) {
        std::optional<EntryPosition> position = entry(lines_[i].text);
        if (position && position->key.compare(wanted, Qt::CaseInsensitive) == 0) {
            position->line = i;
            return position;
        }
    }
    return std::nullopt;
}

}  // namespace platform::ini::internal
