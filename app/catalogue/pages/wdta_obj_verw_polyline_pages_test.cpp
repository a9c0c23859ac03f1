// The two polyline pages: the edge signature with polyline sections (RSPOLY) and the offset
// polyline (VP). They share the width fields RS_PW_2 and RS_PW_1.
#include "app/catalogue/pages/wdta_obj_verw_darst_rs_poly.h"
#include "app/catalogue/pages/wdta_obj_verw_vp.h"

#include "app/catalogue/pages/page_test_support.h"
#include "platform/gui/modal_seam.h"

#include <QLineEdit>
#include <QTest>

using namespace marovelion;
using namespace marovelion::page_testing;

namespace {

// Thirteen names, split at the bars; each row below has the same thirteen places, so a new field
// needs a place in all of them.
const QString kColumns = QStringLiteral(
    "CODE_NR|TYPUS|FLAECHE|MODE|RS_VSZ|RS_VSZ_F|RS_EINH|RS_EINH_F|RS_PW_2|RS_PW_1|RS_VSZP2|RS_VSZP1|RSPOLYLT");
// MODE holds the b/w mode before the underscore and the colour mode after it: PS_FL turns on the
// b/w half alone, FL_PS the colour half alone. Row 01110 has a different number in each RS_ field,
// so a control bound to the wrong field shows up.
const QStringList kRows = {
    "01000|Gruppe|||||||||||",
    "01110|PS sw|1|PS_FL|1|1.5|2|2.5|0.3|0.4|0.7|0.8|dashed",
    "01120|PS farbig|1|FL_PS|1|1|2|2|0.3|0.4|0.7|0.8|",
    "01130|PS beide|1|PS_PS|1|1|2|2|0.3|0.4|0.7|0.8|",
    "01140|PO sw|1|PO_FL|1|1|2|2|0.3|0.4|0.7|0.8|",
    "01150|US farbig|1|FL_US|1|1|2|2|0.3|0.4|0.7|0.8|",
    "01160|PO US|1|PO_US|1|1|2|2|0.3|0.4|0.7|0.8|",
    "01170|Schraffur|1|HA_FL|1|1|2|2|0.3|0.4|0.7|0.8|",
    "01180|Linie|2|MARKI|1|1|2|2|0.3|0.4|0.7|0.8|",
    "01190|Punkt|3|PUNKT|1|1|2|2|0.3|0.4|0.7|0.8|",
};

// The expected state of one row; in both tables anyOn is true exactly when sw or f is.
struct HalfCase {
    const char* code;
    bool sw, f;  // halves enabled
    bool anyOn;  // some control enabled (the tab is green)
};

class EdgeSignaturePolylinePage : public PageFixture {
protected:
    void SetUp() override { open(QStringLiteral("RSPOLY"), kColumns, kRows); }
};

TEST_F(EdgeSignaturePolylinePage, HalvesFollowTheVersionsThatArePS) {
    // 01140 is an area too, but its mode is PO, so both halves stay off; the line, the point and
    // the group have no PS version at all.
    const HalfCase cases[] = {
        {"01110", true, false, true},   {"01120", false, true, true},   {"01130", true, true, true},
        {"01140", false, false, false}, {"01180", false, false, false}, {"01190", false, false, false},
        {"01000", false, false, false},
    };
    for (const HalfCase& c : cases) {
        select(QString::fromLatin1(c.code));
        // The digits run against the reading order: RS_PW_2 goes with the b/w half and RS_PW_1
        // with the colour half.
        for (const char* n :
             {"RBGSW", "FTABSTANDSW", "RS_VSZ", "FTLINIESW", "FTIDEALSW", "RS_EINH", "FTLBREITESW", "RS_PW_2"})
            EXPECT_EQ(enabled(QString::fromLatin1(n)), c.sw) << c.code << " " << n;
        for (const char* n :
             {"RBG_F", "FTABSTAND_F", "RS_VSZ_F", "FTLINIE_F", "FTIDEAL_F", "RS_EINH_F", "FTLBREITE_F", "RS_PW_1"})
            EXPECT_EQ(enabled(QString::fromLatin1(n)), c.f) << c.code << " " << n;
        // Image 2 marks a tab with an enabled half, image 1 a tab with none.
        EXPECT_EQ(tabImage("RSPOLY"), c.anyOn ? 2 : 1) << c.code;
    }
}

TEST_F(EdgeSignaturePolylinePage, ShowsAndWritesItsFieldsAndKeepsTheHiddenOnes) {
    select(QStringLiteral("01110"));
    const struct {
        const char* edit;
        const char* shown;
    } shown[] = {{"RS_VSZ", "1"},      {"RS_VSZ_F", "1.5"}, {"RS_EINH", "2"},
                 {"RS_EINH_F", "2.5"}, {"RS_PW_2", "0.3"},  {"RS_PW_1", "0.4"}};
    for (const auto& s : shown)
        EXPECT_EQ(control<QLineEdit>(QString::fromLatin1(s.edit))->text().trimmed(), QString::fromLatin1(s.shown))
            << s.edit;
    // Hidden for good; the check switches them with their half all the same.
    for (const char* hidden : {"FTRSSW", "RDBINNENSW", "RDBAUSSENSW", "FTLTYPSW", "RSPOLYLT", "PBLTYPSW", "FTRS_F",
                               "RDBINNEN_F", "RDBAUSSEN_F", "FTLTYP_F", "RSPOLYLT_F", "PBLTYP_F", "CHKDUMMY"})
        EXPECT_TRUE(control<QWidget>(QString::fromLatin1(hidden))->isHidden()) << hidden;
    EXPECT_FALSE(enabled("CHKDUMMY"));
    // A width is a number the CAD program reads: a German comma is its point, a text that is
    // none is refused aloud with the width kept.
    type(QStringLiteral("RS_PW_2"), QStringLiteral("0,35"));
    EXPECT_EQ(fieldTrim("RS_PW_2"), QStringLiteral("0.35"));
    {
        // The script must exist before the bad text is typed, so that the message box it raises is
        // counted.
        platform::gui::ModalScript script;
        type(QStringLiteral("RS_PW_2"), QStringLiteral("abc"));
        EXPECT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), 1u);
    }
    // The kept width is the 0.35 typed before, not the 0.3 the row began with.
    EXPECT_EQ(fieldTrim("RS_PW_2"), QStringLiteral("0.35"));
    // The line type has no visible control, so the edits above must leave the row's value as it
    // was.
    EXPECT_EQ(fieldTrim("RSPOLYLT"), QStringLiteral("dashed"));
}

