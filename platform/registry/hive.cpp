/*
 * Turns the bytes of a registry export into a tree of keys and values, and writes such a tree back
 * as text. Hive::parse decodes the bytes, goes through the lines once and fills the tree with
 * create and setValue; the last section line read decides which key receives the values after it.
 * Hive::serialize goes through the tree depth first with writeKey, which takes the readable text
 * and number forms only where parse gives the same bytes back, and hex otherwise. Names are
 * matched through sameName throughout, and values hold raw bytes that textData, dwordData and
 * textOf convert.
 */
#include "platform/registry/hive.h"

#include "platform/base/byte_order.h"

#include <QStringDecoder>

namespace platform::registry {

namespace {

// parse accepts either header, compared exactly including letter case; serialize writes kHeader5
// only.
const QString kHeader5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kHeader4 = QStringLiteral("REGEDIT4");

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The byte order mark decides first: FF FE means UTF-16LE, EF BB BF is cut off before the UTF-8
// attempt. Without a mark the bytes are tried as UTF-8.
QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.mid(2));
    }
    QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion runs when its result is stored in a QString, so hasError() has a meaning only
    // after this line.
    QString text = utf8(body);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(body);  // an old ANSI export
}

// Only the backslash and the quote are escaped, the two characters readQuoted undoes. Line breaks
// have no escape, which is why writeKey sends texts containing them to the hex form.
QString escape(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    return out;
}

// Reads a quoted string starting at line[pos] == '"'; pos ends after the closing quote.
bool readQuoted(const QString& line, qsizetype& pos, QString* out) {
    ++pos;
    out->clear();
    while (pos < line.size()) {
        QChar c = line[pos++];
        if (c == u'"') return true;
        // The character after a backslash is consumed here, so an escaped quote does not end the
        // string: "a\"b" gives a"b, while C:\Temp keeps its single backslash.
        if (c == u'\\' && pos < line.size()) {
            QChar n = line[pos++];
            if (n != u'\\' && n != u'"') *out += u'\\';  // a lone backslash written by hand stays as it is
            *out += n;
            continue;
        }
        *out += c;
    }
    // The line ended before a closing quote; out then holds what was read so far and callers must
    // not use it.
    return false;
}

// Reads comma-separated bytes of one or two hex digits. "01,02," gives two bytes and an empty text
// gives none, but "01,,02" fails because the gap is not at the end.
bool parseHexBytes(const QString& text, QByteArray* out) {
    out->clear();
    const QStringList items = text.split(u',');
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        if (item.isEmpty()) {
            if (i == items.size() - 1 && i > 0) break;  // a trailing comma
            if (items.size() == 1) break;               // no data at all
            return false;
        }
        bool ok = false;
        uint b = item.toUInt(&ok, 16);
        if (!ok || item.size() > 2 || b > 0xFF) return false;
        out->append(char(b));
    }
    return true;
}

// Writes the bytes with line breaks that parse joins again. firstLineLength is what already stands
// on the line, so the first line holds fewer bytes. A continued line starts at column 2 and takes
// 25 bytes (2 + 25 * 3 = 77); one more would pass 78.
QString hexList(const QByteArray& data, int firstLineLength) {
    QString out;
    int column = firstLineLength;
    for (qsizetype i = 0; i < data.size(); ++i) {
        QString item = QString::asprintf("%02x", uchar(data[i]));
        // The comma is added before the width check so that it stays with its byte and a wrapped
        // line ends in a comma and a backslash.
        if (i + 1 < data.size()) item += u',';
        if (column + item.size() > 78) {
            out += QStringLiteral("\\\n  ");
            column = 2;
        }
        out += item;
        column += int(item.size());
    }
    return out;
}

}  // namespace

// Writes each UTF-16 unit low byte first, whatever the byte order of the machine: "A" becomes 41
// 00 00 00, the last two bytes being the NUL.
QByteArray textData(const QString& text) {
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    out.append('\0');
    out.append('\0');
    return out;
}

QByteArray dwordData(std::uint32_t n) {
    QByteArray out(4, '\0');
    byte_order::writeLe32(out, 0, n);
    return out;
}

// An odd last byte is ignored, and anything behind the first NUL is lost. A caller that needs the
// exact data must compare with textData, as writeKey does.
QString textOf(const QByteArray& data) {
    QString out;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        // Without the uchar casts a byte from 80 up could be sign-extended and overwrite the other
        // half of the unit.
        char16_t c = char16_t(uchar(data[i]) | (uchar(data[i + 1]) << 8));
        if (c == 0) break;
        out += QChar(c);
    }
    return out;
}

Key* Key::child(const QString& name) const {
    for (const auto& c : children_)
        if (sameName(c->name(), name)) return c.get();
    return nullptr;
}

Key* Key::addChild(const QString& name) {
    if (Key* k = child(name)) return k;
    // The vector holds pointers to keys, not keys, so a Key* handed out earlier stays valid when
    // the vector grows.
    children_.push_back(std::make_unique<Key>(name));
    return children_.back().get();
}

