/*
 * Lists what matches a Windows path mask as Directory2Entry values, or gives one entry with a
 * volume's label when the volume-label bit is set. The mask is completed first and serves both
 * modes. A listing passes what findFiles() returns through the hidden, system and folder bits and
 * converts what is left. The overload taking attribute letters turns them into bits and hands over
 * to the one taking bits.
 */
#include "lib/directory2.h"

#include "platform/fs/attributes.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/drive_info.h"
#include "platform/fs/file_search.h"
#include "platform/fs/path_map.h"
#include "platform/fs/short_name.h"
#include "platform/fs/win_path.h"

#include <QFileInfo>

namespace {

namespace fs = platform::fs;

// The longest path the volume query takes (a 260-byte buffer with its terminating NUL).
constexpr qsizetype kMaxVolumePath = 259;

QString completeMask(const QString& mask) {
    if (mask.isEmpty() || mask.endsWith(u':') || mask.endsWith(u'\\') || mask.endsWith(u'/'))
        return mask + QStringLiteral("*.*");
    return mask;
}

Directory2Entry volumeEntry(QString path) {
    // Takes off what completeMask() appended, so that "Z:\" counts 3 characters and not 6 against
    // the limit below.
    if (path.endsWith(QStringLiteral("*.*"))) path.chop(3);
    Directory2Entry entry;
    entry.time = QStringLiteral("00:00:00 AM");
    entry.attributes = QStringLiteral("V");
    // An overlong path still gives the entry, only with an empty name.
    if (path.size() <= kMaxVolumePath) {
        const QChar drive = fs::driveLetter(path);
        entry.name = fs::volumeLabel(drive.isNull() ? fs::currentDrive() : drive);
    }
    return entry;
}

}  // namespace

QList<Directory2Entry> Directory2(const QString& pathMask, std::uint32_t attributes, bool shortNames,
                                  bool creationTimeOnNetwork) {
    const QString mask = completeMask(pathMask);
    if (attributes & fs::kVolumeLabel) return {volumeEntry(mask)};

    QList<Directory2Entry> result;
    const platform::Result<QList<fs::FoundEntry>> found = fs::findFiles(mask);
    // A failed search looks to the caller like one without matches.
    if (!found) return result;

    const QChar maskDrive = fs::driveLetter(mask.left(2));
    // A mask without a drive letter keeps the last write time, whatever the current drive is.
    const bool onNetwork = creationTimeOnNetwork && !maskDrive.isNull() && fs::isNetworkDrive(maskDrive);

    for (const fs::FoundEntry& item : *found) {
        if (item.name.isEmpty()) continue;
        const bool isFolder = item.attributes & fs::kDirectory;
        // The three tests add up: a hidden folder needs both bits, 2 + 16 = 18.
        if ((item.attributes & fs::kHidden) && !(attributes & fs::kHidden)) continue;
        if ((item.attributes & fs::kSystem) && !(attributes & fs::kSystem)) continue;
        if (isFolder && !(attributes & fs::kDirectory)) continue;

        Directory2Entry entry;
        entry.name = item.name;
        if (shortNames && item.name != QStringLiteral(".") && item.name != QStringLiteral(".."))
            entry.name = fs::shortName(QFileInfo(item.nativePath).absolutePath(), item.name);
        entry.size = isFolder ? 0 : item.size;
        const QDateTime stamp = (onNetwork && isFolder) ? item.created : item.lastWrite;
        if (stamp.isValid()) {
            entry.date = stamp.date();
            entry.time = stamp.time().toString(QStringLiteral("hh:mm:ss"));
        } else {
            entry.time = QStringLiteral("00:00:00");
        }
        entry.attributes = fs::attributeLetters(item.attributes);
        result.append(entry);
    }
    return result;
}

QList<Directory2Entry> Directory2(const QString& pathMask, const QString& attributeLetters, bool shortNames,
                                  bool creationTimeOnNetwork) {
    return Directory2(pathMask, fs::attributesFromLetters(attributeLetters.toUpper()), shortNames,
                      creationTimeOnNetwork);
}
