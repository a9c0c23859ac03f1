#include "app/projects/tab_info.h"

#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_projects.h"

#include "app/projects/project_name_check.h"
#include "app/projects/project_window_test_support.h"

#include "lib/wdlg_auswahl.h"
#include "platform/gui/tab_control.h"
#include "platform/testing/cdx_leaf_break.h"
#include "platform/testing/child_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace marovelion;
using marovelion::testing::ProjectWindowTest;
using platform::gui::ModalAnswer;
using platform::gui::ModalKind;

namespace {

class InfoPageTest : public ProjectWindowTest {
protected:
    void SetUp() override {
        ProjectWindowTest::SetUp();
        window = open(QStringLiteral("Plan Nord"));
        ASSERT_NE(window, nullptr);
        page = window->InfoPage();
    }

    QLineEdit* edit(const char* name) const { return page->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPlainTextEdit* info() const { return page->findChild<QPlainTextEdit*>(QStringLiteral("INFO")); }
    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(QString::fromLatin1(name)); }

    // The record as another table object reads it from the file.
    static QString stored(const char* field, const QString& project = QStringLiteral("PLAN NORD")) {
        PM_DB table;
        if (!findProject(table, project)) return QStringLiteral("<nicht gefunden>");
        return table.FieldGetTrim(QString::fromLatin1(field));
    }

