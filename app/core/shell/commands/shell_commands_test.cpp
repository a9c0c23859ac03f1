/*
 * Tests the shell's command group from end to end, mostly by running a command through MENUCOMMAND
 * or the automation object and then checking what left the program. The fixture builds a scratch
 * installation and replaces the desktop's opener with a recorder that answers 42, while an
 * observer notes the help calls. A ModalScript made before a command collects its message boxes
 * and dialogs and can answer them. Recordings pile up within a test, so loops clear them before
 * each case. Paths come in two spellings: native ones to write files, Windows ones to compare with
 * what the commands pass on.
 */
#include "app/core/shell/commands/shell_commands.h"

#include "app/core/common/desktop_open.h"
#include "app/core/common/program_log.h"
#include "app/core/help/help_viewer.h"
#include "app/core/help/help_viewer_window.h"
#include "app/core/help/program_help.h"
#include "app/core/online/service_pack.h"
#include "app/core/online/service_pack_test_server.h"
#include "app/core/shell/commands/shell_commands_licence.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/core/windows/about_window.h"
#include "lib/class_registry.h"
#include "lib/my_dialog_window.h"
#include "lib/registry_functions.h"
#include "platform/base/text_file.h"
#include "platform/com/automation_object.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_env.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace marovelion;

namespace {

using platform::gui::ModalKind;
using platform::gui::ModalRequest;
using platform::gui::ModalScript;

// One call to the desktop's opener as the recorder saw it; the directory is empty when the command
// gave none.
struct Opened {
    QString target;
    QString directory;
};

// Copies the files directly in the folder, without subfolders. QFile::copy does not overwrite, so
// a file already in the target stays as it is, and a failed copy shows only in the checks that
// follow.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile::copy(file, to + u'/' + it.fileName());
    }
}

// An installation Planung/{DBK,SYS,HLP,USR,PRG} in the scratch directory with the data
// directory as working directory; the desktop's opener and the help calls are recorded.
class ShellCommands : public ::testing::Test {
protected:
    // Registration must come before any test makes its MYSHELLWINDOW, because a shell made earlier
    // lacks the commands and the automation members.
    void SetUp() override {
        // As the start-up does before it makes the shell.
        RegisterShellCommands();
        useBase(QStringLiteral("Planung"), QStringLiteral("DBK"));
        // The preferences dialog comes from its own library; a modal dialog stands in for it.
        MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASVOREINSTELLUNGEN"), [](MYSHELLWINDOW& s) {
            // Being modal, the dialog is noted by a ModalScript as a Dialog request, which is how
            // the tests count openings of the preferences.
            MyDialogWindow dialog(&s, QStringLiteral("wdlgExtras"));
            dialog.Show();
        });
    }
    // Creates the directories and starts the recordings afresh. SetUp calls it, and a test may
    // call it again for another spelling of the directories; paths taken before such a call are
    // then out of date.
    void useBase(const QString& base, const QString& dbk) {
        const platform::Status s = data_.create(base, dbk, {"SYS", "HLP", "USR", "PRG"});
        // A fatal check in a helper ends only the helper: after a failure here the paths and the
        // recorders below are not set.
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        root_ = data_.root();
        dbk_ = data_.dataDir();
        opened_.clear();
        helpCalls_.clear();
        // The recorder takes the place of the real opener, so no browser or mail program starts.
        // It answers 42, which callers read as opened because it is greater than 32. It holds the
        // fixture's address, so TearDown has to remove it.
        SetDesktopOpener([this](const QString& t, const QString& d) {
            opened_.push_back({t, d});
            return 42;
        });
        // The observer only notes the target. The help call still runs, and a help window really
        // appears when the target can be read.
        SetHtmlHelpObserver([this](const QString& target, int, const HtmlHelpData&) { helpCalls_ << target; });
    }
    // Takes out both hooks, which point into this fixture, and deletes the help windows. These
    // have no owner that would delete them, and one left visible would be found by shownHelp() in
    // a later test.
    void TearDown() override {
        SetDesktopOpener({});
        SetHtmlHelpObserver({});
        // topLevelWidgets() returns a list of its own, so deleting windows during the loop does
        // not disturb it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<HtmlHelpWindow*>(w)) delete w;
    }
    // The SYS directory as a native path, for writing files. Compare targets with
    // LawSysDirectory() instead, which gives the upper-cased Windows path.
    QString sys() const { return root_ + QStringLiteral("/SYS/"); }
    // The first visible help window, or null when there is none. Hidden and closed windows do not
    // count, so delete or close one help window before looking for the next.
    static HtmlHelpWindow* shownHelp() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<HtmlHelpWindow*>(w); h && h->isVisible()) return h;
        return nullptr;
    }
    // Only message boxes, in the order they were shown; dialogs such as the preferences must be
    // asked for as ModalKind::Dialog. The list is a copy and does not grow with later boxes.
    static std::vector<ModalRequest> boxes(const ModalScript& script) { return script.requests(ModalKind::MessageBox); }

    marovelion::testing::DataDirFixture data_;
    QString root_, dbk_;
    std::vector<Opened> opened_;
    QStringList helpCalls_;
};

// Checks the dispatch table against the group's own list of names, then runs one command to see
// that an entry really leads to its function.
TEST_F(ShellCommands, EveryCommandOfTheGroupIsRegistered) {
    MYSHELLWINDOW shell;
    for (const QString& name : ShellCommandGroup()) {
        EXPECT_TRUE(shell.HasCommand(name)) << name.toStdString();
    }
    // A command without its files answers with its own box.
    ModalScript script;
    // SYS is still empty here, so the law command finds neither help file and must answer with its
    // box.
    shell.MENUCOMMAND(QStringLiteral("GESETZEBAUGB"));
    ASSERT_EQ(boxes(script).size(), 1u);
    EXPECT_EQ(boxes(script)[0].caption, u"BauGB");
}

