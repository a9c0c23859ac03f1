#include "app/catalogue/profile_archive.h"

#include "app/catalogue/object_profiles.h"
#include "app/core/common/table_copy_journal.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/mvserver/my_server.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace marovelion {

using platform::Status;

namespace {

QString writeFailed(const QString& target) {
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(target);
}

QString withoutExtension(const QString& path) {
    const int dot = path.lastIndexOf(u'.');
    const int sep = path.lastIndexOf(u'\\');
    return dot > sep ? path.left(dot) : path;
}

// The directory a Windows path resolves to, as the file system names it.
QString canonicalDirectory(const QString& windowsDirectory) {
    const auto native = platform::fs::nativePath(windowsDirectory);
    return native.ok() ? QFileInfo(*native).canonicalFilePath() : QString();
}

}  // namespace

Status checkProfileExportTarget(const QString& dataDir, const QString& target, bool tableCopy) {
    static const QStringList tableExtensions{QStringLiteral("DBF"), QStringLiteral("FPT"), QStringLiteral("CDX"),
                                             QStringLiteral("NTX"), QStringLiteral("DBT")};
    const QString data = canonicalDirectory(dataDir);
    QStringList files{target};
    if (tableCopy) files << profileMemoFileOf(target);
    for (const QString& file : files) {
        const QString extension = platform::fs::extensionPart(file);
        if (!tableExtensions.contains(extension, Qt::CaseInsensitive)) continue;
        const QString directory = canonicalDirectory(platform::fs::directoryPart(file));
        if (data.isEmpty() || directory.isEmpty() || directory == data)
            return Status::failure(
                QStringLiteral("Die Datei %1 gehört zu den Tabellen des Datenverzeichnisses und wird nicht ersetzt.")
                    .arg(file));
    }
    return {};
}

platform::zip::ArchiveKind profileArchiveKind() { return {QStringLiteral("Profilarchiv"), QStringLiteral("oed")}; }

QString profileMemoFileOf(const QString& target) { return withoutExtension(target) + QStringLiteral(".FPT"); }

QString importedProfileName(const QString& chosen) {
    QString name = chosen.mid(chosen.lastIndexOf(u'\\') + 1);
    name.remove(QStringLiteral(".OED"));
    return name;
}

Status exportProfileArchive(const QString& dataDir, const QString& base, const QString& target) {
    if (Status s = checkProfileExportTarget(dataDir, target, false); !s) return s;
    QStringList files;
    for (const QString& ext : {QStringLiteral(".DBF"), QStringLiteral(".FPT")}) {
        const auto native = platform::fs::nativePath(dataDir + base + ext);
        if (!native.ok() || !QFileInfo(*native).isFile())
            return Status::failure(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(dataDir + base + ext));
        files << *native;
    }
    const auto archive = platform::fs::nativePath(target);
    if (!archive.ok()) return Status::failure(writeFailed(target));
    return platform::zip::writeArchive(profileArchiveKind(), *archive, files);
}

Status exportProfileTableCopy(const QString& dataDir, const QString& base, const QString& target) {
    if (Status s = checkProfileExportTarget(dataDir, target, true); !s) return s;
    const QString memo = profileMemoFileOf(target);
    // The memo of a table beside the target (the profile's own, or any other) stays as it is.
    if (platform::fs::isFile(withoutExtension(target) + QStringLiteral(".DBF")))
        return Status::failure(
            QStringLiteral("Die Datei %1 gehört zu einer Tabelle und wird nicht ersetzt.").arg(memo));
    const auto nativeTarget = platform::fs::nativePath(target);
    const auto nativeMemo = platform::fs::nativePath(memo);
    if (!nativeTarget.ok() || !nativeMemo.ok()) return Status::failure(writeFailed(target));
    MyServer source(dataDir + base, true, true);
    if (!source.Used()) return Status::failure(source.ErrorText());
    // Names of our own beside the target, under a journal that lets the next export into this
    // folder finish or undo this one should a kill stop it; the copy writes its memo under the
    // same base name.
    auto journal = TableCopyJournal::beginExport(*nativeTarget, *nativeMemo);
    if (!journal.ok()) return Status::failure(journal.message());
    const QString scratchTable = (*journal)->scratchTable();
    const auto discard = [&] { (*journal)->discard(); };
    const bool copied = source.CopyDB(platform::fs::windowsPath(scratchTable));
    const QString why = source.ErrorText();
    source.Close();
    if (!copied) {
        discard();
        return Status::failure(why.isEmpty() ? writeFailed(target) : why);
    }
    return (*journal)->publish(*nativeTarget, *nativeMemo, writeFailed(target));
}

Status importProfileTable(const QString& chosen, const QString& dataDir, const QString& targetBase) {
    const auto nativeChosen = platform::fs::nativePath(chosen);
    if (!nativeChosen.ok() || !QFileInfo(*nativeChosen).isFile())
        return Status::failure(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(chosen));
    QTemporaryDir work;  // holds the table while it is read; removed afterwards
    if (!work.isValid()) return Status::failure(writeFailed(work.path()));
    QString table;
    bool memoMissing = false;
    if (platform::zip::looksLikeZipArchive(*nativeChosen)) {
        const auto extracted = platform::zip::extractArchive(profileArchiveKind(), *nativeChosen, work.path());
        if (!extracted) return Status::failure(extracted.message());
        table = platform::fs::windowsPath(extracted->tablePath);
    } else {
        // "Format 2000i": the table under the chosen name, its memo beside it; both are read
        // from copies of our own, so that nothing is written beside the chosen file.
        const QString copyBase = work.path() + QStringLiteral("/IMPORT");
        if (!QFile::copy(*nativeChosen, copyBase + QStringLiteral(".DBF")))
            return Status::failure(writeFailed(copyBase));
        const auto memo = platform::fs::nativePath(profileMemoFileOf(chosen));
        // Only a table of a memo-carrying kind misses its memo.
        QFile head(*nativeChosen);
        const QByteArray version = head.open(QIODevice::ReadOnly) ? head.read(1) : QByteArray();
        const bool memoTable = version == "\x83" || version == "\x8b" || version == "\xf5";
        memoMissing = memoTable && (!memo.ok() || !QFileInfo(*memo).isFile());
        if (memo.ok() && QFileInfo(*memo).isFile() && !QFile::copy(*memo, copyBase + QStringLiteral(".FPT")))
            return Status::failure(writeFailed(copyBase + QStringLiteral(".FPT")));
        table = platform::fs::windowsPath(copyBase + QStringLiteral(".DBF"));
    }
    {
        // The messages name the chosen file, never our copies.
        MyServer probe(table, true, true);
        if (!probe.Used()) {
            if (memoMissing)
                return Status::failure(
                    QStringLiteral("Ich kann die Daten nicht importieren!") + QStringLiteral("\r\n") +
                    QStringLiteral("Die Datei ") + profileMemoFileOf(chosen) + QStringLiteral("\r\n") +
                    QStringLiteral("ist nicht vorhanden. Bitte beachten Sie, dass beim Export der Daten ") +
                    QStringLiteral("auch diese Datei mitgeliefert wird!"));
            return Status::failure(
                QStringLiteral("Die Datei %1 ist keine lesbare Tabelle oder sie ist beschädigt.").arg(chosen));
        }
        if (probe.FieldPos(QStringLiteral("CODE_NR")) == 0)
            return Status::failure(QStringLiteral("Die Datei %1 enthält keinen Objektkatalog.").arg(chosen));
    }
    return profiles::copyTable(table, dataDir, targetBase);
}

}  // namespace marovelion