bool Key::removeChild(const QString& name) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (sameName((*it)->name(), name)) {
            // Erasing destroys the whole subtree, so pointers to this key or anything below it are
            // dead afterwards. The iterator is invalid too, hence the immediate return.
            children_.erase(it);
            return true;
        }
    }
    return false;
}

QStringList Key::childNames() const {
    QStringList out;
    for (const auto& c : children_) out << c->name();
    return out;
}

// The pointer leads into the vector itself: a later setValue that adds a value, or a removeValue,
// can invalidate it. An empty name finds the default value.
const Value* Key::value(const QString& name) const {
    for (const auto& v : values_)
        if (sameName(v.name, name)) return &v;
    return nullptr;
}

void Key::setValue(Value v) {
    for (auto& old : values_) {
        if (sameName(old.name, v.name)) {
            // Only type and data are replaced. The value keeps its place as well as its name, so
            // its position in the serialized text does not change.
            old.type = v.type;
            old.data = std::move(v.data);
            return;
        }
    }
    values_.push_back(std::move(v));
}

bool Key::removeValue(const QString& name) {
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (sameName(it->name, name)) {
            values_.erase(it);
            return true;
        }
    }
    return false;
}

// An empty path succeeds with an empty list, which find and create take as the root. A leading,
// trailing or doubled backslash produces an empty component and fails.
bool splitKeyPath(const QString& path, QStringList* parts) {
    parts->clear();
    if (path.isEmpty()) return true;
    const QStringList items = path.split(u'\\');
    for (const QString& item : items) {
        if (item.isEmpty()) {
            parts->clear();
            return false;
        }
    }
    *parts = items;
    return true;
}

Key* Hive::find(const QString& path) const {
    QStringList parts;
    if (!splitKeyPath(path, &parts)) return nullptr;
    const Key* k = &root_;
    for (const QString& p : parts) {
        k = k->child(p);
        if (!k) return nullptr;
    }
    // The search runs on const keys; the cast lets callers change the key found even through a
    // const Hive.
    return const_cast<Key*>(k);
}

Key* Hive::create(const QString& path) {
    QStringList parts;
    // The whole path is checked before the first addChild, so a bad path leaves no half-created
    // chain of keys behind.
    if (!splitKeyPath(path, &parts)) return nullptr;
    Key* k = &root_;
    for (const QString& p : parts) k = k->addChild(p);
    return k;
}

