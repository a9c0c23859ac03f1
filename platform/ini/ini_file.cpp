#include "platform/ini/ini_file.h"

#include "platform/fs/path_map.h"
#include "platform/fs/regular_file.h"
#include "platform/ini/ini_document.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::ini {
namespace {

using internal::Document;
using internal::EntryPosition;
using internal::Line;
using internal::SectionRange;

// The file a Windows path names; a symbolic link is followed so that writing keeps it.
platform::Result<QString> resolve(const QString& file) {
    platform::Result<QString> native = platform::fs::nativePath(file);
    if (!native) return native;
    const QFileInfo info(*native);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty()) return target;
    }
    return native;
}

std::optional<Document> load(const QString& native) {
    // The settings file lies in a shared folder: a FIFO or device under its name would hold
    // the reader for ever, and what it sent would be no settings.
    QFile f;
    if (platform::fs::openRegularFile(f, native) != platform::fs::RegularFileError::None) return std::nullopt;
    return Document::parse(f.readAll());
}

std::optional<Document> loadByWindowsPath(const QString& file) {
    const platform::Result<QString> native = resolve(file);
    if (!native) return std::nullopt;
    return load(*native);
}

std::optional<QString> lookup(const QString& file, const QString& section, const QString& key) {
    const std::optional<Document> doc = loadByWindowsPath(file);
    if (!doc) return std::nullopt;
    const std::optional<SectionRange> range = doc->findSection(section);
    if (!range) return std::nullopt;
    const std::optional<EntryPosition> position = doc->findKey(*range, key);
    if (!position) return std::nullopt;
    return position->value;
}

QString unquote(const QString& value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool isValidName(const QString& name) {
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && !trimmed.contains(u'=') && !trimmed.contains(u'[') && !trimmed.contains(u']') &&
           !trimmed.contains(u'\n') && !trimmed.contains(u'\r') && !trimmed.startsWith(u';');
}

// Serialises writers of one file across threads and processes: an exclusive flock on a lock
// file of its own in the temporary directory (the settings file itself is replaced by each
// write, so it cannot carry the lock). When the lock file cannot be had (another user's
// file in a shared temporary directory), the write goes ahead unserialised, as on Windows.
class WriteLock {
public:
    explicit WriteLock(const QString& nativePath) {
        const QByteArray hash =
            QCryptographicHash::hash(QFile::encodeName(nativePath), QCryptographicHash::Sha1).toHex().left(16);
        const QByteArray lockPath = QFile::encodeName(QDir::tempPath()) + "/korvalin-ini-" + hash + ".lock";
        fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int fd_ = -1;
};

// Reads the file under the lock, lets change() edit it, and writes it back atomically when
// change() reports a change.
platform::Status modify(const QString& file, const std::function<bool(Document&)>& change) {
    const platform::Result<QString> native = resolve(file);
    if (!native) return native.status();
    const WriteLock lock(*native);

    Document doc;
    if (QFileInfo::exists(*native)) {
        const std::optional<Document> loaded = load(*native);
        if (!loaded)
            return platform::Status::failure(
                QStringLiteral("Die Einstellungsdatei %1 kann nicht gelesen werden.").arg(file));
        doc = *loaded;
        // What holds no settings is someone else's file, or one damaged already: a line added
        // to it would damage it for every reader.
        if (const QString why = doc.unreadableReason(); !why.isEmpty())
            return platform::Status::failure(
                platform::ErrorKind::Refused,
                QStringLiteral("Die Einstellungsdatei %1 kann nicht gelesen werden: %2. Sie wird nicht verändert.")
                    .arg(file, why));
    }
    if (!change(doc)) return {};
    // A character the file's encoding has no byte for would be stored as '?' and read back as
    // another value: the write is refused before anything is stored.
    if (doc.encoding() == internal::Encoding::Windows1252)
        for (const Line& line : doc.lines())
            if (const std::optional<QString> c = internal::firstNotInWindows1252(line.text))
                return platform::Status::failure(
                    platform::ErrorKind::Refused,
                    QStringLiteral("Das Zeichen \"%1\" kann in der Einstellungsdatei %2 nicht gespeichert werden "
                                   "(sie ist in Windows-1252 geschrieben). Es wurde nichts geändert.")
                        .arg(*c, file));

    QSaveFile out(*native);
    if (!out.open(QIODevice::WriteOnly) || out.write(doc.serialize()) < 0 || !out.commit())
        return platform::Status::failure(
            QStringLiteral("Die Einstellungsdatei %1 kann nicht geschrieben werden.").arg(file));
    return {};
}

// Makes sure the last line of a non-empty document ends, so that an added line stands on
// its own.
void terminateLastLine(Document& doc) {
    if (!doc.lines().isEmpty() && doc.lines().last().end.isEmpty()) doc.lines().last().end = doc.defaultLineEnd();
}

}  // namespace

QString readString(const QString& file, const QString& section, const QString& key, const QString& defaultValue) {
    const std::optional<QString> value = lookup(file, section, key);
    return value ? unquote(*value) : defaultValue;
}

int readInt(const QString& file, const QString& section, const QString& key, int defaultValue) {
    const std::optional<QString> raw = lookup(file, section, key);
    if (!raw) return defaultValue;
    const QString text = unquote(*raw).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int base = 10;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    auto digitOf = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        return -1;
    };
    quint32 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitOf(text[i]);
        if (digit < 0 || digit >= base) break;
        value = value * quint32(base) + quint32(digit);  // wraps like the 32-bit original
    }
    return int(negative ? 0u - value : value);
}

