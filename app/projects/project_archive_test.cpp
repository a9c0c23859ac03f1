// Project archives: real ZIP files that Python's zipfile and unzip read, and a reader that
// treats an archive from elsewhere as outside input.
#include "app/projects/project_archive.h"

#include "platform/testing/test_env.h"
#include "platform/zip/zipfile_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace marovelion;
using namespace zip_testing;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A table and memo of some size, so that the archive compresses and spans several reads.
QByteArray tableBytes() {
    QByteArray b;
    for (int i = 0; i < 20000; ++i) b += QByteArray::number(i) + "PROJEKT ";
    return b;
}
QByteArray memoBytes() {
    return QByteArray(
               "Memo: Bebauungsplan S\xfc"
               "d\0\x01\x02",
               22)
        .repeated(5000);
}

struct Fixture {
    QString dir;
    QString table;
    QString memo;
};

Fixture sourceFiles() {
    Fixture f;
    f.dir = testing_env::freshDir(QStringLiteral("dbk"));
    f.table = f.dir + QStringLiteral("/PROJEKTE.DBF");
    f.memo = f.dir + QStringLiteral("/PROJEKTE.FPT");
    EXPECT_TRUE(testing_env::writeFile(f.table, tableBytes()));
    EXPECT_TRUE(testing_env::writeFile(f.memo, memoBytes()));
    return f;
}

}  // namespace

TEST(ProjectArchive, PythonsZipfileAndUnzipReadWhatTheExportWrites) {
    const Fixture src = sourceFiles();
    const QString outDir = testing_env::freshDir(QStringLiteral("out"));
    const QString archive = outDir + QStringLiteral("/KV_PROJEKTE.PED");
    int lastPercent = -1;
    ASSERT_TRUE(writeProjectArchive(archive, {src.table, src.memo}, [&](int p) {
        lastPercent = p;
        return true;
    }));
    EXPECT_EQ(lastPercent, 100);
    // Only the archive: no temporary file is left beside it.
    EXPECT_EQ(entriesOf(outDir), QStringList{QStringLiteral("KV_PROJEKTE.PED")});

    const Entries entries = pythonEntries(archive);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, QStringLiteral("PROJEKTE.DBF"));
    EXPECT_EQ(entries[1].first, QStringLiteral("PROJEKTE.FPT"));
    // Compared whole, but not printed whole when they differ.
    EXPECT_TRUE(entries[0].second == tableBytes());
    EXPECT_TRUE(entries[1].second == memoBytes());

    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

    // And the reader of this program takes it back.
    const QString back = testing_env::freshDir(QStringLiteral("back"));
    const auto extracted = extractProjectArchive(archive, back);
    ASSERT_TRUE(extracted) << extracted.message().toStdString();
    EXPECT_EQ(readAll(extracted->tablePath), tableBytes());
    EXPECT_EQ(readAll(extracted->memoPath), memoBytes());
    EXPECT_EQ(entriesOf(back), (QStringList{QStringLiteral("PROJEKTE.DBF"), QStringLiteral("PROJEKTE.FPT")}));
}

TEST(ProjectArchive, ReadsAnArchiveThatPythonWrote) {
    const QString dir = testing_env::freshDir(QStringLiteral("in"));
    const QString archive = dir + QStringLiteral("/fremd.ped");
    pythonZip(archive, {{QStringLiteral("projekte.fpt"), memoBytes()}, {QStringLiteral("projekte.dbf"), tableBytes()}});
    ASSERT_TRUE(looksLikeZipArchive(archive));

    const QString target = testing_env::freshDir(QStringLiteral("target"));
    const auto extracted = extractProjectArchive(archive, target);
    ASSERT_TRUE(extracted) << extracted.message().toStdString();
    EXPECT_EQ(extracted->tablePath, target + QStringLiteral("/projekte.dbf"));
    EXPECT_EQ(readAll(extracted->tablePath), tableBytes());
    EXPECT_EQ(readAll(extracted->memoPath), memoBytes());

    const auto image = readProjectArchiveImage(readAll(archive));
    ASSERT_TRUE(image) << image.message().toStdString();
    EXPECT_EQ(image->tableName, QStringLiteral("projekte.dbf"));
    EXPECT_EQ(image->memo, memoBytes());
}

