#include "lib/select_dir.h"

#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace platform::gui;

namespace {

class SelectDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing_env::scratchDir() + "/laufwerk_c";
        for (const char* d : {"Daten/Projekte/Alt", "Daten/Leer", "Bilder"}) QDir().mkpath(root_ + "/" + d);
        QFile f(root_ + "/datei.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        qputenv("KORVALIN_DRIVES", QFile::encodeName("C=" + root_));
        platform::fs::reloadDriveMap();
    }
    void TearDown() override {
        qunsetenv("KORVALIN_DRIVES");
        platform::fs::reloadDriveMap();
    }
    static QStringList children(QTreeWidgetItem* item) {
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
        return out;
    }
    QString root_;
};

}  // namespace

TEST_F(SelectDirTest, ListsTheMappedDrivesInLetterOrderAndOpensTheStartDrive) {
    SelectDir d;
    ASSERT_EQ(d.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(d.Tree()->topLevelItem(0)->text(0), "C:\\");
    EXPECT_EQ(d.Tree()->topLevelItem(1)->text(0), "Z:\\");
    QTreeWidgetItem* c = d.Tree()->GetItem("C:\\");
    EXPECT_TRUE(c->isExpanded());
    EXPECT_EQ(children(c), (QStringList{"Bilder", "Daten"}));  // sorted, no plain files
    EXPECT_EQ(d.DirName(), "C:\\");
    // Only directories with sub-directories get an expand button.
    EXPECT_EQ(d.Tree()->GetItem("C:\\DATEN\\")->childCount(), 1);
    EXPECT_EQ(d.Tree()->GetItem("C:\\BILDER\\")->childCount(), 0);
    // The drive that is still closed shows its button too.
    EXPECT_EQ(d.Tree()->GetItem("Z:\\")->childCount(), 1);
}

TEST_F(SelectDirTest, HiddenFoldersStayOutAndGiveNoExpandButton) {
    for (const char* d : {".git/objects", "Bilder/.cache", "Daten/Leer/.versteckt"}) QDir().mkpath(root_ + "/" + d);
    SelectDir d;
    QTreeWidgetItem* c = d.Tree()->GetItem("C:\\");
    EXPECT_EQ(children(c), (QStringList{"Bilder", "Daten"}));
    EXPECT_EQ(d.Tree()->GetItem("C:\\.GIT\\"), nullptr);
    // A folder whose only sub-folders are hidden has nothing to open.
    EXPECT_EQ(d.Tree()->GetItem("C:\\BILDER\\")->childCount(), 0);
    d.Tree()->Expand("C:\\DATEN\\");
    EXPECT_EQ(d.Tree()->GetItem("C:\\DATEN\\LEER\\")->childCount(), 0);
}

// A folder name with a backslash in it, which this machine allows, would name another folder as
// a Windows path: "Daten\Leer" beside "Daten" is C:\DATEN\LEER\, a folder of another place.
TEST_F(SelectDirTest, AFolderWhoseNameHoldsABackslashStaysOut) {
    for (const char* d : {"Daten\\Leer", "Bilder/x\\y"}) ASSERT_TRUE(QDir().mkpath(root_ + "/" + d));
    SelectDir d;
    QTreeWidgetItem* c = d.Tree()->GetItem("C:\\");
    EXPECT_EQ(children(c), (QStringList{"Bilder", "Daten"}));
    EXPECT_EQ(d.Tree()->GetItem("C:\\BILDER\\")->childCount(), 0) << "nothing to open";
    d.Tree()->Expand("C:\\DATEN\\");
    EXPECT_EQ(children(d.Tree()->GetItem("C:\\DATEN\\")), (QStringList{"Leer", "Projekte"}));
}

TEST_F(SelectDirTest, TurboGivesEveryDirectoryAnExpandButton) {
    SelectDir d(nullptr, {}, "Z:\\");
    d.Turbo(true);
    d.Tree()->Expand("C:\\");
    EXPECT_EQ(d.Tree()->GetItem("C:\\BILDER\\")->childCount(), 1);
    d.Tree()->Expand("C:\\BILDER\\");
    EXPECT_EQ(d.Tree()->GetItem("C:\\BILDER\\")->childCount(), 0);  // turned out empty
}

TEST_F(SelectDirTest, ABranchIsReadOnce) {
    SelectDir d;
    const int before = d.ListingsRead();
    d.Tree()->Expand("C:\\DATEN\\");
    EXPECT_EQ(d.ListingsRead(), before + 1);
    d.Tree()->collapseItem(d.Tree()->GetItem("C:\\DATEN\\"));
    d.Tree()->Expand("C:\\DATEN\\");
    EXPECT_EQ(d.ListingsRead(), before + 1);
}

TEST_F(SelectDirTest, TheTreeFollowsATypedPath) {
    ModalScript script;
    SelectDir d(nullptr, {}, "Z:\\");
    script.pushDialog([&](QDialog* dlg) {
        d.Edit()->clear();
        QTest::keyClicks(d.Edit(), "c:\\");
        EXPECT_EQ(d.Edit()->text(), "C:\\");
        EXPECT_EQ(d.Edit()->cursorPosition(), 3);
        QTest::keyClicks(d.Edit(), "daten\\projekte\\");
        EXPECT_EQ(d.Edit()->text(), "C:\\DATEN\\PROJEKTE\\");
        ASSERT_NE(d.Tree()->SelectedItem(), nullptr);
        EXPECT_EQ(d.Tree()->SelectedItem()->text(0), "Projekte");
        EXPECT_TRUE(d.Tree()->GetItem("C:\\DATEN\\")->isExpanded());
        QTest::keyClicks(d.Edit(), "nichtda\\");  // names no item: stays as typed
        EXPECT_EQ(d.Edit()->text(), "C:\\DATEN\\PROJEKTE\\nichtda\\");
        QTest::keyClick(d.Edit(), Qt::Key_Backspace);
        for (int i = 0; i < 7; ++i) QTest::keyClick(d.Edit(), Qt::Key_Backspace);
        QTest::mouseClick(dlg->findChild<QPushButton*>("PBOK"), Qt::LeftButton);
    });
    EXPECT_EQ(d.Show(), 1);
    EXPECT_EQ(d.DirName(), "C:\\DATEN\\PROJEKTE\\");
}

// A folder dropped on the edit shows as a directory with one backslash, the drive's root too.
TEST_F(SelectDirTest, ADroppedFolderShowsWithOneTrailingBackslash) {
    struct Dropping : SelectDir {
        using SelectDir::Drop;
    } d;
    const struct {
        const char* dropped;
        const char* shown;
    } cases[] = {{"C:\\DATEN", "C:\\DATEN\\"}, {"C:\\DATEN\\", "C:\\DATEN\\"}, {"C:\\", "C:\\"}};
    for (const auto& c : cases) {
        d.Drop(QString::fromLatin1(c.dropped));
        EXPECT_EQ(d.Edit()->text(), QString::fromLatin1(c.shown)) << c.dropped;
    }
}

// A dropped folder whose name holds a backslash has no Windows path: as one, "Daten\Leer" beside
// "Daten" would be C:\DATEN\LEER\, another folder, which the picker would then answer. The drop
// is not taken and the edit keeps what it showed.
TEST_F(SelectDirTest, AFolderDroppedWhoseNameHoldsABackslashIsNotTaken) {
    ASSERT_TRUE(QDir().mkpath(root_ + "/Daten\\Leer"));
    SelectDir d;
    const QString before = d.Edit()->text();
    const auto drop = [&](const QString& native) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(native)});
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d.Edit(), &enter);
        QDropEvent event(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d.Edit(), &event);
    };
    drop(root_ + "/Daten\\Leer");
    EXPECT_EQ(d.Edit()->text(), before);
    EXPECT_EQ(d.DirName(), before);
    // A folder of a plain name is taken as before.
    drop(root_ + "/Bilder");
    EXPECT_EQ(d.DirName(), "C:\\BILDER\\");
}

