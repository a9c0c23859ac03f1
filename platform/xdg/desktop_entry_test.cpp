// Desktop entries through GIO: the Exec line taken apart as the freedesktop rules say (quotes,
// escapes, field codes), the working directory, and the entries that cannot be started.
#include "platform/xdg/desktop_entry.h"

#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using platform::xdg::DesktopEntry;

QString textOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void makeExecutable(const QString& file, const QByteArray& script) {
    ASSERT_TRUE(testing_env::writeFile(file, script));
    ASSERT_TRUE(QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QString entryFile(const QString& dir, const QString& body) {
    const QString file = dir + QStringLiteral("/werkzeug.desktop");
    EXPECT_TRUE(testing_env::writeFile(file, ("[Desktop Entry]\nType=Application\nName=Werkzeug\n" + body).toUtf8()));
    return file;
}

// The marker appears whole: the program writes it beside and renames it.
QString waitForMarker(const QString& marker) {
    EXPECT_TRUE(testing_env::waitFor([&] { return QFileInfo::exists(marker); })) << marker.toStdString();
    return textOf(marker);
}

// A program whose directory holds a blank, started with words of its own and the files: each
// argument arrives whole, %F becomes the files (none when there are none), and the program
// runs in the working directory given.
TEST(DesktopEntry, TheExecLineIsTakenApartAndItsFieldCodesBecomeTheFiles) {
    const QString dir = testing_env::freshDir(QStringLiteral("entry"));
    const QString work = QFileInfo(testing_env::freshDir(QStringLiteral("arbeit"))).canonicalFilePath();
    const QString marker = dir + QStringLiteral("/marker");
    const QString program = dir + QStringLiteral("/Mein Werkzeug/werkzeug");
    makeExecutable(program, ("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + marker +
                             ".neu'\nmv '" + marker + ".neu' '" + marker + "'\n")
                                .toUtf8());
    const auto entry = DesktopEntry::load(entryFile(dir, "Exec=\"" + program + "\" --neu \"zwei Wörter\" 100%% %F\n"));
    ASSERT_TRUE(entry.ok()) << entry.message().toStdString();
    EXPECT_EQ(entry->program(), QFileInfo(program).canonicalFilePath());
    EXPECT_EQ(entry->name(), QStringLiteral("Werkzeug"));
    const QString a = dir + QStringLiteral("/Plan A.txt");
    const QString b = dir + QStringLiteral("/b.txt");
    const struct {
        const char* what;
        QStringList files;
        QString expected;
    } cases[] = {
        {"no file", {}, work + "\n[--neu]\n[zwei Wörter]\n[100%]\n"},
        {"two files", {a, b}, work + "\n[--neu]\n[zwei Wörter]\n[100%]\n[" + a + "]\n[" + b + "]\n"},
    };
    for (const auto& c : cases) {
        QFile::remove(marker);
        ASSERT_TRUE(entry->launch(c.files, work).ok()) << c.what;
        EXPECT_EQ(waitForMarker(marker), c.expected) << c.what;
    }
}

// A command of several words, as a packaged program is started ("flatpak run …"), here a
// shell with its script: the whole line runs, not only its first word; %f of no file is no
// argument; a directory the entry names itself (Path) is the one it runs in.
TEST(DesktopEntry, ACommandOfSeveralWordsRunsWholeInTheEntrysOwnDirectory) {
    const QString dir = testing_env::freshDir(QStringLiteral("entry"));
    const QString own = QFileInfo(testing_env::freshDir(QStringLiteral("eigenes"))).canonicalFilePath();
    const QString marker = dir + QStringLiteral("/marker");
    // Inside a quoted argument '"', '$' and '\' are escaped with a backslash, which the file
    // itself writes twice.
    const QString exec = "Exec=sh -c \"pwd > '" + marker + ".neu'; echo \\\\$# >> '" + marker + ".neu'; mv '" + marker +
                         ".neu' '" + marker + "'\" sh %f\nPath=" + own + "\n";
    const auto entry = DesktopEntry::load(entryFile(dir, exec));
    ASSERT_TRUE(entry.ok()) << entry.message().toStdString();
    EXPECT_EQ(entry->program(), QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sh"))).canonicalFilePath());
    EXPECT_EQ(entry->workingDirectory(), own);
    ASSERT_TRUE(entry->launch({}, testing_env::freshDir(QStringLiteral("anders"))).ok());
    EXPECT_EQ(waitForMarker(marker), own + "\n0\n");
}

TEST(DesktopEntry, EntriesThatStartNothingDoNotLoad) {
    const QString dir = testing_env::freshDir(QStringLiteral("entry"));
    const struct {
        const char* what;
        QString body;
    } cases[] = {
        {"program missing", "Exec=" + dir + "/fehlt %U\n"},
        {"TryExec missing", "TryExec=" + dir + "/fehlt\nExec=sh -c true\n"},
        {"no Exec line", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(DesktopEntry::load(entryFile(dir, c.body)).ok()) << c.what;
    ASSERT_TRUE(testing_env::writeFile(dir + "/link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=file:///\n"));
    EXPECT_FALSE(DesktopEntry::load(dir + "/link.desktop").ok());
    const auto missing = DesktopEntry::load(dir + "/keine.desktop");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.message().contains(QStringLiteral("keine.desktop"))) << missing.message().toStdString();
    EXPECT_FALSE(DesktopEntry::load(dir).ok());  // a directory is no entry
}

}  // namespace