    WDTAPM* window = nullptr;
    TAB_INFO* page = nullptr;
};

// Showing the record is no change; typing in the description enables only its button, typing
// in the name only the other.
TEST_F(InfoPageTest, TypingEnablesOnlyTheSaveButtonOfWhatWasTyped) {
    EXPECT_FALSE(page->InfoSaveEnabled());
    EXPECT_FALSE(page->ChangeSaveEnabled());
    EXPECT_TRUE(edit("Z_PFAD")->isReadOnly());
    EXPECT_TRUE(edit("FIRSTWRITE")->isReadOnly());
    EXPECT_FALSE(edit("P_NAME")->isReadOnly());

    QTest::keyClicks(info(), " und mehr");
    EXPECT_TRUE(page->InfoSaveEnabled());
    EXPECT_FALSE(page->ChangeSaveEnabled());

    QTest::keyClicks(edit("P_NAME"), "X");
    EXPECT_TRUE(page->ChangeSaveEnabled());
}

// The description is saved under the record lock, committed for every other reader.
TEST_F(InfoPageTest, TheDescriptionIsSavedForOtherReaders) {
    info()->setPlainText(QStringLiteral("Neue Beschreibung"));
    ASSERT_TRUE(page->InfoSaveEnabled());
    page->PB_CHANGEINFO();
    EXPECT_FALSE(page->InfoSaveEnabled());
    EXPECT_EQ(stored("INFO"), QStringLiteral("Neue Beschreibung"));
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
}

// A memo file whose head was damaged since the window opened takes no description: the page
// says why, naming the file, and the file stays as it is.
TEST_F(InfoPageTest, ADescriptionIntoADamagedMemoFileIsRefusedAloud) {
    // A project without a description yet: nothing of the memo file needs to be read first.
    window->ProjectServer().SuspendNotification();
    {
        PM_DB reset;
        ASSERT_TRUE(findProject(reset, QStringLiteral("PLAN NORD")));
        ASSERT_TRUE(reset.FieldPut("INFO", QString()) && reset.SaveRecord());
    }
    window->ProjectServer().ResetNotification();
    window->ProjectServer().Notify(platform::mvserver::NOTIFYFILECHANGE);
    ASSERT_EQ(info()->toPlainText(), QString());
    const QString fpt = QDir::current().absoluteFilePath(QStringLiteral("PROJEKTE.FPT"));
    QFile memo(fpt);
    ASSERT_TRUE(memo.open(QIODevice::ReadWrite));
    ASSERT_TRUE(memo.resize(100));  // cut inside its head
    memo.close();
    info()->setPlainText(QStringLiteral("Neue Beschreibung"));
    page->PB_CHANGEINFO();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Projektänderungen"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("PROJEKTE.FPT"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(QFileInfo(fpt).size(), 100);
    EXPECT_TRUE(page->InfoSaveEnabled());
}

// While another workstation holds the record's lock, nothing is saved: the page says so and
// keeps the edit and its button for another try.
TEST_F(InfoPageTest, ALockHeldElsewhereIsReportedAndNothingIsSaved) {
    PM_DB other;
    ASSERT_TRUE(findProject(other, QStringLiteral("PLAN NORD")));
    ASSERT_TRUE(other.RLock());
    info()->setPlainText(QStringLiteral("Gesperrt geschrieben"));
    page->PB_CHANGEINFO();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Projektänderungen"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("an einem anderen Arbeitsplatz bearbeitet")));
    EXPECT_TRUE(page->InfoSaveEnabled());
    EXPECT_EQ(info()->toPlainText(), QStringLiteral("Gesperrt geschrieben"));
    EXPECT_EQ(stored("INFO"), QStringLiteral("Beschreibung von Plan Nord"));

    other.Unlock();
    page->PB_CHANGEINFO();
    EXPECT_EQ(stored("INFO"), QStringLiteral("Gesperrt geschrieben"));
}

// The other workstation of the cases below: a process of its own that saves a description of
// Plan Nord into the register named, as its info page would.
KV_TEST_CHILD_ENTRY(InfoPageOtherWorkstation) {
    const QByteArray table = qgetenv("KV_INFO_OTHER_TABLE");
    if (table.isEmpty()) return 2;
    MyServer t(QString::fromLocal8Bit(table));
    const bool saved = t.Used() && t.Locate([](MyServer& s) {
        return s.FieldGetTrim("P_NAME").trimmed().toUpper() == QStringLiteral("PLAN NORD");
    }) && t.FieldPut("INFO", platform::xbase::Value(QString::fromLocal8Bit(qgetenv("KV_INFO_OTHER_TEXT")))) &&
                       t.SaveRecord();
    if (!saved) fprintf(stderr, "%s\n", qPrintable(t.ErrorText()));
    fflush(stderr);
    std::_Exit(saved ? 0 : 3);
}

// The other workstation of the case below: a process of its own that adds a project of the
// name given to the register named, under the register's lock as the wizard does.
KV_TEST_CHILD_ENTRY(InfoPageOtherAddsProject) {
    MyServer t(QString::fromLocal8Bit(qgetenv("KV_INFO_OTHER_TABLE")));
    const bool added = t.Used() && t.FLock() && t.Append() &&
                       t.FieldPut("P_NAME", platform::xbase::Value(QString::fromUtf8(qgetenv("KV_INFO_OTHER_NAME")))) &&
                       t.FieldPut("P_NR", platform::xbase::Value(qint64(977))) && t.Commit() && t.Unlock();
    if (!added) fprintf(stderr, "%s\n", qPrintable(t.ErrorText()));
    fflush(stderr);
    std::_Exit(added ? 0 : 3);
}

// A renaming is checked when "S&peichern" is pressed and again under the register's lock when it
// is written: a project of that name that another workstation made while the question was open
// keeps the name to itself, and nothing of the page is stored.
TEST_F(InfoPageTest, ANameAnotherWorkstationTookWhileTheQuestionWasOpenIsRefused) {
    const QString registerFile = [] {
        PM_DB t;
        return t.FullPath();
    }();
    bool otherAdded = false;
    edit("P_NAME")->setText(QString::fromUtf8("Plan Süd"));
    script.push(ModalAnswer::button(platform::gui::IDYES, [&] {
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KV_INFO_OTHER_TABLE", registerFile);
        env.insert("KV_INFO_OTHER_NAME", QString::fromUtf8("PLAN SÜD "));
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("InfoPageOtherAddsProject"));
        otherAdded = other.waitForFinished(120000) && other.exitCode() == 0;
        if (!otherAdded) ADD_FAILURE() << other.readAllStandardError().toStdString();
    }));
    script.pushButton(platform::gui::IDNO);
    page->PB_CHANGE();
    ASSERT_TRUE(otherAdded);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, QString::fromUtf8("Projektänderungen"));
    EXPECT_TRUE(boxes[1].text.startsWith(QString::fromUtf8("Das Projekt >Plan Süd< existiert bereits!")))
        << qPrintable(boxes[1].text);
    EXPECT_EQ(stored("P_NAME"), QStringLiteral("Plan Nord"));
    EXPECT_EQ(stored("P_NAME", QString::fromUtf8("PLAN SÜD")), QString::fromUtf8("PLAN SÜD"));
    // The edit keeps the text for another try, and nothing of the register stays locked.
    EXPECT_EQ(edit("P_NAME")->text(), QString::fromUtf8("Plan Süd"));
    EXPECT_TRUE(page->ChangeSaveEnabled());
    PM_DB free;
    EXPECT_TRUE(free.FLock()) << free.ErrorText().toStdString();
    free.Unlock();
}

