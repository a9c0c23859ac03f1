// The drawing page and the file pages on a project window of a scratch data directory.
#include "app/projects/tab_zeichn.h"
#include "app/projects/drawing_designation_tables.h"
#include "app/projects/pm_tab.h"
#include "app/projects/project_table.h"
#include "app/projects/project_window.h"
#include "app/projects/projects.h"

#include "app/core/common/desktop_open.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "lib/dwg_thumbnail_control.h"
#include "lib/my_list_view.h"
#include "lib/registry_functions.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/tab_control.h"
#include "platform/mvserver/my_server.h"
#include "platform/registry/registry.h"
#include "platform/std/my_dir.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace marovelion;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

class ListPages : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterProjects();
        RegisterProjectWindow();
        root_ = testing_env::scratchDir();
        QDir().mkpath(root_ + "/DBK");
        for (const char* sub : {"CAD", "RASTER", "SACHDAT", "TEXTE", "TABELLEN", "MEDIEN"})
            QDir().mkpath(root_ + "/P/" + sub);
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(root_ + "/DBK")).ok());
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        PM_DB table;
        ASSERT_TRUE(table.Append());
        table.FieldPut("P_NR", platform::xbase::Value(7));
        table.FieldPut("P_NAME", QStringLiteral("Plan Nord"));
        const char* fields[] = {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"};
        const char* subs[] = {"CAD", "RASTER", "SACHDAT", "TEXTE", "TABELLEN", "MEDIEN"};
        for (int i = 0; i < 6; ++i) table.FieldPut(fields[i], dir(subs[i]));
        ASSERT_TRUE(table.SaveRecord());
        shell_ = std::make_unique<MYSHELLWINDOW>();
        shell_->resize(900, 640);
        shell_->show();
        shell_->activateWindow();  // focus changes reach the page's edits
        QApplication::processEvents();
    }
    void TearDown() override {
        setBalanceWindowOpener({});
        SetDesktopOpener({});
        shell_.reset();
        QApplication::processEvents();
    }
    QString dir(const char* sub) const { return platform::fs::windowsPath(root_ + "/P/" + sub) + "\\"; }
    void drawing(const QString& name, const QDateTime& when = {}) {
        ASSERT_TRUE(testing_env::writeFile(root_ + "/P/CAD/" + name, acadsim::drawingFileBytes(name), when));
    }
    WDTAPM* open(const QString& page) {
        shell_->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan Nord"), page, QString());
        auto* window = qobject_cast<WDTAPM*>(shell_->OpenProjectNamed(QStringLiteral("Plan Nord")));
        QApplication::processEvents();
        return window;
    }
    TAB_ZEICHN* drawingsPage() {
        WDTAPM* w = open(QStringLiteral("Zeichnungen"));
        return w ? dynamic_cast<TAB_ZEICHN*>(w->ListPage(QStringLiteral("ZEICHNUNGEN"))) : nullptr;
    }
    static MyListView* list(QWidget* page, const char* name = "LV_DATEIEN") {
        return page->findChild<MyListView*>(name);
    }
    static QStringList names(QWidget* page) {
        QStringList n;
        MyListView* l = list(page);
        for (int i = 0; i < l->ItemCount(); ++i) n << l->Item(i)->text(0);
        n.sort();
        return n;
    }
    static void press(MyListView* l, int row) {
        const QRect r =
            row < 0 ? QRect(QPoint(5, l->viewport()->height() - 5), QSize(1, 1)) : l->visualItemRect(l->Item(row));
        const QPointer<QWidget> viewport(l->viewport());
        QTest::mousePress(viewport, Qt::LeftButton, {}, r.center());
        // The press may have closed the window the list belongs to.
        if (viewport) QTest::mouseRelease(viewport, Qt::LeftButton, {}, r.center());
    }
    static int rowOf(QWidget* page, const QString& name) {
        MyListView* l = list(page);
        for (int i = 0; i < l->ItemCount(); ++i)
            if (l->Item(i)->text(0) == name) return i;
        return -1;
    }
    static QPushButton* button(QWidget* page, const char* name) { return page->findChild<QPushButton*>(name); }
    // A radio button takes a click on its indicator.
    static void clickRadio(QWidget* page, const char* name) {
        auto* rb = page->findChild<QRadioButton*>(name);
        QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(6, rb->height() / 2));
    }

    QString root_;
    std::unique_ptr<MYSHELLWINDOW> shell_;
};

