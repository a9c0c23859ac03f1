#include "app/projects/project_files.h"

#include "app/core/common/general_functions.h"
#include "app/core/testing/table_holder.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <gtest/gtest.h>

namespace marovelion {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

QString win(const QString& native) { return platform::fs::windowsPath(native); }
QString winDir(const QString& native) { return win(native) + "\\"; }
QByteArray contentOf(const QString& native) {
    QFile f(native);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ProjectFiles, ChangePathMakesTheDirectoryCurrent) {
    const QString root = testing_env::freshDir("cp");
    QDir().mkpath(root + "/PLAN/CAD");
    ASSERT_TRUE(CHANGEPATH("  " + winDir(root + "/PLAN") + "  "));
    EXPECT_EQ(currentDirectoryPath().toUpper(), winDir(root + "/PLAN").toUpper());
    ASSERT_TRUE(CHANGEPATH("CAD"));  // relative to the current directory
    EXPECT_EQ(currentDirectoryPath().toUpper(), winDir(root + "/PLAN/CAD").toUpper());
    EXPECT_FALSE(CHANGEPATH(winDir(root + "/FEHLT")));
}

TEST(ProjectFiles, NamesThatLeaveTheDirectoryAreRefused) {
    const QString dir = "Z:\\P\\CAD\\";
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"Plan.dwg", true},  {"Plan \"1\";x.dwg", true}, {"  Plan.dwg ", true}, {"", false},         {"..", false},
        {".", false},        {"..\\Geheim.dwg", false},  {"a\\b.dwg", false},   {"../x.dwg", false}, {"C:x.dwg", false},
        {"a\nb.dwg", false},
    };
    for (const Case& c : cases) {
        const auto file = fileInDirectory(dir, QString::fromUtf8(c.name));
        EXPECT_EQ(file.ok(), c.ok) << c.name;
        if (c.ok) EXPECT_EQ(*file, dir + QString::fromUtf8(c.name).trimmed()) << c.name;
    }
    EXPECT_EQ(*fileInDirectory("Z:\\P\\CAD", "a.dwg"), "Z:\\P\\CAD\\a.dwg");
}

TEST(ProjectFiles, DeletingStaysInsideThePagesDirectory) {
    const QString root = testing_env::freshDir("del");
    QDir().mkpath(root + "/CAD");
    ASSERT_TRUE(testing_env::writeFile(root + "/CAD/Plan.dwg", "x"));
    ASSERT_TRUE(testing_env::writeFile(root + "/Geheim.dwg", "x"));
    EXPECT_FALSE(deleteFileInDirectory(winDir(root + "/CAD"), "..\\Geheim.dwg").ok());
    EXPECT_FALSE(deleteFileInDirectory(winDir(root + "/CAD"), "../Geheim.dwg").ok());
    EXPECT_TRUE(QFileInfo::exists(root + "/Geheim.dwg"));
    EXPECT_FALSE(deleteFileInDirectory(winDir(root), "CAD").ok());  // a directory is no file of the page
    EXPECT_TRUE(deleteFileInDirectory(winDir(root + "/CAD"), "PLAN.DWG").ok());
    EXPECT_FALSE(QFileInfo::exists(root + "/CAD/Plan.dwg"));
}

TEST(ProjectFiles, ImportCopiesNewFilesAndReplacesOnlyAfterYes) {
    const QString root = testing_env::freshDir("imp");
    QDir().mkpath(root + "/CAD");
    QDir().mkpath(root + "/src");
    const QDateTime when(QDate(2002, 3, 3), QTime(10, 5, 0));
    ASSERT_TRUE(testing_env::writeFile(root + "/CAD/Plan.dwg", "alt", when));
    ASSERT_TRUE(testing_env::writeFile(root + "/CAD/Bestand.dwg", "alt", when));
    ASSERT_TRUE(testing_env::writeFile(root + "/src/Plan.dwg", "neu-neu", when));
    ASSERT_TRUE(testing_env::writeFile(root + "/src/Bestand.dwg", "neu", when));
    ASSERT_TRUE(testing_env::writeFile(root + "/src/Neu.dxf", "dxf", when));
    ModalScript script;
    script.pushButton(platform::gui::IDNO).pushButton(platform::gui::IDYES);
    const int copied = importFiles(nullptr, winDir(root + "/CAD"),
                                   {win(root + "/src/Plan.dwg"), win(root + "/src/Bestand.dwg"),
                                    win(root + "/src/Neu.dxf"), win(root + "/CAD/Plan.dwg")});
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(contentOf(root + "/CAD/Plan.dwg"), "alt");     // No keeps it
    EXPECT_EQ(contentOf(root + "/CAD/Bestand.dwg"), "neu");  // Yes replaces it
    EXPECT_EQ(contentOf(root + "/CAD/Neu.dxf"), "dxf");      // a new name is copied unasked
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);  // the page's own file dropped on it asks nothing
    EXPECT_EQ(boxes[0].caption, "Datei überschreiben?");
    EXPECT_EQ(boxes[0].style, unsigned(platform::gui::MB_YESNO | platform::gui::MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes[0].text, "Datei \r\n\r\nPlan.dwg, 3 Bytes\r\n03.03.2002, 10:05:00\r\n\r\n mit Datei \r\n" +
                                 win(root + "/src/Plan.dwg") +
                                 ", 7 Bytes\r\n03.03.2002, 10:05:00\r\n\r\n überschreiben?");
}

