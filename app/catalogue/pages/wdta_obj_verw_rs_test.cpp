// The edge-signature page (RS): which column applies, the contour choice with the minimum
// spacing and the corner group, the rotation flag and the block buttons.
#include "app/catalogue/pages/wdta_obj_verw_rs.h"

#include "app/catalogue/pages/page_test_support.h"

#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/value_controls.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace marovelion;
using namespace marovelion::page_testing;

namespace {

// Fourteen fields make thirteen separators, the number SetUp brings each row to. A contour is
// stored as a pair: RS_ABST0 says with T or F whether it is closed, RSNB1ECKE with 1 or 0 whether
// it has a corner element. RS_ABST0_F and RSNB1ECKEF are the same pair for the colour column.
const QString kColumns = QStringLiteral(
    "CODE_NR|TYPUS|FLAECHE|MODE|RS_ABST0|RSNB1ECKE|RS_ABST0_F|RSNB1ECKEF|RSECKDREH|RSECKDREHF|RS_BLK|RS_BLK_F|"
    "RS_EBLK_SW|RS_MIN");
// Several rows hold a contour pair for a column that does not apply, so a page that looked at the
// pair alone would fail the tests. 01110, for example, stores F and 1 for colour, which is open
// with a corner, yet the colour corner group must stay disabled.
const QStringList kRows = {
    "01000|Gruppe|||||||||||||",
    "01110|RS sw|1|RS_FL|T|0|F|1|T|F|ZAUN|ZAUNF|ECKE|1",
    "01120|US sw, Schraffur farbig|1|US_HA|F|1|T|0| |T|ZAUN||ECKE|1",
    "01130|BS farbig|1|FL_BS|F|0|F|1|||||ECKE|1",
    "01140|Linie mit Randsignatur|2|MARKI6|F|1|F|1|T|T|ZAUN|||1",
    "01150|Linie|2|MARKI|T|0|T|0|||||||",
    "01160|Punkt|3|PUNKT|T|0|T|0|||||||",
    "01170|ohne Kontur|1|RS_RS|||||||||||",
};

// Controls that follow the column alone. The minimum spacing is not listed because it also depends
// on the contour. The b/w and colour names do not differ by a fixed suffix (FTNAMESW but
// TXTBLOCK), which is why both lists are written out.
const char* const kSwMain[] = {"RDBSW",
                               "FTNAMESW",
                               "RS_BLK",
                               "PBSUCHEDWGSW",
                               "FTIDEALSW",
                               "RS_EINH",
                               "FTABSTRANDSW",
                               "RS_VSZ",
                               "RDBKONTURGESCHLOSSENSW",
                               "RDBKONTUROFFENSW",
                               "RDBOHNEECKELEMENTSW"};
const char* const kFMain[] = {"RDBF",
                              "TXTBLOCK",
                              "RS_BLK_F",
                              "PBSUCHEDWGF",
                              "TXTABSTAND",
                              "RS_EINH_F",
                              "TXTABSTRAND",
                              "RS_VSZ_F",
                              "RDBKONTURGESCHLOSSENF",
                              "RDBKONTUROFFENF",
                              "RDBOHNEECKELEMENTF"};
// These need more than the column: its contour must also be open with a corner element.
const char* const kSwCorner[] = {
    "FTDARSTELLUNGECKELEMENTSW", "FTECKBLOCKSW", "RS_EBLK_SW", "PBNEHMEEBLKSW", "PBSUCHEEBLKSW", "CHKDREHSW"};
const char* const kFCorner[] = {
    "FTDARSTELLUNGECKELEMENTF", "FTECKBLOCKF", "RS_EBLK_F", "PBNEHMEEBLKF", "PBSUCHEEBLKF", "CHKDREHF"};

class EdgeSignaturePage : public PageFixture {
protected:
    void SetUp() override {
        const QString a = testing_env::freshDir(QStringLiteral("A"));
        ASSERT_TRUE(testing_env::writeFile(a + "/plan1.dwg", acadsim::drawingFileBytes("plan1.dwg")));
        supportPath = platform::fs::windowsPath(a);
        const qsizetype cells = kColumns.count(u'|');
        QStringList rows;
        // A short row is filled up with separators and surplus ones are dropped from its end.
        // Removal stops at the first character that is not a separator, so a row with too many
        // filled cells stays too long instead of losing data.
        for (QString r : kRows) {
            while (r.count(u'|') < cells) r += u'|';
            while (r.count(u'|') > cells && r.endsWith(u'|')) r.chop(1);
            rows << r;
        }
        open(QStringLiteral("RS"), kColumns, rows);
        // Index 6 is the edge-signature page. The fatal assertion in SetUp keeps the test body
        // from running with a null page.
        page = qobject_cast<wdtaObjVerwRS*>(window->Page(6));
        ASSERT_NE(page, nullptr);
    }
    // Goes on after a mismatch, so one run names each wrong control. The failure is recorded here,
    // so callers may ignore the result; code only labels the message.
    bool all(const char* const* names, std::size_t n, bool on, const char* code) const {
        bool same = true;
        for (std::size_t i = 0; i < n; ++i)
            if (enabled(QString::fromLatin1(names[i])) != on) {
                ADD_FAILURE() << code << " " << names[i] << " should be " << (on ? "enabled" : "disabled");
                same = false;
            }
        return same;
    }
    bool checked(const char* name) const { return control<QAbstractButton>(QString::fromLatin1(name))->isChecked(); }
    wdtaObjVerwRS* page = nullptr;
};

TEST_F(EdgeSignaturePage, TheColumnsApplyByKindAndMode) {
    const struct {
        // Filled by position: main group b/w and colour, corner group b/w and colour, spacing b/w
        // and colour, tab image. Image 2 goes with a column that applies, image 1 with none.
        const char* code;
        bool sw, f, swCorner, fCorner, swMin, fMin;
        int image;
    } cases[] = {
        {"01110", true, false, false, false, true, false, 2},  // closed b/w; colour is FL
        {"01120", true, false, true, false, false, false, 2},  // US b/w open with a corner; hatch in colour
        {"01130", false, true, false, true, false, false, 2},  // BS in colour, open with a corner
        {"01140", true, false, true, false, false, false, 2},  // a line with an edge signature: b/w only
        {"01150", false, false, false, false, false, false, 1}, {"01160", false, false, false, false, false, false, 1},
        {"01000", false, false, false, false, false, false, 1},
    };
    // 01110 shows the split: its b/w contour is closed (T), so the main group and the spacing are
    // open but the corner group is not. 01120 is F with 1 and gives the reverse for spacing and
    // corner.
    for (const auto& c : cases) {
        select(QString::fromLatin1(c.code));
        all(kSwMain, std::size(kSwMain), c.sw, c.code);
        all(kFMain, std::size(kFMain), c.f, c.code);
        all(kSwCorner, std::size(kSwCorner), c.swCorner, c.code);
        all(kFCorner, std::size(kFCorner), c.fCorner, c.code);
        EXPECT_EQ(enabled("RS_MIN"), c.swMin) << c.code;
        EXPECT_EQ(enabled("FTABSTZWISW"), c.swMin) << c.code;
        EXPECT_EQ(enabled("RS_MIN_F"), c.fMin) << c.code;
        EXPECT_EQ(tabImage("RS"), c.image) << c.code;
    }
    EXPECT_TRUE(control<QWidget>("CHKDUMMY")->isHidden());
}

TEST_F(EdgeSignaturePage, LoadsTheContourAndTheRotation) {
    select(QStringLiteral("01110"));
    EXPECT_TRUE(checked("RDBKONTURGESCHLOSSENSW"));
    EXPECT_TRUE(checked("RDBKONTUROFFENF"));
    EXPECT_TRUE(checked("CHKDREHSW"));
    EXPECT_FALSE(checked("CHKDREHF"));  // "F" is not "T"
    select(QStringLiteral("01120"));
    EXPECT_TRUE(checked("RDBKONTUROFFENSW"));
    EXPECT_TRUE(checked("RDBKONTURGESCHLOSSENF"));
    EXPECT_FALSE(checked("CHKDREHSW"));
    EXPECT_TRUE(checked("CHKDREHF"));
    // Both columns are loaded even though b/w does not apply to this record. Its pairs, F/0 for
    // b/w and F/1 for colour, also prepare the next step, which expects these radios to stay
    // checked.
    select(QStringLiteral("01130"));
    EXPECT_TRUE(checked("RDBOHNEECKELEMENTSW"));
    // No contour stored: the radios keep what the record before showed.
    select(QStringLiteral("01170"));
    EXPECT_TRUE(checked("RDBOHNEECKELEMENTSW"));
    EXPECT_TRUE(checked("RDBKONTUROFFENF"));
    // Loading sets radios and boxes in code; that must not count as an edit of the record.
    EXPECT_FALSE(window->Table().Changed());
}

// Each contour radio writes the pair of its own column (closed "T"/"F", corner element 1/0) and
// nothing of the other column; the group shows the choice, the minimum spacing is open for a
// closed contour only and the corner group for an open contour with corner element only. Each
// click writes a pair that differs from what the record held before it.
TEST_F(EdgeSignaturePage, TheContourChoiceWritesItsPairAndSwitchesSpacingAndCorner) {
    // The order of the rows matters, since each click starts from the pair the click before it
    // left. 01110 begins with T/0 and goes to F/1, F/0, T/0 and F/1; 01130 begins with colour F/1
    // and goes to T/0, F/0 and F/1.
    const struct {
        const char* code;  // b/w edge signature (01110) or colour wide/narrow (01130)
        const char* button;
        const char* closed;
        double corner;
        const char* group;
        bool min, cornerGroup;
    } cases[] = {
        {"01110", "RDBKONTUROFFENSW", "F", 1, "2", false, true},
        {"01110", "RDBOHNEECKELEMENTSW", "F", 0, "3", false, false},
        {"01110", "RDBKONTURGESCHLOSSENSW", "T", 0, "1", true, false},
        {"01110", "RDBKONTUROFFENSW", "F", 1, "2", false, true},
        {"01130", "RDBKONTURGESCHLOSSENF", "T", 0, "1", true, false},
        {"01130", "RDBOHNEECKELEMENTF", "F", 0, "3", false, false},
        {"01130", "RDBKONTUROFFENF", "F", 1, "2", false, true},
    };
    QString shown;
    for (const auto& c : cases) {
        if (shown != QString::fromLatin1(c.code)) {
            shown = QString::fromLatin1(c.code);
            select(shown);
        }
        const bool colour = shown == u"01130";
        const char* closedField = colour ? "RS_ABST0_F" : "RS_ABST0";
        const char* cornerField = colour ? "RSNB1ECKEF" : "RSNB1ECKE";
        const char* otherClosed = colour ? "RS_ABST0" : "RS_ABST0_F";
        const char* otherCorner = colour ? "RSNB1ECKE" : "RSNB1ECKEF";
        // Taken anew before each click because the untouched column holds different values in the
        // two records: F/1 in 01110, F/0 in 01130.
        const QString otherClosedBefore = field(otherClosed);
        const double otherCornerBefore = number(otherCorner);
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(field(closedField), QString::fromLatin1(c.closed)) << c.button;
        EXPECT_EQ(number(cornerField), c.corner) << c.button;
        EXPECT_EQ(control<platform::gui::RadioButtonGroup>(QString::fromLatin1(colour ? "RDBF" : "RDBSW"))
                      ->Value()
                      .toString(),
                  QString::fromLatin1(c.group))
            << c.button;
        EXPECT_EQ(enabled(QString::fromLatin1(colour ? "RS_MIN_F" : "RS_MIN")), c.min) << c.button;
        EXPECT_EQ(enabled(QString::fromLatin1(colour ? "TXTABSTZWI" : "FTABSTZWISW")), c.min) << c.button;
        if (colour)
            all(kFCorner, std::size(kFCorner), c.cornerGroup, c.button);
        else
            all(kSwCorner, std::size(kSwCorner), c.cornerGroup, c.button);
        EXPECT_EQ(field(otherClosed), otherClosedBefore) << c.button;
        EXPECT_EQ(number(otherCorner), otherCornerBefore) << c.button;
    }
}

TEST_F(EdgeSignaturePage, TheRotationIsTOrOneBlank) {
    select(QStringLiteral("01120"));
    click(QStringLiteral("CHKDREHSW"));
    EXPECT_EQ(field("RSECKDREH"), QStringLiteral("T"));
    click(QStringLiteral("CHKDREHSW"));
    // Compared untrimmed: an empty field would not pass for the one blank.
    EXPECT_EQ(field("RSECKDREH"), QStringLiteral(" "));
    // The colour box of an area with a colour edge signature.
    select(QStringLiteral("01130"));
    click(QStringLiteral("CHKDREHF"));
    EXPECT_EQ(field("RSECKDREHF"), QStringLiteral("T"));
    click(QStringLiteral("CHKDREHF"));
    EXPECT_EQ(field("RSECKDREHF"), QStringLiteral(" "));
}

TEST_F(EdgeSignaturePage, BlockButtonsAndTheTakeOver) {
    select(QStringLiteral("01120"));
    // Copies the edge block to the corner block, here ZAUN over the stored ECKE. An empty edge
    // block is copied as well and clears the corner block.
    click(QStringLiteral("PBNEHMEEBLKSW"));
    EXPECT_EQ(fieldTrim("RS_EBLK_SW"), QStringLiteral("ZAUN"));
    type(QStringLiteral("RS_BLK"), QString());
    click(QStringLiteral("PBNEHMEEBLKSW"));
    EXPECT_EQ(fieldTrim("RS_EBLK_SW"), QString());
    // A block the cancelled choice must leave as it is.
    type(QStringLiteral("RS_BLK"), QStringLiteral("ZAUN"));
    // The cancelled search comes first, while RS_BLK still holds ZAUN; the accepted one then
    // replaces it with PLAN1, the name of the drawing written in SetUp.
    const struct {
        const char* button;
        const char* answer;
        const char* field;
        const char* expected;
    } cases[] = {{"PBSUCHEDWGSW", "PBABBRUCH", "RS_BLK", "ZAUN"},
                 {"PBSUCHEDWGSW", "PBOK", "RS_BLK", "PLAN1"},
                 {"PBSUCHEEBLKSW", "PBOK", "RS_EBLK_SW", "PLAN1"}};
    for (const auto& c : cases) {
        platform::gui::ModalScript script;
        const char* answer = c.answer;
        // The answer is queued before the click, because the click does not return until the modal
        // dialog is closed.
        script.pushDialog([answer](QDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(answer)), Qt::LeftButton);
        });
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(fieldTrim(c.field), QString::fromLatin1(c.expected)) << c.button << " " << c.answer;
    }
}

TEST_F(EdgeSignaturePage, TheLinearPageSwitchesTheBlackAndWhiteColumnAtOnce) {
    select(QStringLiteral("01150"));  // a plain line: nothing applies
    EXPECT_FALSE(enabled("RS_BLK"));
    switchTo(QStringLiteral("DARSTELL_LIN"));
    click(QStringLiteral("RDBSWPOLYRS"));
    // Setting position points the helpers at another page without calling switchTo, so the test
    // does not itself ask for a page change here.
    position = 6;
    // No poll between: the linear page's -1 did it.
    EXPECT_TRUE(enabled("RS_BLK"));
    EXPECT_FALSE(enabled("RS_BLK_F"));
    // Back to the linear page to take the edge signature away again; the column must close as
    // directly as it opened.
    position = 3;
    click(QStringLiteral("RDBSWLINIE"));
    position = 6;
    EXPECT_FALSE(enabled("RS_BLK"));
}

TEST_F(EdgeSignaturePage, Screenshot) {
    select(QStringLiteral("01110"));
    screenshot(QStringLiteral("catalogue_page_edge_signature"));
    EXPECT_EQ(tabImage("RS"), 2);
}

}  // namespace
