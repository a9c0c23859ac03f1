#include "platform/zip/table_archive.h"

#include "platform/base/file_mode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace platform::zip {

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString unreadable(const ArchiveKind& kind, const QString& what) {
    return QStringLiteral("Die Datei %1 ist kein lesbares %2 oder sie ist beschädigt.").arg(what, kind.noun);
}

QString wrongContents(const ArchiveKind& kind, const QString& what) {
    return QStringLiteral("Das %1 %2 muss genau eine Tabelle (.DBF) und ihre Memodatei (.FPT) enthalten.")
        .arg(kind.noun, what);
}

QString cancelled() { return QStringLiteral("Der Vorgang wurde abgebrochen."); }

// Flushes a written file to disk, so that the rename that follows publishes complete data.
bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct ProgressState {
    const Progress* progress = nullptr;
    bool stopped = false;
};

void onZipProgress(zip_t*, double done, void* state) {
    auto* s = static_cast<ProgressState*>(state);
    if (s->progress && *s->progress && !(*s->progress)(int(done * 100.0))) s->stopped = true;
}

int onZipCancel(zip_t*, void* state) { return static_cast<ProgressState*>(state)->stopped ? 1 : 0; }

// The entries of an opened archive, checked: exactly one table and its memo, plain names,
// bounded sizes. Gives their indices in the order table, memo.
struct CheckedEntries {
    zip_uint64_t table = 0;
    zip_uint64_t memo = 0;
    QString tableName;
    QString memoName;
    qint64 tableSize = 0;
    qint64 memoSize = 0;
};

Result<CheckedEntries> checkEntries(zip_t* archive, const ArchiveKind& kind, const QString& what) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count != 2) return Result<CheckedEntries>::failure(wrongContents(kind, what));
    CheckedEntries found;
    bool haveTable = false, haveMemo = false;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, i, ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return Result<CheckedEntries>::failure(unreadable(kind, what));
        const QString name = QString::fromUtf8(st.name);
        if (const Status nameOk = checkEntryName(name); !nameOk)
            return Result<CheckedEntries>::failure(
                QStringLiteral("Das %1 %2 enthält den unzulässigen Eintrag \"%3\".").arg(kind.noun, what, name));
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(kMaxEntrySize))
            return Result<CheckedEntries>::failure(
                QStringLiteral("Der Eintrag %1 im %2 %3 ist zu groß.").arg(name, kind.noun, what));
        const QString upper = name.toUpper();
        if (upper.endsWith(QLatin1String(".DBF")) && !haveTable) {
            haveTable = true;
            found.table = i;
            found.tableName = name;
            found.tableSize = qint64(st.size);
        } else if (upper.endsWith(QLatin1String(".FPT")) && !haveMemo) {
            haveMemo = true;
            found.memo = i;
            found.memoName = name;
            found.memoSize = qint64(st.size);
        } else {
            return Result<CheckedEntries>::failure(wrongContents(kind, what));
        }
    }
    if (!haveTable || !haveMemo) return Result<CheckedEntries>::failure(wrongContents(kind, what));
    // The memo belongs to the table: the same name before the extension.
    if (found.tableName.chopped(4).compare(found.memoName.chopped(4), Qt::CaseInsensitive) != 0)
        return Result<CheckedEntries>::failure(wrongContents(kind, what));
    return found;
}

// Reads one entry to its end through `sink`; the data are checked against the entry's size
// and checksum (libzip reports a checksum mismatch at the end of the data).
Status readEntry(const ArchiveKind& kind, zip_t* archive, zip_uint64_t index, qint64 expected, const QString& name,
                 const QString& what, const std::function<bool(const char*, qint64)>& sink, const Progress& progress,
                 qint64 doneBefore, qint64 total) {
    ZipFileHandle file(zip_fopen_index(archive, index, 0));
    const QString damaged = QStringLiteral("Das %1 %2 ist beschädigt (Eintrag %3).").arg(kind.noun, what, name);
    if (!file) return Status::failure(damaged);
    char buffer[64 * 1024];
    qint64 read = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) return Status::failure(damaged);
        if (n == 0) break;
        read += n;
        if (read > expected) return Status::failure(damaged);
        if (!sink(buffer, n))
            return Status::failure(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(name));
        if (progress && total > 0 && !progress(int((doneBefore + read) * 100 / total)))
            return Status::failure(platform::ErrorKind::Cancelled, cancelled());
    }
    if (read != expected) return Status::failure(damaged);
    return {};
}

Result<ZipHandle> openSource(zip_source_t* source, const ArchiveKind& kind, const QString& what) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return Result<ZipHandle>::failure(unreadable(kind, what));
    }
    return ZipHandle(archive);
}

}  // namespace

Status checkEntryName(const QString& name) {
    const auto refuse = [&] {
        return Status::failure(QStringLiteral("Unzulässiger Name im Archiv: \"%1\"").arg(name));
    };
    if (name.isEmpty() || name.size() > 255) return refuse();
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1String("..")))
        return refuse();
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f) return refuse();
    }
    // A name of blanks or one ending in a blank or point is not a file name Windows keeps as given.
    if (name.endsWith(u' ') || name.endsWith(u'.') || name.startsWith(u' ')) return refuse();
    return {};
}

bool looksLikeZipArchive(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("PK\x05\x06");
}

