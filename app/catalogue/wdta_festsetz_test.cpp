// The designation table window on a small master table: its views, the saving of the current
// row under its lock, and the request it sends the CAD program.
#include "app/catalogue/wdta_festsetz.h"

#include "app/catalogue/catalogue.h"
#include "app/catalogue/profile_test_support.h"
#include "app/core/shell/shell_window.h"
#include "lib/wdlg_eingabe.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/mvserver/my_server.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

using namespace marovelion;
using namespace marovelion::profile_testing;
using platform::gui::DataView;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

const QString kMaster = QStringLiteral(
    "TABLE KVNT\n"
    "FIELD CODE_NR C 10\n"
    "FIELD TYPUS C 60\n"
    "FIELD OBJ_ID C 12\n"
    "TAG CODE_NR UPPER(CODE_NR)\n"
    "COLUMNS CODE_NR|TYPUS|OBJ_ID\n"
    "ROWS\n"
    "02000|Gemischte Bauflächen|\"  MI-7 \"\n"
    "01000|Wohnbauflächen|W1\n");

class DesignationTable : public ProfileData {
protected:
    void SetUp() override { freshData({kMaster}, {}); }

    std::unique_ptr<WDTAFESTSETZ> open() {
        auto w = std::make_unique<WDTAFESTSETZ>(shell_, [this](const QString& c) { sent_ << c; });
        w->VIEWAS(DataView::Browse);
        return w;
    }
    // The text of a field in the stored table, as another user reads it.
    static QString stored(std::uint32_t recno, const char* field) {
        MyServer other(QStringLiteral("KVNT"));
        other.GoTo(recno);
        return other.FieldGetTrim(field);
    }
    static bool lockableByOthers(std::uint32_t recno) {
        MyServer other(QStringLiteral("KVNT"));
        return other.RLock(recno);
    }

    MYSHELLWINDOW shell_;
    QStringList sent_;
};

}  // namespace

TEST_F(DesignationTable, TheShellCommandOpensTheMasterTableInTableViewInIndexOrder) {
    ModalScript script;
    RegisterCatalogue();
    shell_.MENUCOMMAND(QStringLiteral("EXTRASFESTSETZUNGEN"));
    WDTAFESTSETZ* w = nullptr;
    for (QMdiSubWindow* sub : shell_.MdiArea()->subWindowList())
        if (auto* found = qobject_cast<WDTAFESTSETZ*>(sub->widget())) w = found;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Korvalin Marovelion 5 - Objekte vewalten"));
    EXPECT_EQ(w->CurrentView(), DataView::Browse);
    QAbstractItemModel* rows = w->Browser()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString().trimmed(), QStringLiteral("01000"));
    // The first row in index order was saved under its lock, which the window keeps.
    EXPECT_EQ(w->LockedRecord(), 2u);
    EXPECT_FALSE(lockableByOthers(2));
    EXPECT_TRUE(lockableByOthers(1));
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
}

TEST_F(DesignationTable, BothViewsAndAnEditCommittedWhenTheViewChanges) {
    ModalScript script;
    auto w = open();
    w->resize(700, 300);
    w->show();
    platform::gui::saveScreenshot(w.get(), QStringLiteral("WDTAFESTSETZ-Tabelle"));
    w->MenuCommand(QStringLiteral("VIEWFORM"));
    EXPECT_EQ(w->CurrentView(), DataView::Form);
    platform::gui::saveScreenshot(w.get(), QStringLiteral("WDTAFESTSETZ-Formular"));
    auto* typus = w->Surface()->findChild<QLineEdit*>(QStringLiteral("TYPUS"));
    ASSERT_NE(typus, nullptr);
    EXPECT_EQ(typus->text().trimmed(), QStringLiteral("Wohnbauflächen"));
    typus->setText(QStringLiteral("Wohnbauflächen (W)"));
    w->MenuCommand(QStringLiteral("VIEWTABLE"));
    EXPECT_EQ(w->CurrentView(), DataView::Browse);
    EXPECT_EQ(stored(2, "TYPUS"), QStringLiteral("Wohnbauflächen (W)"));
    EXPECT_EQ(w->Browser()->model()->index(0, 1).data().toString().trimmed(), QStringLiteral("Wohnbauflächen (W)"));
    // Another row: the lock moves with the save.
    w->MenuCommand(QStringLiteral("SKIPNEXT"));
    w->VIEWAS(DataView::Form);
    EXPECT_EQ(w->LockedRecord(), 1u);
    EXPECT_TRUE(lockableByOthers(2));
    EXPECT_FALSE(lockableByOthers(1));
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    // Closing releases it.
    w->close();
    EXPECT_TRUE(lockableByOthers(1));
}