// A table of a page's directory that another workstation has open is neither replaced by a
// dropped file of its name nor deleted: its holder would go on with a file that is no longer the
// table, beside an index of another. The replacement is refused aloud; once let go, it goes.
TEST(ProjectFiles, ATableAnotherWorkstationHoldsIsNeitherReplacedNorDeleted) {
    const QString root = testing_env::freshDir("held");
    QDir().mkpath(root + "/SACH");
    QDir().mkpath(root + "/src");
    const QString table = root + "/SACH/FL_PLAN1.DBF";
    ASSERT_TRUE(platform::xbase::Table::create(win(table), {{"CODE_NR", 'C', 20, 0}}).ok());
    ASSERT_TRUE(platform::xbase::Table::create(win(root + "/src/FL_PLAN1.DBF"), {{"ANDERS", 'C', 40, 0}}).ok());
    const QByteArray before = contentOf(table);
    ASSERT_NE(before, contentOf(root + "/src/FL_PLAN1.DBF"));
    auto other = std::make_unique<marovelion::testing::TableHolder>(table);
    ASSERT_TRUE(other->ok()) << qPrintable(other->error());

    ModalScript script;
    script.pushButton(platform::gui::IDYES).pushButton(platform::gui::IDOK);
    EXPECT_EQ(importFiles(nullptr, winDir(root + "/SACH"), {win(root + "/src/FL_PLAN1.DBF")}), 0);
    EXPECT_EQ(contentOf(table), before);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains("FL_PLAN1.DBF")) << qPrintable(boxes[1].text);
    EXPECT_FALSE(deleteFileInDirectory(winDir(root + "/SACH"), "FL_PLAN1.DBF").ok());
    EXPECT_TRUE(QFileInfo::exists(table));

    other.reset();
    script.clearRequests();
    script.pushButton(platform::gui::IDYES);
    EXPECT_EQ(importFiles(nullptr, winDir(root + "/SACH"), {win(root + "/src/FL_PLAN1.DBF")}), 1);
    EXPECT_EQ(contentOf(table), contentOf(root + "/src/FL_PLAN1.DBF"));
    EXPECT_TRUE(deleteFileInDirectory(winDir(root + "/SACH"), "FL_PLAN1.DBF").ok());
}

// The desktop's associations in a scratch XDG tree of the case (ahead of the system's, which
// also hold the MIME database).
class AssociatedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
            saved_.append({v, qgetenv(v)});
        root_ = testing_env::freshDir("xdg");
        QDir().mkpath(root_ + "/config");
        QDir().mkpath(root_ + "/data/applications");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (root_ + "/nothing").toUtf8());
        qputenv("XDG_DATA_HOME", (root_ + "/data").toUtf8());
        project_ = testing_env::freshDir("projekt");
        QDir().mkpath(project_ + "/TEXTE");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // Files of type `mime` open with the program at `program` (made executable).
    void associate(const QString& mime, const QString& program) {
        ASSERT_TRUE(testing_env::writeFile(program, "#!/bin/sh\nexit 0\n"));
        QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(testing_env::writeFile(
            root_ + "/data/applications/writer.desktop",
            ("[Desktop Entry]\nType=Application\nName=Writer\nExec=" + program + " %U\n").toUtf8()));
        ASSERT_TRUE(testing_env::writeFile(root_ + "/config/mimeapps.list",
                                           ("[Default Applications]\n" + mime + "=writer.desktop;\n").toUtf8()));
    }
    QStringList projectDirs() const { return {winDir(project_ + "/TEXTE"), winDir(project_)}; }

    QString root_, project_;
    QList<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(AssociatedProgram, NewFileStartsTheTypesProgramWithoutRunningAProjectFile) {
    const QString program = root_ + "/bin/writer";
    associate("application/msword", program);
    ASSERT_TRUE(testing_env::writeFile(project_ + "/TEXTE/Brief.doc", "#!/bin/sh\necho nie\n"));
    const auto found = associatedApplication("DUMMY.DOC");
    ASSERT_TRUE(found.ok()) << qPrintable(found.message());
    EXPECT_EQ(found->program(), QFileInfo(program).canonicalFilePath());
    struct Case {
        const char* what;
        QString sample;
    } cases[] = {{"listed file as sample", "Brief.doc"}, {"no files", ""}, {"sample gone", "Weg.doc"}};
    for (const Case& c : cases) {
        QStringList started;
        QStringList dirAtStart;
        const bool ok =
            newFileWithAssociatedProgram(winDir(project_ + "/TEXTE"), c.sample, "*.DOC", projectDirs(),
                                         [&](const platform::xdg::DesktopEntry& application, const QString& dir) {
                                             started << application.program() << dir;
                                             dirAtStart = QDir(project_ + "/TEXTE").entryList(QDir::Files);
                                             return platform::Status::success();
                                         })
                .ok();
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(started, QStringList({QFileInfo(program).canonicalFilePath(), QFileInfo(program).canonicalPath()}))
            << c.what;
        EXPECT_EQ(dirAtStart, QStringList({"Brief.doc"})) << c.what;  // no sample in the project
        EXPECT_EQ(QDir(project_ + "/TEXTE").entryList(QDir::Files), QStringList({"Brief.doc"})) << c.what;
    }
}

