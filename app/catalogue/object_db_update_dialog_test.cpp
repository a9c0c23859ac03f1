#include "app/core/startup/wdlg_update_objekt_dbs.h"

#include "app/catalogue/object_db_update.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

TEST(UpdateDialog, LayoutTextsAndBars) {
    wdlgUpdateObjektDBs dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ich aktualisiere die Objektprofile..."));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    // The controls by their names in the layout.
    auto* fileLabel = dialog.findChild<QLabel*>(QStringLiteral("FTDATEI"));
    auto* fileBar = dialog.findChild<QProgressBar*>(QStringLiteral("BARDATEI"));
    auto* recordLabel = dialog.findChild<QLabel*>(QStringLiteral("FTSATZ"));
    auto* recordBar = dialog.findChild<QProgressBar*>(QStringLiteral("BARSATZ"));
    ASSERT_TRUE(fileLabel && fileBar && recordLabel && recordBar);
    EXPECT_EQ(fileLabel->text(), QStringLiteral("Bearbeite Profil:"));
    EXPECT_EQ(recordLabel->text(), QStringLiteral("Bearbeite Objekt:"));
    EXPECT_EQ(platform::gui::controlId(recordBar), 103);
    EXPECT_EQ(fileBar->minimum(), 1);
    EXPECT_EQ(fileBar->maximum(), 100);

    dialog.DATEI(QStringLiteral("Standard"));
    dialog.SATZ(QStringLiteral("Reine Wohngebiete (WR)"));
    EXPECT_EQ(fileLabel->text(), QStringLiteral("Ich bearbeite das Profil: Standard"));
    EXPECT_EQ(recordLabel->text(), QStringLiteral("Ich bearbeite das Objekt: Reine Wohngebiete (WR)"));

    const int before = fileBar->value();
    EXPECT_TRUE(dialog.UPDATEBARDATEI(1));  // no total yet: unchanged
    EXPECT_EQ(fileBar->value(), before);
    dialog.ANZAHLDATEIEN(3);
    dialog.ANZAHLSAETZE(200);
    EXPECT_TRUE(dialog.UPDATEBARDATEI(2));
    EXPECT_EQ(fileBar->value(), 66);
    EXPECT_TRUE(dialog.UPDATEBARSATZ(150));
    EXPECT_EQ(recordBar->value(), 75);
}

TEST(UpdateDialog, TheUpdateShowsAndClosesItsDialog) {
    marovelion::testing::DataDirFixture data;
    platform::Status s = data.create();
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    s = data.buildTables({}, {"KVNT", "KV_CODE", "OBJPROF", "KVNT0000"});
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    const QString dir = data.dataDir();
    QFile marker(dir + QStringLiteral("/UPDATE.INI"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    CHKUPDATEOBJEKTDBS();
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/UPDATE.INI")));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<wdlgUpdateObjektDBs*>(w) && w->isVisible());
}

}  // namespace