// Another workstation saved the description after this page showed it: the save asks, naming
// the field and showing both texts, and writes ours only on "Ja".
TEST_F(InfoPageTest, ADescriptionSavedElsewhereSinceThePageReadItIsNotOverwrittenUnasked) {
    struct Case {
        int answer;
        const char* storedAfter;
        bool buttonStays;
    } cases[] = {
        {platform::gui::IDYES, "Beschreibung von A", false},
        {platform::gui::IDNO, "Beschreibung von B", false},
        {platform::gui::IDCANCEL, "Beschreibung von B", true},
    };
    const QString registerFile = [] {
        PM_DB t;
        return t.FullPath();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The page shows the record as it is now; the other workstation saves after that.
        window->ProjectServer().SuspendNotification();
        {
            PM_DB reset;
            ASSERT_TRUE(findProject(reset, QStringLiteral("PLAN NORD")));
            ASSERT_TRUE(reset.FieldPut("INFO", QStringLiteral("Beschreibung von Plan Nord")) && reset.SaveRecord());
        }
        window->ProjectServer().ResetNotification();
        window->ProjectServer().Notify(platform::mvserver::NOTIFYFILECHANGE);
        ASSERT_EQ(info()->toPlainText(), QStringLiteral("Beschreibung von Plan Nord"));
        info()->setPlainText(QStringLiteral("Beschreibung von A"));

        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KV_INFO_OTHER_TABLE", registerFile);
        env.insert("KV_INFO_OTHER_TEXT", "Beschreibung von B");
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("InfoPageOtherWorkstation"));
        ASSERT_TRUE(other.waitForFinished(120000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        ASSERT_EQ(stored("INFO"), QStringLiteral("Beschreibung von B"));

        script.clearRequests();
        script.pushButton(c.answer);
        page->PB_CHANGEINFO();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Projektänderungen"));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("INFO"))) << qPrintable(boxes[0].text);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Beschreibung von B"))) << qPrintable(boxes[0].text);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Beschreibung von A"))) << qPrintable(boxes[0].text);
        EXPECT_EQ(stored("INFO"), QString::fromUtf8(c.storedAfter));
        EXPECT_EQ(page->InfoSaveEnabled(), c.buttonStays);
        // The page shows what is stored now, or keeps the edit for another try.
        EXPECT_EQ(info()->toPlainText(), c.buttonStays ? "Beschreibung von A" : QString::fromUtf8(c.storedAfter));
        PM_DB free;  // the record is not left locked
        ASSERT_TRUE(findProject(free, QStringLiteral("PLAN NORD")));
        EXPECT_TRUE(free.RLock());
        free.Unlock();
    }
}

// "S&peichern" asks first: No restores the stored values; Yes saves and asks whether to close
// the project, which closes the window on Yes.
TEST_F(InfoPageTest, SavingNameAndDirectoriesAsksAndClosesOnRequest) {
    struct Case {
        int first;
        int second;
        const char* storedName;
        bool closed;
    };
    const Case cases[] = {
        {platform::gui::IDNO, 0, "Plan Nord", false},
        {platform::gui::IDYES, platform::gui::IDNO, "Plan Nord 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedName);
        script.clearRequests();
        edit("P_NAME")->setText(QStringLiteral("Plan Nord 2"));
        ASSERT_TRUE(page->ChangeSaveEnabled());
        script.pushButton(c.first);
        if (c.second) script.pushButton(c.second);
        page->PB_CHANGE();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), c.second ? 2u : 1u);
        EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Projektänderungen"));
        EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\nWollen Sie die Änderungen trotzdem speichern?")));
        EXPECT_FALSE(page->ChangeSaveEnabled());
        EXPECT_EQ(stored("P_NAME", QString::fromLatin1(c.storedName).toUpper()), QString::fromLatin1(c.storedName));
        if (c.first == platform::gui::IDNO) EXPECT_EQ(page->P_NAME(), QStringLiteral("Plan Nord"));
    }
    // Yes and Yes: the shell closes the active project, this window.
    QPointer<WDTAPM> self(window);
    edit("P_NAME")->setText(QStringLiteral("Plan Nord 3"));
    script.pushButton(platform::gui::IDYES);
    script.pushButton(platform::gui::IDYES);
    page->PB_CHANGE();
    QApplication::processEvents();
    EXPECT_EQ(stored("P_NAME", QStringLiteral("PLAN NORD 3")), QStringLiteral("Plan Nord 3"));
    EXPECT_TRUE(self.isNull() || !self->isVisible());
    EXPECT_TRUE(shell->PROJEKTLISTE().isEmpty());
}

// A saved rename is the project's name at once: the window's caption, the shell's open projects
// and active project, and the explorer, told through PROJEKTCHANGED that the register changed.
TEST_F(InfoPageTest, ASavedRenameIsKnownToTheWindowTheShellAndTheExplorer) {
    shell->setPROJEKTCHANGED(false);
    ASSERT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("Plan Nord")));
    edit("P_NAME")->setText(QStringLiteral("Süd"));
    script.pushButton(platform::gui::IDYES);
    script.pushButton(platform::gui::IDNO);
    page->PB_CHANGE();
    ASSERT_EQ(stored("P_NAME", QStringLiteral("SÜD")), QStringLiteral("Süd"));
    EXPECT_TRUE(shell->PROJEKTCHANGED());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Süd"));
    EXPECT_EQ(window->ProjectName(), QStringLiteral("Süd"));
    EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("SÜD")));
    EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("Plan Nord")));
    EXPECT_EQ(shell->AKTIVESPROJEKT().toUpper(), MYSHELLWINDOW::ProjectKey(QStringLiteral("Süd")));
    // The window still closes as the active project under its new name.
    QPointer<WDTAPM> self(window);
    shell->CLOSEPROJEKT();
    QApplication::processEvents();
    EXPECT_TRUE(self.isNull() || !self->isVisible());
    EXPECT_TRUE(shell->PROJEKTLISTE().isEmpty());
}