TEST_F(SelectDirTest, CancelGivesTheEmptyName) {
    ModalScript script;
    SelectDir d;
    script.pushDialog(
        [](QDialog* dlg) { QTest::mouseClick(dlg->findChild<QPushButton*>("PBCANCEL"), Qt::LeftButton); });
    EXPECT_EQ(d.Show(), 0);
    EXPECT_EQ(d.DirName(), "");
}

TEST_F(SelectDirTest, ResizingKeepsEditTreeAndButtonsInTheirPlaces) {
    SelectDir d;
    d.show();
    const QRect edit = d.Edit()->geometry();
    const QRect tree = d.Tree()->geometry();
    auto* ok = d.findChild<QPushButton*>("PBOK");
    auto* cancel = d.findChild<QPushButton*>("PBCANCEL");
    EXPECT_GT(ok->x(), cancel->x());  // OK at the lower right, Cancel at the lower left
    const QSize before = d.size();
    d.resize(d.width() + 40, d.height() + 30);
    ASSERT_EQ(d.size(), before + QSize(40, 30));
    EXPECT_EQ(d.Edit()->width(), edit.width() + 40);
    EXPECT_EQ(d.Edit()->pos(), edit.topLeft());
    EXPECT_EQ(d.Tree()->size(), tree.size() + QSize(40, 30));
    EXPECT_EQ(d.Tree()->y(), tree.y());
    // W is the edit's width + 24; the OK button ends 12 pixels short of W.
    const int W = d.Edit()->width() + 24;
    EXPECT_EQ(ok->geometry().right(), W - 12 - 1);
    EXPECT_EQ(ok->geometry().bottom(), d.height() - 2);
    EXPECT_EQ(cancel->x(), 9);
}
