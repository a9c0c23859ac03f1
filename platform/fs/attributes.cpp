#include "platform/fs/attributes.h"

#include "platform/fs/path_map.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform::fs {

namespace {

struct Letter {
    char16_t letter;
    std::uint32_t bit;
};
constexpr Letter kLetters[] = {{u'R', kReadOnly},  {u'H', kHidden},      {u'S', kSystem},
                               {u'D', kDirectory}, {u'T', kTemporary},   {u'C', kCompressed},
                               {u'A', kArchive},   {u'V', kVolumeLabel}, {u'O', kOffline}};

}  // namespace

QString attributeLetters(std::uint32_t attributes) {
    QString text;
    for (const Letter& l : kLetters) {
        if (attributes & l.bit) text += QChar(l.letter);
    }
    return text;
}

std::uint32_t attributesFromLetters(const QString& letters) {
    std::uint32_t bits = 0;
    for (QChar c : letters) {
        for (const Letter& l : kLetters) {
            if (c.toUpper() == QChar(l.letter)) bits |= l.bit;
        }
    }
    return bits;
}

std::uint32_t nativeFileAttributes(const QString& nativePath) {
    struct stat st;
    if (::stat(QFile::encodeName(nativePath).constData(), &st) != 0) return 0;
    std::uint32_t result = 0;
    const QString name = QFileInfo(nativePath).fileName();
    if (name.startsWith(u'.') && name != QStringLiteral(".") && name != QStringLiteral("..")) result |= kHidden;
    if (S_ISDIR(st.st_mode)) {
        result |= kDirectory;
    } else {
        result |= kArchive;
        if ((st.st_mode & S_IWUSR) == 0) result |= kReadOnly;
    }
    return result;
}

platform::Result<std::uint32_t> fileAttributes(const QString& windowsPath) {
    const platform::Result<QString> native = nativePath(windowsPath);
    if (auto failed = native.failure()) return *failed;
    if (!QFileInfo::exists(*native))
        return platform::Result<std::uint32_t>::failure(
            QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(windowsPath));
    return nativeFileAttributes(*native);
}

platform::Status setReadOnly(const QString& windowsPath, bool readOnly) {
    const platform::Result<QString> native = nativePath(windowsPath);
    if (!native) return native.status();
    struct stat st;
    const QByteArray encoded = QFile::encodeName(*native);
    if (::stat(encoded.constData(), &st) != 0)
        return platform::Status::failure(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(windowsPath));
    mode_t mode = st.st_mode & 07777;
    if (readOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (::chmod(encoded.constData(), mode) != 0)
        return platform::Status::failure(
            QStringLiteral("Die Attribute von %1 konnten nicht geändert werden.").arg(windowsPath));
    return {};
}

}  // namespace platform::fs