// The five recent projects, in the registry and in the menu built from them, follow a saved
// rename: the entry opens the project under its new name.
TEST_F(InfoPageTest, TheRecentProjectsOpenARenamedProjectByItsNewName) {
    ASSERT_EQ(ReadRecentProjects().value(0), QStringLiteral("Plan Nord"));
    ShellMenuOptions options = shell->MenuOptions();
    options.recentProjects = ReadRecentProjects();
    shell->SetMenuOptions(options);
    edit("P_NAME")->setText(QString::fromUtf8("Süd"));
    script.pushButton(platform::gui::IDYES);
    script.pushButton(platform::gui::IDYES);  // and close the project
    page->PB_CHANGE();
    QApplication::processEvents();
    ASSERT_TRUE(shell->PROJEKTLISTE().isEmpty());
    EXPECT_EQ(ReadRecentProjects().value(0), QString::fromUtf8("Süd"));
    EXPECT_FALSE(ReadRecentProjects().contains(QStringLiteral("Plan Nord")));
    EXPECT_EQ(shell->MenuOptions().recentProjects.value(0), QString::fromUtf8("Süd"));
    script.clearRequests();
    shell->OPENPROJECT(1);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    EXPECT_TRUE(shell->ISOPENPROJEKT(QString::fromUtf8("Süd")));
    EXPECT_EQ(ReadRecentProjects().value(0), QString::fromUtf8("Süd"));
}

// A picked folder shows as picked and is stored with a closing backslash; it stays in the
// record buffer until "S&peichern"; a cancelled pick changes nothing.
TEST_F(InfoPageTest, APickedDirectoryGoesIntoTheBufferWithItsBackslash) {
    struct Case {
        const char* button;
        const char* field;
        const char* picked;
        const char* buffered;
    };
    const Case cases[] = {
        {"PBSUCHEZ_PFAD", "Z_PFAD", "D:\\DATEN", "D:\\DATEN\\"},
        {"PBSUCHEM_PFAD", "M_PFAD", "D:\\", "D:\\"},
        {"PBSUCHEK_PFAD", "K_PFAD", "Z:\\A\\B\\", "Z:\\A\\B\\"},
    };
    MyServer& record = window->ProjectServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        script.push(ModalAnswer::folder(QString::fromLatin1(c.picked)));
        button(c.button)->click();
        EXPECT_EQ(edit(c.field)->text(), QString::fromLatin1(c.picked));
        EXPECT_EQ(record.FieldGetTrim(QString::fromLatin1(c.field)), QString::fromLatin1(c.buffered));
        EXPECT_TRUE(page->ChangeSaveEnabled());
    }
    EXPECT_EQ(script.requests(ModalKind::Folder).front().caption, QString::fromUtf8("Bitte Verzeichnis wählen"));
    EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("Z:\\P\\NORD\\CAD\\"));
    script.push(ModalAnswer::cancelled(ModalKind::Folder));
    button("PBSUCHER_PFAD")->click();
    EXPECT_EQ(record.FieldGetTrim(QStringLiteral("R_PFAD")), QStringLiteral("Z:\\P\\NORD\\RASTER\\"));

    script.pushButton(platform::gui::IDYES);
    script.pushButton(platform::gui::IDNO);
    page->PB_CHANGE();
    EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("D:\\DATEN\\"));
    EXPECT_EQ(stored("M_PFAD"), QStringLiteral("D:\\"));
}

// A picker's loop may serve a call that closes the project window (a client's CLOSEPROJEKT):
// the chosen folder then goes nowhere, nothing of the page is touched and nothing is written.
TEST_F(InfoPageTest, AWindowClosedWhileAPickerWasOpenTakesNoFolder) {
    for (const char* picker : {"PBSUCHEZ_PFAD", "PBCHANGEDIR", "PBCHANGEDRIVE"}) {
        SCOPED_TRACE(picker);
        if (!window) window = open(QStringLiteral("Plan Nord"));
        ASSERT_NE(window, nullptr);
        page = window->InfoPage();
        const QPointer<WDTAPM> self(window);
        const QPointer<QWidget> frame(window->parentWidget());
        const auto closeWindow = [&] {
            shell->CLOSEPROJEKT();
            // Its end, which a loop of the picker's would have carried out.
            if (frame && frame != shell.get())
                delete frame.data();
            else
                delete self.data();
        };
        if (std::string(picker) == "PBCHANGEDRIVE") {
            // The selection dialog of the drives: Z: chosen, as the window goes.
            script.pushDialog([&](QDialog* dialog) {
                auto* choice = qobject_cast<wdlgAuswahl*>(dialog);
                ASSERT_NE(choice, nullptr);
                choice->List()->setCurrentRow(choice->List()->count() - 1);
                const QPointer<wdlgAuswahl> alive(choice);
                closeWindow();
                if (alive) choice->PBOk();
            });
        } else {
            ModalAnswer chosen = ModalAnswer::folder(QStringLiteral("D:\\ANDERS"));
            chosen.drive = [&](QDialog*) { closeWindow(); };
            script.push(chosen);
        }
        button(picker)->click();
        EXPECT_TRUE(self.isNull());
        window = nullptr;
        EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("Z:\\P\\NORD\\CAD\\"));
    }
}