// Runs each law through four states of the SYS directory: both files, only the newer, only the
// older, and none. The command must choose the .CHM before the .HLP and show its box only in the
// last state.
TEST_F(ShellCommands, LawCommandsPreferTheNewerHelpFileAndNameTheSysDirectoryWhenNoneIsThere) {
    enum Files { Both, ChmOnly, HlpOnly, Neither };
    const QString sysWin = LawSysDirectory();
    // The base was created as "Planung"; the upper-case form shows that the whole working
    // directory is raised before DBK becomes SYS.
    EXPECT_TRUE(sysWin.endsWith(QStringLiteral("\\PLANUNG\\SYS\\"))) << sysWin.toStdString();
    // The commands' files and texts as the product has them, not as the code's own table does.
    const LawText laws[] = {
        {"GESETZEBAUGB", "BAUGB.CHM", "BAUGB.HLP", "BauGB", "Ich habe die Datei für das BauGB nicht gefunden!"},
        {"GESETZEBAUNVO", "BauNVO.CHM", "BauNVO.HLP", "BauNVO",
         "Ich habe die Datei für die Baunutzungsverordnung nicht gefunden!"},
        {"GESETZEBNATSCHG", "BNATSCHG.CHM", "BNATSCHG.HLP", "BNatSchG",
         "Ich habe die Datei für das Bundesnaturschutz-Gesetz nicht gefunden!"},
        {"GESETZEBAUGBMASSNAHMENG", "BAUGBMAS.CHM", "BAUGBMAS.HLP", "BauGBMas",
         "Ich habe die Datei für das BauGB-Massnahmen Gesetz nicht gefunden!"},
    };
    // The loop below walks the local table, so a law added to the program without a row here would
    // go untested. The comparison of sizes catches that.
    EXPECT_EQ(LawTexts().size(), std::size(laws));
    MYSHELLWINDOW shell;
    for (const LawText& law : laws) {
        for (Files files : {Both, ChmOnly, HlpOnly, Neither}) {
            SCOPED_TRACE(law.command.toStdString() + " case " + std::to_string(files));
            // SYS is emptied for each case, or files of the case before would turn "neither" into
            // "both".
            QDir(root_ + QStringLiteral("/SYS")).removeRecursively();
            QDir().mkpath(root_ + QStringLiteral("/SYS"));
            // The files in lower case: the directory is searched without regard to case.
            if (files == Both || files == ChmOnly) {
                ASSERT_TRUE(testing_env::writeFile(sys() + law.chm.toLower(), "x"));
            }
            if (files == Both || files == HlpOnly) {
                ASSERT_TRUE(testing_env::writeFile(sys() + law.hlp.toLower(), "x"));
            }
            opened_.clear();
            helpCalls_.clear();
            ModalScript script;
            shell.MENUCOMMAND(law.command);
            if (files == Neither) {
                EXPECT_TRUE(helpCalls_.isEmpty());
                EXPECT_TRUE(opened_.empty());
                ASSERT_EQ(boxes(script).size(), 1u);
                const ModalRequest box = boxes(script)[0];
                // ShowLawText passes no owner, unlike the commands that are given the shell.
                EXPECT_FALSE(box.hadOwner);
                EXPECT_EQ(box.caption, law.caption);
                EXPECT_EQ(box.text, sysWin + QStringLiteral("\r\n") + law.message + QStringLiteral("\r\nGesucht: ") +
                                        law.chm + QStringLiteral(" oder ") + law.hlp);
                EXPECT_EQ(box.style & platform::gui::kIconMask, platform::gui::MB_ICONINFORMATION);
                continue;
            }
            // With both files the .CHM is expected; only the case with the .HLP alone gives the
            // older name. The target keeps the table's spelling although the file on disk is in
            // lower case.
            const QString expected = sysWin + (files == HlpOnly ? law.hlp : law.chm);
            EXPECT_TRUE(boxes(script).empty());
            // Not a readable compiled help file: the help window declines, the desktop opens it.
            ASSERT_EQ(helpCalls_.size(), 1);
            EXPECT_EQ(helpCalls_[0], expected);
            // Exactly one hand-over: a law that the help window declined must reach the desktop
            // once, with SYS as its directory.
            ASSERT_EQ(opened_.size(), 1u);
            EXPECT_EQ(opened_[0].target, expected);
            EXPECT_EQ(opened_[0].directory, sysWin);
        }
    }
}

// Covers how SHOWGESETZE settles the name: probing for .CHM, then .HLP, then the plain name. The
// expected 42 is the recorder's answer passed through, and 2 is the function's own answer for a
// missing file.
TEST_F(ShellCommands, ShowGesetzeCompletesANameWithoutExtension) {
    struct Case {
        const char* name;
        QStringList files;  // in SYS
        int result;
        const char* opened;  // file handed on, "" for none
    };
    // The extension test looks at the fourth character from the end. "BauNVO" has a "u" there, so
    // both endings are tried. "BAUGB.CHM" has its dot there and is taken as given, even when only
    // the .HLP exists. In "  BAUGB.HLP  " the trailing blanks move the dot away, but no file with
    // a further ending exists, so the name stays and is trimmed before it is opened.
    const Case cases[] = {
        {"BauNVO", {"BAUNVO.CHM", "BAUNVO.HLP"}, 42, "BauNVO.CHM"},
        {"BauNVO", {"BauNVO.HLP"}, 42, "BauNVO.HLP"},
        {"BauNVO", {"BauNVO"}, 42, "BauNVO"},
        {"BauNVO", {}, 2, ""},
        // With an extension the name is taken as it is, without looking for other files.
        {"BAUGB.CHM", {"BAUGB.HLP"}, 2, ""},
        {"BAUGB.CHM", {"BAUGB.CHM", "BAUGB.HLP"}, 42, "BAUGB.CHM"},
        {"  BAUGB.HLP  ", {"baugb.hlp"}, 42, "BAUGB.HLP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + c.files.join(u',').toStdString());
        QDir(root_ + QStringLiteral("/SYS")).removeRecursively();
        QDir().mkpath(root_ + QStringLiteral("/SYS"));
        for (const QString& f : c.files) ASSERT_TRUE(testing_env::writeFile(sys() + f, "x"));
        opened_.clear();
        EXPECT_EQ(SHOWGESETZE(QString::fromUtf8(c.name)), c.result);
        // An empty string means that nothing may be handed on, which goes with the result 2.
        if (*c.opened) {
            ASSERT_EQ(opened_.size(), 1u);
            EXPECT_EQ(opened_[0].target, LawSysDirectory() + QString::fromUtf8(c.opened));
        } else {
            EXPECT_TRUE(opened_.empty());
        }
    }
}

// Names that lead out of SYS, or into a folder below it, must be refused although the files exist.
// Without the files a result of 2 would hide a name that had got past the check.
TEST_F(ShellCommands, ShowGesetzeOpensOnlyABareFileNameOfTheSysDirectory) {
    // Files beside and above SYS that a name with a path part would reach.
    ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/OUT.TXT"), "x"));
    ASSERT_TRUE(testing_env::writeFile(dbk_ + QStringLiteral("/Korvalin.INI"), "[System]\r\n"));
    ASSERT_TRUE(testing_env::writeFile(sys() + QStringLiteral("SUB/INNEN.TXT"), "x"));
    ASSERT_TRUE(testing_env::writeFile(sys() + QStringLiteral("BAUGB.TXT"), "x"));
    // A full Windows path. The list below uses it whole and also without its first two characters,
    // which leaves a path that must fail for its backslashes alone.
    const QString outside = platform::fs::windowsPath(root_ + QStringLiteral("/OUT.TXT"));
    // The computer name gives the log file its name, so the refusals can be read back from
    // PC81.LOG at the end.
    gcComputerName = QStringLiteral("PC81");
    OpenProgramLog(true);
    MYSHELLWINDOW shell;
    // Ten names that break the rule in different ways: steps up with either slash, subfolders,
    // full paths, a drive without a backslash, the bare "..", and a step up wrapped in blanks,
    // which is caught because the name is trimmed before the check.
    for (const QString& name :
         {QStringLiteral("..\\OUT.TXT"), QStringLiteral("..\\DBK\\Korvalin.INI"), QStringLiteral("../OUT.TXT"),
          QStringLiteral("SUB\\INNEN.TXT"), QStringLiteral("SUB/INNEN.TXT"), outside, outside.mid(2),
          QStringLiteral("Z:OUT.TXT"), QStringLiteral(".."), QStringLiteral(" ..\\OUT.TXT ")}) {
        SCOPED_TRACE(name.toStdString());
        opened_.clear();
        helpCalls_.clear();
        // Any answer up to 32 means not opened. The check asks no more than that here; the log
        // lines counted below show that it was the refusal.
        EXPECT_LE(SHOWGESETZE(name), 32);
        // The automation client's way in, the application object's request, ends in the same place.
        const auto answer = shell.Automation()->dispatch(QStringLiteral("SHOWGESETZE"), platform::com::CallKind::Method,
                                                         {platform::com::Variant(name)});
        ASSERT_TRUE(answer.ok());
        EXPECT_LE(answer.value().number(), 32);
        // Checked after both calls, so neither the direct call nor the automation route may have
        // reached the opener.
        EXPECT_TRUE(opened_.empty());
        EXPECT_TRUE(helpCalls_.isEmpty());
    }
    // A bare name of SYS still opens.
    opened_.clear();
    // The counterpart to the refusals: a .TXT is no help file, so it goes past the help window
    // straight to the desktop's opener.
    EXPECT_EQ(SHOWGESETZE(QStringLiteral("BAUGB.TXT")), 42);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].target, LawSysDirectory() + QStringLiteral("BAUGB.TXT"));
    // The log is closed before it is read back through a second file handle.
    CloseProgramLog();
    QFile log(dbk_ + QStringLiteral("/PC81.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(
        QStringLiteral("Gesetzestext abgelehnt, kein Dateiname im SYS-Verzeichnis: ..\\DBK\\Korvalin.INI")));
    // Ten names, each refused once directly and once through automation, make 20 lines. The
    // accepted BAUGB.TXT adds none.
    EXPECT_EQ(text.count(QStringLiteral("Gesetzestext abgelehnt")), 20);
}

