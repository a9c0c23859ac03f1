#include "platform/ini/ini_document.h"

#include <QStringDecoder>

namespace platform::ini::internal {
namespace {

// Windows-1252 0x80..0x9F; the five bytes Windows leaves undefined map to the C1 controls of
// the same value, so every byte survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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
        text += (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

namespace {

bool inWindows1252(char16_t u, char* byte) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        *byte = char(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u) {
            *byte = char(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<QString> firstNotInWindows1252(const QString& text) {
    char byte = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (inWindows1252(text[i].unicode(), &byte)) continue;
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        return text.mid(i, pair ? 2 : 1);
    }
    return std::nullopt;
}

QByteArray encodeWindows1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar ch : text) {
        char byte = '?';
        (void)inWindows1252(ch.unicode(), &byte);
        bytes += byte;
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