Status writeArchive(const ArchiveKind& kind, const QString& archivePath, const QStringList& files,
                    const Progress& progress) {
    const QString failed = QStringLiteral("Das %1 %2 konnte nicht geschrieben werden.").arg(kind.noun, archivePath);
    const QFileInfo target(archivePath);
    // A name of our own, unique in the target's directory; libzip writes it in full, then we
    // publish it under the chosen name.
    QString temporary;
    {
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                               QStringLiteral(".XXXXXX"));
        reserve.setAutoRemove(false);
        if (!reserve.open()) return Status::failure(failed);
        temporary = reserve.fileName();
    }
    const auto discard = [&] { QFile::remove(temporary); };

    int error = 0;
    ZipHandle archive(zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        discard();
        return Status::failure(failed);
    }
    for (const QString& path : files) {
        const QFileInfo info(path);
        if (!info.isFile()) {
            discard();
            return Status::failure(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(path));
        }
        zip_source_t* source = zip_source_file(archive.get(), QFile::encodeName(path).constData(), 0, -1);
        if (!source) {
            discard();
            return Status::failure(failed);
        }
        const QByteArray entry = info.fileName().toUtf8();
        if (zip_file_add(archive.get(), entry.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            discard();
            return Status::failure(failed);
        }
    }
    ProgressState state{&progress, false};
    zip_register_progress_callback_with_state(archive.get(), 0.01, onZipProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(archive.get(), onZipCancel, nullptr, &state);
    if (zip_close(archive.get()) != 0) {
        discard();
        return state.stopped ? Status::failure(platform::ErrorKind::Cancelled, cancelled()) : Status::failure(failed);
    }
    (void)archive.release();  // zip_close freed it
    // The archive is for others on the share: the bits of a new file, not those of the private
    // temporary name (which libzip carries over to the file it writes).
    if (::chmod(QFile::encodeName(temporary).constData(), newFileMode()) != 0 || !syncFile(temporary) ||
        std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        discard();
        return Status::failure(failed);
    }
    return {};
}

Result<ArchiveImage> readArchiveImage(const ArchiveKind& kind, const QByteArray& image) {
    const QString what = QStringLiteral("(Archiv)");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(image.constData(), zip_uint64_t(image.size()), 0, &error);
    zip_error_fini(&error);
    if (!source) return Result<ArchiveImage>::failure(unreadable(kind, what));
    auto opened = openSource(source, kind, what);
    if (!opened) return *opened.failure();
    zip_t* archive = opened.value().get();
    const auto entries = checkEntries(archive, kind, what);
    if (!entries) return *entries.failure();
    ArchiveImage result;
    result.tableName = entries->tableName;
    result.memoName = entries->memoName;
    const auto into = [](QByteArray& out) {
        return [&out](const char* data, qint64 n) {
            out.append(data, n);
            return true;
        };
    };
    if (Status s = readEntry(kind, archive, entries->table, entries->tableSize, entries->tableName, what,
                             into(result.table), {}, 0, 0);
        !s)
        return *s.failure();
    if (Status s = readEntry(kind, archive, entries->memo, entries->memoSize, entries->memoName, what,
                             into(result.memo), {}, 0, 0);
        !s)
        return *s.failure();
    return result;
}

Result<ExtractedArchive> extractArchive(const ArchiveKind& kind, const QString& archivePath, const QString& targetDir,
                                        const Progress& progress) {
    using R = Result<ExtractedArchive>;
    const QString what = archivePath;
    if (!QFileInfo(archivePath).isFile())
        return R::failure(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(what));
    const QDir target(targetDir);
    if (!target.exists()) return R::failure(QStringLiteral("Das Verzeichnis %1 ist nicht vorhanden.").arg(targetDir));

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(QFile::encodeName(archivePath).constData(), 0, -1, &error);
    zip_error_fini(&error);
    if (!source) return R::failure(unreadable(kind, what));
    auto opened = openSource(source, kind, what);
    if (!opened) return *opened.failure();
    zip_t* archive = opened.value().get();
    const auto entries = checkEntries(archive, kind, what);
    if (!entries) return *entries.failure();

    const qint64 total = entries->tableSize + entries->memoSize;
    struct Part {
        zip_uint64_t index;
        qint64 size;
        QString name;
        std::unique_ptr<QTemporaryFile> file;
    };
    Part parts[2] = {{entries->table, entries->tableSize, entries->tableName, nullptr},
                     {entries->memo, entries->memoSize, entries->memoName, nullptr}};
    qint64 done = 0;
    for (Part& part : parts) {
        part.file = std::make_unique<QTemporaryFile>(
            target.absoluteFilePath(QStringLiteral(".") + kind.extension + QStringLiteral("-XXXXXX")));
        if (!part.file->open())
            return R::failure(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.")
                                  .arg(target.absoluteFilePath(part.name)));
        QTemporaryFile* out = part.file.get();
        const auto sink = [out](const char* data, qint64 n) { return out->write(data, n) == n; };
        if (Status s = readEntry(kind, archive, part.index, part.size, part.name, what, sink, progress, done, total);
            !s)
            return *s.failure();
        if (!out->flush() || !giveNewFileMode(out->handle()) || ::fsync(out->handle()) != 0)
            return R::failure(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.")
                                  .arg(target.absoluteFilePath(part.name)));
        done += part.size;
    }
    // Both files are complete: publish them under their names. The temporary files remove
    // themselves on any failure before this point.
    ExtractedArchive result;
    result.tablePath = target.absoluteFilePath(parts[0].name);
    result.memoPath = target.absoluteFilePath(parts[1].name);
    const QString finals[2] = {result.tablePath, result.memoPath};
    for (int i = 0; i < 2; ++i) {
        parts[i].file->close();
        if (std::rename(QFile::encodeName(parts[i].file->fileName()).constData(),
                        QFile::encodeName(finals[i]).constData()) != 0) {
            if (i == 1) QFile::remove(finals[0]);
            return R::failure(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(finals[i]));
        }
        parts[i].file->setAutoRemove(false);
    }
    return result;
}

}  // namespace platform::zip