// SHOWHELP is the help program's start: an automation client names a folder and a help file
// of it, and only a help file of that folder is shown. A name with a folder part, or a file
// that is no help file, is handed to no viewer and no desktop opener.
TEST_F(ShellCommands, ShowHelpOpensOnlyAHelpFileOfTheNamedFolder) {
    // Each file that the refused names point at is created first, so a refusal cannot be mistaken
    // for a missing file.
    const QString help = root_ + QStringLiteral("/HLP/");
    ASSERT_TRUE(testing_env::writeFile(help + QStringLiteral("DDE.HLP"), "x"));
    ASSERT_TRUE(testing_env::writeFile(help + QStringLiteral("start.sh"), "#!/bin/sh\n"));
    ASSERT_TRUE(testing_env::writeFile(help + QStringLiteral("Programm.desktop"), "[Desktop Entry]\n"));
    ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/OUT.HLP"), "x"));
    ASSERT_TRUE(testing_env::writeFile(dbk_ + QStringLiteral("/Korvalin.INI"), "[System]\r\n"));
    const QString helpWin = platform::fs::windowsPath(help);
    MYSHELLWINDOW shell;
    // Two rules are tried. "start.sh" and "Programm.desktop" are bare names but no help files, and
    // since they contain a dot no .HLP is added. "..\OUT.HLP" is a help file but has a folder
    // part, so it fails the earlier check.
    for (const QString& file :
         {QStringLiteral("start.sh"), QStringLiteral("Programm.desktop"), QStringLiteral("..\\OUT.HLP"),
          QStringLiteral("../OUT.HLP"), QStringLiteral("..\\DBK\\Korvalin.INI"),
          platform::fs::windowsPath(root_ + QStringLiteral("/OUT.HLP")), QStringLiteral("..")}) {
        SCOPED_TRACE(file.toStdString());
        opened_.clear();
        helpCalls_.clear();
        EXPECT_FALSE(SHOWHELP(helpWin, file));
        // The same request by way of automation must end in the same refusal: the dispatch itself
        // succeeds and the answer is false.
        const auto answer =
            shell.Automation()->dispatch(QStringLiteral("SHOWHELP"), platform::com::CallKind::Method,
                                         {platform::com::Variant(helpWin), platform::com::Variant(file)});
        ASSERT_TRUE(answer.ok());
        EXPECT_FALSE(answer.value().logical());
        EXPECT_TRUE(opened_.empty());
        EXPECT_TRUE(helpCalls_.isEmpty());
    }
    // The help file of the folder, by its bare name with or without the extension.
    for (const QString& file : {QStringLiteral("DDE"), QStringLiteral("dde.hlp")}) {
        SCOPED_TRACE(file.toStdString());
        opened_.clear();
        helpCalls_.clear();
        EXPECT_TRUE(SHOWHELP(helpWin, file));
        // The help viewer shows it, or (when it cannot read it) the desktop's opener.
        EXPECT_FALSE(opened_.empty() && helpCalls_.isEmpty());
        for (const Opened& o : opened_) EXPECT_TRUE(o.target.endsWith(QStringLiteral("DDE.HLP"), Qt::CaseInsensitive));
        for (const QString& h : helpCalls_) EXPECT_TRUE(h.endsWith(QStringLiteral("DDE.HLP"), Qt::CaseInsensitive));
        // Closes a help window of this pass before the next name is tried.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<HtmlHelpWindow*>(w)) w->close();
    }
}

// Checks that results survive the way through the automation object: numbers for SHOWGESETZE and
// CHKSYSTEMPATHS, with names found in any letter case.
TEST_F(ShellCommands, AutomationClientsReachTheFunctionsWithTheirResults) {
    using platform::com::CallKind;
    using platform::com::Variant;
    ASSERT_TRUE(testing_env::writeFile(sys() + QStringLiteral("baunvo.hlp"), "x"));
    MYSHELLWINDOW shell;
    auto* object = shell.Automation();
    const auto opened =
        object->dispatch(QStringLiteral("SHOWGESETZE"), CallKind::Method, {Variant(QStringLiteral("BAUNVO"))});
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value().number(), 42);
    ASSERT_EQ(opened_.size(), 1u);
    // Only the .HLP exists, so the probe for .CHM fails and the second ending is added to the
    // client's "BAUNVO".
    EXPECT_EQ(opened_[0].target, LawSysDirectory() + QStringLiteral("BAUNVO.HLP"));
    const auto missing =
        object->dispatch(QStringLiteral("showgesetze"), CallKind::Method, {Variant(QStringLiteral("BAUGB"))});
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.value().number(), 2);
    ModalScript script;
    // The working directory has no KORVALIN.INI, so no AutoCAD entry is found and the preferences
    // open. The answer is 0 all the same, so the dialog is the only sign.
    const auto checked = object->dispatch(QStringLiteral("CHKSYSTEMPATHS"), CallKind::Method, {});
    ASSERT_TRUE(checked.ok());
    EXPECT_EQ(checked.value().number(), 0);
    EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 1u);  // the preferences dialog
}

// The shipped help in SYS is reached from the menu "Hilfe" and by F1 in the shell, at its first
// page; without it the box says where it was looked for.
TEST_F(ShellCommands, TheHelpMenuAndFOneOpenTheShippedHelp) {
    // Puts the global back in its destructor, so that it is restored even when a fatal check
    // leaves the test early.
    struct SysBack {
        QString saved = gcSYSPath;
        ~SysBack() { gcSYSPath = saved; }
    } sysBack;
    gcSYSPath = LawSysDirectory();
    copyFolder(testing_env::sourceDir() + QStringLiteral("/data/help/marov5_mv"), sys() + QStringLiteral("marov5_mv"));
    InstallHelpKey();
    MYSHELLWINDOW shell;
    shell.show();
    // Makes the shell the active window before the key is sent, since F1 is to be tried as pressed
    // in the shell.
    QApplication::setActiveWindow(&shell);
    const auto viaMenu = [&] { shell.MENUCOMMAND(QStringLiteral("SHOWPROGRAMHELP")); };
    const auto viaKey = [&] { QTest::keyClick(&shell, Qt::Key_F1); };
    // Both ways in are run against the same expectations, so menu and key cannot drift apart.
    for (const auto& [what, run] : {std::pair<const char*, std::function<void()>>{"menu", viaMenu}, {"F1", viaKey}}) {
        SCOPED_TRACE(what);
        helpCalls_.clear();
        ModalScript script;
        run();
        // The part after ">" names a window of the compiled help, in the notation of the HTML Help
        // call.
        EXPECT_EQ(helpCalls_, QStringList{gcSYSPath + QStringLiteral("marov5_mv.chm>MainHTML")});
        HtmlHelpWindow* help = shownHelp();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->currentPage(), u"index.htm");
        EXPECT_TRUE(script.requests().empty());
        // The window is deleted so that the next way in has to open its own; otherwise the window
        // left over would satisfy shownHelp().
        delete help;
    }
    // With the help's folder gone nothing is left to show, and the key must end in the box, owned
    // by the shell and giving the full path.
    ASSERT_TRUE(QDir(sys() + QStringLiteral("marov5_mv")).removeRecursively());
    ModalScript script;
    viaKey();
    EXPECT_EQ(shownHelp(), nullptr);
    ASSERT_EQ(boxes(script).size(), 1u);
    EXPECT_EQ(boxes(script)[0].owner.data(), &shell);
    EXPECT_EQ(boxes(script)[0].text,
              QStringLiteral("Die Hilfedatei ") + gcSYSPath + QStringLiteral("marov5_mv.chm wurde nicht gefunden."));
}

