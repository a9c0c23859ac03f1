#include "platform/ini/ini_document.h"

#include "platform/base/windows1252.h"

#include <QStringDecoder>

namespace platform::ini::internal {
namespace {

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

bool hasNonAscii(const QByteArray& bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

}  // namespace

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

Document Document::parse(const QByteArray& raw) {
    Document doc;
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.encoding_ = Encoding::Utf8WithBom;
        bytes.remove(0, 3);
    } else if (hasNonAscii(bytes) && isValidUtf8(bytes)) {
        doc.encoding_ = Encoding::Utf8;
    }
    bool lineEndSeen = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype stop = start;
        while (stop < bytes.size() && bytes[stop] != '\n' && bytes[stop] != '\r')
            ++stop;
        QByteArray end;
        if (stop < bytes.size()) {
            if (bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n')
                end = "\r\n";
            else
                end = QByteArray(1, bytes[stop]);
        }
        const QByteArray content = bytes.mid(start, stop - start);
        const QString text = doc.encoding_ == Encoding::Windows1252 ? decodeWindows1252(content)
                                                                   : QString::fromUtf8(content);
        doc.lines_.append(Line{text, end});
        if (!lineEndSeen && !end.isEmpty()) {
            doc.lineEnd_ = end;
            lineEndSeen = true;
        }
        start = stop + end.size();
    }
    return doc;
}

QByteArray Document::serialize() const {
    QByteArray bytes;
    if (encoding_ == Encoding::Utf8WithBom)
        bytes += "\xEF\xBB\xBF";
    for (const Line& line : lines_) {
        bytes += encoding_ == Encoding::Windows1252 ? encodeWindows1252(line.text) : line.text.toUtf8();
        bytes += line.end;
    }
    return bytes;
}

std::optional<QString> Document::sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<EntryPosition> Document::entry(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u';') || trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq <= 0)
        return std::nullopt;
    const QString key = trimmed.left(eq).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    EntryPosition position;
    position.key = key;
    position.value = trimmed.mid(eq + 1).trimmed();
    return position;
}

QList<SectionRange> Document::sections() const {
    QList<SectionRange> result;
    for (int i = 0; i < lines_.size(); ++i) {
        if (const std::optional<QString> name = sectionName(lines_[i].text)) {
            if (!result.isEmpty())
                result.last().end = i;
            result.append(SectionRange{i, int(lines_.size()), *name});
        }
    }
    return result;
}

std::optional<SectionRange> Document::findSection(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const SectionRange& range : sections()) {
        if (range.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return range;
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