QString unreadableReason(const QString& file) {
    const std::optional<Document> doc = loadByWindowsPath(file);
    return doc ? doc->unreadableReason() : QString();
}

bool hasKey(const QString& file, const QString& section, const QString& key) {
    return lookup(file, section, key).has_value();
}

platform::Status writeString(const QString& file, const QString& section, const QString& key, const QString& value) {
    if (!isValidName(section) || !isValidName(key))
        return platform::Status::failure(
            QStringLiteral("Ungültiger Eintrag [%1] %2 für die Einstellungsdatei %3.").arg(section, key, file));
    QString clean = value;
    clean.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    clean.replace(u'\r', u' ');
    clean.replace(u'\n', u' ');
    return modify(file, [&](Document& doc) {
        if (const std::optional<SectionRange> range = doc.findSection(section)) {
            if (const std::optional<EntryPosition> position = doc.findKey(*range, key)) {
                QString& text = doc.lines()[position->line].text;
                const QString updated = position->key + u'=' + clean;
                if (text == updated) return false;
                text = updated;
                return true;
            }
            // After the section's last non-blank line, so blank separators stay before the
            // next section.
            int insertAt = range->end;
            while (insertAt > range->header + 1 && doc.lines()[insertAt - 1].text.trimmed().isEmpty()) --insertAt;
            if (insertAt == doc.lines().size()) terminateLastLine(doc);
            doc.lines().insert(insertAt, Line{key.trimmed() + u'=' + clean, doc.defaultLineEnd()});
            return true;
        }
        terminateLastLine(doc);
        const QByteArray end = doc.defaultLineEnd();
        doc.lines().append(Line{u'[' + section.trimmed() + u']', end});
        doc.lines().append(Line{key.trimmed() + u'=' + clean, end});
        return true;
    });
}

platform::Status deleteKey(const QString& file, const QString& section, const QString& key) {
    return modify(file, [&](Document& doc) {
        const std::optional<SectionRange> range = doc.findSection(section);
        if (!range) return false;
        const std::optional<EntryPosition> position = doc.findKey(*range, key);
        if (!position) return false;
        doc.lines().removeAt(position->line);
        return true;
    });
}

platform::Status deleteSection(const QString& file, const QString& section) {
    return modify(file, [&](Document& doc) {
        const std::optional<SectionRange> range = doc.findSection(section);
        if (!range) return false;
        doc.lines().remove(range->header, range->end - range->header);
        return true;
    });
}

QStringList sections(const QString& file) {
    const std::optional<Document> doc = loadByWindowsPath(file);
    QStringList names;
    if (!doc) return names;
    for (const SectionRange& range : doc->sections()) {
        if (!names.contains(range.name, Qt::CaseInsensitive)) names.append(range.name);
    }
    return names;
}

QStringList keys(const QString& file, const QString& section) {
    const std::optional<Document> doc = loadByWindowsPath(file);
    QStringList names;
    if (!doc) return names;
    const std::optional<SectionRange> range = doc->findSection(section);
    if (!range) return names;
    for (int i = range->header + 1; i < range->end; ++i) {
        const std::optional<EntryPosition> position = Document::entry(doc->lines()[i].text);
        if (position && !names.contains(position->key, Qt::CaseInsensitive)) names.append(position->key);
    }
    return names;
}

}  // namespace platform::ini