TEST(ProjectArchive, RefusesEntriesThatAreNotThePlainTableAndMemo) {
    const QByteArray t = "table", m = "memo";
    struct Case {
        const char* why;
        Entries entries;
        const char* message;
    };
    const Case cases[] = {
        {"parent directory", {{"../PROJEKTE.DBF", t}, {"PROJEKTE.FPT", m}}, "unzulässigen Eintrag \"../PROJEKTE.DBF\""},
        {"deeper parent", {{"PROJEKTE.DBF", t}, {"a/../../PROJEKTE.FPT", m}}, "unzulässigen Eintrag"},
        {"absolute path",
         {{"/tmp/PROJEKTE.DBF", t}, {"PROJEKTE.FPT", m}},
         "unzulässigen Eintrag \"/tmp/PROJEKTE.DBF\""},
        {"drive letter", {{"C:PROJEKTE.DBF", t}, {"PROJEKTE.FPT", m}}, "unzulässigen Eintrag \"C:PROJEKTE.DBF\""},
        {"Windows path", {{"C:\\DBK\\PROJEKTE.DBF", t}, {"PROJEKTE.FPT", m}}, "unzulässigen Eintrag"},
        {"directory part", {{"DBK/PROJEKTE.DBF", t}, {"DBK/PROJEKTE.FPT", m}}, "unzulässigen Eintrag"},
        {"backslash directory", {{"DBK\\PROJEKTE.DBF", t}, {"PROJEKTE.FPT", m}}, "unzulässigen Eintrag"},
        {"dot dot name", {{"..", t}, {"PROJEKTE.FPT", m}}, "unzulässigen Eintrag"},
        {"other file", {{"PROJEKTE.DBF", t}, {"start.sh", m}}, "genau eine Tabelle"},
        {"extra entry", {{"PROJEKTE.DBF", t}, {"PROJEKTE.FPT", m}, {"PROJEKTE.CDX", m}}, "genau eine Tabelle"},
        {"table only", {{"PROJEKTE.DBF", t}}, "genau eine Tabelle"},
        {"two tables", {{"PROJEKTE.DBF", t}, {"ALT.DBF", m}}, "genau eine Tabelle"},
        {"memo of another table", {{"PROJEKTE.DBF", t}, {"ALT.FPT", m}}, "genau eine Tabelle"},
        {"empty archive", {}, "genau eine Tabelle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString root = testing_env::freshDir(QStringLiteral("slip"));
        const QString archive = root + QStringLiteral("/boese.PED");
        pythonZip(archive, c.entries);
        const QString target = root + QStringLiteral("/deep/target");
        ASSERT_TRUE(QDir().mkpath(target));
        const auto extracted = extractProjectArchive(archive, target);
        ASSERT_FALSE(extracted);
        EXPECT_TRUE(extracted.message().contains(QString::fromUtf8(c.message))) << extracted.message().toStdString();
        // Nothing is written anywhere: not in the target, not above it.
        EXPECT_TRUE(entriesOf(target).isEmpty()) << entriesOf(target).join(u' ').toStdString();
        EXPECT_EQ(entriesOf(root + QStringLiteral("/deep")), QStringList{QStringLiteral("target")});
        EXPECT_EQ(entriesOf(root), (QStringList{QStringLiteral("boese.PED"), QStringLiteral("deep")}));
        EXPECT_FALSE(readProjectArchiveImage(readAll(archive)));
    }
}

TEST(ProjectArchive, ATruncatedOrDamagedArchiveGivesAGermanMessageAndWritesNothing) {
    const Fixture src = sourceFiles();
    const QString root = testing_env::freshDir(QStringLiteral("damaged"));
    const QString good = root + QStringLiteral("/gut.PED");
    ASSERT_TRUE(writeProjectArchive(good, {src.table, src.memo}));
    const QByteArray image = readAll(good);
    ASSERT_GT(image.size(), 200);

    // A byte changed in the compressed data of the first entry (past its local header) fails
    // the checksum or the inflation; cuts anywhere lose the central directory or data.
    QByteArray flipped = image;
    flipped[120] = char(flipped[120] ^ 0x5a);
    const struct {
        const char* why;
        QByteArray bytes;
    } cases[] = {
        {"cut in the middle", image.left(image.size() / 2)},
        {"cut before the end record", image.chopped(10)},
        {"cut to a header", image.left(30)},
        {"not a zip file", QByteArray("DBF\x03 kein Archiv", 16)},
        {"empty file", QByteArray()},
        {"changed data", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString archive = root + QStringLiteral("/kaputt.PED");
        ASSERT_TRUE(testing_env::writeFile(archive, c.bytes));
        const QString target = testing_env::freshDir(QStringLiteral("damaged-target"));
        const auto extracted = extractProjectArchive(archive, target);
        ASSERT_FALSE(extracted);
        EXPECT_TRUE(extracted.message().contains(QStringLiteral("beschädigt")) ||
                    extracted.message().contains(QStringLiteral("kein lesbares Projektarchiv")))
            << extracted.message().toStdString();
        EXPECT_TRUE(entriesOf(target).isEmpty()) << entriesOf(target).join(u' ').toStdString();
        EXPECT_FALSE(readProjectArchiveImage(c.bytes));
    }
}

TEST(ProjectArchive, AFailedOrStoppedWriteLeavesNoHalfArchiveAndKeepsTheOldOne) {
    const Fixture src = sourceFiles();
    const QString outDir = testing_env::freshDir(QStringLiteral("keep"));
    const QString archive = outDir + QStringLiteral("/KV_PROJEKTE.PED");
    ASSERT_TRUE(testing_env::writeFile(archive, "die alte Datei"));

    // A missing memo file: refused before anything is published.
    const auto missing = writeProjectArchive(archive, {src.table, src.dir + QStringLiteral("/FEHLT.FPT")});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.message().contains(QStringLiteral("FEHLT.FPT"))) << missing.message().toStdString();
    EXPECT_EQ(readAll(archive), QByteArray("die alte Datei"));
    EXPECT_EQ(entriesOf(outDir), QStringList{QStringLiteral("KV_PROJEKTE.PED")});

    // Stopped by the progress window while libzip writes.
    const auto stopped = writeProjectArchive(archive, {src.table, src.memo}, [](int) { return false; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.message(), QStringLiteral("Der Vorgang wurde abgebrochen."));
    EXPECT_EQ(stopped.kind(), platform::ErrorKind::Cancelled);
    EXPECT_EQ(readAll(archive), QByteArray("die alte Datei"));
    EXPECT_EQ(entriesOf(outDir), QStringList{QStringLiteral("KV_PROJEKTE.PED")});

    // A directory that does not exist.
    EXPECT_FALSE(writeProjectArchive(outDir + QStringLiteral("/fehlt/X.PED"), {src.table, src.memo}));
    EXPECT_EQ(entriesOf(outDir), QStringList{QStringLiteral("KV_PROJEKTE.PED")});

    // A stopped extraction leaves the target empty.
    ASSERT_TRUE(writeProjectArchive(archive, {src.table, src.memo}));
    const QString target = testing_env::freshDir(QStringLiteral("stop-target"));
    const auto extracted = extractProjectArchive(archive, target, [](int p) { return p < 50; });
    ASSERT_FALSE(extracted);
    EXPECT_EQ(extracted.message(), QStringLiteral("Der Vorgang wurde abgebrochen."));
    EXPECT_EQ(extracted.kind(), platform::ErrorKind::Cancelled);
    EXPECT_TRUE(entriesOf(target).isEmpty()) << entriesOf(target).join(u' ').toStdString();
}

TEST(ProjectArchive, EntryNamesMustBePlainFileNames) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"PROJEKTE.DBF", true}, {"projekte.fpt", true}, {"Alt Projekte.DBF", true}, {"", false},
        {".", false},           {"..", false},          {"../X.DBF", false},        {"..\\X.DBF", false},
        {"a..b.DBF", false},    {"/X.DBF", false},      {"\\X.DBF", false},         {"C:X.DBF", false},
        {"C:\\X.DBF", false},   {"D/X.DBF", false},     {"X.DBF ", false},          {"X.DBF.", false},
        {"X\tY.DBF", false},    {"X\nY.DBF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bool(checkArchiveEntryName(QString::fromUtf8(c.name))), c.ok) << c.name;
    }
}