// A picked directory waits for "S&peichern" and its warning: the description's save does not
// write it, and a save of the directories that was refused keeps it for the next try, as the
// edit keeps showing it.
TEST_F(InfoPageTest, APickedDirectoryIsWrittenOnlyByTheDirectoriesSave) {
    MyServer& record = window->ProjectServer();
    script.push(ModalAnswer::folder(QStringLiteral("D:\\DATEN")));
    button("PBSUCHEZ_PFAD")->click();
    ASSERT_EQ(record.FieldGetTrim(QStringLiteral("Z_PFAD")), QStringLiteral("D:\\DATEN\\"));
    info()->setPlainText(QStringLiteral("Nur die Beschreibung"));
    page->PB_CHANGEINFO();
    EXPECT_EQ(stored("INFO"), QStringLiteral("Nur die Beschreibung"));
    EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("Z:\\P\\NORD\\CAD\\"));
    EXPECT_EQ(record.FieldGetTrim(QStringLiteral("Z_PFAD")), QStringLiteral("D:\\DATEN\\"));
    EXPECT_EQ(edit("Z_PFAD")->text(), QStringLiteral("D:\\DATEN"));
    EXPECT_TRUE(page->ChangeSaveEnabled());

    // Refused while another workstation holds the record; the next try writes what is shown.
    {
        PM_DB other;
        ASSERT_TRUE(findProject(other, QStringLiteral("PLAN NORD")));
        ASSERT_TRUE(other.RLock());
        script.clearRequests();
        script.pushButton(platform::gui::IDYES);
        page->PB_CHANGE();
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 2u);
        EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("Z:\\P\\NORD\\CAD\\"));
        other.Unlock();
    }
    EXPECT_EQ(edit("Z_PFAD")->text(), QStringLiteral("D:\\DATEN"));
    script.pushButton(platform::gui::IDYES);
    script.pushButton(platform::gui::IDNO);
    page->PB_CHANGE();
    EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("D:\\DATEN\\"));
    EXPECT_EQ(stored("INFO"), QStringLiteral("Nur die Beschreibung"));
}

// What the pages hold unsaved (a picked drawings directory, a typed description) goes with the
// window, however it closes: nothing is asked, nothing is written.
TEST_F(InfoPageTest, AClosedProjectWindowWritesNothingItsPagesDidNotSave) {
    const struct {
        const char* how;
        std::function<void(MYSHELLWINDOW&, WDTAPM&)> close;
    } cases[] = {
        {"Projekt schließen", [](MYSHELLWINDOW& s, WDTAPM&) { s.CLOSEPROJEKT(); }},
        {"its frame's close box",
         [](MYSHELLWINDOW&, WDTAPM& w) {
             if (auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget())) frame->close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (!window) window = open(QStringLiteral("Plan Nord"));
        ASSERT_NE(window, nullptr);
        page = window->InfoPage();
        script.clearRequests();
        script.push(ModalAnswer::folder(QStringLiteral("D:\\NEU")));
        button("PBSUCHEZ_PFAD")->click();
        info()->setPlainText(QStringLiteral("Nie gespeichert"));
        ASSERT_EQ(window->ProjectServer().FieldGetTrim(QStringLiteral("Z_PFAD")), QStringLiteral("D:\\NEU\\"));
        const QPointer<WDTAPM> self(window);
        c.close(*shell, *window);
        QApplication::processEvents();
        ASSERT_TRUE(self.isNull() || !self->isVisible());
        window = nullptr;
        EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("Z:\\P\\NORD\\CAD\\"));
        EXPECT_EQ(stored("INFO"), QStringLiteral("Beschreibung von Plan Nord"));
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    }
}

