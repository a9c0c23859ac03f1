#include "app/core/shell/std_data_window.h"

#include "app/core/shell/shell_window.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QUrl>

using namespace marovelion;

namespace {

// ORTE.DBF with three records, dropped onto a shell.
class StdDataWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::xbase::Table::setHideDeleted(true);
        native_ = testing_env::scratchDir() + "/ORTE.DBF";
        ASSERT_TRUE(platform::xbase::Table::create(
                        native_, {{"NAME", 'C', 10, 0}, {"PLZ", 'N', 5, 0}, {"SEIT", 'D', 8, 0}, {"AKTIV", 'L', 1, 0}})
                        .ok());
        MyServer t(platform::fs::windowsPath(native_));
        ASSERT_TRUE(t.Used()) << qPrintable(t.ErrorText());
        const std::pair<const char*, int> rows[] = {{"Celle", 29221}, {"Aachen", 52062}, {"Bonn", 53111}};
        for (const auto& [name, plz] : rows) {
            ASSERT_TRUE(t.Append());
            t.FieldPut("NAME", platform::xbase::Value::text(QString::fromLatin1(name)));
            t.FieldPut("PLZ", platform::xbase::Value::number(plz, 0));
            t.FieldPut("AKTIV", platform::xbase::Value::logical(plz > 50000));
            t.Commit();
        }
        t.Unlock();
        t.Close();
    }
    STDDATAWINDOW* drop(MYSHELLWINDOW& shell) {
        shell.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(native_)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shell, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shell, &event);
        const auto subs = shell.MdiArea()->subWindowList();
        return subs.isEmpty() ? nullptr : qobject_cast<STDDATAWINDOW*>(subs.last()->widget());
    }
    static QString name(STDDATAWINDOW* w) { return w->Surface()->findChild<QLineEdit*>("NAME")->text().trimmed(); }

    QString native_;
};

}  // namespace

TEST_F(StdDataWindowTest, ADroppedTableOpensInFormViewWithItsMenuAndToolbar) {
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    STDDATAWINDOW* w = drop(shell);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Datenbank anzeigen: " + platform::fs::windowsPath(native_));
    EXPECT_EQ(w->CurrentView(), platform::gui::DataView::Form);
    EXPECT_EQ(name(w), "Celle");
    EXPECT_EQ(w->Surface()->findChild<QLineEdit*>("PLZ")->text(), "29221");
    EXPECT_FALSE(w->Surface()->findChild<QCheckBox*>("AKTIV")->isChecked());
    EXPECT_NE(w->Surface()->findChild<QLabel*>("SEIT"), nullptr);
    for (int id : {15204, 15206, 15207, 15208, 15210, 15211, 15212, 15213, 15215, 15217, 15218})
        EXPECT_NE(w->Menu().Action(id), nullptr) << id;
    QStringList tips;
    for (QAction* a : w->ToolBar()->actions())
        if (!a->isSeparator()) tips << a->toolTip();
    EXPECT_EQ(tips.size(), 11);
    EXPECT_EQ(tips.first(), "Datei beenden");
}