TEST_F(DesignationTable, ARowAnotherUserHoldsIsNotSavedAndTheWindowStillCloses) {
    ModalScript script;
    auto w = open();
    w->VIEWAS(DataView::Form);
    w->close();  // its own lock goes; the table stays open
    MyServer other(QStringLiteral("KVNT"));
    ASSERT_TRUE(other.RLock(2));
    auto again = open();
    again->VIEWAS(DataView::Form);
    script.clearRequests();  // every save warns: the opening's and this one
    again->Surface()->findChild<QLineEdit*>(QStringLiteral("TYPUS"))->setText(QStringLiteral("nicht gespeichert"));
    again->VIEWAS(DataView::Browse);
    auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Änderungen speichern"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
    EXPECT_EQ(boxes[0].owner, again.get());
    EXPECT_EQ(stored(2, "TYPUS"), QStringLiteral("Wohnbauflächen"));
    script.clearRequests();
    EXPECT_TRUE(again->close());
    const auto closing = script.requests(ModalKind::MessageBox);
    EXPECT_EQ(closing.size(), 1u) << "the warning once, and the window closes";
    EXPECT_FALSE(again->isVisible());
}

namespace {

// Types `code` into the input dialog and presses "&Ok".
std::function<void(QDialog*)> typedCode(const QString& code) {
    return [code](QDialog* d) {
        auto* dialog = static_cast<wdlgEingabe*>(d);
        dialog->InputField()->setText(code);
        d->findChild<QPushButton*>(QStringLiteral("PBOk"))->click();
    };
}

// The codes of the stored table's visible rows, trimmed, with the name of each.
QStringList storedRows() {
    QStringList rows;
    MyServer other(QStringLiteral("KVNT"));
    for (other.GoTop(); !other.EoF(); other.Skip(1))
        rows << other.FieldGetTrim("CODE_NR").trimmed() + u'|' + other.FieldGetTrim("TYPUS").trimmed();
    return rows;
}

}  // namespace

// "&Neu" and "&Kopieren" ask for the new row's code: one another row holds (in other letter case
// or blanks) is refused with the question to type another; a new row has its code, a copy the
// copied row's other values.
TEST_F(DesignationTable, ANewOrCopiedRowTakesACodeNoOtherRowHolds) {
    struct Case {
        const char* name;
        const char* command;
        QStringList typed;  // the codes typed, one per question; each refusal is answered "Ja"
        QString added;      // the row added; empty: none
    } cases[] = {
        {"new", "DS_NEU", {"03000"}, "03000|"},
        {"copy", "DS_COPY", {"01100"}, "01100|Wohnbauflächen"},
        {"new under a held code, then another", "DS_NEU", {" 01000", "03000"}, "03000|"},
        {"copy under its own code in other case, then another", "DS_COPY", {"01000 ", "01100"}, "01100|Wohnbauflächen"},
        {"a code too long for the field, then another", "DS_NEU", {"12345678901", "03000"}, "03000|"},
        {"cancelled", "DS_COPY", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshData({kMaster}, {});
        ModalScript script;
        auto w = open();
        for (int i = 0; i < c.typed.size(); ++i) {
            script.pushDialog(typedCode(c.typed.at(i)));
            if (i + 1 < c.typed.size()) script.pushButton(platform::gui::IDYES);
        }
        if (c.typed.isEmpty())
            script.pushDialog([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("PBAbbruch"))->click(); });
        w->MenuCommand(QString::fromLatin1(c.command));
        QStringList expected{"01000|Wohnbauflächen", "02000|Gemischte Bauflächen"};
        if (!c.added.isEmpty()) expected << c.added;
        QStringList rows = storedRows();
        rows.sort();
        expected.sort();
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(script.pending(), 0u);
        const auto boxes = script.requests(ModalKind::MessageBox);
        EXPECT_EQ(int(boxes.size()), std::max(0, int(c.typed.size()) - 1));
        if (!c.added.isEmpty()) {
            EXPECT_EQ(w->Server().FieldGetTrim("CODE_NR").trimmed(), c.added.section(u'|', 0, 0));
        }
    }
}