// "&Bilanz" keeps the balance window above the shell, as an owned window stays above its owner,
// without the shell or the project window owning its life; "Fenster" lists it; "&Bilanz" again
// brings the open one forward instead of stacking a second; it stays when the project window
// closes and goes with the shell.
TEST_F(ListPages, TheBalanceStaysAboveTheShellIsListedAndComesForwardWhenAskedAgain) {
    drawing("Plan1.dwg");
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/SACHDAT/FL_PLAN1.DBF", "x"));
    int opened = 0;
    QPointer<QWidget> balance;
    setBalanceWindowOpener([&](QWidget* owner, const QString&) {
        ++opened;
        // As the balances make theirs: a top-level window over its owner that ends by its close.
        auto* w = new QWidget(owner, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(QStringLiteral("Bilanz"));
        balance = w;
        return w;
    });
    const auto balanceEntry = [&]() -> QAction* {
        for (QAction* a : shell_->WindowListEntries())
            if (a->text().endsWith(QStringLiteral(" Bilanz - Plan1.dwg"))) return a;  // the drawing tells it apart
        return nullptr;
    };
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    press(list(page), rowOf(page, "Plan1.dwg"));
    QTest::mouseClick(button(page, "PBFLAECHE"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(balance);
    EXPECT_TRUE(balance->isVisible());
    EXPECT_EQ(balance->parent(), nullptr) << "the shell does not own the balance window's life";
    EXPECT_EQ(balance->windowType(), Qt::Dialog) << "the type window managers keep above its owner";
    ASSERT_NE(balance->windowHandle(), nullptr);
    EXPECT_EQ(balance->windowHandle()->transientParent(), shell_->windowHandle());
    ASSERT_NE(balanceEntry(), nullptr) << "\"Fenster\" lists the balance window";

    // Asked again while it is open: the open one comes forward, no second one is made.
    balance->showMinimized();
    QApplication::processEvents();
    QTest::mouseClick(button(page, "PBFLAECHE"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(balance);
    EXPECT_FALSE(balance->isMinimized());
    EXPECT_TRUE(balance->isVisible());
    // And so does its entry in "Fenster".
    balance->showMinimized();
    QApplication::processEvents();
    ASSERT_NE(balanceEntry(), nullptr);
    balanceEntry()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(balance->isMinimized());

    // The project window closes: the balance stays, above the shell and listed.
    for (QMdiSubWindow* sub : shell_->MdiArea()->subWindowList()) sub->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(shell_->MdiArea()->subWindowList().isEmpty());
    ASSERT_TRUE(balance);
    EXPECT_TRUE(balance->isVisible());
    EXPECT_EQ(balance->windowHandle()->transientParent(), shell_->windowHandle());
    EXPECT_NE(balanceEntry(), nullptr);

    // Closed itself, it leaves the list; a new one is listed, and the shell takes it along.
    balance->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(balance);
    EXPECT_EQ(balanceEntry(), nullptr);
    page = drawingsPage();
    ASSERT_NE(page, nullptr);
    press(list(page), rowOf(page, "Plan1.dwg"));
    QTest::mouseClick(button(page, "PBFLAECHE"), Qt::LeftButton);
    EXPECT_EQ(opened, 2);
    ASSERT_TRUE(balance);
    shell_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(balance) << "the balance window goes with the shell";
}

TEST_F(ListPages, TheDrawingPageListsByTypeAndRemembersTypeAndView) {
    drawing("Plan1.dwg");
    drawing("Bestand.DWG");
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/CAD/Alt.dxf", "0\nSECTION\n"));
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(names(page), QStringList({"Bestand.DWG", "Plan1.dwg"}));
    EXPECT_TRUE(page->findChild<QRadioButton*>("RB_DETAIL")->isChecked());  // no stored view: details
    EXPECT_TRUE(button(page, "PB_NEU")->isEnabled());
    EXPECT_FALSE(button(page, "PB_BEARBEITEN")->isEnabled());
    EXPECT_FALSE(button(page, "PBZUORDNEN")->isEnabled());

    auto* types = page->findChild<QComboBox*>("CB_TYP");
    ASSERT_EQ(types->count(), 4);
    types->setCurrentText("*.DXF");
    emit types->activated(types->currentIndex());
    EXPECT_EQ(names(page), QStringList({"Alt.dxf"}));
    EXPECT_FALSE(button(page, "PB_NEU")->isEnabled());
    EXPECT_FALSE(page->findChild<QCheckBox*>("CHKVORANSICHT")->isEnabled());
    EXPECT_EQ(RegistryReadString("CU", projektmanagerKey("Dateityp"), "Zeichnungen"), "*.DXF");
    clickRadio(page, "RB_LISTE");
    EXPECT_EQ(RegistryReadString("CU", projektmanagerKey("Ansicht"), "Zeichnungen"), "RB_LISTE");
    page->VIEWICONS();  // the context menu's view is not stored
    EXPECT_EQ(RegistryReadString("CU", projektmanagerKey("Ansicht"), "Zeichnungen"), "RB_LISTE");
    page->SHOW();
    EXPECT_TRUE(page->findChild<QRadioButton*>("RB_LISTE")->isChecked());
    EXPECT_EQ(page->TYP(), "*.DXF");
}

TEST_F(ListPages, SelectingADrawingShowsItsPreviewHistoryAndBalanceButton) {
    RegistryWrite("CU", projektmanagerKey("TabZeichnung"), "Voransicht", 1);
    drawing("Plan1.dwg", QDateTime(QDate(2002, 3, 3), QTime(9, 0)));
    drawing("Bestand.dwg");
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/SACHDAT/FL_PLAN1.DBF", "x"));
    QStringList opened;
    QList<QWidget*> owners;
    setBalanceWindowOpener([&](QWidget* owner, const QString& path) {
        opened << path;
        owners << owner;
        return nullptr;
    });
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->PreviewAvailable());
    auto* thumb = qobject_cast<DwgThumbnailControl*>(page->PreviewControl());
    ASSERT_NE(thumb, nullptr);
    press(list(page), rowOf(page, "Plan1.dwg"));
    EXPECT_EQ(page->SelectedName(), "Plan1.dwg");
    EXPECT_EQ(page->findChild<QLabel*>("FTNAME")->text(), "Plan1.dwg");
    EXPECT_TRUE(button(page, "PB_BEARBEITEN")->isEnabled());
    EXPECT_TRUE(button(page, "PBZUORDNEN")->isEnabled());
    EXPECT_TRUE(button(page, "PBFLAECHE")->isEnabled());
    EXPECT_EQ(thumb->showing(), DwgThumbnailControl::Showing::Preview);
    MyListView* history = list(page, "LVDATUM");
    ASSERT_EQ(history->ItemCount(), 1);
    EXPECT_EQ(history->Item(0)->text(0), "03.03.2002");
    QTest::mouseClick(button(page, "PBFLAECHE"), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({dir("SACHDAT") + "FL_PLAN1.DBF"}));
    EXPECT_EQ(owners, QList<QWidget*>({shell_.get()}))
        << "the balance is opened over the shell, not the project window";
    platform::gui::saveScreenshot(shell_.get(), QStringLiteral("Zeichnungen"));

    press(list(page), rowOf(page, "Bestand.dwg"));
    EXPECT_FALSE(button(page, "PBFLAECHE")->isEnabled());
    press(list(page), -1);  // beside the items
    EXPECT_FALSE(button(page, "PB_BEARBEITEN")->isEnabled());
    EXPECT_FALSE(button(page, "PBZUORDNEN")->isEnabled());
    EXPECT_EQ(history->ItemCount(), 0);
    EXPECT_EQ(page->SelectedName(), "Bestand.dwg");  // still the one pressed before
    EXPECT_EQ(thumb->showing(), DwgThumbnailControl::Showing::Preview);

    QTest::mouseClick(page->findChild<QCheckBox*>("CHKVORANSICHT"), Qt::LeftButton);  // off
    EXPECT_EQ(thumb->showing(), DwgThumbnailControl::Showing::Blank);
    EXPECT_EQ(RegistryReadInt("CU", projektmanagerKey("Tabzeichnung"), "Voransicht"), 0);
}

// The preview shows the drawing pressed: two files whose names differ only in letter case (a
// folder on a Linux share may hold both) are two drawings, each shown as itself.
TEST_F(ListPages, ThePreviewShowsTheFileOfThePressedNameInItsLetterCase) {
    RegistryWrite("CU", projektmanagerKey("TabZeichnung"), "Voransicht", 1);
    drawing("plan.dwg");
    drawing("PLAN.DWG");
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->PreviewAvailable());
    auto* thumb = qobject_cast<DwgThumbnailControl*>(page->PreviewControl());
    ASSERT_NE(thumb, nullptr);
    for (const QString& name : {QStringLiteral("plan.dwg"), QStringLiteral("PLAN.DWG")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_GE(rowOf(page, name), 0);
        press(list(page), rowOf(page, name));
        EXPECT_EQ(page->SelectedName(), name);
        EXPECT_EQ(thumb->showing(), DwgThumbnailControl::Showing::Preview);
        EXPECT_TRUE(thumb->DwgFileName().endsWith(u'\\' + name)) << thumb->DwgFileName().toStdString();
    }
}

TEST_F(ListPages, NotesAreWrittenToTheChosenDateOrTheGeneralNote) {
    drawing("Plan.dwg", QDateTime(QDate(2002, 3, 3), QTime(9, 0)));
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->NoteMode(), 0);
    EXPECT_FALSE(page->findChild<QRadioButton*>("RDBDETAIL")->isChecked());
    press(list(page), 0);
    auto* note = page->findChild<QPlainTextEdit*>("ZINFO");
    MyListView* history = list(page, "LVDATUM");
    ASSERT_EQ(history->ItemCount(), 1);
    // No mode chosen: a date shows the general note.
    press(history, 0);
    note->setFocus();
    QTest::keyClicks(note, "Allgemein");
    list(page)->setFocus();  // the edit loses the focus: saved
    clickRadio(page, "RDBDETAIL");
    EXPECT_EQ(RegistryReadInt("CU", projektmanagerKey("Tabzeichnung"), "Detailinfo"), 1);
    press(history, 0);
    EXPECT_EQ(note->toPlainText(), "");
    note->setFocus();
    QTest::keyClicks(note, "Baugrenze");
    list(page)->setFocus();

    MyServer& reg = *page->OwnRegister();
    const auto h = page->Notes().history(7, "Plan.dwg");
    ASSERT_EQ(h.dated.size(), 1u);
    EXPECT_EQ(*page->Notes().note(h.dated[0].record), "Baugrenze");
    EXPECT_EQ(*page->Notes().note(*h.generalNote), "Allgemein");
    EXPECT_TRUE(h.dated[0].hasNote);
    // Changing the note mode writes nothing: the general note is still there afterwards.
    clickRadio(page, "RDBGESAMT");
    EXPECT_EQ(note->toPlainText(), "Allgemein");
    (void)reg;
}

// The register holds another project's note first. A new project's page shows no note of
// another project, and the box takes typing only while it shows a note of this project, which is
// then saved; a drawing pressed without a note of its own leaves no earlier note in the box.
TEST_F(ListPages, TheNoteBoxShowsOnlyThisProjectsNotesAndTakesTypingOnlyIntoOne) {
    ASSERT_TRUE(testing_env::writeFile(root_ + "/Muster/Muster.dwg", acadsim::drawingFileBytes("Muster")));
    {
        dbZeichn reg;
        DrawingNotes notes(reg);
        ASSERT_TRUE(notes.registerFiles(3, MyDir(platform::fs::windowsPath(root_ + "/Muster") + "\\*.DWG")).ok());
        const auto h = notes.history(3, "Muster.dwg");
        ASSERT_TRUE(h.generalNote.has_value());
        ASSERT_TRUE(notes.saveNote(*h.generalNote, "", "Notiz des Musterprojekts").ok());
    }
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    auto* note = page->findChild<QPlainTextEdit*>("ZINFO");
    const auto typeInto = [&](const char* text) {
        note->setFocus();
        QTest::keyClicks(note, text);
        list(page)->setFocus();  // the edit loses the focus: saved when it shows a note
    };
    SCOPED_TRACE("no drawings yet");
    EXPECT_EQ(note->toPlainText(), "");
    EXPECT_TRUE(note->isReadOnly());
    typeInto("verloren");
    EXPECT_EQ(note->toPlainText(), "");

    drawing("Plan.dwg");
    page->CREATELISTVIEWITEMS();
    page->REFRESHDWGINFO();
    press(list(page), 0);
    EXPECT_EQ(note->toPlainText(), "");
    EXPECT_TRUE(note->isReadOnly());
    press(list(page, "LVDATUM"), 0);  // no mode chosen: the general note
    EXPECT_FALSE(note->isReadOnly());
    typeInto("Eigene Notiz");
    const auto h = page->Notes().history(7, "Plan.dwg");
    ASSERT_TRUE(h.generalNote.has_value());
    EXPECT_EQ(*page->Notes().note(*h.generalNote), "Eigene Notiz");

    clickRadio(page, "RDBDETAIL");
    EXPECT_TRUE(note->isReadOnly());
    press(list(page, "LVDATUM"), 0);
    typeInto("Datiert");
    EXPECT_EQ(*page->Notes().note(h.dated.at(0).record), "Datiert");
    press(list(page), 0);  // a dated note is chosen by its date, not by the drawing
    EXPECT_EQ(note->toPlainText(), "");
    EXPECT_TRUE(note->isReadOnly());

    dbZeichn reg;
    DrawingNotes notes(reg);
    const auto other = notes.history(3, "Muster.dwg");
    ASSERT_TRUE(other.generalNote.has_value());
    EXPECT_EQ(*notes.note(*other.generalNote), "Notiz des Musterprojekts");
}

// A note the register refuses is told in a box when another drawing is pressed; a call served
// inside that box that closes the window takes the page along, and the press goes no further.
TEST_F(ListPages, APressWhoseRefusedNotesBoxClosedTheWindowGoesNoFurther) {
    drawing(QStringLiteral("Plan.dwg"));
    drawing(QStringLiteral("Bestand.dwg"));
    QPointer<WDTAPM> window = open(QStringLiteral("Zeichnungen"));
    ASSERT_NE(window, nullptr);
    auto* page = dynamic_cast<TAB_ZEICHN*>(window->ListPage(QStringLiteral("ZEICHNUNGEN")));
    ASSERT_NE(page, nullptr);
    page->REFRESHDWGINFO();
    press(list(page), rowOf(page, "Plan.dwg"));
    press(list(page, "LVDATUM"), 0);  // no mode chosen: the general note
    auto* note = page->findChild<QPlainTextEdit*>("ZINFO");
    ASSERT_FALSE(note->isReadOnly());
    note->setPlainText(QString::fromUtf16(u"Grenze bei Łódź"));  // no character of the register's
    ModalScript script;
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window) delete window.data();  // its end, which a loop of the box's would have carried out
    }));
    {
        MyListView* l = list(page);
        const QPointer<QWidget> viewport(l->viewport());
        const QPoint at = l->visualItemRect(l->Item(rowOf(page, "Bestand.dwg"))).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        if (viewport) QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(script.requests(ModalKind::MessageBox)[0].caption, QStringLiteral("Zeichnungsinformation"));
    EXPECT_TRUE(window.isNull());
}