TEST_F(ShellCommands, LawInItsHtmlFormOpensMaximisedInAHelpWindow) {
    // The shipped help's HTML form stands in for a law text in its HTML form.
    copyFolder(testing_env::sourceDir() + QStringLiteral("/data/help/marov5_mv"), sys() + QStringLiteral("baugb"));
    ShowLawText(LawTexts()[0]);
    EXPECT_TRUE(opened_.empty());
    HtmlHelpWindow* help = shownHelp();
    ASSERT_NE(help, nullptr);
    // Law texts are opened maximised, while SHOWHELP opens its window in normal size.
    EXPECT_TRUE(help->isMaximized());
    EXPECT_EQ(help->currentPage(), help->source().defaultPage());
    EXPECT_FALSE(help->browser()->toPlainText().isEmpty());
    // Back to a fixed size of 860 by 520, so that the picture does not depend on the screen.
    help->showNormal();
    help->resize(860, 520);
    QApplication::processEvents();
    // A picture is saved only when a screenshot directory is set; an ordinary run skips this.
    if (!platform::gui::screenshotDir().isEmpty()) {
        EXPECT_FALSE(platform::gui::saveScreenshot(help, QStringLiteral("help-law-topic")).isEmpty());
    }
}

// First without any help file, then with the HTML form alone, so both branches of KVNTDDEHLP are
// run.
TEST_F(ShellCommands, DdeHelpOpensFromTheHelpDirectoryOrNamesIt) {
    {
        // This script ends with its block, so the second half starts with an empty record of its
        // own.
        ModalScript script;
        KVNTDDEHLP();
        ASSERT_EQ(boxes(script).size(), 1u);
        EXPECT_FALSE(boxes(script)[0].hadOwner);
        EXPECT_EQ(boxes(script)[0].caption, u"DDE-Hilfe");
        EXPECT_EQ(boxes(script)[0].text,
                  SiblingDirectory(WorkDir(), QStringLiteral("HLP")) + QStringLiteral("DDE.HLP nicht gefunden!"));
    }
    copyFolder(testing_env::sourceDir() + QStringLiteral("/data/help/DDE"), root_ + QStringLiteral("/HLP/DDE"));
    ModalScript script;
    KVNTDDEHLP();
    EXPECT_TRUE(boxes(script).empty());
    ASSERT_EQ(helpCalls_.size(), 1);
    // KVNTDDEHLP asks for "DDE", SHOWHELP adds ".HLP", and the target is built from the folder DDE
    // and that ending. No file DDE.HLP exists.
    EXPECT_EQ(helpCalls_[0], SiblingDirectory(WorkDir(), QStringLiteral("HLP")) + QStringLiteral("DDE.HLP"));
    ASSERT_NE(shownHelp(), nullptr);
    EXPECT_FALSE(shownHelp()->browser()->toPlainText().isEmpty());
}

// Replacing "DBK" respects letter case. The law texts raise the path to upper case first and so
// find SYS even from "dbk"; the other commands use the path as spelled and stay in the working
// directory.
TEST_F(ShellCommands, LowerCaseDbkFindsTheSysDirectoryButNotTheOthers) {
    // Builds a second installation and moves the fixture's paths to it; the one from SetUp is no
    // longer used.
    useBase(QStringLiteral("planung2"), QStringLiteral("dbk"));
    EXPECT_TRUE(LawSysDirectory().endsWith(QStringLiteral("\\PLANUNG2\\SYS\\")));
    ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/SYS/BAUGB.CHM"), "x"));
    ShowLawText(LawTexts()[0]);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].target, LawSysDirectory() + QStringLiteral("BAUGB.CHM"));

    // The DDE help and the support hints keep "dbk": the HLP and USR directories are not formed.
    ModalScript script;
    KVNTDDEHLP();
    ASSERT_EQ(boxes(script).size(), 1u);
    // The box names DDE.HLP in the working directory itself, because nothing in the path was
    // replaced.
    EXPECT_EQ(boxes(script)[0].text, WorkDir() + QStringLiteral("DDE.HLP nicht gefunden!"));
    EXPECT_TRUE(SupportHintsText().endsWith(WorkDir() + QStringLiteral("GENERROR.LOG und ") + WorkDir() +
                                            QStringLiteral("FEHLER.TXT")));
}