TEST_F(EdgeSignaturePolylinePage, TheWidthIsTheOffsetPolylinePagesWidth) {
    select(QStringLiteral("01130"));
    type(QStringLiteral("RS_PW_1"), QStringLiteral("0.55"));
    switchTo(QStringLiteral("VP"));
    // The next lines call through the pointer, so a wrong page at index 7 has to end the test
    // here. The row is PS in both versions, and the test asks that the width is shown there, not
    // that its edit is enabled.
    auto* vp = qobject_cast<wdtaObjVerwVP*>(window->Page(7));
    ASSERT_NE(vp, nullptr);
    EXPECT_TRUE(vp->IsBound());
    EXPECT_EQ(vp->findChild<QLineEdit*>("RS_PW_1")->text().trimmed(), QStringLiteral("0.55"));
}

TEST_F(EdgeSignaturePolylinePage, Screenshot) {
    select(QStringLiteral("01130"));
    screenshot(QStringLiteral("Objektverwaltung Randsign. mit Polylinie"));
}

class OffsetPolylinePage : public PageFixture {
protected:
    void SetUp() override { open(QStringLiteral("VP"), kColumns, kRows); }
};

TEST_F(OffsetPolylinePage, HalvesFollowTheVersionsThatArePOOrUS) {
    // PO and US both count, in either version: 01160 is PO in b/w and US in colour and turns on
    // both halves. The hatched 01170 is an area with neither mode.
    const HalfCase cases[] = {
        {"01140", true, false, true},   {"01150", false, true, true},   {"01160", true, true, true},
        {"01170", false, false, false}, {"01110", false, false, false}, {"01180", false, false, false},
        {"01190", false, false, false}, {"01000", false, false, false},
    };
    for (const HalfCase& c : cases) {
        select(QString::fromLatin1(c.code));
        // Here too the fields ending in 2 belong to the b/w half and those ending in 1 to the
        // colour half.
        for (const char* n : {"GRB5", "TXTVERSATZ1", "RS_VSZP2", "TXTBREITE1", "RS_PW_2"})
            EXPECT_EQ(enabled(QString::fromLatin1(n)), c.sw) << c.code << " " << n;
        for (const char* n : {"GRB4", "TXTVERSATZF", "RS_VSZP1", "TXTBREITEF", "RS_PW_1"})
            EXPECT_EQ(enabled(QString::fromLatin1(n)), c.f) << c.code << " " << n;
        EXPECT_EQ(tabImage("VP"), c.anyOn ? 2 : 1) << c.code;
    }
    EXPECT_TRUE(control<QWidget>("CHKDUMMY")->isHidden());
}

TEST_F(OffsetPolylinePage, EditsWriteTheirFields) {
    select(QStringLiteral("01160"));
    EXPECT_EQ(control<QLineEdit>("RS_VSZP2")->text().trimmed(), QStringLiteral("0.7"));
    struct Case {
        const char* edit;
        const char* typed;
    };
    // The typed values differ from the row's 0.7, 0.8, 0.3 and 0.4, so an edit that writes nothing
    // fails. The negative offset must pass as typed.
    for (const Case& c :
         {Case{"RS_VSZP2", "-1.25"}, Case{"RS_VSZP1", "2"}, Case{"RS_PW_2", "0.35"}, Case{"RS_PW_1", "0.5"}}) {
        type(QString::fromLatin1(c.edit), QString::fromLatin1(c.typed));
        EXPECT_EQ(window->Table().FieldGetTrim(c.edit), QString::fromLatin1(c.typed)) << c.edit;
    }
}

TEST_F(OffsetPolylinePage, AnAreaChoiceEnablesTheHalfAtTheNextPoll) {
    // The row starts as HA_FL, so neither half is on before the click.
    select(QStringLiteral("01170"));
    EXPECT_FALSE(enabled("RS_VSZP2"));
    switchTo(QStringLiteral("DARSTELLUNG"));
    click(QStringLiteral("RDBSWVPOLY"));
    // The poll is run by hand here; the enabling is expected from it, not from the click itself.
    window->CHKIMAGES();
    // The position is set directly, without switchTo, so the page is checked before its tab is
    // opened again.
    position = catalogueTabPosition(QStringLiteral("VP"));
    EXPECT_TRUE(enabled("RS_VSZP2"));
    // The click chose the b/w version alone; the colour version is still FL, and one half is
    // enough for image 2.
    EXPECT_FALSE(enabled("RS_VSZP1"));
    EXPECT_EQ(tabImage("VP"), 2);
}

TEST_F(OffsetPolylinePage, Screenshot) {
    select(QStringLiteral("01160"));
    screenshot(QStringLiteral("Objektverwaltung versetzte Polylinien"));
}

}  // namespace