TEST_F(ListPages, ADrawingTheRegisterCannotNameIsToldOnceAndLeavesNoBlankRecord) {
    const QString refused = QString::fromUtf16(u"Plan_Łódź.DWG");
    drawing(QStringLiteral("Bestand.dwg"));
    drawing(refused);
    drawing(QStringLiteral("Zukunft.dwg"));
    TAB_ZEICHN* page = nullptr;
    {
        ModalScript script;
        page = drawingsPage();
        ASSERT_NE(page, nullptr);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Zeichnungsinformation"));
        EXPECT_TRUE(boxes[0].text.contains(refused)) << qPrintable(boxes[0].text);
        EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("Zukunft.dwg"))) << qPrintable(boxes[0].text);
    }
    for (int shown = 2; shown <= 3; ++shown) {  // the page shown again
        ModalScript script;
        page->REFRESHDWGINFO();
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty()) << shown;
    }
    dbZeichn reg;
    std::uint32_t rows = 0;
    for (bool ok = reg.GoTop(); ok && !reg.EoF(); ok = reg.Skip(1)) {
        ++rows;
        EXPECT_FALSE(reg.FieldGetTrim("Z_NAME").isEmpty()) << "a blank record";
    }
    EXPECT_EQ(rows, 4u) << "the two drawings beside the refused one, each with two records";
}