// A save that finds its record deleted (here by the register, or at another workstation) writes
// nothing into the deleted row: it says so, and the page keeps the edits.
TEST_F(InfoPageTest, ASaveIntoAProjectDeletedMeanwhileIsRefusedAloudAndTheEditsStay) {
    const auto deleteElsewhere = [] {
        PM_DB other;
        ASSERT_TRUE(findProject(other, QStringLiteral("PLAN NORD")));
        ASSERT_TRUE(other.RLock());
        ASSERT_TRUE(other.Delete() && other.Commit());
        other.Unlock();
    };
    // The deleted row as the file holds it.
    const auto storedInDeletedRow = [](const char* field) {
        platform::xbase::Table::setHideDeleted(false);
        MyServer raw(QStringLiteral("PROJEKTE"));
        QString text;
        if (raw.SetOrder(0) && raw.GoTo(1)) text = raw.FieldGetTrim(QString::fromLatin1(field));
        raw.Close();
        platform::xbase::Table::setHideDeleted(true);
        return text;
    };
    deleteElsewhere();
    info()->setPlainText(QStringLiteral("In ein gelöschtes Projekt"));
    page->PB_CHANGEINFO();
    auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Projektänderungen"));
    EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8("inzwischen gelöscht"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(info()->toPlainText(), QString::fromUtf8("In ein gelöschtes Projekt"));
    EXPECT_TRUE(page->InfoSaveEnabled());
    EXPECT_EQ(storedInDeletedRow("INFO"), QStringLiteral("Beschreibung von Plan Nord"));

    // The name and a picked directory: the first question is answered, the save refused.
    script.clearRequests();
    script.push(ModalAnswer::folder(QStringLiteral("D:\\NEU")));
    button("PBSUCHEZ_PFAD")->click();
    edit("P_NAME")->setText(QStringLiteral("Plan Süd"));
    script.pushButton(platform::gui::IDYES);
    page->PB_CHANGE();
    boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains(QString::fromUtf8("inzwischen gelöscht"))) << qPrintable(boxes[1].text);
    EXPECT_EQ(page->P_NAME(), QString::fromUtf8("Plan Süd"));
    EXPECT_EQ(edit("Z_PFAD")->text(), QStringLiteral("D:\\NEU"));
    EXPECT_TRUE(page->ChangeSaveEnabled());
    EXPECT_EQ(storedInDeletedRow("P_NAME"), QStringLiteral("Plan Nord"));
    EXPECT_EQ(storedInDeletedRow("Z_PFAD"), QStringLiteral("Z:\\P\\NORD\\CAD\\"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plan Nord"));
}

// The folder pickers open where the project lies: "Verzeichnis" (a new base for every directory)
// in the project's folder, which holds its drawings directory, a directory's own button in that
// directory.
TEST_F(InfoPageTest, ThePickersOpenInTheProjectsFolder) {
    const QString project = testing_env::scratchDir() + QStringLiteral("/Projekte/Nord");
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/CAD")));
    edit("Z_PFAD")->setText(platform::fs::windowsPath(project + QStringLiteral("/CAD")) + u'\\');
    script.push(ModalAnswer::cancelled(ModalKind::Folder));
    button("PBCHANGEDIR")->click();
    script.push(ModalAnswer::cancelled(ModalKind::Folder));
    button("PBSUCHEZ_PFAD")->click();
    const auto pickers = script.requests(ModalKind::Folder);
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_EQ(pickers[0].initialPath, platform::fs::windowsPath(project));
    EXPECT_EQ(pickers[1].initialPath, platform::fs::windowsPath(project + QStringLiteral("/CAD")));
}

TEST(InfoPagePaths, DriveAndBaseDirectoryChangesKeepWhatFollows) {
    struct Case {
        const char* path;
        const char* drive;
        const char* onDrive;
        const char* base;
        const char* belowBase;
    };
    const Case cases[] = {
        {"C:\\A\\B\\", "F:", "F:\\A\\B\\", "F:\\NEU", "F:\\NEU\\B\\"},
        {"C:\\X\\", "F:", "F:\\X\\", "F:\\NEU", "F:\\NEU\\"},
        {"C:\\ABC", "F:", "F:\\ABC", "F:\\NEU", "C:\\ABC"},
        {"C:\\PROJEKTE\\P1\\CAD\\", "E:", "E:\\PROJEKTE\\P1\\CAD\\", "E:\\ARCHIV", "E:\\ARCHIV\\P1\\CAD\\"},
        {"C:\\PROJEKTE\\P1\\CAD\\", "E:", "E:\\PROJEKTE\\P1\\CAD\\", "E:\\ARCHIV\\", "E:\\ARCHIV\\P1\\CAD\\"},
        // Paths without a drive root stay as they are.
        {"", "F:", "", "F:\\NEU", ""},
        {"\\\\SERVER\\P\\A\\", "F:", "\\\\SERVER\\P\\A\\", "F:\\NEU", "\\\\SERVER\\P\\A\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TAB_INFO::pathOnDrive(QString::fromLatin1(c.path), QString::fromLatin1(c.drive)),
                  QString::fromLatin1(c.onDrive));
        EXPECT_EQ(TAB_INFO::pathBelowBase(QString::fromLatin1(c.path), QString::fromLatin1(c.base)),
                  QString::fromLatin1(c.belowBase));
    }
}

// The drive change lists the mapped drives from C: on, keeps the current drive, and saves the
// six directories on the chosen drive at once.
TEST_F(InfoPageTest, TheDriveChangeMovesAllDirectoriesAndSavesThem) {
    const QString c = testing_env::freshDir(QStringLiteral("c"));
    const QString d = testing_env::freshDir(QStringLiteral("d"));
    qputenv("KORVALIN_DRIVES", (QStringLiteral("C=") + c + QStringLiteral(";D=") + d).toLocal8Bit());
    platform::fs::reloadDriveMap();
    const QChar before = platform::fs::currentDrive();
    EXPECT_EQ(TAB_INFO::ALLDRIVES(), (QStringList{"C:", "D:", "Z:"}));
    EXPECT_EQ(platform::fs::currentDrive(), before);

    QStringList offered;
    script.pushDialog([&](QDialog* dialog) {
        auto* choice = qobject_cast<wdlgAuswahl*>(dialog);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->windowTitle(), QString::fromUtf8("Neues Laufwerk wählen"));
        for (int i = 0; i < choice->List()->count(); ++i) offered << choice->List()->item(i)->text();
        choice->List()->setCurrentRow(int(offered.indexOf(QStringLiteral("D:"))));
        choice->PBOk();
    });
    button("PBCHANGEDRIVE")->click();
    EXPECT_EQ(offered, (QStringList{"C:", "D:", "Z:"}));
    EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("D:\\P\\NORD\\CAD\\"));
    EXPECT_EQ(stored("K_PFAD"), QStringLiteral("D:\\P\\NORD\\TABELLEN\\"));
    EXPECT_EQ(edit("M_PFAD")->text(), QStringLiteral("D:\\P\\NORD\\MEDIEN\\"));
    EXPECT_TRUE(page->ChangeSaveEnabled());
    qunsetenv("KORVALIN_DRIVES");
    platform::fs::reloadDriveMap();
}