// The file page offers the types the desktop has a program for, and "&Neu erstellen" on each
// starts that type's program: a text file, and a table whose extension has four letters.
TEST_F(AssociatedProgram, TheDesktopsTypesAreOfferedAndEachMakesItsNewFile) {
    struct Case {
        const char* mime;
        const char* mask;
    } cases[] = {{"text/plain", "*.txt"},
                 {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "*.xlsx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const QString program = root_ + "/bin/writer";
        associate(QString::fromLatin1(c.mime), program);
        EXPECT_TRUE(GETFILETYPES().contains(QString::fromLatin1(c.mask))) << qPrintable(GETFILETYPES().join(u' '));
        QStringList started;
        const platform::Status made =
            newFileWithAssociatedProgram(winDir(project_ + "/TEXTE"), "", QString::fromLatin1(c.mask), projectDirs(),
                                         [&](const platform::xdg::DesktopEntry& application, const QString&) {
                                             started << application.program();
                                             return platform::Status::success();
                                         });
        EXPECT_TRUE(made.ok()) << qPrintable(made.message());
        EXPECT_EQ(started, QStringList({QFileInfo(program).canonicalFilePath()}));
    }
}

TEST_F(AssociatedProgram, NoProgramIsStartedFromTheProjectOrForAnUnknownType) {
    struct Case {
        const char* what;
        QString program;
        QString mask;
        QString why;  // the user's reason
    } cases[] = {
        {"program in the project", project_ + "/TEXTE/writer", "*.DOC",
         " liegt in einem Verzeichnis des Projekts und wird nicht gestartet."},
        {"program in another project directory", project_ + "/tool", "*.DOC",
         " liegt in einem Verzeichnis des Projekts und wird nicht gestartet."},
        {"mask without a type", root_ + "/bin/writer", "*.*",
         QString::fromUtf8("Bitte wählen Sie unter \"Dateityp\" den Typ der neuen Datei.")},
        {"type without program", root_ + "/bin/writer", "*.XYZ",
         QString::fromUtf8("Für Dateien dieses Typs ist kein Programm eingetragen.")},
    };
    for (const Case& c : cases) {
        associate("application/msword", c.program);
        bool started = false;
        const platform::Status s =
            newFileWithAssociatedProgram(winDir(project_ + "/TEXTE"), "", c.mask, projectDirs(),
                                         [&](const platform::xdg::DesktopEntry&, const QString&) {
                                             started = true;
                                             return platform::Status::success();
                                         });
        EXPECT_FALSE(s.ok()) << c.what;
        // A refused program is named by its path.
        const QString why =
            c.why.startsWith(u' ') ? "Das Programm " + QFileInfo(c.program).canonicalFilePath() + c.why : c.why;
        EXPECT_EQ(s.message(), why) << c.what;
        EXPECT_FALSE(started) << c.what;
    }
    EXPECT_FALSE(associatedApplication("DUMMY.*").ok());
}

// The type's desktop entry starts a command of several words (a packaged program is started as
// "flatpak run …"): the whole Exec line runs, with no file for its field code, and the new
// file is the user's to save. The command writes a marker, which the case waits for.
TEST_F(AssociatedProgram, NewFileRunsTheWholeCommandOfTheDesktopEntry) {
    const QString marker = root_ + "/gestartet";
    const QString exec = "sh -c \"echo \\\\$# > '" + marker + ".neu'; mv '" + marker + ".neu' '" + marker + "'\" sh %U";
    ASSERT_TRUE(
        testing_env::writeFile(root_ + "/data/applications/writer.desktop",
                               ("[Desktop Entry]\nType=Application\nName=Writer\nExec=" + exec + "\n").toUtf8()));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/config/mimeapps.list",
                                       "[Default Applications]\napplication/msword=writer.desktop;\n"));
    EXPECT_TRUE(newFileWithAssociatedProgram(winDir(project_ + "/TEXTE"), "", "*.DOC", projectDirs()).ok());
    ASSERT_TRUE(testing_env::waitFor([&] { return QFileInfo::exists(marker); }));
    EXPECT_EQ(contentOf(marker), "0\n");                                      // started with no file
    EXPECT_TRUE(QDir(project_ + "/TEXTE").entryList(QDir::Files).isEmpty());  // the sample is gone again
}

}  // namespace
}  // namespace marovelion