TEST_F(ListPages, DeletingAsksAndKeepsTheRegisterImportingAsksBeforeReplacing) {
    drawing("Plan.dwg");
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    page->PB_LOESCHEN();  // nothing selected: nothing asked
    ModalScript script;
    script.pushButton(platform::gui::IDNO).pushButton(platform::gui::IDYES);
    press(list(page), 0);
    page->PB_LOESCHEN();
    EXPECT_TRUE(QFileInfo::exists(root_ + "/P/CAD/Plan.dwg"));
    page->PB_LOESCHEN();
    EXPECT_FALSE(QFileInfo::exists(root_ + "/P/CAD/Plan.dwg"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Zeichnung löschen");
    EXPECT_EQ(boxes[0].text, "Wollen Sie die Zeichnung\r\n" + dir("CAD") + "Plan.dwg\r\nwirklich löschen?");
    EXPECT_EQ(boxes[0].style,
              unsigned(platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION | platform::gui::MB_DEFBUTTON2));
    EXPECT_EQ(names(page), QStringList());
    EXPECT_TRUE(page->Notes().history(7, "Plan.dwg").generalNote.has_value());  // the notes stay

    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Plan.dwg", acadsim::drawingFileBytes("neu")));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Neu.dwg", acadsim::drawingFileBytes("neu")));
    drawing("Plan.dwg");
    script.clearRequests();
    script.pushButton(platform::gui::IDNO);
    page->IMPORTDWG(
        {platform::fs::windowsPath(root_ + "/import/Plan.dwg"), platform::fs::windowsPath(root_ + "/import/Neu.dwg")});
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(names(page), QStringList({"Neu.dwg", "Plan.dwg"}));

    // Dropped files are copied the same way: a new name unasked, an existing one after Yes.
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Dritt.dxf", "0\nSECTION\n"));
    script.clearRequests();
    script.pushButton(platform::gui::IDYES);
    QMimeData dropped;
    dropped.setUrls(
        {QUrl::fromLocalFile(root_ + "/import/Dritt.dxf"), QUrl::fromLocalFile(root_ + "/import/Plan.dwg")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &drop);
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(root_ + "/P/CAD/Dritt.dxf"));
    QFile replaced(root_ + "/P/CAD/Plan.dwg");
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), acadsim::drawingFileBytes("neu"));
}