TEST_F(StdDataWindowTest, MenuAndToolbarMoveSwitchViewsAndRunTheRecordCommands) {
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    STDDATAWINDOW* w = drop(shell);
    ASSERT_NE(w, nullptr);
    w->Menu().Action(15212)->trigger();  // "Nä&chster"
    EXPECT_EQ(name(w), "Aachen");
    w->ToolBar()->findChild<QAction*>("15213")->trigger();  // last
    EXPECT_EQ(name(w), "Bonn");
    w->Menu().Action(15212)->trigger();  // past the end stays on the last
    EXPECT_EQ(name(w), "Bonn");
    w->Menu().Action(15211)->trigger();
    EXPECT_EQ(name(w), "Aachen");

    // An edit in the form is saved when the window moves on and the save question is answered Yes.
    w->Surface()->findChild<QLineEdit*>("NAME")->setText("Aalen");
    script.pushButton(platform::gui::IDYES);
    w->Menu().Action(15210)->trigger();  // first
    EXPECT_EQ(name(w), "Celle");
    w->Menu().Action(15212)->trigger();
    EXPECT_EQ(name(w), "Aalen");

    w->Menu().Action(15217)->trigger();  // "&Tabelle"
    EXPECT_EQ(w->CurrentView(), platform::gui::DataView::Browse);
    w->ToolBar()->findChild<QAction*>("15218")->trigger();  // form
    EXPECT_EQ(w->CurrentView(), platform::gui::DataView::Form);

    w->Menu().Action(15206)->trigger();  // "&Neu"
    EXPECT_EQ(w->Server().RecNo(), 4u);
    EXPECT_EQ(name(w), "");
    w->Surface()->findChild<QLineEdit*>("NAME")->setText("Dorsten");

    // Reached by name as well, as automation clients do.
    script.pushButton(platform::gui::IDYES);
    EXPECT_TRUE(w->InvokeMember("gotop"));
    EXPECT_EQ(name(w), "Celle");
    EXPECT_EQ(w->Server().RecCount(), 4u) << "the new record is written when the window moves on";
    w->MenuCommand("DDEOBJZEIG");  // no member: the shell's status bar names it
    EXPECT_EQ(shell.ShellStatusBar()->Message(), "DDEOBJZEIG");

    QPointer<STDDATAWINDOW> alive = w;
    w->Menu().Action(15204)->trigger();  // "&Schliessen"
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    MyServer t(platform::fs::windowsPath(native_));
    t.GoTo(2);
    EXPECT_EQ(t.FieldGetTrim("NAME"), "Aalen");
    t.GoTo(4);
    EXPECT_EQ(t.FieldGetTrim("NAME"), "Dorsten");
}

// The menu's "Löschen" asks first and deletes only on Yes; "&Kopieren" appends a copy of every
// field and stands on it.
TEST_F(StdDataWindowTest, TheMenusDeleteAsksAndItsCopyStandsOnTheNewRecord) {
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    STDDATAWINDOW* w = drop(shell);
    ASSERT_NE(w, nullptr);
    w->Menu().Action(15212)->trigger();  // onto "Aachen"
    w->Menu().Action(15208)->trigger();  // "&Kopieren"
    EXPECT_EQ(w->Server().RecCount(), 4u);
    EXPECT_EQ(w->Server().RecNo(), 4u);
    EXPECT_EQ(name(w), "Aachen");
    EXPECT_EQ(w->Server().FieldGet("PLZ").numberValue(), 52062);
    EXPECT_TRUE(w->Server().FieldGet("AKTIV").logicalValue());

    script.pushButton(platform::gui::IDNO).pushButton(platform::gui::IDYES);
    w->Menu().Action(15207)->trigger();  // "Löschen", answered No
    EXPECT_FALSE(w->Server().Deleted());
    w->Menu().Action(15207)->trigger();  // and Yes
    EXPECT_TRUE(w->Server().Deleted());
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Datensatz löschen"));
    w->Server().Commit();
    MyServer t(platform::fs::windowsPath(native_));
    EXPECT_EQ(t.RecCount(), 4u);
    t.GoTo(4);
    EXPECT_EQ(t.FieldGetTrim("NAME"), "Aachen");
}

// A table that cannot be opened, locked by another work area or damaged, shows its reason and
// opens no window.
TEST_F(StdDataWindowTest, ADroppedTableThatCannotBeOpenedSaysWhyAndOpensNothing) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "locked");
        std::unique_ptr<platform::xbase::Table> holder;
        if (damaged) {
            ASSERT_TRUE(testing_env::writeFile(native_, QByteArray("kein dBASE")));
        } else {
            platform::xbase::OpenOptions exclusive;
            exclusive.shared = false;
            auto opened = platform::xbase::Table::open(native_, exclusive);
            ASSERT_TRUE(opened.ok()) << qPrintable(opened.message());
            holder = std::move(opened.value());
        }
        platform::gui::ModalScript script;
        MYSHELLWINDOW shell;
        EXPECT_EQ(drop(shell), nullptr);
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        const QString head =
            QStringLiteral("Ich kann die Datenbank %1 nicht öffnen!\r\n").arg(platform::fs::windowsPath(native_));
        EXPECT_TRUE(boxes[0].text.startsWith(head)) << qPrintable(boxes[0].text);
        EXPECT_GT(boxes[0].text.size(), head.size()) << "the reason follows";
    }
}

