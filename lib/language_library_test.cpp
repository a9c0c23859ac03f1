#include "lib/language_library.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(LanguageLibrary, ShippedLibrariesLoadFromTheProgramDirectory) {
    const char* mainLibraries[] = {"KV_DEUTSCH.DLL", "KV_ENGLISH.DLL", "KV_ITALIANO.DLL", "KV_FRANCAIS.DLL"};
    for (const char* name : mainLibraries) {
        auto lib = LanguageLibrary::Load(QString::fromLatin1(name));
        ASSERT_TRUE(lib.ok()) << lib.message().toStdString();
        for (int number : {5001, 5003, 5005, 5007, 5009, 60801, 61001, 61002})
            EXPECT_TRUE(lib.value()->text(number).has_value()) << name << " " << number;
        EXPECT_TRUE(lib.value()->text(60801)->contains(QStringLiteral("%text1%")));
        EXPECT_TRUE(lib.value()->text(60801)->contains(QStringLiteral("!\r\n")));
    }
    for (const char* name : {"MV_ClassesDe.DLL", "MV_ClassesEn.DLL", "MV_ClassesIt.DLL"}) {
        auto lib = LanguageLibrary::Load(QString::fromLatin1(name));
        ASSERT_TRUE(lib.ok()) << lib.message().toStdString();
        for (int number = 1; number <= 6; ++number)
            EXPECT_TRUE(lib.value()->text(number).has_value()) << name << " " << number;
    }
    auto de = LanguageLibrary::Load(QStringLiteral("kv_deutsch.dll"));  // any letter case
    ASSERT_TRUE(de.ok());
    EXPECT_EQ(de.value()->text(5001, QString()), QStringLiteral("Ich lade "));  // the trailing blank stays
    EXPECT_EQ(de.value()->text(5007, QString()), QStringLiteral("öffnen"));
    EXPECT_EQ(de.value()->text(4711, QStringLiteral("Vorgabe")), QStringLiteral("Vorgabe"));
}

TEST(LanguageLibrary, MissingLibraryGivesAGermanTextAndTheFallback) {
    auto lib = LanguageLibrary::LoadFrom(testing_env::scratchDir(), QStringLiteral("KV_ENGLISH.DLL"));
    ASSERT_FALSE(lib.ok());
    EXPECT_TRUE(lib.message().contains(QStringLiteral("wurde nicht gefunden"))) << lib.message().toStdString();
    EXPECT_EQ(LanguageText(nullptr, 61001, QStringLiteral("Loading...")), QStringLiteral("Loading..."));
}

TEST(LanguageLibrary, NeverFromTheCurrentDirectory) {
    const QString saved = QDir::currentPath();
    const QString dir = testing_env::scratchDir() + QStringLiteral("/cwd");
    QDir().mkpath(dir);
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/KV_NURHIER.lang"), "1\tx\n"));
    ASSERT_TRUE(QDir::setCurrent(dir));
    auto lib = LanguageLibrary::Load(QStringLiteral("KV_NURHIER.DLL"));
    QDir::setCurrent(saved);
    EXPECT_FALSE(lib.ok());
    EXPECT_TRUE(LanguageLibrary::LoadFrom(dir, QStringLiteral("KV_NURHIER.DLL")).ok());
}

TEST(LanguageLibrary, NamesThatAreNoBareFileNameAreRefused) {
    for (const char* name : {"../KV_DEUTSCH.DLL", "C:\\DBK\\KV_DEUTSCH.DLL", "/tmp/x.dll", "", ".."}) {
        EXPECT_TRUE(LanguageLibrary::textFileName(QString::fromLatin1(name)).isEmpty()) << name;
        EXPECT_FALSE(LanguageLibrary::Load(QString::fromLatin1(name)).ok()) << name;
    }
    EXPECT_EQ(LanguageLibrary::textFileName(QStringLiteral("KV_ENGLISH.DLL")), QStringLiteral("KV_ENGLISH.lang"));
}

TEST(LanguageLibrary, FormatAndDamagedFiles) {
    const QString dir = testing_env::scratchDir();
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/GUT.lang"),
                                       "# Kommentar\r\n\r\n7\tA\\tB\\\\C\\nD  \r\n8\t\n9\tTab\tim Text\n"));
    auto ok = LanguageLibrary::LoadFrom(dir, QStringLiteral("GUT.DLL"));
    ASSERT_TRUE(ok.ok()) << ok.message().toStdString();
    EXPECT_EQ(ok.value()->text(7, QString()), QStringLiteral("A\tB\\C\nD  "));
    EXPECT_EQ(ok.value()->text(8, QStringLiteral("x")), QString());
    EXPECT_EQ(ok.value()->text(9, QString()), QStringLiteral("Tab\tim Text"));

    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"1\tgut\nkeine Nummer\n", 2}, {"1 ohne Tab\n", 1},     {"1\tgut\n1\tdoppelt\n", 2}, {"-1\tnegativ\n", 1},
        {"70000\tzu groß\n", 1},       {"1\tschlecht\\q\n", 1}, {"1\tam Ende\\\n", 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/KAPUTT.lang"), c.text));
        auto bad = LanguageLibrary::LoadFrom(dir, QStringLiteral("KAPUTT.DLL"));
        ASSERT_FALSE(bad.ok()) << c.text;
        EXPECT_TRUE(bad.message().contains(QStringLiteral("fehlerhaft (Zeile %1)").arg(c.line)))
            << c.text << " -> " << bad.message().toStdString();
    }
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/KAPUTT.lang"), "1\t\xff\xfe\n"));
    EXPECT_FALSE(LanguageLibrary::LoadFrom(dir, QStringLiteral("KAPUTT.DLL")).ok());
}

}  // namespace