// A dropped file whose name holds a backslash, which this machine allows, has no Windows path:
// as one, "Teil\Plan.dwg" names Plan.dwg of the folder Teil, another drawing, which would be
// copied into the project. It is not copied, and a box says why; the others are.
TEST_F(ListPages, ADroppedFileWhoseNameHoldsABackslashCopiesNoOtherFile) {
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Teil/Plan.dwg", acadsim::drawingFileBytes("anderer")));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Teil\\Plan.dwg", acadsim::drawingFileBytes("gemeint")));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Neu.dwg", acadsim::drawingFileBytes("neu")));
    ModalScript script;
    QMimeData dropped;
    dropped.setUrls(
        {QUrl::fromLocalFile(root_ + "/import/Teil\\Plan.dwg"), QUrl::fromLocalFile(root_ + "/import/Neu.dwg")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &drop);
    EXPECT_FALSE(QFileInfo::exists(root_ + "/P/CAD/Plan.dwg")) << "no other drawing copied";
    EXPECT_TRUE(QFileInfo::exists(root_ + "/P/CAD/Neu.dwg"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("umgekehrten Schrägstrich"))) << qPrintable(boxes[0].text);
}

TEST_F(ListPages, ImportingByDialogCopiesTheChosenDrawings) {
    TAB_ZEICHN* page = drawingsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/A.dwg", acadsim::drawingFileBytes("A")));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/B.dxf", "0\nSECTION\n"));
    ModalScript script;
    script.push(platform::gui::ModalAnswer::cancelled(ModalKind::OpenFile));
    page->LOADDWG();  // nothing chosen: nothing copied
    EXPECT_EQ(names(page), QStringList());
    platform::gui::ModalAnswer chosen =
        platform::gui::ModalAnswer::file(platform::fs::windowsPath(root_ + "/import/A.dwg"));
    chosen.files = {platform::fs::windowsPath(root_ + "/import/A.dwg"),
                    platform::fs::windowsPath(root_ + "/import/B.dxf")};
    script.push(chosen);
    page->findChild<QComboBox*>("CB_TYP")->setCurrentText("*.*");
    emit page->findChild<QComboBox*>("CB_TYP")->activated(3);
    page->LOADDWG();
    EXPECT_EQ(names(page), QStringList({"A.dwg", "B.dxf"}));
    const auto asked = script.requests(ModalKind::OpenFile);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].caption, "Zeichnungen importieren");
    ASSERT_EQ(asked[1].filters.size(), 2u);
    EXPECT_EQ(asked[1].filters[0].name, "AutoCAD-Zeichnungen");
    EXPECT_EQ(asked[1].filters[0].pattern, "*.DWG");
    EXPECT_EQ(asked[1].filters[1].name, "AutoCAD-DXF-Datei");
    EXPECT_EQ(asked[1].filters[1].pattern, "*.DXF");
}

TEST_F(ListPages, AFilePageOpensWithTheDesktopAndRemembersTypeAndView) {
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/TEXTE/Brief.doc", "x"));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/TEXTE/Liste.txt", "x"));
    QStringList opened;
    SetDesktopOpener([&](const QString& target, const QString& dirText) {
        opened << target << dirText;
        return 42;
    });
    WDTAPM* window = open(QStringLiteral("Texte"));
    ASSERT_NE(window, nullptr);
    auto* page = dynamic_cast<PM_TAB*>(window->ListPage(QStringLiteral("TEXTE")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->NAME(), "Texte");
    EXPECT_EQ(page->TYP(), "*.*");  // nothing stored: every file
    EXPECT_EQ(names(page), QStringList({"Brief.doc", "Liste.txt"}));
    EXPECT_FALSE(button(page, "PB_BEARBEITEN")->isEnabled());
    press(list(page), rowOf(page, "Brief.doc"));
    EXPECT_TRUE(button(page, "PB_BEARBEITEN")->isEnabled());
    QTest::mouseClick(button(page, "PB_BEARBEITEN"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toUpper(), (dir("TEXTE") + "Brief.doc").toUpper());
    EXPECT_EQ(opened[1], dir("TEXTE"));
    press(list(page), -1);
    EXPECT_FALSE(button(page, "PB_BEARBEITEN")->isEnabled());
    clickRadio(page, "RB_DETAIL");
    EXPECT_EQ(RegistryReadString("CU", projektmanagerKey("Ansicht"), "Texte"), "RB_DETAIL");
    page->TYP("*.DOC");
    auto* types = page->findChild<QComboBox*>("CB_TYP");
    emit types->activated(types->currentIndex());
    EXPECT_EQ(RegistryReadString("CU", projektmanagerKey("Dateityp"), "Texte"), "*.DOC");
    EXPECT_EQ(names(page), QStringList({"Brief.doc"}));

    // A start file that is not there, or leaves the directory, is not handed on.
    opened.clear();
    for (const char* start : {"Fehlt.doc", "..\\CAD\\x.dwg"}) {
        page->STARTDATEI(start);
        page->PB_BEARBEITEN();
    }
    EXPECT_TRUE(opened.isEmpty());

    ModalScript script;
    script.pushButton(platform::gui::IDYES);
    press(list(page), 0);
    page->PB_LOESCHEN();
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(script.requests(ModalKind::MessageBox)[0].caption, "Datei löschen");
    EXPECT_EQ(script.requests(ModalKind::MessageBox)[0].text,
              "Wollen Sie die Datei\r\n" + dir("TEXTE") + "Brief.doc\r\nwirklich löschen?");
    EXPECT_FALSE(QFileInfo::exists(root_ + "/P/TEXTE/Brief.doc"));
}

// "&Neu erstellen" on a file page says why no program came up: a type the page does not name, or
// one no program is entered for.
TEST_F(ListPages, NewOnAFilePageSaysWhyNoProgramStarted) {
    WDTAPM* window = open(QStringLiteral("Texte"));
    ASSERT_NE(window, nullptr);
    auto* page = dynamic_cast<PM_TAB*>(window->ListPage(QStringLiteral("TEXTE")));
    ASSERT_NE(page, nullptr);
    const struct {
        const char* mask;
        const char* text;
    } cases[] = {
        {"*.*", "Bitte wählen Sie unter \"Dateityp\" den Typ der neuen Datei."},
        {"*.XYZ", "Für Dateien dieses Typs ist kein Programm eingetragen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        page->TYP(QString::fromLatin1(c.mask));
        ModalScript script;
        QTest::mouseClick(button(page, "PB_NEU"), Qt::LeftButton);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner.data(), page);
        EXPECT_EQ(boxes[0].caption, "Neue Datei erstellen");
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(names(page), QStringList());
    }
}

}  // namespace

