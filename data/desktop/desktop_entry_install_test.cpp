// The desktop entry the installation lays out: German name and comment, the program's icon,
// and a command that starts Marovelion in its data directory, also when the installation's
// directory holds a blank and characters the Exec line must escape. (A "%" is escaped as the
// rules say, but GIO looks for the program before it takes "%%" apart.)
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "platform/xdg/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using platform::xdg::DesktopEntry;

// The keys of the entry's group "Desktop Entry", as the file holds them.
QMap<QString, QString> keysOf(const QString& file) {
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QString& line : testing_env::readTextFile(file).split(u'\n')) {
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0) keys.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return keys;
}

QString install(const QString& prefix) {
    QProcess cmake;
    cmake.start(QStringLiteral(KV_CMAKE_COMMAND),
                {QStringLiteral("--install"), testing_env::binaryDir(), QStringLiteral("--component"),
                 QStringLiteral("desktop"), QStringLiteral("--prefix"), prefix});
    if (!cmake.waitForFinished(60000)) return QStringLiteral("cmake --install did not end");
    return cmake.exitCode() == 0 ? QString() : QString::fromLocal8Bit(cmake.readAllStandardError());
}

TEST(InstalledDesktopEntry, StartsMarovelionInItsDataDirectoryWithItsNameAndIcon) {
    const struct {
        const char* what;
        const char* folder;
    } cases[] = {
        {"a plain directory", "korvalin"},
        {"a directory with blanks, a dollar and a quote", "Korvalin $HOME \"Nord\" Planung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString prefix = testing_env::freshDir(QString::fromUtf8(c.folder));
        ASSERT_FALSE(prefix.isEmpty());
        ASSERT_EQ(install(prefix), QString());
        const QString file = prefix + QStringLiteral("/share/applications/korvalin-marovelion.desktop");
        ASSERT_TRUE(QFileInfo::exists(file));
        const QMap<QString, QString> keys = keysOf(file);
        EXPECT_EQ(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
        EXPECT_EQ(keys.value(QStringLiteral("Name")), QStringLiteral("Korvalin Marovelion"));
        EXPECT_EQ(keys.value(QStringLiteral("Comment")),
                  QStringLiteral("Projekte, Festsetzungskatalog und Bilanzen der Bauleitplanung verwalten"));
        EXPECT_EQ(keys.value(QStringLiteral("Terminal")), QStringLiteral("false"));
        // The icon is the installed picture of the program's icon.
        const QString icon = keys.value(QStringLiteral("Icon"));
        EXPECT_EQ(icon, prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/korvalin-marovelion.svg"));
        EXPECT_TRUE(testing_env::readTextFile(icon).contains(QLatin1String("<svg"))) << icon.toStdString();

        // The entry does not load while the program it starts is missing.
        EXPECT_FALSE(DesktopEntry::load(file).ok());
        // A stand-in for the program says where it runs and with what.
        const QString dbk = prefix + QStringLiteral("/DBK");
        const QString marker = prefix + QStringLiteral("/gestartet");
        const QString program = dbk + QStringLiteral("/Marovelion");
        ASSERT_TRUE(testing_env::writeFile(program, ("#!/bin/sh\n{ pwd; echo \"$0\"; echo \"$#\"; } > '" + marker +
                                                     ".neu'\nmv '" + marker + ".neu' '" + marker + "'\n")
                                                        .toUtf8()));
        ASSERT_TRUE(
            QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const auto entry = DesktopEntry::load(file);
        ASSERT_TRUE(entry.ok()) << entry.message().toStdString();
        EXPECT_EQ(entry->program(), QFileInfo(program).canonicalFilePath());
        EXPECT_EQ(entry->workingDirectory(), dbk);
        // Started from elsewhere, it runs in DBK.
        ASSERT_TRUE(entry->launch({}, testing_env::scratchDir()).ok());
        ASSERT_TRUE(testing_env::waitFor([&] { return QFileInfo::exists(marker); }));
        EXPECT_EQ(testing_env::readTextFile(marker),
                  QFileInfo(dbk).canonicalFilePath() + u'\n' + program + QStringLiteral("\n0\n"));
    }
}

}  // namespace
