// The archive reader takes archives from elsewhere: it must refuse what is not one table and its
// memo under plain names, and a cut or damaged archive, with a German text and nothing written;
// what the writer made it must give back byte for byte.
#include "platform/zip/table_archive.h"

#include "platform/testing/test_env.h"
#include "platform/zip/zipfile_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using namespace platform::zip;
using zip_testing::Entries;

const ArchiveKind kKind{QStringLiteral("Projektarchiv"), QStringLiteral("ped")};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Contents that do not compress to nothing, so that a cut or a flipped byte lands in data.
QByteArray content(char seed, int size) {
    QByteArray out(size, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return out;
}

class TableArchive : public ::testing::Test {
protected:
    // A sound archive, made by our writer from a table and its memo.
    QString soundArchive() {
        const QString dir = testing_env::freshDir(QStringLiteral("source"));
        EXPECT_TRUE(testing_env::writeFile(dir + QStringLiteral("/PROJEKTE.DBF"), table_));
        EXPECT_TRUE(testing_env::writeFile(dir + QStringLiteral("/PROJEKTE.FPT"), memo_));
        const QString archive = testing_env::scratchDir() + QStringLiteral("/export.ped");
        const platform::Status s = writeArchive(
            kKind, archive, {dir + QStringLiteral("/PROJEKTE.DBF"), dir + QStringLiteral("/PROJEKTE.FPT")});
        EXPECT_TRUE(s.ok()) << s.message().toStdString();
        return archive;
    }

    // Extracting must fail with a German text and leave the target directory empty.
    void expectExtractRefused(const QString& archive, const QString& expectedText) {
        const QString target = testing_env::freshDir(QStringLiteral("target"));
        const auto extracted = extractArchive(kKind, archive, target);
        ASSERT_FALSE(extracted.ok());
        EXPECT_TRUE(extracted.message().contains(expectedText)) << extracted.message().toStdString();
        EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();
    }

    const QByteArray table_ = content('t', 70000);
    const QByteArray memo_ = content('m', 90000);
};

TEST_F(TableArchive, WhatTheWriterMadeComesBackWholeAndZipfileAgrees) {
    const QString archive = soundArchive();
    const Entries entries = zip_testing::pythonEntries(archive);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, QStringLiteral("PROJEKTE.DBF"));
    EXPECT_EQ(entries[1].first, QStringLiteral("PROJEKTE.FPT"));
    EXPECT_EQ(entries[0].second, table_);
    EXPECT_EQ(entries[1].second, memo_);

    const auto image = readArchiveImage(kKind, readAll(archive));
    ASSERT_TRUE(image.ok()) << image.message().toStdString();
    EXPECT_EQ(image->tableName, QStringLiteral("PROJEKTE.DBF"));
    EXPECT_EQ(image->memoName, QStringLiteral("PROJEKTE.FPT"));
    EXPECT_EQ(image->table, table_);
    EXPECT_EQ(image->memo, memo_);

    const QString target = testing_env::freshDir(QStringLiteral("target"));
    const auto extracted = extractArchive(kKind, archive, target);
    ASSERT_TRUE(extracted.ok()) << extracted.message().toStdString();
    EXPECT_EQ(extracted->tablePath, target + QStringLiteral("/PROJEKTE.DBF"));
    EXPECT_EQ(extracted->memoPath, target + QStringLiteral("/PROJEKTE.FPT"));
    EXPECT_EQ(readAll(extracted->tablePath), table_);
    EXPECT_EQ(readAll(extracted->memoPath), memo_);
    // The two files and no temporary one beside them.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("PROJEKTE.DBF"), QStringLiteral("PROJEKTE.FPT")}));
}

// Entry names that are paths or not plain names: an archive holding one is refused whole, and
// nothing lands anywhere (neither in the target nor where the name points).
TEST_F(TableArchive, EntryNamesThatArePathsAreRefused) {
    const QString bad[] = {
        QStringLiteral("../PROJEKTE.DBF"),   QStringLiteral("sub/PROJEKTE.DBF"), QStringLiteral("/tmp/PROJEKTE.DBF"),
        QStringLiteral("sub\\PROJEKTE.DBF"), QStringLiteral("C:PROJEKTE.DBF"),   QStringLiteral("..PROJEKTE.DBF"),
        QStringLiteral("PROJEKTE.DBF "),     QStringLiteral(" PROJEKTE.DBF"),
    };
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(checkEntryName(name).ok());
        const QString archive = testing_env::scratchDir() + QStringLiteral("/hostile.ped");
        QFile::remove(archive);
        zip_testing::pythonZip(archive, {{name, table_}, {QStringLiteral("PROJEKTE.FPT"), memo_}});
        const auto image = readArchiveImage(kKind, readAll(archive));
        ASSERT_FALSE(image.ok());
        EXPECT_TRUE(image.message().contains(QStringLiteral("unzulässigen Eintrag"))) << image.message().toStdString();
        expectExtractRefused(archive, QStringLiteral("unzulässigen Eintrag"));
        EXPECT_FALSE(QFile::exists(testing_env::scratchDir() + QStringLiteral("/PROJEKTE.DBF")));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/PROJEKTE.DBF")));
    }
    // Control characters and the bounds of a name (an archive's name without the UTF-8 flag
    // reaches us already converted from code page 437, where they are printable).
    for (const QString& name : {QStringLiteral("PRO\x01JEKTE.DBF"), QStringLiteral("PROJEKTE\x7f.DBF"), QString(),
                                QStringLiteral("."), QStringLiteral(".."), QString(256, u'A')})
        EXPECT_FALSE(checkEntryName(name).ok()) << name.toUtf8().toHex().toStdString();
    EXPECT_TRUE(checkEntryName(QStringLiteral("PROJEKTE.DBF")).ok());
    EXPECT_TRUE(checkEntryName(QStringLiteral("Straße 1.FPT")).ok());
}