TEST_F(InfoPageTest, TheBaseDirectoryChangeSavesAllDirectoriesBelowTheNewBase) {
    script.push(ModalAnswer::folder(QStringLiteral("Z:\\ARCHIV")));
    button("PBCHANGEDIR")->click();
    EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("Z:\\ARCHIV\\NORD\\CAD\\"));
    EXPECT_EQ(stored("S_PFAD"), QStringLiteral("Z:\\ARCHIV\\NORD\\SACHDAT\\"));
    EXPECT_EQ(edit("T_PFAD")->text(), QStringLiteral("Z:\\ARCHIV\\NORD\\TEXTE\\"));
    // Cancelled: nothing changes.
    script.push(ModalAnswer::cancelled(ModalKind::Folder));
    button("PBCHANGEDIR")->click();
    EXPECT_EQ(stored("Z_PFAD"), QStringLiteral("Z:\\ARCHIV\\NORD\\CAD\\"));
}

}  // namespace

namespace {

// Coming back to the page with the focus in the name shows the name unselected, the caret at
// its start.
TEST_F(InfoPageTest, ShowingThePageLeavesTheNameUnselected) {
    shell->show();
    window->Tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    QLineEdit* name = edit("P_NAME");
    name->setFocus();
    page->setCurrentControl(name);
    name->selectAll();
    ASSERT_TRUE(name->hasSelectedText());
    window->Tabs()->setCurrentIndex(3);
    window->Tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_FALSE(name->hasSelectedText());
    EXPECT_EQ(name->cursorPosition(), 0);
}

// The name edit takes no more than P_NAME holds; the register's check refuses a longer name all
// the same, wherever it comes from.
TEST_F(InfoPageTest, TheNameEditTakesTheFieldsWidth) {
    EXPECT_EQ(edit("P_NAME")->maxLength(), 200);
    edit("P_NAME")->setText(QString(201, u'x'));
    EXPECT_EQ(edit("P_NAME")->text(), QString(200, u'x'));
    const platform::Status longer = checkProjectNameForRegister(QString(201, u'x'));
    EXPECT_TRUE(longer.message().startsWith(QStringLiteral("Der Projektname darf höchstens 200 Zeichen")))
        << qPrintable(longer.message());
}

// A picked directory the register cannot store is refused aloud, naming the field by the caption
// beside its edit, and the edit shows the stored one.
TEST_F(InfoPageTest, APickedDirectoryTheRegisterCannotStoreIsRefusedAndNotKept) {
    const struct {
        const char* field;
        const char* button;
        const char* caption;
    } cases[] = {
        {"Z_PFAD", "PBSUCHEZ_PFAD", "Zeichnungen"},
        {"K_PFAD", "PBSUCHEK_PFAD", "Tabellen"},  // its mnemonic stands inside the caption
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString before = stored(c.field);
        script.clearRequests();
        script.push(ModalAnswer::folder(QString::fromUtf16(u"Z:\\Projekte\\Łódź")));
        page->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Projektänderungen"));
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf16(u"\"Ł\" kann im Feld \"") +
                                           QString::fromLatin1(c.caption) + QStringLiteral("\" (Länge")))
            << qPrintable(boxes[0].text);
        EXPECT_FALSE(boxes[0].text.contains(QString::fromLatin1(c.field))) << qPrintable(boxes[0].text);
        EXPECT_EQ(edit(c.field)->text(), before);
        EXPECT_EQ(stored(c.field), before);
    }
}

}  // namespace

