/*
 * Checks the progress dialog of the object database update, first by itself and then as an update
 * run brings it up. The first test drives the setters directly and reads the labels and bars back
 * through their object names. The other two put a marker file into a fresh data directory and call
 * the update without a progress object, so that it has to use its own dialog. They judge the run
 * by the files it leaves and by the top-level windows still visible. In the last test a second
 * claim in the same process plays the other workstation.
 */
#include "app/core/startup/wdlg_update_objekt_dbs.h"

#include "app/catalogue/object_db_update.h"
#include "app/catalogue/update_marker_claim.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/gui/modal_seam.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <memory>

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
    // findChild gives null when the name or the widget type does not match, so the test has to
    // stop here before the pointers are used.
    ASSERT_TRUE(fileLabel && fileBar && recordLabel && recordBar);
    EXPECT_EQ(fileLabel->text(), QStringLiteral("Bearbeite Profil:"));
    EXPECT_EQ(recordLabel->text(), QStringLiteral("Bearbeite Objekt:"));
    EXPECT_EQ(platform::gui::controlId(recordBar), 103);
    EXPECT_EQ(fileBar->minimum(), 1);
    EXPECT_EQ(fileBar->maximum(), 100);

    // Each call replaces the whole label text, so the opening "Bearbeite Profil:" does not stay in
    // front of the name.
    dialog.DATEI(QStringLiteral("Standard"));
    dialog.SATZ(QStringLiteral("Reine Wohngebiete (WR)"));
    EXPECT_EQ(fileLabel->text(), QStringLiteral("Ich bearbeite das Profil: Standard"));
    EXPECT_EQ(recordLabel->text(), QStringLiteral("Ich bearbeite das Objekt: Reine Wohngebiete (WR)"));

    // The starting value is read instead of assumed, since a bar that was never set need not stand
    // at its minimum.
    const int before = fileBar->value();
    EXPECT_TRUE(dialog.UPDATEBARDATEI(1));  // no total yet: unchanged
    EXPECT_EQ(fileBar->value(), before);
    // Each bar has its own total and shows whole percent, cut and not rounded: 2 of 3 files gives
    // 66, 150 of 200 records gives 75.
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
    // Only a visible dialog counts as left over; a hidden one would pass.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<wdlgUpdateObjektDBs*>(w) && w->isVisible());
}

// Another workstation updates the profiles: the start that waits for it shows so in the dialog
// and keeps serving its events meanwhile (the dialog repaints, a timer of the program runs),
// and when the other lets go of the marker it runs the update it finds still to do.
TEST(UpdateDialog, AWaitForAnotherWorkstationIsShownAndServesItsEvents) {
    marovelion::testing::DataDirFixture data;
    platform::Status s = data.create();
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    s = data.buildTables({}, {"KVNT", "KV_CODE", "OBJPROF", "KVNT0000"});
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    const QString dir = data.dataDir();
    QFile marker(dir + QStringLiteral("/UPDATE.INI"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The claim must be held before the update starts, or there would be nothing to wait for. The
    // pointer lets the timer below release it in the middle of the call.
    auto other = std::make_unique<UpdateMarkerClaim>(WorkDir() + QStringLiteral("UPDATE.INI"));
    ASSERT_EQ(other->state(), UpdateMarkerClaim::State::Held);

    bool served = false;
    QString shown;
    // A zero timer fires only when events are processed, and nothing here does so before the
    // update call. It can therefore run only if the waiting update serves events, and it reads the
    // label before the release, while the waiting text still stands.
    QTimer::singleShot(0, [&] {
        served = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<wdlgUpdateObjektDBs*>(w); dialog && dialog->isVisible())
                shown = dialog->findChild<QLabel*>(QStringLiteral("FTDATEI"))->text();
        other.reset();  // the other workstation is done, and left the marker (a profile waits)
    });
    // Must exist before the call, so that a message box raised by the run is recorded in it.
    platform::gui::ModalScript script;
    CHKUPDATEOBJEKTDBS();
    EXPECT_TRUE(served) << "no event was served while the start waited";
    EXPECT_EQ(shown, QStringLiteral("Ein anderer Arbeitsplatz aktualisiert die Objektprofile, ich warte..."));
    EXPECT_TRUE(script.requests().empty());
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/UPDATE.INI")));
    // The released claim wrote no REORG.TXT, so the file shows that this start ran the update
    // itself after the wait.
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/REORG.TXT")));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<wdlgUpdateObjektDBs*>(w) && w->isVisible());
}

}  // namespace
