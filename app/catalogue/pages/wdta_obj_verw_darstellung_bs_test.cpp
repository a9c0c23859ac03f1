// The wide/narrow page (BS): its halves by the versions that are BS, the block thumbnails from
// the support path and the block and line-type choices.
#include "app/catalogue/pages/wdta_obj_verw_darstellung_bs.h"

#include "app/catalogue/pages/page_test_support.h"

#include "lib/dwg_thumbnail_control.h"
#include "lib/wdlg_auswahl.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace marovelion;
using namespace marovelion::page_testing;

namespace {

// The column order must match the order of the values between the bars in kRows.
const QString kColumns = QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE|RS_BLK|RS_BLK_F|BS_LIN_SW|BS_LIN_F");
// FLAECHE is 1 for an area, 2 for a line and 3 for a point; the group leaves it empty. The line,
// the point and the FL_FL area also carry a block and a line type, so a half that went by filled
// fields instead of the version would be caught.
const QStringList kRows = {
    "01000|Gruppe||||||",
    "01110|BS sw|1|BS_FL|BREIT   |SCHMAL|DASHED|",
    "01120|BS farbig|1|FL_BS||FEHLT||DOT",
    "01130|BS beide|1|BS_BS|BREIT|BREIT|DASHED|DOT",
    "01140|Fläche|1|FL_FL|BREIT||DASHED|",
    "01150|Linie|2|MARKI|BREIT||DASHED|",
    "01160|Punkt|3|PUNKT|BREIT||DASHED|",
};

// These are the control names given in the page's constructor; a control renamed there must be
// renamed here too.
const char* const kSw[] = {"GRBSW", "FTBREITSW",   "RS_BLK",    "PBSUCHESW",
                           "OCXSW", "FTSCHMAL_SW", "BS_LIN_SW", "PBSUCHELTP_SW"};
const char* const kF[] = {"GRBF", "FTBREITF", "RS_BLK_F", "PBSUCHEF", "OCXF", "FTSCHMAL_F", "BS_LIN_F", "PBSUCHELTP_F"};

class WideNarrowPage : public PageFixture {
protected:
    void SetUp() override {
        // Registered before the window opens, so the page's constructor does not have to do it.
        // Otherwise it would start with disabled holders and no colour preview.
        ASSERT_TRUE(registerDwgThumbnailControl().ok());
        // Directory A stays empty and B holds the only drawing, so a block is found only if the
        // search goes on past the first entry of the path.
        const QString a = testing_env::freshDir(QStringLiteral("A"));
        const QString b = testing_env::freshDir(QStringLiteral("B"));
        ASSERT_TRUE(testing_env::writeFile(b + "/BREIT.DWG", acadsim::drawingFileBytes("BREIT.DWG")));
        second = platform::fs::windowsPath(b);
        // Set before the window opens, since loading a record looks for drawings along this path.
        supportPath = platform::fs::windowsPath(a) + ";" + second;
        open(QStringLiteral("BS"), kColumns, kRows);
        page = qobject_cast<wdtaObjVerwDarstellungBS*>(window->Page(8));
        // The cast gives null if another page sits at this position; the test then stops here
        // instead of using the pointer.
        ASSERT_NE(page, nullptr);
    }
    wdtaObjVerwDarstellungBS* page = nullptr;
    QString second;
};

// The records follow one another in the same window, so halves are switched on, off and on again:
// 01130 comes back after four records with both halves off. The tab picture is 2 when at least one
// half applies and 1 otherwise.
TEST_F(WideNarrowPage, AHalfAppliesWhileItsVersionOfAnAreaIsBS) {
    const struct {
        const char* code;
        bool sw, f;
        int image;
    } cases[] = {
        {"01110", true, false, 2},  {"01120", false, true, 2},  {"01130", true, true, 2},   {"01140", false, false, 1},
        {"01150", false, false, 1}, {"01160", false, false, 1}, {"01000", false, false, 1}, {"01130", true, true, 2},
    };
    for (const auto& c : cases) {
        select(QString::fromLatin1(c.code));
        for (const char* n : kSw) EXPECT_EQ(enabled(QString::fromLatin1(n)), c.sw) << c.code << " " << n;
        for (const char* n : kF) EXPECT_EQ(enabled(QString::fromLatin1(n)), c.f) << c.code << " " << n;
        EXPECT_EQ(tabImage("BS"), c.image) << c.code;
    }
    // The dummy check box belongs to neither half, so no control check may have shown or enabled
    // it.
    EXPECT_TRUE(control<QWidget>("CHKDUMMY")->isHidden());
    EXPECT_FALSE(enabled("CHKDUMMY"));
}

TEST_F(WideNarrowPage, PreviewsFindTheBlockWithoutItsTrailingBlanks) {
    select(QStringLiteral("01110"));
    EXPECT_EQ(page->previewSW()->DwgFileName(), second + "\\BREIT.DWG");
    EXPECT_EQ(page->previewF()->DwgFileName(), QString());  // SCHMAL is on no directory
    // The b/w name is empty here and FEHLT has no drawing. The b/w check also proves that BREIT
    // from the record before is gone.
    select(QStringLiteral("01120"));
    EXPECT_EQ(page->previewSW()->DwgFileName(), QString());  // empty name
    EXPECT_EQ(page->previewF()->DwgFileName(), QString());
    // Typing does not refresh the preview; the next load does.
    type(QStringLiteral("RS_BLK_F"), QStringLiteral("BREIT"));
    EXPECT_EQ(fieldTrim("RS_BLK_F"), QStringLiteral("BREIT"));
    EXPECT_EQ(page->previewF()->DwgFileName(), QString());
    // Notifying the current page loads it again, which is what draws the typed name.
    window->NOTIFYCURRENTPAGE();
    EXPECT_EQ(page->previewF()->DwgFileName(), second + "\\BREIT.DWG");
}

TEST_F(WideNarrowPage, BlockChoiceWritesTheFieldOfItsHalfAndACancelNothing) {
    select(QStringLiteral("01120"));
    const struct {
        const char* button;
        const char* answer;
        const char* field;
        const char* expected;
    } cases[] = {{"PBSUCHEF", "PBABBRUCH", "RS_BLK_F", "FEHLT"}, {"PBSUCHEF", "PBOK", "RS_BLK_F", "BREIT"}};
    // The cancel runs first, while the field still holds FEHLT; after the OK it could not be told
    // whether a cancel had written anything.
    for (const auto& c : cases) {
        // The answer has to be queued before the click, because the click returns only when the
        // modal dialog has ended.
        platform::gui::ModalScript script;
        const char* button = c.answer;
        script.pushDialog([button](QDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        });
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(fieldTrim(c.field), QString::fromLatin1(c.expected)) << c.answer;
    }
    // The edit, the record field and the thumbnail must all follow a choice, unlike typing, which
    // leaves the thumbnail alone.
    EXPECT_EQ(control<QLineEdit>("RS_BLK_F")->text(), QStringLiteral("BREIT"));
    EXPECT_EQ(page->previewF()->DwgFileName(), second + "\\BREIT.DWG");
}

// The cases build on each other: DASHED must survive the cancel and the "X" before BORDER replaces
// it.
TEST_F(WideNarrowPage, LineTypeChoiceIgnoresCancelAndSingleCharacters) {
    select(QStringLiteral("01130"));
    const struct {
        const char* button;
        const char* answer;  // "" cancels
        const char* field;
        const char* expected;
    } cases[] = {
        {"PBSUCHELTP_SW", "", "BS_LIN_SW", "DASHED"},
        {"PBSUCHELTP_SW", "X", "BS_LIN_SW", "DASHED"},
        {"PBSUCHELTP_SW", "BORDER", "BS_LIN_SW", "BORDER"},
        {"PBSUCHELTP_F", "CENTER2", "BS_LIN_F", "CENTER2"},
    };
    for (const auto& c : cases) {
        platform::gui::ModalScript script;
        QString title;
        const QString answer = QString::fromLatin1(c.answer);
        script.pushDialog([&title, answer](QDialog* dlg) {
            auto* d = dynamic_cast<wdlgAuswahl*>(dlg);
            ASSERT_NE(d, nullptr);
            title = d->windowTitle();
            if (answer.isEmpty()) {
                d->PBAbbruch();
                return;
            }
            // The list is replaced by the one answer, so the test does not depend on the line
            // types the state offers and can present a single character.
            d->List()->clear();
            d->List()->addItem(answer);
            d->List()->setCurrentRow(0);
            d->PBOk();
        });
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(title, QStringLiteral("Linientyp wählen...")) << c.answer;
        EXPECT_EQ(fieldTrim(c.field), QString::fromLatin1(c.expected)) << c.button << " " << c.answer;
    }
    EXPECT_EQ(control<QLineEdit>("BS_LIN_F")->text(), QStringLiteral("CENTER2"));
}

TEST_F(WideNarrowPage, Screenshot) {
    // A record with both halves active, so the picture shows all the controls enabled.
    select(QStringLiteral("01130"));
    screenshot(QStringLiteral("catalogue_page_wide_narrow"));
    EXPECT_EQ(tabImage("BS"), 2);
}

}  // namespace

// A choice's loop may serve a close of the catalogue window (a client's CLOSE, the program's
// end), which takes the choice along: the page goes without a second free, and nothing is asked
// after it.
TEST_F(WideNarrowPage, AChoiceEndsWhenTheWindowClosedWhileItWasOpen) {
    // Each code is a record for which the button's half is enabled; a click on a disabled button
    // would open no dialog.
    const struct {
        const char* button;
        const char* code;
    } cases[] = {{"PBSUCHELTP_SW", "01130"}, {"PBSUCHEF", "01120"}};
    for (const auto& [button, code] : cases) {
        // The case before destroyed the window. The fixture's page pointer still refers to that
        // window's page, so it must not be used in this test.
        if (!window) open(QStringLiteral("BS"), kColumns, kRows);
        select(QString::fromLatin1(code));
        platform::gui::ModalScript script;
        // Destroys the window and its page while the page's click handler is still running.
        script.pushDialog([this](QDialog*) { window.reset(); });
        click(QString::fromLatin1(button));
        EXPECT_EQ(window, nullptr) << button;
        // Exactly one request means that no further dialog or message followed the closed choice.
        EXPECT_EQ(script.requests().size(), 1u) << button;
    }
}
