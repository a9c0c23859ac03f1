// libFuzzer target: the table archive reader on arbitrary archive images, as an import meets a
// .PED, .OED or .FED file from elsewhere. Whatever the bytes, the reader refuses with a message
// that names the kind of archive, or gives back one table and its memo under plain names; the
// extraction from a file agrees with it and leaves the two files, or nothing.
//
// The seeds are archives of every kind the program writes (ped_archive, oed_archive,
// fed_archive: written by the exports themselves, kept by their tests under KORVALIN_FUZZ_SEEDS,
// platform/testing/fuzz_seed.h), the table copies of the "(Format 2000i)" exports, which an
// import tells from an archive by its first bytes, and hand-made archives that break the rules.
#include "platform/zip/table_archive.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const platform::zip::ArchiveKind kKinds[] = {
    {QStringLiteral("Projektarchiv"), QStringLiteral("ped")},
    {QStringLiteral("Profilarchiv"), QStringLiteral("oed")},
    {QStringLiteral("Festsetzungsarchiv"), QStringLiteral("fed")},
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray image(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::zip::ArchiveKind& kind = kKinds[size % 3];
    const auto read = platform::zip::readArchiveImage(kind, image);
    if (read) {
        if (!platform::zip::checkEntryName(read->tableName) || !platform::zip::checkEntryName(read->memoName))
            std::abort();
        if (!read->tableName.toUpper().endsWith(QLatin1String(".DBF")) ||
            !read->memoName.toUpper().endsWith(QLatin1String(".FPT")))
            std::abort();
        if (read->table.size() > platform::zip::kMaxEntrySize || read->memo.size() > platform::zip::kMaxEntrySize)
            std::abort();
    } else if (read.message().isEmpty() || !read.message().contains(kind.noun)) {
        std::abort();  // every refusal tells the user why, and about which kind of archive
    }

    // The extraction reads the same file from disk: only what the reader takes, under the same
    // names and with the same bytes; nothing at all after a refusal. Only images that start like
    // an archive go there, as in an import.
    if (!image.startsWith("PK")) return 0;
    // In memory where there is a tmpfs: the extraction syncs what it writes.
    static QTemporaryDir scratch(QDir(QStringLiteral("/dev/shm")).exists()
                                     ? QStringLiteral("/dev/shm/kv-zip-fuzz-XXXXXX")
                                     : QDir::tempPath() + QStringLiteral("/kv-zip-fuzz-XXXXXX"));
    const QString archive = scratch.path() + QStringLiteral("/IMPORT.") + kind.extension;
    // Made once: what an input leaves there is removed when it is done.
    static const QString target = [] {
        const QString dir = scratch.path() + QStringLiteral("/out");
        if (!QDir().mkpath(dir)) std::abort();
        return dir;
    }();
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(image) != image.size()) std::abort();
    }
    const auto extracted = platform::zip::extractArchive(kind, archive, target);
    const QStringList left = QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const auto clear = qScopeGuard([&] {
        for (const QString& name : left) QFile::remove(target + u'/' + name);
    });
    if (extracted.ok() != read.ok()) std::abort();
    if (!extracted) {
        if (!left.isEmpty() || !extracted.message().contains(kind.noun)) std::abort();
        return 0;
    }
    if (left.size() != 2 || extracted->tablePath != target + u'/' + read->tableName ||
        extracted->memoPath != target + u'/' + read->memoName)
        std::abort();
    if (readAll(extracted->tablePath) != read->table || readAll(extracted->memoPath) != read->memo) std::abort();
    return 0;
}