Result<std::shared_ptr<Hive>> Hive::parse(const QString& rootName, const QByteArray& bytes, const QString& sourceName) {
    auto hive = std::make_shared<Hive>(rootName);
    const QStringList lines = decode(bytes).split(u'\n');
    // Line indexes count from 0, the message from 1.
    auto damaged = [&](qsizetype lineIndex, const QString& why) {
        return Result<std::shared_ptr<Hive>>::failure(
            QStringLiteral("Die Registrierungsdatei \u201E%1\u201C ist beschädigt (Zeile %2: %3).")
                .arg(sourceName, QString::number(lineIndex + 1), why));
    };

    bool headerSeen = false;
    Key* current = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';')) continue;
        // The header is demanded only at the first line that is neither blank nor a comment, so an
        // empty text yields an empty hive instead of an error.
        if (!headerSeen) {
            if (trimmed != kHeader5 && trimmed != kHeader4)
                return damaged(i, QStringLiteral("Kopfzeile \u201E%1\u201C erwartet").arg(kHeader5));
            headerSeen = true;
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']')) return damaged(i, QStringLiteral("Schlüsselzeile ohne \u201E]\u201C"));
            const QString path = trimmed.mid(1, trimmed.size() - 2);
            if (path.startsWith(u'-'))
                return damaged(i, QStringLiteral("Löschanweisungen gehören nicht in eine Registrierungsdatei"));
            QStringList parts;
            // "[]" splits successfully into an empty list, so the second test is needed to refuse
            // it.
            if (!splitKeyPath(path, &parts) || parts.isEmpty())
                return damaged(i, QStringLiteral("ungültiger Schlüsselpfad \u201E%1\u201C").arg(path));
            if (!sameName(parts.first(), rootName))
                return damaged(i, QStringLiteral("Schlüssel \u201E%1\u201C gehört nicht zu %2").arg(path, rootName));
            parts.removeFirst();
            // The root name was removed because create works below the root; "[ROOT]" alone
            // therefore joins to an empty path and selects the root key. A section that appears
            // twice continues the same key.
            current = hive->create(parts.join(u'\\'));
            continue;
        }
        if (!current) return damaged(i, QStringLiteral("Wert vor dem ersten Schlüssel"));

        Value v;
        qsizetype pos = 0;
        const QString body = line.trimmed();
        // For "@" the name stays empty, which marks the default value.
        if (body.startsWith(u'@')) {
            pos = 1;
        } else if (body.startsWith(u'"')) {
            if (!readQuoted(body, pos, &v.name))
                return damaged(i, QStringLiteral("Wertname ohne schließendes Anführungszeichen"));
        } else {
            return damaged(i, QStringLiteral("unverständliche Zeile"));
        }
        while (pos < body.size() && body[pos].isSpace()) ++pos;
        if (pos >= body.size() || body[pos] != u'=')
            return damaged(i, QStringLiteral("\u201E=\u201C nach dem Wertnamen erwartet"));
        ++pos;
        while (pos < body.size() && body[pos].isSpace()) ++pos;
        QString data = body.mid(pos);

        if (data.startsWith(u'"')) {
            qsizetype p = 0;
            QString text;
            if (!readQuoted(data, p, &text))
                return damaged(i, QStringLiteral("Text ohne schließendes Anführungszeichen"));
            if (!data.mid(p).trimmed().isEmpty()) return damaged(i, QStringLiteral("Zeichen nach dem Text"));
            v.type = kRegSz;
            v.data = textData(text);
        } else if (data.startsWith(QStringLiteral("dword:"), Qt::CaseInsensitive)) {
            const QString digits = data.mid(6).trimmed();
            bool ok = false;
            const uint n = digits.toUInt(&ok, 16);
            // The length is tested besides the conversion because nine digits with leading zeros
            // would still convert.
            if (!ok || digits.isEmpty() || digits.size() > 8)
                return damaged(i, QStringLiteral("ungültige Zahl \u201E%1\u201C").arg(digits));
            v.type = kRegDword;
            v.data = dwordData(n);
        } else if (data.startsWith(QStringLiteral("hex"), Qt::CaseInsensitive)) {
            // Hex data may continue on the following lines after a trailing backslash.
            while (data.trimmed().endsWith(u'\\') && i + 1 < lines.size()) {
                data = data.trimmed();
                data.chop(1);
                // Advancing the loop's own index keeps the outer loop from reading a joined line
                // again. Errors found after this name the last joined line.
                QString next = lines[++i];
                if (next.endsWith(u'\r')) next.chop(1);
                data += next.trimmed();
            }
            qsizetype colon = data.indexOf(u':');
            if (colon < 0) return damaged(i, QStringLiteral("\u201E:\u201C nach \u201Ehex\u201C erwartet"));
            const QString kind = data.left(colon).trimmed();
            if (kind.compare(QStringLiteral("hex"), Qt::CaseInsensitive) == 0) {
                v.type = kRegBinary;
            } else if (kind.size() > 5 && kind.startsWith(QStringLiteral("hex("), Qt::CaseInsensitive) &&
                       kind.endsWith(u')')) {
                bool ok = false;
                // For "hex(2)" the kind has six characters, and mid(4, 1) leaves the "2". "hex()"
                // has only five and falls through to the error.
                v.type = kind.mid(4, kind.size() - 5).toUInt(&ok, 16);
                if (!ok) return damaged(i, QStringLiteral("ungültiger Typ \u201E%1\u201C").arg(kind));
            } else {
                return damaged(i, QStringLiteral("ungültiger Typ \u201E%1\u201C").arg(kind));
            }
            if (!parseHexBytes(data.mid(colon + 1), &v.data)) return damaged(i, QStringLiteral("ungültige Hex-Daten"));
        } else if (data.trimmed() == u"-") {
            return damaged(i, QStringLiteral("Löschanweisungen gehören nicht in eine Registrierungsdatei"));
        } else {
            return damaged(i, QStringLiteral("unbekannte Wertangabe \u201E%1\u201C").arg(data));
        }
        // A name repeated within a key replaces the earlier data, so the last line wins.
        current->setValue(std::move(v));
    }
    return hive;
}

namespace {

// Writes a section for the key and then its sub-keys, parents first. A key without values still
// gets its section line, otherwise it would vanish on the next parse.
void writeKey(const Key& key, const QString& path, QString& out) {
    out += u'[' + path + QStringLiteral("]\n");
    for (const Value& v : key.values()) {
        QString line = v.name.isEmpty() ? QStringLiteral("@=") : u'"' + escape(v.name) + QStringLiteral("\"=");
        const QString text = textOf(v.data);
        // The quoted form is used only if rebuilding the data from the text gives identical bytes.
        // Data without its NUL, with something behind it or with an odd length goes out as hex(1)
        // instead.
        if (v.type == kRegSz && textData(text) == v.data && !text.contains(u'\n') && !text.contains(u'\r')) {
            line += u'"' + escape(text) + u'"';
        } else if (v.type == kRegDword && v.data.size() == 4) {
            line += QString::asprintf("dword:%08x", byte_order::readLe32(v.data, 0));
        } else {
            line += v.type == kRegBinary ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(v.type, 0, 16);
            line += hexList(v.data, int(line.size()));
        }
        out += line + u'\n';
    }
    out += u'\n';
    for (const auto& c : key.children()) writeKey(*c, path + u'\\' + c->name(), out);
}

}  // namespace

// No byte order mark is written; parse recognises the result as UTF-8 by decoding it without
// error.
QByteArray Hive::serialize() const {
    QString out = kHeader5 + QStringLiteral("\n\n");
    writeKey(root_, rootName_, out);
    return out.toUtf8();
}

}  // namespace platform::registry