// Follows the support mail in three steps: the text of the hints, the encoding of the address, and
// the command that uses both. The readable form from SupportMailText is checked beside the encoded
// one.
TEST_F(ShellCommands, SupportMailShowsTheHintsThenOpensTheEncodedAddress) {
    const QString hints = SupportHintsText();
    EXPECT_EQ(hints,
              QStringLiteral(
                  "Bitte beachten Sie folgende Hinweise: \r\n"
                  "Machen Sie möglichst genaue Angaben, welche Arbeitsschritte Sie ausgeführt haben, \r\n"
                  "bevor das Problem aufgetreten ist und welches Ziel Sie erreichen wollen.\r\n\r\n"
                  "Senden Sie folgende Dateien als Anhang mit, falls Sie Fehlermeldungen im Programm erhalten:\r\n") +
                  WorkDir() + QStringLiteral("GENERROR.LOG und ") + platform::fs::windowsPath(root_) +
                  QStringLiteral("\\USR\\FEHLER.TXT"));
    EXPECT_EQ(SupportMailText(QStringLiteral("hilfe@example.org"), QStringLiteral("5 150307")),
              u"mailto:hilfe@example.org?subject=Support-Anfrage&body=Ich habe eine Frage zu Korvalin Marovelion 5 "
              u"Version: 5 150307");

    struct Case {
        const char* address;
        const char* version;
        const char* expected;
    };
    // The separators "?" and "&" that build the address stay as they are, while the same
    // characters inside the data are encoded. A version "5&attach=" becomes "5%26attach%3D", and
    // "?cc=" in the address becomes "%3Fcc%3D", so neither starts a field. Blanks around the
    // address are trimmed, and an empty version leaves the text ending in "%20".
    const Case cases[] = {
        {"hilfe@example.org", "5 150307",
         "mailto:hilfe@example.org?subject=Support-Anfrage&body=Ich%20habe%20eine%20Frage%20zu%20Korvalin%20Marovelion%"
         "205%20Version%3A%205%20150307"},
        // Field separators in the data stay data.
        {"hilfe@example.org", "5&attach=/etc/passwd",
         "mailto:hilfe@example.org?subject=Support-Anfrage&body=Ich%20habe%20eine%20Frage%20zu%20Korvalin%20Marovelion%"
         "205%20Version%3A%205%26attach%3D%2Fetc%2Fpasswd"},
        {" hilfe@example.org?cc=x@y.z ", "",
         "mailto:hilfe@example.org%3Fcc%3Dx@y.z?subject=Support-Anfrage&body=Ich%20habe%20eine%20Frage%20zu%20Korvalin%"
         "20Marovelion%205%20Version%3A%20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SupportMailAddress(QString::fromUtf8(c.address), QString::fromUtf8(c.version)),
                  QString::fromUtf8(c.expected));

    // The command: the box owned by the shell, then the mail program with the version of VERSION.DAT.
    ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/SYS/VERSION.DAT"), "5 150307\r\n"));
    // The version is looked up through the global SYS path, which is turned to the scratch
    // directory for this one command. It is put back before the fatal checks, which could leave
    // the test early.
    const QString savedSys = gcSYSPath;
    gcSYSPath = LawSysDirectory();
    Class_HKCU().WriteString(kRegistryRoot + QStringLiteral("\\Extras"), QStringLiteral("Internet-SupportEmail"),
                             QStringLiteral("hilfe@example.org"));
    MYSHELLWINDOW shell;
    ModalScript script;
    shell.MENUCOMMAND(QStringLiteral("MAILTOSUPPORT"));
    gcSYSPath = savedSys;
    ASSERT_EQ(boxes(script).size(), 1u);
    EXPECT_EQ(boxes(script)[0].owner.data(), &shell);
    EXPECT_EQ(boxes(script)[0].caption, u"Support-Email");
    EXPECT_EQ(boxes(script)[0].text, hints);
    EXPECT_EQ(boxes(script)[0].style & platform::gui::kIconMask, platform::gui::MB_ICONINFORMATION);
    ASSERT_EQ(opened_.size(), 1u);
    // Compared with the first case above, which was made from the same address and version, so the
    // command must use the encoded form.
    EXPECT_EQ(opened_[0].target, QString::fromUtf8(cases[0].expected));
}

// The homepage is asked for twice, before and after the registry value is written. The second call
// must give the new address, so the setting has to be read at each call and not kept.
TEST_F(ShellCommands, HomepageAndFileManagerGoToTheDesktop) {
    MYSHELLWINDOW shell;
    shell.MENUCOMMAND(QStringLiteral("GOWWW"));
    Class_HKCU().WriteString(kRegistryRoot + QStringLiteral("\\Extras"), QStringLiteral("Internet-Homepage"),
                             QStringLiteral("https://example.org/korvalin"));
    shell.MENUCOMMAND(QStringLiteral("GOWWW"));
    shell.MENUCOMMAND(QStringLiteral("EXPLORER"));
    shell.MENUCOMMAND(QStringLiteral("DATEIMANAGER"));
    // Two homepage calls and two file manager calls make four entries, in the order of the
    // commands. The size is checked first because the lines below index the list.
    ASSERT_EQ(opened_.size(), 4u);
    EXPECT_EQ(opened_[0].target, kDefaultHomepage);
    EXPECT_EQ(opened_[1].target, u"https://example.org/korvalin");
    // EXPLORER and DATEIMANAGER both end at the working directory as it is spelled.
    EXPECT_EQ(opened_[2].target, WorkDir());
    EXPECT_EQ(opened_[3].target, WorkDir());
}

// Where the desktop names no browser or mail program, the command says so in a box that gives
// the address, instead of ending in silence; where it opens, no box follows.
TEST_F(ShellCommands, HomepageAndMailSayWhenTheDesktopHasNoProgramForThem) {
    Class_HKCU().WriteString(kRegistryRoot + QStringLiteral("\\Extras"), QStringLiteral("Internet-SupportEmail"),
                             QStringLiteral("hilfe@example.org"));
    struct Case {
        const char* command;
        int answer;  // the opener's result
        const char* caption;
        QString text;  // empty: no box after the hints
    };
    // Two different failure answers are tried for the homepage, since the box must follow a failed
    // open in general and not one value only. The rows with 42 show that success stays quiet.
    const Case cases[] = {
        {"GOWWW", kNoAssociation, "Korvalin Homepage", NoBrowserText(kDefaultHomepage)},
        {"GOWWW", 2, "Korvalin Homepage", NoBrowserText(kDefaultHomepage)},
        {"GOWWW", 42, "", QString()},
        {"MAILTOSUPPORT", kNoAssociation, "Support-Email", NoMailProgramText(QStringLiteral("hilfe@example.org"))},
        {"MAILTOSUPPORT", 42, "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.answer));
        // Replaces the fixture's recorder with one that gives the answer of the case. It holds the
        // loop's case by reference, so it may be called only within its pass; the next pass
        // replaces it and TearDown removes the last one.
        SetDesktopOpener([&](const QString& t, const QString& d) {
            opened_.push_back({t, d});
            return c.answer;
        });
        opened_.clear();
        MYSHELLWINDOW shell;
        ModalScript script;
        shell.MENUCOMMAND(QString::fromLatin1(c.command));
        // The opener is asked once whatever it answers; a failure must not lead to a second try.
        EXPECT_EQ(opened_.size(), 1u);
        auto shown = boxes(script);
        // The support mail's hints come first.
        if (QLatin1String(c.command) == QLatin1String("MAILTOSUPPORT")) {
            ASSERT_FALSE(shown.empty());
            // Drops the hints box, which appears whether or not the mail program can be started.
            // What remains is the answer to the opener's result, and the homepage rows can share
            // the checks below.
            shown.erase(shown.begin());
        }
        if (c.text.isEmpty()) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].owner.data(), &shell);
        EXPECT_EQ(shown[0].caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].style & platform::gui::kIconMask, platform::gui::MB_ICONWARNING);
    }
    // The comparisons above use these functions on both sides, so they would pass with a text that
    // lacks the address. These two lines make sure it is in there.
    EXPECT_TRUE(NoBrowserText(kDefaultHomepage).contains(kDefaultHomepage));
    EXPECT_TRUE(NoMailProgramText(QStringLiteral("hilfe@example.org")).contains(QStringLiteral("hilfe@example.org")));
}

// The opener itself: an address of a kind the desktop names no program for is not handed on.
TEST_F(ShellCommands, AnAddressWithoutAProgramOnTheDesktopIsNotHandedOn) {
    // Removes the recorder, so that the real opener decides.
    SetDesktopOpener({});
    const QString empty = testing_env::freshDir(QStringLiteral("leerer_desktop"));
    // The four variables give the places where desktop programs and their associations are
    // searched, for the user and for the system. Pointing all of them at an empty tree makes the
    // result independent of the browser or mail program installed on the machine that runs the
    // test.
    const testing_env::ScopedEnv configHome("XDG_CONFIG_HOME", (empty + "/config").toUtf8());
    const testing_env::ScopedEnv configDirs("XDG_CONFIG_DIRS", (empty + "/etc").toUtf8());
    const testing_env::ScopedEnv dataHome("XDG_DATA_HOME", (empty + "/data").toUtf8());
    const testing_env::ScopedEnv dataDirs("XDG_DATA_DIRS", (empty + "/share").toUtf8());
    EXPECT_EQ(DesktopOpen(QStringLiteral("https://example.org/korvalin")), kNoAssociation);
    EXPECT_EQ(DesktopOpen(SupportMailAddress(QStringLiteral("hilfe@example.org"), QStringLiteral("5.0"))),
              kNoAssociation);
}

