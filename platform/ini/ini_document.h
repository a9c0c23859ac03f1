// Internal to platform/ini: an INI file as lines, decoded and encoded without loss.
//
// The encoding is the one the Windows profile functions see (platform/base/text_file.h: a
// byte-order mark of UTF-16 or UTF-8, else UTF-8 when valid, else Windows-1252); the file is
// written back in it, the mark kept.
#pragma once

#include "platform/base/text_file.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform::ini::internal {

using Encoding = platform::TextEncoding;

struct Line {
    QString text;    // without its line end
    QByteArray end;  // "\r\n", "\n", "\r" or empty for a last line without one
};

// Where one entry stands.
struct EntryPosition {
    int line = -1;
    QString key;    // as spelt in the file, trimmed
    QString value;  // raw value, trimmed, quotes kept
};

struct SectionRange {
    int header = -1;  // line of "[name]"
    int end = -1;     // one past its last line (the next header or the end of the file)
    QString name;
};

class Document {
public:
    static Document parse(const QByteArray& bytes);
    QByteArray serialize() const;

    Encoding encoding() const { return encoding_; }
    QList<Line>& lines() { return lines_; }
    const QList<Line>& lines() const { return lines_; }
    QByteArray defaultLineEnd() const { return lineEnd_; }

    // The name of a "[name]" line, else nothing.
    static std::optional<QString> sectionName(const QString& line);
    // The key and raw value of a "key=value" line, else nothing.
    static std::optional<EntryPosition> entry(const QString& line);

    // Why the text holds no settings: "Die Datei enthält Binärdaten" for a NUL character (as
    // decoded), "Die Datei enthält keinen Abschnitt mit Einstellungen" for text without a
    // "[name]" line; empty for settings text and for a document of blanks only.
    QString unreadableReason() const;

    QList<SectionRange> sections() const;
    std::optional<SectionRange> findSection(const QString& name) const;
    std::optional<EntryPosition> findKey(const SectionRange& section, const QString& key) const;

private:
    Encoding encoding_ = Encoding::Windows1252;
    QByteArray lineEnd_ = "\r\n";
    QList<Line> lines_;
};

QString decodeWindows1252(const QByteArray& bytes);
// Characters Windows-1252 has no byte for come out as '?': whoever writes checks first.
QByteArray encodeWindows1252(const QString& text);
// The first character of `text` that Windows-1252 cannot store, whole (a pair of surrogates too).
std::optional<QString> firstNotInWindows1252(const QString& text);

}  // namespace platform::ini::internal