// A renaming is checked as the wizard checks a new name, before anything is asked or saved.
struct RenameCase {
    const char* name;
    QString typed;
    const char* refusal;  // the start of the warning; null: saved
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class InfoPageRenaming : public InfoPageTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(InfoPageRenaming, ANameTheWizardRefusesIsNotSaved) {
    const RenameCase& c = GetParam();
    edit("P_NAME")->setText(c.typed);
    if (!c.refusal) {
        script.pushButton(platform::gui::IDYES);
        script.pushButton(platform::gui::IDNO);
    }
    page->PB_CHANGE();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    if (c.refusal) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Projektänderungen"));
        EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(c.refusal))) << boxes[0].text.toStdString();
        // Nothing stored; the edit keeps the text for another try.
        EXPECT_EQ(stored("P_NAME"), QStringLiteral("Plan Nord"));
        EXPECT_EQ(edit("P_NAME")->text(), c.typed);
        EXPECT_TRUE(page->ChangeSaveEnabled());
    } else {
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(stored("P_NAME", c.typed), c.typed.trimmed());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoPageRenaming,
    ::testing::Values(
        RenameCase{"Empty", QString(), "Bitte geben Sie einen Projektnamen ein!"},
        RenameCase{"Blanks", QStringLiteral("   "), "Bitte geben Sie einen Projektnamen ein!"},
        RenameCase{"AnotherProjectsName", QStringLiteral("Müller Weg"), "Das Projekt >Müller Weg< existiert bereits!"},
        RenameCase{"AnotherProjectsNameInOtherCase", QStringLiteral("MÜLLER WEG "),
                   "Das Projekt >MÜLLER WEG< existiert bereits!"},
        RenameCase{"NoDirectoryName", QStringLiteral("Plan/Nord"), "Der Projektname \"Plan/Nord\""},
        // The edit takes the field's width: a longer name cannot be typed
        // (InfoPageTest.TheNameEditTakesTheFieldsWidth).
        RenameCase{"OutsideTheCodePage", QString::fromUtf16(u"Łódź Süd"),
                   "Der Projektname \"Łódź Süd\" enthält das Zeichen \"Ł\", das die Projekttabelle nicht speichern"},
        RenameCase{"OutsideTheCodePageFarOut", QString::fromUtf16(u"Plan \U0001F600"),
                   "Der Projektname \"Plan \U0001F600\" enthält das Zeichen \"\U0001F600\""},
        RenameCase{"ItsOwnNameInOtherCase", QStringLiteral("PLAN NORD"), nullptr},
        RenameCase{"ANewName", QStringLiteral("Plan Straße"), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The register's check of a name the CAD program would read as another project's walks the
// whole register: a register it cannot walk to its end (the controlling tag damaged) shows no
// name free, since the project behind the break may be the one. The check refuses and says why.
TEST(ProjectNameCheck, ARegisterThatCannotBeWalkedToItsEndShowsNoNameFree) {
    const QString dbf = testing_env::scratchDir() + QStringLiteral("/REGISTER.DBF");
    ASSERT_TRUE(platform::xbase::Table::create(dbf, {{"P_NAME", 'C', 200, 0}, {"P_NR", 'N', 8, 0}}).ok());
    {
        MyServer t(dbf, false, false, QStringLiteral("DBFCDX"));
        ASSERT_TRUE(t.Used()) << qPrintable(t.ErrorText());
        const auto add = [&](const QString& name, int nr) {
            return t.Append() && t.FieldPut("P_NAME", platform::xbase::Value(name)) &&
                   t.FieldPut("P_NR", platform::xbase::Value::number(nr, 0)) && t.Commit();
        };
        for (int i = 1; i <= 600; ++i) ASSERT_TRUE(add(QStringLiteral("Aufstellung %1").arg(i, 4, 10, QChar(u'0')), i));
        ASSERT_TRUE(add(QStringLiteral("Müller Plan"), 999));
        ASSERT_TRUE(t.CreateOrder(QStringLiteral("PROJEKTE"), QString(), QStringLiteral("UPPER(P_NAME)")));
        t.Close();
    }
    ASSERT_GT(testing_env::linkLeavesPastTheEnd(testing_env::scratchDir() + QStringLiteral("/REGISTER.CDX")), 0);
    MyServer t(dbf, true, false, QStringLiteral("DBFCDX"));
    ASSERT_TRUE(t.Used() && t.SetOrder(QStringLiteral("PROJEKTE"))) << qPrintable(t.ErrorText());
    // Another spelling of the name behind the break, which the CAD program knows by the same key.
    ASSERT_EQ(MYSHELLWINDOW::ProjectKey(QStringLiteral("Mueller Plan")),
              MYSHELLWINDOW::ProjectKey(QStringLiteral("Müller Plan")));
    const platform::Status s = checkProjectNameFreeIn(t, QStringLiteral("Mueller Plan"), 1000);
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("nicht bis zu seinem Ende"))) << qPrintable(s.message());
    t.Close();
    // The damaged index is this test's own doing.
    ASSERT_TRUE(QFile::remove(dbf));
}