// "&Neu" or "&Kopieren" whose window closes while the code is asked for (the dialog's loop serves
// the call that closes it): the command ends with the window and adds no row.
TEST_F(DesignationTable, ANewRowEndsWhenItsWindowClosedDuringTheCodeQuestion) {
    for (const char* command : {"DS_NEU", "DS_COPY"}) {
        SCOPED_TRACE(command);
        freshData({kMaster}, {});
        QPointer<WDTAFESTSETZ> w(open().release());
        shell_.AddChild(w)->show();
        ModalScript script;
        script.pushDialog([&w](QDialog*) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        ASSERT_TRUE(
            QMetaObject::invokeMethod(w.data(), [&w, command] { w->MenuCommand(QString::fromLatin1(command)); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(script.pending(), 0u);
        QStringList rows = storedRows();
        rows.sort();
        EXPECT_EQ(rows, (QStringList{"01000|Wohnbauflächen", "02000|Gemischte Bauflächen"}));
    }
}

// "&Neu" and "&Kopieren" leave the row as a move does: typing in the form is saved, dropped or
// kept by the save question first, and a changed code is claimed first; never dropped unasked.
TEST_F(DesignationTable, NewAndCopyWithTypingInTheFormAskWhetherToSaveFirst) {
    using platform::gui::IDCANCEL;
    using platform::gui::IDNO;
    using platform::gui::IDYES;
    struct Case {
        const char* name;
        const char* command;
        int answer;
        QString typus;  // TYPUS of row 2 (01000) afterwards
        bool added;     // a row 03000 was added
    } cases[] = {
        {"new, Ja", "DS_NEU", IDYES, QStringLiteral("geändert"), true},
        {"new, Nein", "DS_NEU", IDNO, QStringLiteral("Wohnbauflächen"), true},
        {"new, Abbrechen", "DS_NEU", IDCANCEL, QStringLiteral("Wohnbauflächen"), false},
        {"copy, Ja", "DS_COPY", IDYES, QStringLiteral("geändert"), true},
        {"copy, Abbrechen", "DS_COPY", IDCANCEL, QStringLiteral("Wohnbauflächen"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshData({kMaster}, {});
        ModalScript script;
        auto w = open();
        w->VIEWAS(DataView::Form);
        auto* typus = w->Surface()->findChild<QLineEdit*>(QStringLiteral("TYPUS"));
        ASSERT_NE(typus, nullptr);
        typus->setText(QStringLiteral("geändert"));
        script.pushButton(c.answer);
        script.pushDialog(typedCode(QStringLiteral("03000")));
        w->MenuCommand(QString::fromLatin1(c.command));
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8("Soll ich die geänderten Daten speichern?"));
        EXPECT_EQ(stored(2, "TYPUS"), c.typus);
        EXPECT_EQ(storedRows().filter(QStringLiteral("03000|")).size(), c.added ? 1 : 0);
        if (!c.added) EXPECT_EQ(typus->text(), QStringLiteral("geändert")) << "the typing stays in the form";
        w->Server().Refresh();
    }
    // A code changed in the form that another row holds keeps the window on its row: no new row.
    freshData({kMaster}, {});
    ModalScript script;
    auto w = open();
    w->VIEWAS(DataView::Form);
    w->Surface()->findChild<QLineEdit*>(QStringLiteral("CODE_NR"))->setText(QStringLiteral("02000"));
    script.pushDialog(typedCode(QStringLiteral("03000")));
    w->MenuCommand(QStringLiteral("DS_NEU"));
    EXPECT_EQ(storedRows().filter(QStringLiteral("03000|")).size(), 0);
    EXPECT_EQ(stored(2, "CODE_NR").trimmed(), QStringLiteral("01000"));
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    w->Server().Refresh();
}

// A code changed in the form is saved only when it names no other row and fits its field; a
// refused one keeps the form's typing, the view and the stored row.
TEST_F(DesignationTable, ACodeChangedInTheFormIsSavedOnlyWhenNoOtherRowHoldsIt) {
    struct Case {
        const char* name;
        QString typed;
        QString stored;  // the row's code afterwards
        bool refused;
    } cases[] = {
        {"another row's code", QStringLiteral("02000"), QStringLiteral("01000"), true},
        {"another row's code in other case and blanks", QStringLiteral(" 02000 "), QStringLiteral("01000"), true},
        {"blank", QStringLiteral("   "), QStringLiteral("01000"), true},
        {"a free code", QStringLiteral(" 03000"), QStringLiteral("03000"), false},
        {"its own code in other blanks", QStringLiteral("01000 "), QStringLiteral("01000"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshData({kMaster}, {});
        ModalScript script;
        auto w = open();
        w->VIEWAS(DataView::Form);
        auto* code = w->Surface()->findChild<QLineEdit*>(QStringLiteral("CODE_NR"));
        ASSERT_NE(code, nullptr);
        ASSERT_EQ(code->text().trimmed(), QStringLiteral("01000"));
        code->setText(c.typed);
        w->Surface()->findChild<QLineEdit*>(QStringLiteral("TYPUS"))->setText(QStringLiteral("geändert"));
        w->MenuCommand(QStringLiteral("VIEWTABLE"));
        EXPECT_EQ(stored(2, "CODE_NR").trimmed(), c.stored);
        EXPECT_EQ(stored(2, "TYPUS"), c.refused ? QStringLiteral("Wohnbauflächen") : QStringLiteral("geändert"));
        EXPECT_EQ(w->CurrentView(), c.refused ? DataView::Form : DataView::Browse);
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(code->text(), c.typed);
        } else {
            // The saved row is held as every save holds it.
            EXPECT_EQ(w->LockedRecord(), 2u);
            EXPECT_FALSE(lockableByOthers(2));
        }
        w->Server().Refresh();
    }
    // A move asks first, and its "Ja" claims the code: a held code keeps the window on its row
    // and writes nothing.
    freshData({kMaster}, {});
    ModalScript script;
    auto w = open();
    w->VIEWAS(DataView::Form);
    w->Surface()->findChild<QLineEdit*>(QStringLiteral("CODE_NR"))->setText(QStringLiteral("02000"));
    script.pushButton(platform::gui::IDYES);
    w->MenuCommand(QStringLiteral("SKIPNEXT"));
    EXPECT_EQ(w->Server().RecNo(), 2);
    EXPECT_EQ(stored(2, "CODE_NR").trimmed(), QStringLiteral("01000"));
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 2u);
    // The save every data window has refuses it as well.
    w->InvokeMember(QStringLiteral("SAVERECORD"));
    EXPECT_EQ(stored(2, "CODE_NR").trimmed(), QStringLiteral("01000"));
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 3u);
    script.clearRequests();
    // A free one is saved, and the move goes on.
    w->Surface()->findChild<QLineEdit*>(QStringLiteral("CODE_NR"))->setText(QStringLiteral("01500"));
    script.pushButton(platform::gui::IDYES);
    w->MenuCommand(QStringLiteral("SKIPNEXT"));
    EXPECT_EQ(stored(2, "CODE_NR").trimmed(), QStringLiteral("01500"));
    EXPECT_EQ(w->Server().RecNo(), 1);
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
}

// A change the save question of a close saves on a row another user holds: the warning once,
// and the window closes without the change, as a close without the question does.
TEST_F(DesignationTable, AChangeOnAHeldRowSavedAtTheCloseIsWarnedOnce) {
    ModalScript script;
    QPointer<WDTAFESTSETZ> w = open().release();
    w->VIEWAS(DataView::Form);
    ASSERT_EQ(w->Server().RecNo(), 2u);
    (void)w->Server().Unlock(0);
    MyServer other(QStringLiteral("KVNT"));
    ASSERT_TRUE(other.RLock(2));
    script.clearRequests();
    w->Surface()->findChild<QLineEdit*>(QStringLiteral("TYPUS"))->setText(QStringLiteral("nicht gespeichert"));
    script.pushButton(platform::gui::IDYES);
    EXPECT_TRUE(w->close());
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
    EXPECT_EQ(stored(2, "TYPUS"), QStringLiteral("Wohnbauflächen"));
    delete w.data();
}

TEST_F(DesignationTable, ShowingTheElementsSendsTheTrimmedIdentifierAsAnEscapedLispString) {
    struct Case {
        const char* name;
        QString id;
        QStringList sent;
    } cases[] = {
        {"blanks around it", QStringLiteral("  MI-7 "), {"(C:OBZEIG \"MI-7\") "}},
        {"empty", QString(), {"(C:OBZEIG \"\") "}},
        {"quote and backslash", QStringLiteral("A\"B\\C"), {"(C:OBZEIG \"A\\\"B\\\\C\") "}},
        {"a control character is refused", QStringLiteral("A\tB"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent_.clear();
        auto w = open();
        ASSERT_TRUE(w->Server().FieldPut("OBJ_ID", c.id));
        w->MenuCommand(QStringLiteral("DDEOBJZEIG"));
        EXPECT_EQ(sent_, c.sent);
        w->Server().Refresh();
    }
    // Called directly, on the next row.
    sent_.clear();
    auto w = open();
    w->MenuCommand(QStringLiteral("SKIPNEXT"));
    w->DDEOBJZEIG();
    EXPECT_EQ(sent_, QStringList{"(C:OBZEIG \"MI-7\") "});
}

// The shipped master table has no OBJ_ID: "&Elemente anzeigen" is greyed in the menu and on the
// toolbar (whose tooltip says why) and sends nothing; a table with the field offers it.
TEST_F(DesignationTable, ShowingTheElementsIsOfferedOnlyOnATableWithTheIdentifierField) {
    struct Case {
        const char* name;
        bool shipped;
        bool offered;
    } cases[] = {{"a table with OBJ_ID", false, true}, {"the shipped master table", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shipped) freshData({}, {"KVNT"});
        sent_.clear();
        auto w = open();
        EXPECT_EQ(w->HasObjectIds(), c.offered);
        const int state = w->Menu().GetState(WDTAFESTSETZ::kShowElementsItem);
        ASSERT_NE(state, -1);
        EXPECT_EQ((state & platform::gui::MF_GRAYED) == 0, c.offered);
        QAction* button = nullptr;
        for (QAction* a : w->ToolBar()->actions())
            if (a->objectName() == QStringLiteral("15215")) button = a;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), c.offered);
        EXPECT_EQ(button->toolTip().contains(QStringLiteral("OBJ_ID")), !c.offered) << qPrintable(button->toolTip());
        w->MenuCommand(QStringLiteral("DDEOBJZEIG"));
        EXPECT_EQ(sent_.size(), c.offered ? 1 : 0);
    }
}

namespace {

// A master table with numbers the CAD program reads back out of character fields.
const QString kMasterWithNumbers = QStringLiteral(
    "TABLE KVNT\n"
    "FIELD CODE_NR C 10\n"
    "FIELD TYPUS C 60\n"
    "FIELD HPSCALE C 10\n"
    "FIELD HPCOLOR C 3\n"
    "TAG CODE_NR UPPER(CODE_NR)\n"
    "COLUMNS CODE_NR|TYPUS|HPSCALE|HPCOLOR\n"
    "ROWS\n"
    "01000|Wohnbauflächen|1.0|  7\n");

}  // namespace

// A number kept in a character field is typed into the form as a German planner types it: its
// comma is stored as the point the CAD program reads, and a text that is no number is refused
// aloud with the row's value kept.
TEST_F(DesignationTable, ANumberKeptAsTextIsStoredWithItsPointOrRefusedAloud) {
    freshData({kMasterWithNumbers}, {});
    struct Case {
        const char* field;
        const char* typed;
        bool refused;
        const char* stored;  // trimmed, afterwards
    };
    const Case cases[] = {
        {"HPSCALE", "2,4", false, "2.4"}, {"HPSCALE", "12.5", false, "12.5"}, {"HPSCALE", "abc", true, "1.0"},
        {"HPSCALE", "2,4m", true, "1.0"}, {"HPCOLOR", "12", false, "12"},     {"HPCOLOR", "7,5", true, "7"},
        {"HPCOLOR", "rot", true, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        freshData({kMasterWithNumbers}, {});
        ModalScript script;
        auto w = open();
        w->VIEWAS(DataView::Form);
        script.clearRequests();
        auto* edit = w->Surface()->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf8(c.typed));
        w->VIEWAS(DataView::Browse);
        EXPECT_EQ(!script.requests(ModalKind::MessageBox).empty(), c.refused);
        EXPECT_EQ(stored(1, c.field), QString::fromUtf8(c.stored));
        // A refusal leaves the typing in the form to be mended.
        if (c.refused) {
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            edit->setText(QString::fromUtf8(c.stored));
        }
        EXPECT_TRUE(w->close());
    }
}

// The same table dropped onto the shell opens in the generic table window, which stores a number
// kept as text as the catalogue does: the CAD side reads "2,4" as 2. A table of other fields keeps
// what is typed into them as free text.
TEST_F(DesignationTable, ADroppedCatalogueTableStoresANumberKeptAsTextAsTheCatalogueDoes) {
    RegisterCatalogue();
    const QString other = QStringLiteral(
        "TABLE NOTIZ\n"
        "FIELD NAME C 10\n"
        "FIELD HPSCALE C 10\n"
        "COLUMNS NAME|HPSCALE\n"
        "ROWS\n"
        "a|1.0\n");
    const struct Case {
        const char* table;
        const char* typed;
        bool refused;
        const char* stored;
    } cases[] = {
        {"KVNT", "2,4", false, "2.4"},
        {"KVNT", "abc", true, "1.0"},
        {"NOTIZ", "2,4", false, "2,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " \"" + c.typed + "\"");
        freshData({kMasterWithNumbers, other}, {});
        ModalScript script;
        const QString table = QString::fromLatin1(c.table);
        QDir here;
        const QStringList files = here.entryList({table + QStringLiteral(".DBF")}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << here.absolutePath().toStdString();
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(here.absoluteFilePath(files.first()))});
        shell_.show();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shell_, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shell_, &drop);

        QPointer<QWidget> w;
        for (QMdiSubWindow* sub : shell_.MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == u"STDDATAWINDOW") w = sub->widget();
        ASSERT_FALSE(w.isNull());
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("HPSCALE"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf8(c.typed));
        // Closing asks whether to save; "Ja" saves, or is refused aloud and the window stays.
        script.pushButton(platform::gui::IDYES);
        w->close();
        const auto boxes = script.requests(ModalKind::MessageBox);
        EXPECT_EQ(boxes.size(), c.refused ? 2u : 1u);
        MyServer stored(table);
        stored.GoTop();
        EXPECT_EQ(stored.FieldGetTrim("HPSCALE"), QString::fromUtf8(c.stored));
        stored.Close();
        if (w) {
            edit->setText(QStringLiteral("1.0"));
            script.pushButton(platform::gui::IDNO);
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

// A symbol's angle that the catalogue counts as picked on the screen (a text with "pause" in
// it) is no number and still no entry to refuse: the row saves with it as it stands.
TEST_F(DesignationTable, AnAnglePickedOnTheScreenIsKeptAsItStands) {
    freshData({QStringLiteral("TABLE KVNT\n"
                              "FIELD CODE_NR C 10\n"
                              "FIELD TYPUS C 60\n"
                              "FIELD S_WIN C 10\n"
                              "TAG CODE_NR UPPER(CODE_NR)\n"
                              "COLUMNS CODE_NR|TYPUS|S_WIN\n"
                              "ROWS\n"
                              "01000|Baum|(pause)\n")},
              {});
    ModalScript script;
    auto w = open();
    w->VIEWAS(DataView::Form);
    script.clearRequests();
    w->Surface()->findChild<QLineEdit*>(QStringLiteral("TYPUS"))->setText(QStringLiteral("Einzelbaum"));
    w->VIEWAS(DataView::Browse);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    EXPECT_EQ(stored(1, "TYPUS"), QStringLiteral("Einzelbaum"));
    EXPECT_EQ(stored(1, "S_WIN"), QStringLiteral("(pause)"));
}

// The row the form shows is deleted at another workstation: a save then finds it deleted and
// refuses aloud, and the edit does not bring it back into the table under its old code.
TEST_F(DesignationTable, ASaveThatFindsItsRowDeletedElsewhereIsRefusedAloud) {
    ModalScript script;
    auto w = open();
    w->VIEWAS(DataView::Form);
    ASSERT_TRUE(script.requests(ModalKind::MessageBox).empty());
    const std::uint32_t row = w->LockedRecord();
    ASSERT_EQ(row, 2u);
    // The window lets its lock go when the view changes only after its save; to delete the row
    // elsewhere, the lock is let go as a close would.
    ASSERT_TRUE(w->Server().Unlock(0));
    {
        MyServer other(QStringLiteral("KVNT"));
        ASSERT_TRUE(other.GoTo(row));
        ASSERT_TRUE(other.RLock());
        ASSERT_TRUE(other.Delete());
        ASSERT_TRUE(other.Commit());
        other.Unlock(0);
    }
    auto* typus = w->Surface()->findChild<QLineEdit*>(QStringLiteral("TYPUS"));
    ASSERT_NE(typus, nullptr);
    typus->setText(QStringLiteral("geändert"));
    w->VIEWAS(DataView::Browse);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("gelöscht"))) << boxes[0].text.toStdString();
    // The refused edit holds the window no longer: the view goes on, as after a refused lock,
    // and shows the rows the table still has.
    EXPECT_EQ(w->CurrentView(), DataView::Browse);
    EXPECT_EQ(w->Browser()->model()->rowCount(), 1);
    w->MenuCommand(QStringLiteral("GOTOP"));
    EXPECT_EQ(w->Server().RecNo(), 1u);
    MyServer other(QStringLiteral("KVNT"));
    ASSERT_TRUE(other.GoTo(row));
    EXPECT_TRUE(other.Deleted());
    EXPECT_EQ(other.FieldGetTrim("TYPUS"), QStringLiteral("Wohnbauflächen"));
}

// The warning of a save that cannot lock its row is a box, whose loop may serve a call that
// closes the window: the view switch then ends there.
TEST_F(DesignationTable, AViewSwitchEndsWhenTheWindowClosedDuringTheSavesWarning) {
    ModalScript script;
    MyServer other(QStringLiteral("KVNT"));
    ASSERT_TRUE(other.RLock(2));
    QPointer<WDTAFESTSETZ> w = open().release();  // warns as well, unanswered
    script.clearRequests();
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] { delete w.data(); }));
    w->VIEWAS(DataView::Form);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
}

