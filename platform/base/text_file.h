// A text file's bytes as its sender wrote them, and back.
//
// The encoding is the one the Windows text functions see: a byte-order mark of UTF-16 (little
// or big endian) or of UTF-8 decides and is dropped from the text; else the bytes are UTF-8
// when they are valid UTF-8 with a character beyond ASCII; else Windows-1252, byte for
// character, so that every byte survives a round trip. Encoding writes the mark again.
#pragma once

#include "platform/base/windows1252.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

enum class TextEncoding { Windows1252, Utf8, Utf8WithBom, Utf16LE, Utf16BE };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Windows1252;
};

inline DecodedText decodeTextFile(const QByteArray& bytes) {
    const auto decode = [](QStringDecoder::Encoding encoding, const QByteArray& part) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        return QString(decoder(part));
    };
    if (bytes.startsWith("\xFF\xFE")) return {decode(QStringDecoder::Utf16LE, bytes.mid(2)), TextEncoding::Utf16LE};
    if (bytes.startsWith("\xFE\xFF")) return {decode(QStringDecoder::Utf16BE, bytes.mid(2)), TextEncoding::Utf16BE};
    if (bytes.startsWith("\xEF\xBB\xBF")) return {QString::fromUtf8(bytes.mid(3)), TextEncoding::Utf8WithBom};
    bool ascii = true;
    for (const char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (!utf8.hasError()) return {text, TextEncoding::Utf8};
    }
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) text += windows1252Char(static_cast<unsigned char>(c));
    return {text, TextEncoding::Windows1252};
}

// A character Windows-1252 has no byte for comes out as '?': whoever writes checks first.
inline QByteArray encodeTextFile(const QString& text, TextEncoding encoding) {
    const auto encode = [](QStringEncoder::Encoding to, const QString& part) {
        QStringEncoder encoder(to, QStringEncoder::Flag::Stateless);
        return QByteArray(encoder(part));
    };
    switch (encoding) {
    case TextEncoding::Utf16LE: return QByteArray("\xFF\xFE") + encode(QStringEncoder::Utf16LE, text);
    case TextEncoding::Utf16BE: return QByteArray("\xFE\xFF") + encode(QStringEncoder::Utf16BE, text);
    case TextEncoding::Utf8WithBom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf8: return text.toUtf8();
    case TextEncoding::Windows1252: break;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        unsigned char byte = '?';
        (void)windows1252Byte(c, &byte);
        bytes += char(byte);
    }
    return bytes;
}

}  // namespace platform