// Both kinds of list page show the view stored for them, a click on a view button shows and
// stores that view, and the context menu's views show without storing. A stored value that
// names no button gives the drawing page the details and leaves a file page as it is.
TEST_F(ListPages, EveryListPageShowsItsStoredViewAndStoresAClickedOne) {
    using platform::gui::ListViewMode;
    const struct {
        const char* page;  // the page opened, also the value under Projektmanager\Ansicht
        const char* tab;   // the page's tab name
        const char* stored;
        const char* checked;
        ListViewMode mode;
    } cases[] = {
        {"Zeichnungen", "ZEICHNUNGEN", "RB_KLEIN", "RB_KLEIN", ListViewMode::SmallIcon},
        {"Zeichnungen", "ZEICHNUNGEN", "rb_liste", "RB_LISTE", ListViewMode::List},
        {"Zeichnungen", "ZEICHNUNGEN", "", "RB_DETAIL", ListViewMode::Report},
        {"Zeichnungen", "ZEICHNUNGEN", "RB_UNSINN", "RB_DETAIL", ListViewMode::Report},
        {"Texte", "TEXTE", "RB_LISTE", "RB_LISTE", ListViewMode::List},
        {"Texte", "TEXTE", "RB_DETAIL", "RB_DETAIL", ListViewMode::Report},
        {"Texte", "TEXTE", "rb_gross", "RB_GROSS", ListViewMode::Icon},
        {"Texte", "TEXTE", "RB_UNSINN", "RB_GROSS", ListViewMode::Icon},  // left as the case before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.stored);
        WDTAPM* window = open(QString::fromLatin1(c.page));
        ASSERT_NE(window, nullptr);
        auto* page = dynamic_cast<ProjectListPageBase*>(window->ListPage(QString::fromLatin1(c.tab)));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(RegistryWrite("CU", projektmanagerKey("Ansicht"), c.page, QString::fromLatin1(c.stored)));
        if (auto* drawings = dynamic_cast<TAB_ZEICHN*>(page))
            drawings->SHOW();
        else
            dynamic_cast<PM_TAB*>(page)->SHOW();
        EXPECT_TRUE(page->findChild<QRadioButton*>(c.checked)->isChecked());
        EXPECT_EQ(list(page)->ViewMode(), c.mode);
    }
    for (const char* name : {"Zeichnungen", "Texte"}) {
        SCOPED_TRACE(name);
        WDTAPM* window = open(QString::fromLatin1(name));
        ASSERT_NE(window, nullptr);
        auto* page = dynamic_cast<ProjectListPageBase*>(window->ListPage(QString::fromLatin1(name).toUpper()));
        ASSERT_NE(page, nullptr);
        clickRadio(page, "RB_KLEIN");
        EXPECT_EQ(list(page)->ViewMode(), ListViewMode::SmallIcon);
        EXPECT_EQ(RegistryReadString("CU", projektmanagerKey("Ansicht"), name), "RB_KLEIN");
        EXPECT_TRUE(page->InvokeMember(QStringLiteral("VIEWLIST")));
        EXPECT_EQ(list(page)->ViewMode(), ListViewMode::List);
        EXPECT_EQ(page->RBG_ANSICHT(), "3");
        EXPECT_EQ(RegistryReadString("CU", projektmanagerKey("Ansicht"), name), "RB_KLEIN");
    }
}