// The seeds of the archive fuzz target are what the exports wrote (regenerated by the export
// tests under KORVALIN_FUZZ_SEEDS, platform/testing/fuzz_seed.h): every archive kind reads whole,
// with a real table and memo inside, and a "(Format 2000i)" table copy is refused as no archive,
// naming its kind. The profile's table copy is a small one of its own: the export copies the
// whole shipped catalogue, and the reader looks at its first bytes only.
TEST(ProjectArchive, TheArchiveFuzzTargetIsSeededWithWhatEveryExportWrites) {
    struct Case {
        const char* seed;
        const char* noun;
        bool archive;
        const char* table;
    };
    const Case cases[] = {
        {"ped_archive", "Projektarchiv", true, "PROJEKTE.DBF"},    {"ped_table_copy", "Projektarchiv", false, ""},
        {"oed_archive", "Profilarchiv", true, "KVNT0001.DBF"},     {"oed_table_copy", "Profilarchiv", false, ""},
        {"fed_archive", "Festsetzungsarchiv", true, "Wohnen.DBF"},
    };
    const QString corpus = testing_env::sourceDir() + QStringLiteral("/platform/zip/fuzz/table_archive_corpus/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const QByteArray image = readAll(corpus + QString::fromLatin1(c.seed));
        ASSERT_FALSE(image.isEmpty());
        const platform::zip::ArchiveKind kind{QString::fromUtf8(c.noun), QStringLiteral("tmp")};
        const auto read = platform::zip::readArchiveImage(kind, image);
        if (!c.archive) {
            // A table copy: a dBASE table with memo, which the import reads as it is.
            EXPECT_EQ(quint8(image[0]), 0xf5);
            ASSERT_FALSE(read.ok());
            EXPECT_TRUE(read.message().contains(kind.noun)) << read.message().toStdString();
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.message().toStdString();
        EXPECT_EQ(read->tableName, QString::fromLatin1(c.table));
        EXPECT_EQ(quint8(read->table[0]), 0xf5);
        // Header, field descriptors and at least one record.
        EXPECT_GT(read->table.size(), 32 + 32 + 1);
        // At least the memo's header block (the designations the test exports hold no memo text).
        EXPECT_GE(read->memo.size(), 512);
    }
}
