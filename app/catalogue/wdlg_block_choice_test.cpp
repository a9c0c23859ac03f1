#include "app/catalogue/wdlg_block_choice.h"

#include "app/core/startup/globals.h"
#include "lib/dwg_thumbnail_control.h"
#include "lib/my_list_view.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QTest>

#include <gtest/gtest.h>

namespace marovelion {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

class DwgChoice : public ::testing::Test {
protected:
    void SetUp() override { savedDbk_ = gcDBKPath; }
    void TearDown() override { gcDBKPath = savedDbk_; }

    static void registerControl() {
        ASSERT_TRUE(platform::com::registerControlLibrary(QStringLiteral("dwgthumbnail.ocx")).ok());
    }
    // A directory with these drawing files (each with a preview); its Windows path.
    static QString directory(const QString& name, const QStringList& files) {
        const QString native = testing_env::freshDir(name);
        for (const QString& f : files)
            EXPECT_TRUE(testing_env::writeFile(native + "/" + f, acadsim::drawingFileBytes(f)));
        return platform::fs::windowsPath(native);
    }
    static QStringList names(const WDLGDWGCHOICE& d) {
        QStringList n;
        for (const auto& e : d.Files()) n << e.name;
        return n;
    }
    static QGroupBox* frame(QWidget* d, int n) { return d->findChild<QGroupBox*>(QStringLiteral("GRB%1").arg(n)); }
    static int visibleFrame(QWidget* d) {
        int shown = 0;
        for (int n = 1; n <= 9; ++n)
            if (!frame(d, n)->isHidden()) shown = shown ? -1 : n;
        return shown;  // -1: more than one
    }
    static MyListView* list(QWidget* d) { return d->findChild<MyListView*>("LVDWG"); }
    static QScrollBar* scroll(QWidget* d) { return d->findChild<QScrollBar*>("VSCDWG"); }
    static DwgThumbnailControl* thumb(QWidget* d, int n) {
        return d->findChild<QWidget*>(QStringLiteral("OCXDWG%1").arg(n))->findChild<DwgThumbnailControl*>();
    }

private:
    QString savedDbk_;
};

TEST_F(DwgChoice, ListsEveryDrawingOfTheDirectoriesSortedAndShowsTheFirstNine) {
    registerControl();
    const QString a = directory("a", {"Zaun.dwg", "haus.DWG", "Baum1.dwg", "notes.txt"});
    const QString b = directory("b", {"Haus.dwg", "Ampel.dwg"});
    WDLGDWGCHOICE dlg(nullptr, {a, b, "Z:\\NIRGENDS\\DA"});
    EXPECT_EQ(dlg.windowTitle(), "Datei für Block wählen...");
    const QStringList sorted = names(dlg);
    ASSERT_EQ(sorted.size(), 5);
    EXPECT_EQ(sorted.mid(0, 2), QStringList({"Ampel.dwg", "Baum1.dwg"}));
    EXPECT_EQ(QSet<QString>(sorted.begin() + 2, sorted.begin() + 4), QSet<QString>({"haus.DWG", "Haus.dwg"}));
    EXPECT_EQ(sorted[4], "Zaun.dwg");
    ASSERT_EQ(list(&dlg)->ItemCount(), 5);
    EXPECT_EQ(list(&dlg)->Item(0)->GetValue(list(&dlg), "Pfad").toString(), b);
    EXPECT_EQ(list(&dlg)->Item(4)->GetValue(list(&dlg), "Nummer").toInt(), 5);

    EXPECT_EQ(dlg.ThumbnailFile(1), b + "\\Ampel.dwg");
    EXPECT_EQ(thumb(&dlg, 1)->showing(), DwgThumbnailControl::Showing::Preview);
    EXPECT_FALSE(thumb(&dlg, 1)->NoMagnify());
    EXPECT_TRUE(thumb(&dlg, 4)->NoMagnify());
    EXPECT_EQ(dlg.ThumbnailFile(5), a + "\\Zaun.dwg");
    for (int n = 6; n <= 9; ++n) {
        EXPECT_EQ(dlg.ThumbnailFile(n), "") << n;
        EXPECT_EQ(thumb(&dlg, n)->showing(), DwgThumbnailControl::Showing::Blank) << n;
    }
    // The first file is chosen and framed; OK at once gives it as a block name.
    EXPECT_EQ(visibleFrame(&dlg), 1);
    EXPECT_EQ(list(&dlg)->currentItem(), list(&dlg)->Item(0));
    ModalScript script;
    script.pushDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBOK"), Qt::LeftButton); });
    EXPECT_EQ(dlg.Show(), 1);
    EXPECT_EQ(dlg.DWG(), "AMPEL");
}

TEST_F(DwgChoice, ScrollingMovesTheGridAndKeepsTheChoice) {
    registerControl();
    QStringList files;
    for (int i = 1; i <= 12; ++i) files << QStringLiteral("B%1.dwg").arg(i, 2, 10, QLatin1Char('0'));
    WDLGDWGCHOICE dlg(nullptr, {directory("v", files)});
    EXPECT_EQ(scroll(&dlg)->minimum(), 1);
    EXPECT_EQ(scroll(&dlg)->maximum(), 12);
    EXPECT_EQ(scroll(&dlg)->pageStep(), 9);
    EXPECT_EQ(scroll(&dlg)->singleStep(), 1);
    const QString chosen = dlg.Chosen();
    struct Case {
        int position;
        QString first, ninth;
    } cases[] = {{3, "B03.dwg", "B11.dwg"}, {4, "B04.dwg", "B12.dwg"}, {12, "B12.dwg", ""}, {1, "B01.dwg", "B09.dwg"}};
    for (const Case& c : cases) {
        scroll(&dlg)->setValue(c.position);
        EXPECT_TRUE(dlg.ThumbnailFile(1).endsWith(c.first)) << c.position;
        EXPECT_EQ(dlg.ThumbnailFile(9).section('\\', -1), c.ninth) << c.position;
        EXPECT_EQ(dlg.Chosen(), chosen);
        EXPECT_EQ(visibleFrame(&dlg), 1);
    }
    scroll(&dlg)->setValue(12);
    EXPECT_EQ(dlg.ThumbnailFile(2), "");
}

TEST_F(DwgChoice, AListPressChoosesTheRowAndStartsTheGridWithIt) {
    registerControl();
    WDLGDWGCHOICE dlg(nullptr, {directory("l", {"A.dwg", "Haus.Dwg", "K.dwg"})});
    MyListView* lv = list(&dlg);
    dlg.show();
    QTest::mouseClick(thumb(&dlg, 3), Qt::LeftButton);
    EXPECT_EQ(visibleFrame(&dlg), 3);
    const QRect row = lv->visualItemRect(lv->Item(1));
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(dlg.Chosen(), "Haus.Dwg");
    EXPECT_EQ(scroll(&dlg)->value(), 2);
    EXPECT_TRUE(dlg.ThumbnailFile(1).endsWith("\\Haus.Dwg"));
    EXPECT_EQ(visibleFrame(&dlg), 1);
    EXPECT_EQ(dlg.DWG(), "HAUS");
}

TEST_F(DwgChoice, ThumbnailClicksChooseDoubleClicksEndAndBlankSlotsChooseNothing) {
    registerControl();
    const QString dir = directory("t", {"A.DWGX.DWG", "b.dwg"});
    {
        WDLGDWGCHOICE dlg(nullptr, {dir});
        dlg.show();
        QTest::mouseClick(thumb(&dlg, 5), Qt::LeftButton);  // a blank slot
        EXPECT_EQ(visibleFrame(&dlg), 5);
        EXPECT_EQ(dlg.Chosen(), "");
        EXPECT_TRUE(list(&dlg)->selectedItems().isEmpty());
        QTest::mouseClick(thumb(&dlg, 1), Qt::LeftButton);
        EXPECT_EQ(dlg.Chosen(), dir + "\\A.DWGX.DWG");
        EXPECT_EQ(list(&dlg)->selectedItems().value(0), list(&dlg)->Item(0));
        EXPECT_EQ(dlg.DWG(), "A.DWGX");  // only the extension goes
        EXPECT_EQ(dlg.Chosen(), "A.DWGX.DWG");
    }
    struct Case {
        const char* what;
        std::function<void(QDialog*)> drive;
        int result;
        QString block;
    } cases[] = {
        {"double click", [](QDialog* d) { QTest::mouseDClick(thumb(d, 2), Qt::LeftButton); }, 1, "B"},
        {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 2, ""},
        {"Abbrechen", [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBABBRUCH"), Qt::LeftButton); }, 2,
         ""},
    };
    for (const Case& c : cases) {
        WDLGDWGCHOICE dlg(nullptr, {dir});
        ModalScript script;
        script.pushDialog(c.drive);
        EXPECT_EQ(dlg.Show(), c.result) << c.what;
        EXPECT_EQ(dlg.DWG(), c.block) << c.what;
    }
}

TEST_F(DwgChoice, NoDrawingsGiveABlankGridAndAnEmptyChoice) {
    registerControl();
    WDLGDWGCHOICE dlg(nullptr, {directory("leer", {}), "Z:\\NIRGENDS"});
    EXPECT_EQ(list(&dlg)->ItemCount(), 0);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(thumb(&dlg, n)->showing(), DwgThumbnailControl::Showing::Blank);
    EXPECT_EQ(visibleFrame(&dlg), 1);
    EXPECT_EQ(dlg.DWG(), "");
}

TEST_F(DwgChoice, TheFirstOpeningRegistersTheControlAndEndsWithoutChoice) {
    (void)platform::com::unregisterControlLibrary(QStringLiteral("dwgthumbnail.ocx"));
    const QString dir = directory("d", {"A.dwg"});
    ModalScript script;
    WDLGDWGCHOICE first(nullptr, {dir});
    EXPECT_TRUE(first.EndedAtOnce());
    EXPECT_EQ(first.Show(), 2);
    EXPECT_EQ(first.DWG(), "");
    EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());      // never shown
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());  // the retry worked: no warning
    WDLGDWGCHOICE next(nullptr, {dir});
    EXPECT_FALSE(next.EndedAtOnce());
    EXPECT_EQ(next.ThumbnailFile(1), dir + "\\A.dwg");
}

}  // namespace
}  // namespace marovelion