// Every choice a list page remembers is told when the user's settings cannot take it (another
// program holds the registry's file); the page shows the choice all the same.
TEST_F(ListPages, AChoiceTheSettingsCannotKeepIsTold) {
    drawing("Plan.dwg");
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/TEXTE/Brief.doc", "x"));
    const struct {
        const char* page;  // the page opened
        const char* tab;
        const char* setting;  // named in the box
        std::function<void(QWidget*)> choose;
        std::function<bool(QWidget*)> shown;  // the page shows the choice
    } cases[] = {
        {"Zeichnungen", "ZEICHNUNGEN", "Ansicht", [](QWidget* p) { clickRadio(p, "RB_KLEIN"); },
         [](QWidget* p) { return list(p)->ViewMode() == platform::gui::ListViewMode::SmallIcon; }},
        {"Zeichnungen", "ZEICHNUNGEN", "Voransicht",
         [](QWidget* p) { p->findChild<QCheckBox*>("CHKVORANSICHT")->click(); },
         [](QWidget* p) { return p->findChild<QCheckBox*>("CHKVORANSICHT")->isChecked(); }},
        {"Zeichnungen", "ZEICHNUNGEN", "Detailinfo", [](QWidget* p) { clickRadio(p, "RDBGESAMT"); },
         [](QWidget* p) { return p->findChild<QRadioButton*>("RDBGESAMT")->isChecked(); }},
        // last of the drawing page: the preview box is off for "*.DXF"
        {"Zeichnungen", "ZEICHNUNGEN", "Dateityp",
         [](QWidget* p) {
             auto* types = p->findChild<QComboBox*>("CB_TYP");
             types->setCurrentText("*.DXF");
             emit types->activated(types->currentIndex());
         },
         [](QWidget* p) { return names(p).isEmpty(); }},
        {"Texte", "TEXTE", "Ansicht", [](QWidget* p) { clickRadio(p, "RB_LISTE"); },
         [](QWidget* p) { return list(p)->ViewMode() == platform::gui::ListViewMode::List; }},
        {"Texte", "TEXTE", "Dateityp",
         [](QWidget* p) {
             dynamic_cast<PM_TAB*>(p)->TYP("*.XLS");
             auto* types = p->findChild<QComboBox*>("CB_TYP");
             emit types->activated(types->currentIndex());
         },
         [](QWidget* p) { return names(p).isEmpty(); }},
    };
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.setting);
        WDTAPM* window = open(QString::fromLatin1(c.page));
        ASSERT_NE(window, nullptr);
        QWidget* page = window->ListPage(QString::fromLatin1(c.tab))->Page();
        ASSERT_NE(page, nullptr);
        ModalScript script;
        QFile::remove(lock);
        ASSERT_TRUE(QDir().mkpath(lock));
        c.choose(page);
        ASSERT_TRUE(QDir().rmdir(lock));
        EXPECT_TRUE(c.shown(page));
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Projektmanager"));
        EXPECT_TRUE(boxes[0].text.startsWith(
            QStringLiteral("Die Einstellung \u201E") + QString::fromLatin1(c.setting) +
            QStringLiteral("\u201C konnte nicht gespeichert werden.\r\n\r\nDie Registrierungsdatei")))
            << boxes[0].text.toStdString();
    }
}

// The file type chosen by the user's key whose setting cannot be kept is told by a box, whose
// loop may serve the window's close: the type list is then inside its own signal, and Qt's code
// of the list after the signal must find it still there. It goes afterwards.
TEST_F(ListPages, ATypeListWhoseWindowClosesInsideItsSettingsBoxOutlivesItsSignal) {
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    const struct {
        const char* page;
        const char* tab;
    } cases[] = {{"Zeichnungen", "ZEICHNUNGEN"}, {"Texte", "TEXTE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        QPointer<WDTAPM> window = open(QString::fromLatin1(c.page));
        ASSERT_NE(window, nullptr);
        QWidget* page = window->ListPage(QString::fromLatin1(c.tab))->Page();
        auto* types = page->findChild<QComboBox*>("CB_TYP");
        ASSERT_NE(types, nullptr);
        ASSERT_GE(types->count(), 2);
        types->setCurrentIndex(0);
        const QPointer<QComboBox> seen(types);
        bool aliveInTheBox = false;
        ModalScript script;
        script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveInTheBox = !seen.isNull();
        }));
        QFile::remove(lock);
        ASSERT_TRUE(QDir().mkpath(lock));
        QTest::keyClick(types, Qt::Key_Down);
        ASSERT_TRUE(QDir().rmdir(lock));
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u) << "the setting was kept";
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(aliveInTheBox) << "the type list went with its window inside its own signal";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen.isNull()) << "the type list outlived its window";
    }
}