// A dropped table whose name holds a backslash, which this machine allows, has no Windows path:
// as one, "TEIL\ORTE.DBF" names the table ORTE.DBF of the folder TEIL, another table, which the
// window would then show and write. Nothing opens, and the box says why.
TEST_F(StdDataWindowTest, ADroppedTableWhoseNameHoldsABackslashOpensNoOtherTable) {
    const QString scratch = testing_env::scratchDir();
    ASSERT_TRUE(QDir().mkpath(scratch + "/TEIL"));
    ASSERT_TRUE(QFile::copy(native_, scratch + "/TEIL/ORTE.DBF"));
    ASSERT_TRUE(QFile::rename(native_, scratch + "/TEIL\\ORTE.DBF"));
    native_ = scratch + "/TEIL\\ORTE.DBF";
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    EXPECT_EQ(drop(shell), nullptr);
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("umgekehrten Schrägstrich"))) << qPrintable(boxes[0].text);
}

// A value the table cannot store is refused when the window moves on; after the box the focus is
// back in the field that was refused, its text selected for the user to type over, wherever the
// focus was before.
TEST_F(StdDataWindowTest, AfterARefusedValueTheFocusIsBackInItsFieldWithTheTextSelected) {
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    STDDATAWINDOW* w = drop(shell);
    ASSERT_NE(w, nullptr);
    shell.activateWindow();
    auto* name = w->Surface()->findChild<QLineEdit*>("NAME");
    auto* plz = w->Surface()->findChild<QLineEdit*>("PLZ");
    ASSERT_TRUE(name && plz);
    name->setText(QStringLiteral("Łódź"));
    plz->setFocus();
    script.pushButton(platform::gui::IDYES);  // the save question of the move: save
    w->Menu().Action(15212)->trigger();       // "Nä&chster"
    QApplication::processEvents();
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
    EXPECT_EQ(w->Server().RecNo(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(name->selectedText(), QStringLiteral("Łódź"));
}

// Typing in the form that is not in the record is neither written nor dropped by a close
// without the question: its window's menu, its frame and the program's end ask it alike.
TEST_F(StdDataWindowTest, ClosingWithTypingInTheFormAsksWhetherToSave) {
    using namespace platform::gui;
    enum class Way { Menu, Frame, ProgramEnd };
    struct Case {
        const char* what;
        Way way;
        int answer;
        const char* stored;  // NAME of the first record afterwards
        bool open;           // the window (and the shell for the program's end) stays
    };
    const Case cases[] = {
        {"menu, Ja", Way::Menu, IDYES, "Hamm", false},
        {"menu, Nein", Way::Menu, IDNO, "Celle", false},
        {"menu, Abbrechen", Way::Menu, IDCANCEL, "Celle", true},
        {"frame, Ja", Way::Frame, IDYES, "Hamm", false},
        {"frame, Abbrechen", Way::Frame, IDCANCEL, "Celle", true},
        {"program end, Ja", Way::ProgramEnd, IDYES, "Hamm", false},
        {"program end, Nein", Way::ProgramEnd, IDNO, "Celle", false},
        {"program end, Abbrechen", Way::ProgramEnd, IDCANCEL, "Celle", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::remove(native_));
        SetUp();
        ModalScript script;
        {
            MYSHELLWINDOW shell;
            QPointer<STDDATAWINDOW> w = drop(shell);
            ASSERT_NE(w, nullptr);
            auto* edit = w->Surface()->findChild<QLineEdit*>("NAME");
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "Hamm");
            script.pushButton(c.answer);
            if (c.way == Way::Menu)
                w->MenuCommand("ENDWINDOW");
            else if (c.way == Way::Frame)
                qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
            else
                shell.close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const auto boxes = script.requests(ModalKind::MessageBox);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QString::fromUtf8("Soll ich die geänderten Daten speichern?"));
            EXPECT_EQ(bool(w), c.open);
            if (c.way == Way::ProgramEnd) EXPECT_EQ(shell.isVisible(), c.open);
            if (w) {
                EXPECT_EQ(name(w), c.open ? "Hamm" : "Celle");
                // Given up by its own choice, the typing goes without a second question.
                script.pushButton(IDNO);
                w->MenuCommand("ENDWINDOW");
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        MyServer t(platform::fs::windowsPath(native_));
        t.GoTop();
        EXPECT_EQ(t.FieldGetTrim("NAME"), QString::fromUtf8(c.stored));
    }
}

// Moving on with typing in the form asks too: Nein moves on without it, Abbrechen stays with it.
TEST_F(StdDataWindowTest, MovingOnWithTypingInTheFormAsksWhetherToSave) {
    using namespace platform::gui;
    const struct {
        const char* what;
        int answer;
        const char* shown;   // NAME in the form afterwards
        const char* stored;  // NAME of the first record
    } cases[] = {
        {"Ja", IDYES, "Aachen", "Hamm"},
        {"Nein", IDNO, "Aachen", "Celle"},
        {"Abbrechen", IDCANCEL, "Hamm", "Celle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::remove(native_));
        SetUp();
        ModalScript script;
        MYSHELLWINDOW shell;
        QPointer<STDDATAWINDOW> w = drop(shell);
        ASSERT_NE(w, nullptr);
        auto* edit = w->Surface()->findChild<QLineEdit*>("NAME");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "Hamm");
        script.pushButton(c.answer);
        w->Menu().Action(15212)->trigger();  // "Nä&chster"
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        EXPECT_EQ(name(w), QString::fromUtf8(c.shown));
        {
            MyServer t(platform::fs::windowsPath(native_));
            t.GoTop();
            EXPECT_EQ(t.FieldGetTrim("NAME"), QString::fromUtf8(c.stored));
        }
        script.pushButton(IDNO);
        w->MenuCommand("ENDWINDOW");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// "&Neu" and "&Kopieren" leave the record as a move does: typing in the form is saved, dropped or
// kept by the save question, never dropped without a word (and a copy copies what was saved).
TEST_F(StdDataWindowTest, NewAndCopyWithTypingInTheFormAskWhetherToSave) {
    using namespace platform::gui;
    const struct {
        const char* what;
        int answer;
        const char* stored;  // NAME of the first record afterwards
        bool left;           // the window stands on a new record
    } answers[] = {
        {"Ja", IDYES, "Hamm", true},
        {"Nein", IDNO, "Celle", true},
        {"Abbrechen", IDCANCEL, "Celle", false},
    };
    const std::pair<const char*, int> commands[] = {{"&Neu", 15206}, {"&Kopieren", 15208}};
    for (const auto& [command, item] : commands)
        for (const auto& c : answers) {
            SCOPED_TRACE(std::string(command) + " " + c.what);
            ASSERT_TRUE(QFile::remove(native_));
            SetUp();
            ModalScript script;
            MYSHELLWINDOW shell;
            QPointer<STDDATAWINDOW> w = drop(shell);
            ASSERT_NE(w, nullptr);
            auto* edit = w->Surface()->findChild<QLineEdit*>("NAME");
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "Hamm");
            script.pushButton(c.answer);
            w->Menu().Action(item)->trigger();
            ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
            EXPECT_EQ(script.requests(ModalKind::MessageBox)[0].text,
                      QString::fromUtf8("Soll ich die geänderten Daten speichern?"));
            {
                MyServer t(platform::fs::windowsPath(native_));
                t.GoTop();
                EXPECT_EQ(t.FieldGetTrim("NAME"), QString::fromUtf8(c.stored));
            }
            EXPECT_EQ(w->Server().RecNo() == 4, c.left);
            if (!c.left) EXPECT_EQ(name(w), QStringLiteral("Hamm")) << "the typing stays in the form";
            if (c.left && item == 15208) EXPECT_EQ(name(w), QString::fromUtf8(c.stored)) << "the copy's values";
            script.pushButton(IDNO);
            script.pushButton(IDNO);
            w->MenuCommand("ENDWINDOW");
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// Without typing, and with the form as the record holds it, a close asks nothing.
TEST_F(StdDataWindowTest, ClosingAnUntouchedFormAsksNothing) {
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    QPointer<STDDATAWINDOW> w = drop(shell);
    ASSERT_NE(w, nullptr);
    w->Menu().Action(15212)->trigger();  // onto "Aachen", its check box ticked
    w->MenuCommand("ENDWINDOW");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
}