// A code changed in the form goes through the save question on every way out of the row (a
// move, the window's close): "Ja" claims it as every save of a code does, so a code another row
// holds is refused with the window kept on its row; "Nein" drops it; a free one is saved.
TEST_F(DesignationTable, TheSaveQuestionOfAMoveOrACloseClaimsAChangedCode) {
    enum class Way { Move, Close };
    struct Case {
        const char* name;
        Way way;
        QString typed;
        int answer;
        QString stored;  // the row's code afterwards
        bool stays;      // the window stays on its row (open, for a close)
    } cases[] = {
        {"a close saving another row's code", Way::Close, QStringLiteral("02000"), platform::gui::IDYES,
         QStringLiteral("01000"), true},
        {"a close saving a free code", Way::Close, QStringLiteral("03000"), platform::gui::IDYES,
         QStringLiteral("03000"), false},
        {"a close dropping the typing", Way::Close, QStringLiteral("03000"), platform::gui::IDNO,
         QStringLiteral("01000"), false},
        {"a move saving another row's code", Way::Move, QStringLiteral(" 02000 "), platform::gui::IDYES,
         QStringLiteral("01000"), true},
        {"a move saving a free code", Way::Move, QStringLiteral("01500"), platform::gui::IDYES, QStringLiteral("01500"),
         false},
        {"a move dropping the typing", Way::Move, QStringLiteral("01500"), platform::gui::IDNO, QStringLiteral("01000"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshData({kMaster}, {});
        ModalScript script;
        QPointer<WDTAFESTSETZ> w = open().release();
        w->VIEWAS(DataView::Form);
        w->Surface()->findChild<QLineEdit*>(QStringLiteral("CODE_NR"))->setText(c.typed);
        script.pushButton(c.answer);
        if (c.way == Way::Close)
            w->close();
        else
            w->MenuCommand(QStringLiteral("SKIPNEXT"));
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
        // A refusal is told in a box of its own.
        EXPECT_EQ(boxes.size(), c.stays ? 2u : 1u);
        EXPECT_EQ(stored(2, "CODE_NR").trimmed(), c.stored);
        EXPECT_EQ(stored(1, "CODE_NR").trimmed(), QStringLiteral("02000"));
        if (c.way == Way::Close)
            EXPECT_EQ(w->isVisible() || !w->isHidden(), c.stays);
        else
            EXPECT_EQ(w->Server().RecNo(), c.stays ? 2u : 1u);
        delete w.data();
    }
}