// A window closed while the page asks whether to delete a file (the box's loop serves the call
// that closes it) leaves the file where it is: the page that asked is gone.
TEST_F(ListPages, AFileIsNotDeletedWhenItsWindowClosedDuringTheQuestion) {
    drawing("Plan.dwg");
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/TEXTE/Brief.doc", "x"));
    const struct {
        const char* page;
        const char* tab;
        const char* file;
    } cases[] = {{"Zeichnungen", "ZEICHNUNGEN", "/P/CAD/Plan.dwg"}, {"Texte", "TEXTE", "/P/TEXTE/Brief.doc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        QPointer<WDTAPM> window = open(QString::fromLatin1(c.page));
        ASSERT_NE(window, nullptr);
        auto* page = dynamic_cast<ProjectListPageBase*>(window->ListPage(QString::fromLatin1(c.tab)));
        ASSERT_NE(page, nullptr);
        press(list(page), 0);
        ModalScript script;
        script.push(platform::gui::ModalAnswer::button(platform::gui::IDYES, [&] {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }));
        ASSERT_TRUE(page->InvokeMember(QStringLiteral("PB_LOESCHEN")));
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(QFileInfo::exists(root_ + c.file));
    }
}

// Files dropped on a page whose window closes while it asks about the first one: nothing more
// is copied, and nothing reaches the page that is gone.
TEST_F(ListPages, DroppedFilesStopWhenTheWindowClosedDuringAQuestion) {
    drawing("Plan.dwg");
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/TEXTE/Brief.doc", "alt"));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Plan.dwg", "neu"));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Brief.doc", "neu"));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Neu.dwg", "neu"));
    ASSERT_TRUE(testing_env::writeFile(root_ + "/import/Neu.doc", "neu"));
    const struct {
        const char* page;
        const char* tab;
        const char* existing;  // asked about first
        const char* next;      // would be copied unasked
        const char* into;
    } cases[] = {{"Zeichnungen", "ZEICHNUNGEN", "Plan.dwg", "Neu.dwg", "/P/CAD/"},
                 {"Texte", "TEXTE", "Brief.doc", "Neu.doc", "/P/TEXTE/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        QPointer<WDTAPM> window = open(QString::fromLatin1(c.page));
        ASSERT_NE(window, nullptr);
        QWidget* page = window->ListPage(QString::fromLatin1(c.tab))->Page();
        ASSERT_NE(page, nullptr);
        ModalScript script;
        script.push(platform::gui::ModalAnswer::button(platform::gui::IDYES, [&] {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }));
        QMimeData dropped;
        dropped.setUrls(
            {QUrl::fromLocalFile(root_ + "/import/" + c.existing), QUrl::fromLocalFile(root_ + "/import/" + c.next)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &drop);
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        EXPECT_TRUE(window.isNull());
        EXPECT_FALSE(QFileInfo::exists(root_ + c.into + c.next));
    }
}

// "&Neu erstellen" whose window closes while the new-drawing dialog is open (its loop serves
// the call that closes it): the dialog went with its window, as cancelled, and nothing is made.
TEST_F(ListPages, NewDrawingEndsWhenItsWindowClosedDuringTheDialog) {
    QPointer<WDTAPM> window = open(QStringLiteral("Zeichnungen"));
    ASSERT_NE(window, nullptr);
    auto* page = dynamic_cast<TAB_ZEICHN*>(window->ListPage(QStringLiteral("ZEICHNUNGEN")));
    ASSERT_NE(page, nullptr);
    ModalScript script;
    script.pushDialog([&](QDialog*) {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    ASSERT_TRUE(page->InvokeMember(QStringLiteral("PB_NEU")));
    EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(QDir(root_ + "/P/CAD").entryList(QDir::Files), QStringList());
}

// OK with a template that is not there warns first: a window closed from inside that warning
// takes the dialog along, and the dialog touches nothing of itself afterwards; no drawing is made.
TEST_F(ListPages, NewDrawingEndsWhenItsWindowClosedDuringTheMissingTemplatesWarning) {
    QPointer<WDTAPM> window = open(QStringLiteral("Zeichnungen"));
    ASSERT_NE(window, nullptr);
    auto* page = dynamic_cast<TAB_ZEICHN*>(window->ListPage(QStringLiteral("ZEICHNUNGEN")));
    ASSERT_NE(page, nullptr);
    ModalScript script;
    QPointer<QDialog> dialog;
    script.pushDialog([&](QDialog* d) {
        dialog = d;
        d->findChild<QLineEdit*>("SLE_PROTOTYP")->setText("C:\\FEHLT\\Vorlage.dwt");
        QTest::mouseClick(d->findChild<QPushButton*>("PB_OK"), Qt::LeftButton);
    });
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }));
    ASSERT_TRUE(page->InvokeMember(QStringLiteral("PB_NEU")));
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.contains("existiert nicht!"));
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(QDir(root_ + "/P/CAD").entryList(QDir::Files), QStringList());
}

// "&Bilanz" whose window closes while the balance window is made (a box of its opening serves
// the call that closes it): the balance opens and is listed by its drawing all the same.
TEST_F(ListPages, TheBalanceOpensWhenItsProjectWindowClosedMeanwhile) {
    drawing("Plan1.dwg");
    ASSERT_TRUE(testing_env::writeFile(root_ + "/P/SACHDAT/FL_PLAN1.DBF", "x"));
    QPointer<WDTAPM> window = open(QStringLiteral("Zeichnungen"));
    ASSERT_NE(window, nullptr);
    auto* page = dynamic_cast<TAB_ZEICHN*>(window->ListPage(QStringLiteral("ZEICHNUNGEN")));
    ASSERT_NE(page, nullptr);
    QPointer<QWidget> balance;
    setBalanceWindowOpener([&](QWidget* owner, const QString&) {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* w = new QWidget(owner, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(QStringLiteral("Bilanz"));
        balance = w;
        return w;
    });
    press(list(page), rowOf(page, "Plan1.dwg"));
    ASSERT_TRUE(button(page, "PBFLAECHE")->isEnabled());
    QTest::mouseClick(button(page, "PBFLAECHE"), Qt::LeftButton);
    EXPECT_TRUE(window.isNull());
    ASSERT_FALSE(balance.isNull());
    EXPECT_TRUE(balance->isVisible());
    EXPECT_EQ(balance->property(kWindowListDetailProperty).toString(), QStringLiteral("Plan1.dwg"));
}

// A note whose save is refused (its record held at another workstation) is told in a box, whose
// loop may serve a call that closes the window: what asked for the save (a switch of the note
// mode, a press in either list) then ends there.
TEST_F(ListPages, WhatSavesTheNoteEndsWhenTheWindowClosedDuringTheRefusedSave) {
    drawing("Plan.dwg");
    struct Case {
        const char* name;
        std::function<void(TAB_ZEICHN*)> act;
    } cases[] = {
        {"note mode", [](TAB_ZEICHN* p) { clickRadio(p, "RDBDETAIL"); }},
        {"drawing pressed", [](TAB_ZEICHN* p) { press(list(p), 0); }},
        {"note pressed", [](TAB_ZEICHN* p) { press(list(p, "LVDATUM"), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<WDTAPM> window = open(QStringLiteral("Zeichnungen"));
        ASSERT_NE(window, nullptr);
        auto* page = dynamic_cast<TAB_ZEICHN*>(window->ListPage(QStringLiteral("ZEICHNUNGEN")));
        ASSERT_NE(page, nullptr);
        page->CREATELISTVIEWITEMS();
        page->REFRESHDWGINFO();
        press(list(page), 0);
        press(list(page, "LVDATUM"), 0);
        auto* note = page->findChild<QPlainTextEdit*>("ZINFO");
        ASSERT_FALSE(note->isReadOnly());
        const auto h = page->Notes().history(7, "Plan.dwg");
        ASSERT_TRUE(h.generalNote.has_value());
        dbZeichn elsewhere;
        ASSERT_TRUE(elsewhere.RLock(*h.generalNote));
        note->setPlainText(QStringLiteral("nicht gespeichert"));
        ModalScript script;
        script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }));
        c.act(page);
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        elsewhere.Unlock(0);
    }
}