// What is not exactly one table and its own memo is refused.
TEST_F(TableArchive, ContentsOtherThanOneTableAndItsMemoAreRefused) {
    const QString wrong = QStringLiteral("muss genau eine Tabelle");
    const struct {
        Entries entries;
        QString text;
    } cases[] = {
        {{{QStringLiteral("PROJEKTE.DBF"), table_}}, wrong},
        {{{QStringLiteral("PROJEKTE.DBF"), table_},
          {QStringLiteral("PROJEKTE.FPT"), memo_},
          {QStringLiteral("README.TXT"), "x"}},
         wrong},
        {{{QStringLiteral("PROJEKTE.DBF"), table_}, {QStringLiteral("ANDERE.FPT"), memo_}}, wrong},
        {{{QStringLiteral("PROJEKTE.FPT"), memo_}, {QStringLiteral("PROJEKTE.FPT"), memo_}},
         QStringLiteral("kein lesbares")},
        {{{QStringLiteral("PROJEKTE.DBF"), table_}, {QStringLiteral("PROJEKTE.CDX"), memo_}}, wrong},
        {{{QStringLiteral("PROJEKTE.TXT"), table_}, {QStringLiteral("PROJEKTE.FPT"), memo_}}, wrong},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const QString archive = testing_env::scratchDir() + QStringLiteral("/contents%1.ped").arg(n++);
        zip_testing::pythonZip(archive, c.entries);
        const auto image = readArchiveImage(kKind, readAll(archive));
        ASSERT_FALSE(image.ok());
        EXPECT_TRUE(image.message().contains(c.text)) << image.message().toStdString();
        expectExtractRefused(archive, c.text);
    }
    // Letter case aside, the pair is taken.
    const QString archive = testing_env::scratchDir() + QStringLiteral("/lower.ped");
    zip_testing::pythonZip(archive,
                           {{QStringLiteral("projekte.dbf"), table_}, {QStringLiteral("Projekte.Fpt"), memo_}});
    const auto image = readArchiveImage(kKind, readAll(archive));
    ASSERT_TRUE(image.ok()) << image.message().toStdString();
    EXPECT_EQ(image->table, table_);
    EXPECT_EQ(image->memo, memo_);
}

// A cut archive (a download broken off) and one whose data no longer match their checksum are
// refused; extracting leaves neither file, not even the table that came first and whole.
TEST_F(TableArchive, ACutOrDamagedArchiveIsRefusedAndLeavesNothing) {
    const QByteArray sound = readAll(soundArchive());
    ASSERT_GT(sound.size(), 1000);

    // (An empty file is an archive without entries, refused for holding no table.)
    ASSERT_FALSE(readArchiveImage(kKind, QByteArray()).ok());
    for (const qsizetype length : {qsizetype(3), qsizetype(100), sound.size() / 2, sound.size() - 10}) {
        SCOPED_TRACE(length);
        const QByteArray cut = sound.left(length);
        const auto image = readArchiveImage(kKind, cut);
        ASSERT_FALSE(image.ok());
        EXPECT_TRUE(image.message().contains(QStringLiteral("kein lesbares Projektarchiv")))
            << image.message().toStdString();
        const QString archive = testing_env::scratchDir() + QStringLiteral("/cut.ped");
        ASSERT_TRUE(testing_env::writeFile(archive, cut));
        expectExtractRefused(archive, QStringLiteral("kein lesbares Projektarchiv"));
    }

    // A byte of the memo's data changed: the memo is the second entry, so the table was
    // extracted whole before the damage shows.
    QByteArray damaged = sound;
    const qsizetype memoAt = damaged.indexOf(QByteArrayLiteral("PK\x03\x04"), 4);
    ASSERT_GT(memoAt, 0);
    damaged[memoAt + 30 + 12 + 20000] = char(damaged[memoAt + 30 + 12 + 20000] ^ 0x55);
    const auto image = readArchiveImage(kKind, damaged);
    ASSERT_FALSE(image.ok());
    EXPECT_TRUE(image.message().contains(QStringLiteral("beschädigt (Eintrag PROJEKTE.FPT)")))
        << image.message().toStdString();
    const QString archive = testing_env::scratchDir() + QStringLiteral("/damaged.ped");
    ASSERT_TRUE(testing_env::writeFile(archive, damaged));
    expectExtractRefused(archive, QStringLiteral("beschädigt (Eintrag PROJEKTE.FPT)"));
}

}  // namespace