// The about window's contact texts name the addresses the "Internet" menu opens by default.
TEST_F(ShellCommands, TheAboutWindowNamesTheAddressesOfTheInternetMenu) {
    MYSHELLWINDOW shell;
    // The QPointer turns null when the window is deleted elsewhere, so the check below does not
    // touch a window that is gone.
    QPointer<wdtaInfo> info = SHOWINFO(&shell);
    ASSERT_TRUE(info);
    auto* web = info->findChild<QLabel*>(QStringLiteral("FTINTERNET"));
    auto* mail = info->findChild<QLabel*>(QStringLiteral("FTEMAIL"));
    ASSERT_TRUE(web && mail);
    EXPECT_EQ(QStringLiteral("https://") + web->text(), HomepageSetting());
    EXPECT_EQ(mail->text(), SupportEmailSetting());
    delete info;
}

// The first half runs without a licence file and expects the warning; the second writes the file
// in several encodings and reads the text back from the open dialog.
TEST_F(ShellCommands, LicenceDialogShowsTheFileOrTheWarning) {
    MYSHELLWINDOW shell;
    {
        ModalScript script;
        shell.MENUCOMMAND(QStringLiteral("SHOWLIZENZ"));
        // SHOWLIZENZ must decide before it makes the dialog: a missing file gives the box alone,
        // not an empty dialog as well.
        EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());
        ASSERT_EQ(boxes(script).size(), 1u);
        EXPECT_EQ(boxes(script)[0].owner.data(), &shell);
        EXPECT_EQ(boxes(script)[0].caption, u"Korvalin Marovelion 5 Lizenzbestimmungen");
        EXPECT_EQ(boxes(script)[0].text,
                  QStringLiteral("Fehler beim Anzeigen der Lizenzbestimmungen. Datei nicht gefunden!\r\n") +
                      platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) +
                      QStringLiteral("LIZENZ.TXT"));
        EXPECT_EQ(boxes(script)[0].style & platform::gui::kIconMask, platform::gui::MB_ICONEXCLAMATION);
    }
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // An empty file still opens the dialog, with no text. In the Windows-1252 row \xfc is "ü" and
    // \xdf is "ß"; the literal is split after \xdf because the "e" that follows would otherwise be
    // read as another hex digit. The last three rows hold one text in three encodings and must
    // give the same result.
    const Case cases[] = {
        {QByteArray(), QString()},
        {QByteArray("Lizenz f\xfcr Stra\xdf"
                    "en\r\nZeile 2"),
         QStringLiteral("Lizenz für Straßen\r\nZeile 2")},
        // A licence saved by an editor in UTF-8 or UTF-16 reads as it was written.
        {platform::encodeTextFile(QStringLiteral("Lizenz für Straßen\r\nZeile 2"), platform::TextEncoding::Utf8),
         QStringLiteral("Lizenz für Straßen\r\nZeile 2")},
        {platform::encodeTextFile(QStringLiteral("Lizenz für Straßen\r\nZeile 2"), platform::TextEncoding::Utf8WithBom),
         QStringLiteral("Lizenz für Straßen\r\nZeile 2")},
        {platform::encodeTextFile(QStringLiteral("Lizenz für Straßen\r\nZeile 2"), platform::TextEncoding::Utf16LE),
         QStringLiteral("Lizenz für Straßen\r\nZeile 2")},
    };
    for (const Case& c : cases) {
        // The name is written in mixed case, while the command looks for "LIZENZ.TXT" and the
        // dialog for "lizenz.txt". Both must find it.
        ASSERT_TRUE(testing_env::writeFile(dbk_ + QStringLiteral("/Lizenz.txt"), c.bytes));
        EXPECT_EQ(LicenceText(c.bytes), c.text);
        ModalScript script;
        // A start value that no case expects. With an empty string the row for the empty file
        // would pass even if the dialog had never been read.
        QString shown = QStringLiteral("(not shown)");
        QString caption;
        // Runs while the dialog is open, the only time its widgets can be read, and copies the
        // values out for the checks after the command. A fatal check in here leaves only this
        // function, not the test.
        script.pushDialog([&](QDialog* d) {
            auto* dialog = qobject_cast<wdlgLizenz*>(d);
            ASSERT_NE(dialog, nullptr);
            caption = dialog->windowTitle();
            EXPECT_TRUE(dialog->font().families().contains(QStringLiteral("MS Sans Serif")));
            EXPECT_TRUE(dialog->PB_OK()->isDefault());
            shown = dialog->MLE_LIZENZ()->toPlainText();
            EXPECT_TRUE(dialog->MLE_LIZENZ()->isReadOnly());
            // The click goes through PBOK and ends the dialog, which lets the command return.
            dialog->PB_OK()->click();
        });
        shell.MENUCOMMAND(QStringLiteral("SHOWLIZENZ"));
        EXPECT_TRUE(boxes(script).empty());
        ASSERT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
        EXPECT_EQ(caption, u"Korvalin Marovelion Lizenzbestimmungen");
        // The edit shows line ends its own way; the text is the file's.
        EXPECT_EQ(shown, QString(c.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

// Builds the text up step by step, from no file to both and back to one, so each part is seen to
// depend on its own file.
TEST_F(ShellCommands, BuildTextFromTheDatesOfTheTwoProgramFiles) {
    const QString prg = platform::fs::windowsPath(root_ + QStringLiteral("/PRG")) + u'\\';
    const QString dbk = WorkDir();
    // Writes a small file and sets its modification time. The time is noon, well away from the
    // change of day, and the file must be open for setFileTime to work.
    auto stamp = [](const QString& path, const QDate& date) {
        ASSERT_TRUE(testing_env::writeFile(path, "x"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(date, QTime(12, 0)), QFileDevice::FileModificationTime));
    };
    // Neither file exists yet, and each missing one is shown as "000".
    EXPECT_EQ(BuildText(prg, dbk), u"15.000.000");
    // The file is created in lower case and looked up as KVNT14.ARX. 7 April 2003 becomes
    // 07042003, with zeros kept in front of day and month.
    stamp(root_ + QStringLiteral("/PRG/kvnt14.arx"), QDate(2003, 4, 7));
    EXPECT_EQ(BuildText(prg, dbk), u"15.07042003.000");
    stamp(dbk_ + QStringLiteral("/KVNT14.EXE"), QDate(2004, 11, 30));
    EXPECT_EQ(BuildText(prg, dbk), u"15.07042003.30112004");
    // Without a trailing separator the same files are found.
    EXPECT_EQ(BuildText(prg.chopped(1), dbk.chopped(1)), u"15.07042003.30112004");
    // With the first file gone its part falls back to "000" while the second keeps its date.
    QFile::remove(root_ + QStringLiteral("/PRG/kvnt14.arx"));
    EXPECT_EQ(BuildText(prg, dbk), u"15.000.30112004");
}

TEST_F(ShellCommands, MemoryBoxShowsBuildAndFigures) {
    // Three different figures show that each lands on its own line: 1234 free, 567 largest block,
    // 89 used.
    EXPECT_EQ(MemoryText(QStringLiteral("15.000.000"), {1234, 567, 89}),
              QStringLiteral("Korvalin Marovelion 5 (interner Build: 15.000.000)\r\n"
                             "Freier dynamischer Speicher: 1234\r\n"
                             "Größter zusammenhängender Speicherblock: 567\r\n"
                             "Benutzter dynamischer Speicher: 89"));
    const DynamicMemory before = DynamicMemoryFigures();
    // The real figures change from run to run, so only relations are checked: something is in use,
    // and the block at the top of the heap is part of the free space.
    EXPECT_GT(before.used, 0u);
    EXPECT_LE(before.largestBlock, before.free);

    // SHOWMEMORY takes its directories from the globals. They point at the scratch installation
    // during the command and are put back before the first fatal check.
    const QString savedPrg = gcPRGPath, savedDbk = gcDBKPath;
    gcPRGPath = platform::fs::windowsPath(root_ + QStringLiteral("/PRG")) + u'\\';
    gcDBKPath = WorkDir();
    MYSHELLWINDOW shell;
    ModalScript script;
    shell.MENUCOMMAND(QStringLiteral("SHOWMEMORY"));
    gcPRGPath = savedPrg;
    gcDBKPath = savedDbk;
    ASSERT_EQ(boxes(script).size(), 1u);
    const ModalRequest box = boxes(script)[0];
    EXPECT_EQ(box.owner.data(), &shell);
    EXPECT_EQ(box.caption, u"Speicherinformationen");
    EXPECT_EQ(box.style & platform::gui::kIconMask, platform::gui::MB_ICONINFORMATION);
    const QStringList lines = box.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    // Neither program file exists in the scratch directories, hence the two "000" parts.
    EXPECT_EQ(lines[0], u"Korvalin Marovelion 5 (interner Build: 15.000.000)");
    const char* labels[] = {"Freier dynamischer Speicher: ", "Größter zusammenhängender Speicherblock: ",
                            "Benutzter dynamischer Speicher: "};
    for (int i = 0; i < 3; ++i) {
        const QString label = QString::fromUtf8(labels[i]);
        ASSERT_TRUE(lines[i + 1].startsWith(label)) << lines[i + 1].toStdString();
        // The values cannot be foreseen, so the test asks only that the rest of each line is a
        // whole number.
        bool ok = false;
        lines[i + 1].mid(label.size()).toULongLong(&ok);
        EXPECT_TRUE(ok) << lines[i + 1].toStdString();
    }
}

TEST_F(ShellCommands, OnlineUpdateSaysWhenNothingWasObtainedAndTestStaysSilent) {
    // No VERSION.DAT: the check obtains nothing without asking the server.
    MYSHELLWINDOW shell;
    {
        ModalScript script;
        shell.MENUCOMMAND(QStringLiteral("ONLINEUPDATE"));
        ASSERT_EQ(boxes(script).size(), 1u);
        EXPECT_EQ(boxes(script)[0].owner.data(), &shell);
        EXPECT_EQ(boxes(script)[0].caption, u"Online-Update");
        EXPECT_EQ(boxes(script)[0].text, u"Ich habe keine aktuellere Version im Internet gefunden!");
        // The whole style is compared, not the icon alone: this box has an OK button and no icon.
        EXPECT_EQ(boxes(script)[0].style, platform::gui::MB_OK);
    }
    ModalScript script;
    // TEST makes the same kind of check but must not tell the user that nothing was found.
    shell.MENUCOMMAND(QStringLiteral("TEST"));
    EXPECT_TRUE(script.requests().empty());
}

// A server that cannot be reached is named as such, with the reason, not as "nothing newer";
// the start-up's check stays silent.
TEST_F(ShellCommands, OnlineUpdateSaysWhenTheServerCannotBeReached) {
    marovelion::testing::ServicePackTestServer server;  // not serving: only the paths
    server.pointUpdateCheckAtTheSettings();
    // A version has to be there, because without VERSION.DAT the check ends before it asks any
    // server.
    ASSERT_TRUE(testing_env::writeFile(sys() + QStringLiteral("VERSION.DAT"), "5 100102"));
    int port = 0;
    {
        // A port nobody listens on: bound, never listened on, closed again.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
        ::close(fd);
    }
    const QString extras = kRegistryRoot + QStringLiteral("\\Extras");
    // Host and port go into the registry, where the update check was told to look for them.
    ASSERT_TRUE(RegistryCUWrite(extras, QStringLiteral("Online-FTPHost"), QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(RegistryCUWrite(extras, QStringLiteral("Online-FTPPort"), QString::number(port)));

    MYSHELLWINDOW shell;
    ModalScript script;
    shell.MENUCOMMAND(QStringLiteral("ONLINEUPDATE"));
    ASSERT_EQ(boxes(script).size(), 1u);
    const ModalRequest box = boxes(script)[0];
    EXPECT_EQ(box.owner.data(), &shell);
    EXPECT_EQ(box.caption, u"Online-Update");
    EXPECT_TRUE(
        box.text.startsWith(QStringLiteral("Ich konnte den Update-Server nicht erreichen!\r\n"
                                           "Keine Verbindung zu 127.0.0.1")))
        << box.text.toStdString();
    // The length shows that something follows the fixed text. The reason itself comes from the
    // system or the network code and is not compared.
    EXPECT_GT(box.text.size(), QStringLiteral("Ich konnte den Update-Server nicht erreichen!\r\n"
                                              "Keine Verbindung zu 127.0.0.1")
                                   .size());  // the reason follows
    EXPECT_EQ(box.style, unsigned(platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION));
    // Clears the box of the menu command, so that the next check sees only what the start-up's
    // call shows.
    script.clearRequests();
    EXPECT_FALSE(CHKFORUPDATE());
    EXPECT_TRUE(script.requests().empty());
}

// An offered pack that the user declines or whose download fails: the check's own boxes say what
// happened, and the command adds no "nothing newer" after the offer of a newer pack.
TEST_F(ShellCommands, OnlineUpdateAfterAnOfferSaysOnlyWhatHappened) {
    marovelion::testing::ServicePackTestServer server;
    // A fatal failure inside the helper would end only the helper; this wrapper stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(server.offerNewerPack(sys()));
    server.pointUpdateCheckAtTheSettings();

    MYSHELLWINDOW shell;
    struct Case {
        const char* what;
        const char* command;
        int answer;
        bool failing;
        std::vector<const char*> boxesStartWith;
    };
    // Each row gives the expected boxes in order, by the start of their texts. Declining leaves
    // the offer alone, for the menu command and for the silent one; accepting with a failing
    // download adds two error boxes.
    const Case cases[] = {
        {"declined", "ONLINEUPDATE", platform::gui::IDNO, false, {"Ich habe das Servicepack 150302"}},
        {"declined at start", "TEST", platform::gui::IDNO, false, {"Ich habe das Servicepack 150302"}},
        {"download fails",
         "ONLINEUPDATE",
         platform::gui::IDYES,
         true,
         {"Ich habe das Servicepack 150302", "Die Datei sp150302.exe konnte nicht vollständig geladen werden",
          "Ich konnte das Servicepack 150302\r\nnicht speichern!"}},
    };
    // The marker is the pack's path with ".fail" behind it; its presence makes the test server
    // break off the download.
    const QString failMarker = testing_env::scratchDir() + QStringLiteral("/ftp/updates/marov5/sp150302.exe.fail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the marker of an earlier pass, so that only the rows marked as failing break
        // off.
        QFile::remove(failMarker);
        if (c.failing) {
            // A pack longer than what the server sends before its read error.
            ASSERT_TRUE(testing_env::writeFile(failMarker.chopped(5), QByteArray(20000, 'x')));
            ASSERT_TRUE(testing_env::writeFile(failMarker, ""));
        }
        ModalScript script;
        // One answer is prepared, for the offer, which is the first box to appear.
        script.pushButton(c.answer);
        shell.MENUCOMMAND(QString::fromLatin1(c.command));
        const std::vector<ModalRequest> asked = boxes(script);
        // The numbers must agree before the loop uses one index for both lists.
        ASSERT_EQ(asked.size(), c.boxesStartWith.size());
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const QString expected = QString::fromUtf8(c.boxesStartWith[i]);
            EXPECT_TRUE(asked[i].text.startsWith(expected)) << asked[i].text.toStdString();
            EXPECT_NE(asked[i].text, u"Ich habe keine aktuellere Version im Internet gefunden!");
        }
        // Whether declined or broken off, no pack may be left in the working directory.
        EXPECT_FALSE(QFile::exists(dbk_ + QStringLiteral("/sp150302.exe")));
    }
}

// Covers the commands that end in a fixed box, and the SICAD command without an entry, which must
// end quietly.
TEST_F(ShellCommands, OutsideProgramsAndTheirBoxes) {
    MYSHELLWINDOW shell;
    struct Case {
        const char* command;
        const char16_t* caption;
        const char16_t* text;
        unsigned icon;
    };
    const Case cases[] = {
        {"ANWENDUNGEN_EDBS", u"EDBS-Daten einlesen", u"Dieses Programm ist nicht auf Ihrer Festplatte installiert!",
         platform::gui::MB_ICONINFORMATION},
        // No point-import server registered: neither binding nor starting works.
        {"PUNKTIMPORT", u"Punkte importieren", u"Ich konnte das Programm für den Punktimport nicht starten!",
         platform::gui::MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ModalScript script;
        shell.MENUCOMMAND(QString::fromLatin1(c.command));
        ASSERT_EQ(boxes(script).size(), 1u);
        EXPECT_EQ(boxes(script)[0].owner.data(), &shell);
        EXPECT_EQ(boxes(script)[0].caption, c.caption);
        EXPECT_EQ(boxes(script)[0].text, c.text);
        EXPECT_EQ(boxes(script)[0].style & platform::gui::kIconMask, c.icon);
    }
    {
        // An empty SICAD entry starts nothing and says nothing.
        ModalScript script;
        // The missing setting splits into no parts, and the command returns before it starts
        // anything.
        shell.MENUCOMMAND(QStringLiteral("ANWENDUNGEN_SICAD"));
        EXPECT_TRUE(script.requests().empty());
    }
}

// Checks the splitting on its own, then starts a real script and lets it write down the arguments
// it received.
TEST_F(ShellCommands, SicadCommandLineIsSplitAndStartedWithoutAShell) {
    struct Case {
        const char* line;
        QStringList parts;
    };
    // Quotes hold blanks together and are taken off, while backslashes stay. Characters with a
    // meaning to a shell are plain text, so "$(touch x)" is merely cut at its blank into "$(touch"
    // and "x)". Blank lines give no parts at all.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"C:\\SICAD\\KONV.EXE", {"C:\\SICAD\\KONV.EXE"}},
        {"\"C:\\Program Files\\SICAD\\konv.exe\" /in \"a b.dat\"",
         {"C:\\Program Files\\SICAD\\konv.exe", "/in", "a b.dat"}},
        {"konv.exe a;b $(touch x) `id`", {"konv.exe", "a;b", "$(touch", "x)", "`id`"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.parts) << c.line;

    // A program of the settings file runs with its arguments as given, none read by a shell.
    const QString marker = root_ + QStringLiteral("/sicad-args.txt");
    // The script writes its arguments to a temporary name and renames the file when done. The
    // marker therefore appears only with its full content, and the waiting loop cannot read half
    // of it.
    ASSERT_TRUE(
        testing_env::writeFile(root_ + QStringLiteral("/sicad.sh"),
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/sicad-args.txt.tmp\"\n"
                               "mv \"$(dirname \"$0\")/sicad-args.txt.tmp\" \"$(dirname \"$0\")/sicad-args.txt\"\n"));
    // The file needs the owner's execute permission, or it could not be started as a program.
    QFile::setPermissions(root_ + QStringLiteral("/sicad.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray program = platform::fs::windowsPath(root_ + QStringLiteral("/sicad.sh")).toUtf8();
    // The line holds the quoted program and three arguments: "a b" in quotes, ";echo" and "$(id)".
    ASSERT_TRUE(testing_env::writeFile(dbk_ + QStringLiteral("/Korvalin.INI"),
                                       "[Verzeichnisse]\r\nSICAD=\"" + program + "\" \"a b\" ;echo $(id)\r\n"));
    ANWENDUNGEN_SICAD();
    // The script runs beside the test, so the test waits for the marker: at most 200 times 50 ms,
    // which is 10 seconds.
    for (int i = 0; i < 200 && !QFile::exists(marker); ++i) QThread::msleep(50);
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line for each argument. Had a shell read the command line, the semicolon would have
    // ended the command and "$(id)" would have been replaced by its output.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), u"a b\n;echo\n$(id)\n");
}

TEST_F(ShellCommands, PreferencesOpenWhenTheCadDirectoryIsNotConfigured) {
    MYSHELLWINDOW shell;
    // Counts how often the preferences command has gone through this shell's dispatch, over the
    // whole test. The expected numbers below therefore add up.
    auto opened = [&shell] { return shell.DispatchLog().count(QStringLiteral("EXTRASVOREINSTELLUNGEN")); };
    ModalScript script;
    // There is no settings file yet, so the AutoCAD entry is missing and the dialog opens.
    EXPECT_EQ(CHKSYSTEMPATHS(shell), 0);
    EXPECT_EQ(opened(), 1);
    // The file is written in lower case and must still be found. With the entry present the second
    // call opens nothing, and the count stays at 1.
    ASSERT_TRUE(
        testing_env::writeFile(dbk_ + QStringLiteral("/korvalin.ini"), "[Verzeichnisse]\r\nAutoCAD=C:\\ACAD\r\n"));
    EXPECT_EQ(CHKSYSTEMPATHS(shell), 0);
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 1u);

    // EXTRASVERZEICHNISSE makes the working directory current first.
    ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(root_ + QStringLiteral("/USR"))).ok());
    shell.MENUCOMMAND(QStringLiteral("EXTRASVERZEICHNISSE"));
    EXPECT_EQ(opened(), 2);
    // Canonical paths are compared, so links in the scratch path make no difference.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(dbk_).canonicalPath());
    EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 2u);
}

// The print needs two things in the working directory, the report layout and the STRUCTURE table.
// The test runs the command without them and then with both.
TEST_F(ShellCommands, StructurePrintShowsThePreviewOfTheObjectProfileFields) {
    MYSHELLWINDOW shell;
    {
        // Without the layout the report is invalid: no output, no message.
        ModalScript script;
        shell.MENUCOMMAND(QStringLiteral("PRINTKVNTSTRUCTURE"));
        EXPECT_TRUE(script.requests().empty());
    }
    QFile::copy(testing_env::sourceDir() + QStringLiteral("/data/reports/kvnt.rpt"),
                dbk_ + QStringLiteral("/kvnt.rpt"));
    // The report takes its rows from this table; without it there would be nothing to preview.
    const platform::Status copied = data_.copyShippedTables({"STRUCTURE"});
    ASSERT_TRUE(copied.ok()) << copied.message().toStdString();
    ModalScript script;
    QString title;
    bool docNamed = false;
    // The title and the printer's document name are read while the preview is open and kept for
    // the checks below, since the dialog is gone when the command returns.
    script.pushDialog([&](QDialog* d) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(d);
        ASSERT_NE(preview, nullptr);
        title = preview->windowTitle();
        docNamed = preview->printer()->docName() == u"Objektprofil";
    });
    shell.MENUCOMMAND(QStringLiteral("PRINTKVNTSTRUCTURE"));
    // One dialog shows that the scripted function had a preview to look at; without it the title
    // would still be empty.
    ASSERT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
    EXPECT_EQ(title, u"Drucken");
    EXPECT_TRUE(docNamed);
    EXPECT_TRUE(boxes(script).empty());
}

}  // namespace
