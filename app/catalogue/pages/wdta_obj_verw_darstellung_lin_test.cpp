// The linear page (DARSTELL_LIN) and its four sub pages, which stay bound to the window's table
// while the window binds and unbinds its pages.
#include "app/catalogue/pages/wdta_obj_verw_darstellung_lin.h"
#include "app/catalogue/pages/wdta_sub_ae_block.h"
#include "app/catalogue/pages/wdta_sub_dop_poly.h"
#include "app/catalogue/pages/wdta_sub_drei_poly.h"
#include "app/catalogue/pages/wdta_sub_stellplatz.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/page_test_support.h"

#include "lib/dwg_thumbnail_control.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace marovelion;
using namespace marovelion::page_testing;

namespace {

const QString kColumns = QStringLiteral(
    "CODE_NR|TYPUS|FLAECHE|MODE|RSFP1VSZ|RSFP1ABR|RSFP1BREIT|RSFP3VSZ|RSFP3ABR|SYMB|SYMB2|ST_BLK|ST_MINBR|ST_MAXBR|"
    "ST_IDLBR|ST_ANPASS|ST_BAUMBLK");
const QStringList kRows = {
    "01000|Gruppe||||||||||||||||",
    "01110|Stellplätze|2|MARK10|1|1|0.5|0|2|||PARK|2.3|2.5|2.5|1|",
    "01120|Dreifach|2|MARKI9|1|1.5|0.5|0|2.25|||||||0|",
    "01130|Flächencode|2|HA_FL|1|1|0.5|1|2|||||||x|",
    "01140|Doppelt links|2|MARKI2    |0|1|0.5|1|2||||||||",
    "01150|Doppelt rechts|2|MARKI2|1|1|0.5|1|2||||||||",
    "01160|Fläche mit Blöcken|1|MARKI3|1|1|0.5|1|2|BAUM|ENDE||||||",
    "01170|Blöcke|2|MARKI3|1|1|0.5|1|2|ANFANG|ENDE||||||",
    "01180|Randsignatur|2|MARKI6|1|1|0.5|1|2||||||||",
    "01190|Linie|2|MARKI|1|1|0.5|1|2||||||||",
};

struct LoadCase {
    const char* code;
    unsigned linientyp;   // after loading; 0 leaves it as the window derived it
    const char* checked;  // the form button checked, "" for none
    const char* picture;
    bool stellplatz, aeBlock, dopPoly, dreiPoly;
    bool formEnabled;
};

class LinearPage : public PageFixture {
protected:
    void SetUp() override {
        const qsizetype cells = kColumns.count(u'|');
        QStringList rows;
        for (QString r : kRows) {
            while (r.count(u'|') < cells) r += u'|';
            while (r.count(u'|') > cells && r.endsWith(u'|')) r.chop(1);
            rows << r;
        }
        open(QStringLiteral("DARSTELL_LIN"), kColumns, rows);
    }
    wdtaObjVerwDarstellungLin* page() const { return qobject_cast<wdtaObjVerwDarstellungLin*>(window->Page(3)); }
    // A control's own enabled state, whatever its sub page's is: a hidden sub page keeps the
    // state it had, which may be disabled.
    bool ownEnabled(const char* name) const {
        return !control<QWidget>(QString::fromLatin1(name))->testAttribute(Qt::WA_ForceDisabled);
    }
    QWidget* sub(const char* name) const { return control<QWidget>(QString::fromLatin1(name)); }
    bool shown(const char* name) const { return !sub(name)->isHidden(); }
    QString checkedForm() const {
        for (const char* n :
             {"RDBSWLINIE", "RDBSWDOPPELPOLY", "RDBSWDREIPOLY", "RDBSWPOLYBLOCK", "RDBSWPOLYRS", "RDBSWPOLYSTP"})
            if (control<QRadioButton>(QString::fromLatin1(n))->isChecked()) return QString::fromLatin1(n);
        return {};
    }
};

TEST_F(LinearPage, LoadsTheFormItsPreviewAndTheSubPagesOfTheForm) {
    ASSERT_NE(page(), nullptr);
    const LoadCase cases[] = {
        {"01110", 6, "RDBSWPOLYSTP", "BMPOVDARSTLINIESTP", true, false, false, false, true},
        {"01120", 5, "RDBSWDREIPOLY", "BMPOVDARSTDREIPOLYLI", false, false, true, true, true},
        {"01130", 1, "", "BMPOVDARSTLINIE", false, false, false, false, true},
        {"01140", 2, "RDBSWDOPPELPOLY", "BMPOVDARSTDOPPPOLYLI", false, false, true, false, true},
        {"01150", 2, "RDBSWDOPPELPOLY", "BMPOVDARSTDOPPPOLY", false, false, true, false, true},
        {"01170", 3, "RDBSWPOLYBLOCK", "BMPOVDARSTPOLYBLOCK", false, true, false, false, true},
        {"01180", 4, "RDBSWPOLYRS", "BMPOVDARSTLINIEBLOCK", false, false, false, false, true},
        // An area: the form is not its business, the sub pages still follow the stored MODE.
        {"01160", 0, "RDBSWPOLYBLOCK", "BMPOVDARSTPOLYBLOCK", false, true, false, false, false},
        {"01190", 1, "RDBSWLINIE", "BMPOVDARSTLINIE", false, false, false, false, true},
    };
    for (const LoadCase& c : cases) {
        window->State().setLINIENTYP(0);
        select(QString::fromLatin1(c.code));
        if (c.linientyp) EXPECT_EQ(window->State().LINIENTYP(), c.linientyp) << c.code;
        EXPECT_EQ(checkedForm(), QString::fromLatin1(c.checked)) << c.code;
        EXPECT_EQ(page()->shownPicture(), QString::fromLatin1(c.picture)) << c.code;
        EXPECT_EQ(shown("wdtaSubStellplatz"), c.stellplatz) << c.code;
        EXPECT_EQ(shown("wdtaSubAEBlock"), c.aeBlock) << c.code;
        EXPECT_EQ(shown("wdtaSubDopPoly"), c.dopPoly) << c.code;
        EXPECT_EQ(shown("wdtaSubDreiPoly"), c.dreiPoly) << c.code;
        EXPECT_EQ(enabled("RBGSW"), c.formEnabled) << c.code;
        EXPECT_EQ(enabled("BMPSW"), c.formEnabled) << c.code;
        // Nothing applies to an area: its tab is red although a sub page shows.
        EXPECT_EQ(tabImage("DARSTELL_LIN"), c.formEnabled ? 2 : 1) << c.code;
        if (!c.formEnabled)
            for (const char* s : {"wdtaSubStellplatz", "wdtaSubAEBlock", "wdtaSubDopPoly", "wdtaSubDreiPoly"})
                EXPECT_FALSE(sub(s)->isEnabled()) << c.code << " " << s;
    }
    // The double polyline stands above the triple one, both in sight at once.
    select(QStringLiteral("01120"));
    EXPECT_LT(sub("wdtaSubDopPoly")->geometry().bottom(), sub("wdtaSubDreiPoly")->geometry().top());
}

TEST_F(LinearPage, AGroupHeadingDisablesEverythingAndKeepsTheSubPagesAsTheyWere) {
    select(QStringLiteral("01110"));
    select(QStringLiteral("01000"));
    EXPECT_TRUE(page()->ALLCONTROLSDISABLED());
    EXPECT_EQ(tabImage("DARSTELL_LIN"), 1);
    EXPECT_TRUE(shown("wdtaSubStellplatz"));
    EXPECT_FALSE(sub("wdtaSubStellplatz")->isEnabled());
    // The next line designation enables the shown sub page again.
    select(QStringLiteral("01110"));
    EXPECT_TRUE(sub("wdtaSubStellplatz")->isEnabled());
    EXPECT_EQ(tabImage("DARSTELL_LIN"), 2);
}

TEST_F(LinearPage, ChoosingAFormWritesModeAndTheStateAndTellsTheEdgeSignaturePage) {
    int minusOne = 0;
    bool lswrsSeen = false;
    // A double in the edge-signature page's place sees the state as the linear page left it.
    struct Probe : CataloguePage {
        Probe(CataloguePageHost& h, QWidget* p, int& n, bool& seen)
            : CataloguePage(h, p, QStringLiteral("Probe")), count(n), lswrs(seen) {}
        void NOTIFY(int code) override {
            if (code == -1) {
                ++count;
                lswrs = Host().State().LSWRS();
            }
        }
        int& count;
        bool& lswrs;
    };
    window.reset();
    const CataloguePageFactory previous = setCataloguePageFactory(
        QStringLiteral("RS"), [&](CataloguePageHost& h, QWidget* p) { return new Probe(h, p, minusOne, lswrsSeen); });
    window = std::make_unique<wdtaObjVerw>(&shell, QString(), QStringLiteral("DARSTELL_LIN"));
    setCataloguePageFactory(QStringLiteral("RS"), previous);

    const struct {
        const char* button;
        const char* mode;
        unsigned linientyp;
        bool lswrs;
        const char* shownSub;  // "" for none
    } cases[] = {
        {"RDBSWPOLYRS", "MARKI6", 4, true, ""},
        {"RDBSWDOPPELPOLY", "MARKI2", 2, false, "wdtaSubDopPoly"},
        {"RDBSWPOLYSTP", "MARK10", 6, false, "wdtaSubStellplatz"},
        {"RDBSWPOLYBLOCK", "MARKI3", 3, false, "wdtaSubAEBlock"},
        {"RDBSWLINIE", "MARKI", 1, false, ""},
    };
    select(QStringLiteral("01190"));
    for (const auto& c : cases) {
        const int before = minusOne;
        window->State().setLSWRS(!c.lswrs);
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(fieldTrim("MODE"), QString::fromLatin1(c.mode)) << c.button;
        EXPECT_EQ(window->State().LINIENTYP(), c.linientyp) << c.button;
        EXPECT_EQ(window->State().LSWRS(), c.lswrs) << c.button;
        EXPECT_EQ(minusOne, before + 1) << c.button;
        EXPECT_EQ(lswrsSeen, c.lswrs) << c.button;
        for (const char* s : {"wdtaSubStellplatz", "wdtaSubAEBlock", "wdtaSubDopPoly", "wdtaSubDreiPoly"})
            EXPECT_EQ(shown(s), QLatin1String(s) == QLatin1String(c.shownSub)) << c.button << " " << s;
    }
    EXPECT_TRUE(window->Table().Changed());
}

TEST_F(LinearPage, ThePreviewOfTheDoublePolylineShowsTheStoredSide) {
    select(QStringLiteral("01140"));  // side 0: left
    click(QStringLiteral("RDBSWLINIE"));
    click(QStringLiteral("RDBSWDOPPELPOLY"));
    EXPECT_EQ(page()->shownPicture(), QStringLiteral("BMPOVDARSTDOPPPOLYLI"));
    // The side button does not redraw the preview; the next click on a form does.
    click(QStringLiteral("RDBVERSRECHTS"));
    EXPECT_EQ(number("RSFP1VSZ"), 1);
    EXPECT_EQ(page()->shownPicture(), QStringLiteral("BMPOVDARSTDOPPPOLYLI"));
    click(QStringLiteral("RDBSWDOPPELPOLY"));
    EXPECT_EQ(page()->shownPicture(), QStringLiteral("BMPOVDARSTDOPPPOLY"));
}

TEST_F(LinearPage, TheCheckRunsOnlyWhileAnotherTabIsCurrent) {
    select(QStringLiteral("01190"));
    // While the page is current, 9999 leaves a control as it is...
    control<QWidget>("RBGSW")->setEnabled(false);
    window->CHKIMAGES();
    EXPECT_FALSE(enabled("RBGSW"));
    // ...while another tab is current it runs the rules.
    switchTo(QStringLiteral("LAYER"));
    window->CHKIMAGES();
    position = 3;
    EXPECT_TRUE(enabled("RBGSW"));
}

TEST_F(LinearPage, TheSidesOfBothPolylinesAndTheOffsetPicture) {
    select(QStringLiteral("01120"));
    EXPECT_TRUE(control<QRadioButton>("RDBVERSRECHTS")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("RDBVERSLINKS3")->isChecked());
    const struct {
        const char* button;
        const char* field;
        double stored;
    } sides[] = {{"RDBVERSLINKS", "RSFP1VSZ", 0},
                 {"RDBVERSRECHTS", "RSFP1VSZ", 1},
                 {"RDBVERSRECHTS3", "RSFP3VSZ", 1},
                 {"RDBVERSLINKS3", "RSFP3VSZ", 0}};
    for (const auto& s : sides) {
        click(QString::fromLatin1(s.button));
        EXPECT_EQ(number(s.field), s.stored) << s.button;
    }
    // "999.99": three digits before the point, two after.
    for (const char* name : {"RSFP1ABR", "RSFP3ABR"}) {
        QLineEdit* e = control<QLineEdit>(QString::fromLatin1(name));
        window->show();
        QApplication::setActiveWindow(window.get());
        e->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(e->hasFocus()) << name;
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("1234.567"));
        EXPECT_EQ(e->text(), QStringLiteral("123.56")) << name;
        EXPECT_EQ(number(name), 123.56) << name;
    }
}

TEST_F(LinearPage, SubPagesStayBoundAndOneSaveStoresWhatEveryPageChanged) {
    select(QStringLiteral("01150"));
    // Typed into the double polyline, then the form changes so that its sub page is hidden.
    type(QStringLiteral("RSFP1BREIT"), QStringLiteral("0.75"));
    click(QStringLiteral("RDBSWPOLYSTP"));
    EXPECT_FALSE(shown("wdtaSubDopPoly"));
    click(QStringLiteral("RDBIDEAL"));
    type(QStringLiteral("ST_IDLBR"), QStringLiteral("2.8"));
    click(QStringLiteral("RDBSWDOPPELPOLY"));
    EXPECT_EQ(control<QLineEdit>("RSFP1BREIT")->text().trimmed(), QStringLiteral("0.75"));
    // Another tab: the linear page is unbound, its sub pages are not.
    switchTo(QStringLiteral("LAYER"));
    EXPECT_FALSE(window->Page(3)->IsBound());
    for (const char* s : {"wdtaSubStellplatz", "wdtaSubAEBlock", "wdtaSubDopPoly", "wdtaSubDreiPoly"})
        EXPECT_TRUE(window->Page(3)->findChild<CataloguePage*>(QString::fromLatin1(s))->IsBound()) << s;
    ASSERT_TRUE(window->Table().Changed());
    ASSERT_TRUE(window->Table().SaveRecord());
    EXPECT_FALSE(window->Table().Changed());

    dbObjVerw stored;
    ASSERT_TRUE(stored.Used());
    ASSERT_TRUE(stored.SeekCode(QStringLiteral("01150")));
    EXPECT_EQ(stored.FieldGetTrim("MODE"), QStringLiteral("MARKI2"));
    EXPECT_EQ(stored.FieldGet("RSFP1BREIT").numberValue(), 0.75);
    EXPECT_EQ(stored.FieldGetTrim("ST_ANPASS"), QStringLiteral("0"));
    EXPECT_EQ(stored.FieldGet("ST_IDLBR").numberValue(), 2.8);
}

TEST_F(LinearPage, ARevertDropsWhatAHiddenSubPageHeldAndShowsTheStoredValue) {
    select(QStringLiteral("01150"));
    type(QStringLiteral("RSFP1BREIT"), QStringLiteral("0.75"));
    click(QStringLiteral("RDBSWLINIE"));
    EXPECT_EQ(number("RSFP1BREIT"), 0.75);  // hidden, still in the record buffer
    ASSERT_TRUE(window->Table().Refresh());
    EXPECT_FALSE(window->Table().Changed());
    EXPECT_EQ(number("RSFP1BREIT"), 0.5);
    EXPECT_EQ(fieldTrim("MODE"), QStringLiteral("MARKI2"));
    window->NOTIFY(3);
    EXPECT_TRUE(shown("wdtaSubDopPoly"));
    EXPECT_EQ(control<QLineEdit>("RSFP1BREIT")->text().trimmed(), QStringLiteral("0.5"));
}

TEST_F(LinearPage, SubPagesFollowTheRecordWhileTheirPageIsUnbound) {
    select(QStringLiteral("01150"));
    switchTo(QStringLiteral("ART"));
    select(QStringLiteral("01120"));
    position = 3;
    EXPECT_EQ(control<QLineEdit>("RSFP3ABR")->text().trimmed(), QStringLiteral("2.25"));
    EXPECT_TRUE(control<QRadioButton>("RDBVERSLINKS3")->isChecked());
    EXPECT_TRUE(ownEnabled("ST_IDLBR"));  // ST_ANPASS "0"
    EXPECT_FALSE(ownEnabled("ST_MINBR"));
}

TEST_F(LinearPage, TheParkingSpaceVariantDecidesWhichWidthsApply) {
    const struct {
        const char* code;
        bool ideal, minMax;
    } loads[] = {
        {"01110", false, true},                          // "1"
        {"01120", true, false},                          // "0"
        {"01130", true, false},                          // "x": as the record before left them
        {"01110", false, true}, {"01150", false, true},  // empty: the same
    };
    for (const auto& l : loads) {
        select(QString::fromLatin1(l.code));
        EXPECT_EQ(ownEnabled("ST_IDLBR"), l.ideal) << l.code;
        EXPECT_EQ(ownEnabled("ST_MINBR"), l.minMax) << l.code;
        EXPECT_EQ(ownEnabled("ST_MAXBR"), l.minMax) << l.code;
    }
    select(QStringLiteral("01110"));
    EXPECT_TRUE(control<QRadioButton>("RDBOPTIMAL")->isChecked());
    click(QStringLiteral("RDBIDEAL"));
    EXPECT_EQ(field("ST_ANPASS"), QStringLiteral("0"));
    EXPECT_TRUE(ownEnabled("ST_IDLBR"));
    EXPECT_FALSE(ownEnabled("ST_MINBR"));
    click(QStringLiteral("RDBOPTIMAL"));
    EXPECT_EQ(field("ST_ANPASS"), QStringLiteral("1"));
    EXPECT_FALSE(ownEnabled("ST_IDLBR"));
    EXPECT_TRUE(ownEnabled("ST_MAXBR"));
}

TEST_F(LinearPage, StartAndEndBlocks) {
    select(QStringLiteral("01160"));  // an area: SYMB is its symbol
    EXPECT_EQ(control<QLineEdit>("SLESWABLOCK")->text(), QString());
    EXPECT_EQ(fieldTrim("SYMB"), QStringLiteral("BAUM"));
    EXPECT_FALSE(window->Table().Changed());
    select(QStringLiteral("01170"));
    EXPECT_EQ(control<QLineEdit>("SLESWABLOCK")->text(), QStringLiteral("ANFANG"));
    EXPECT_EQ(control<QLineEdit>("SYMB2")->text(), QStringLiteral("ENDE"));
    click(QStringLiteral("PBNEHMEABLOCK"));
    EXPECT_EQ(fieldTrim("SYMB2"), QStringLiteral("ANFANG"));
    type(QStringLiteral("SLESWABLOCK"), QString());
    EXPECT_EQ(fieldTrim("SYMB"), QString());
    click(QStringLiteral("PBNEHMEABLOCK"));
    EXPECT_EQ(fieldTrim("SYMB2"), QString());
    EXPECT_EQ(control<QLineEdit>("SYMB2")->text(), QString());
}

// Three support directories; the parking block lies in the second.
class LinearPageBlocks : public LinearPage {
protected:
    void SetUp() override {
        ASSERT_TRUE(registerDwgThumbnailControl().ok());
        QStringList dirs;
        for (const char* d : {"SUP1", "SUP2", "SUP3"}) {
            const QString native = testing_env::freshDir(QString::fromLatin1(d));
            if (QLatin1String(d) == QLatin1String("SUP2"))
                EXPECT_TRUE(testing_env::writeFile(native + "/PARK.DWG", acadsim::drawingFileBytes("PARK.DWG")));
            dirs << platform::fs::windowsPath(native);
        }
        second = dirs[1];
        supportPath = dirs.join(u';');
        LinearPage::SetUp();
    }
    DwgThumbnailControl* preview() const {
        return window->Page(3)->findChild<wdtaSubStellplatz*>(QStringLiteral("wdtaSubStellplatz"))->preview();
    }
    static void answer(platform::gui::ModalScript& script, const char* button) {
        script.pushDialog([button](QDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        });
    }
    QString second;
};

TEST_F(LinearPageBlocks, TheParkingBlockIsPreviewedFromTheDirectoryThatHoldsIt) {
    select(QStringLiteral("01110"));
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->DwgFileName(), second + QStringLiteral("\\PARK.DWG"));
    // A name typed by hand shows with the next record change, not before.
    type(QStringLiteral("ST_BLK"), QStringLiteral("FEHLT"));
    EXPECT_EQ(preview()->DwgFileName(), second + QStringLiteral("\\PARK.DWG"));
    select(QStringLiteral("01120"));
    EXPECT_EQ(preview()->DwgFileName(), QString());
}

TEST_F(LinearPageBlocks, BlockChoicesWriteTheirFieldAndACancelChangesNothing) {
    select(QStringLiteral("01170"));
    const struct {
        const char* button;
        const char* answer;
        const char* field;
        const char* expected;
    } cases[] = {
        {"PBSWABLOCK", "PBABBRUCH", "SYMB", "ANFANG"},
        {"PBSWABLOCK", "PBOK", "SYMB", "PARK"},
        {"PBSWEBLOCK", "PBABBRUCH", "SYMB2", "ENDE"},
        {"PBSWEBLOCK", "PBOK", "SYMB2", "PARK"},
        // The parking-space sub page, once its form is chosen.
        {"PBSUCHEDWGBAUM", "PBABBRUCH", "ST_BAUMBLK", ""},
        {"PBSUCHEDWGBAUM", "PBOK", "ST_BAUMBLK", "PARK"},
        {"PBSUCHEDWG", "PBOK", "ST_BLK", "PARK"},
    };
    for (const auto& c : cases) {
        if (QLatin1String(c.field).startsWith(QLatin1String("ST_")) && !shown("wdtaSubStellplatz")) {
            click(QStringLiteral("RDBSWPOLYSTP"));
            EXPECT_EQ(preview()->DwgFileName(), QString());  // no parking block yet
        }
        ASSERT_TRUE(control<QWidget>(QString::fromLatin1(c.button))->isEnabled()) << c.button;
        platform::gui::ModalScript script;
        answer(script, c.answer);
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(fieldTrim(c.field), QString::fromLatin1(c.expected)) << c.button << " " << c.answer;
    }
    EXPECT_EQ(control<QLineEdit>("SLESWABLOCK")->text(), QStringLiteral("PARK"));
    EXPECT_EQ(control<QLineEdit>("ST_BAUMBLK")->text(), QStringLiteral("PARK"));
    // The tree-disc choice leaves the preview alone; the parking block's choice shows it.
    EXPECT_EQ(preview()->DwgFileName(), second + QStringLiteral("\\PARK.DWG"));
}

TEST_F(LinearPageBlocks, Screenshot) {
    select(QStringLiteral("01110"));
    screenshot(QStringLiteral("catalogue_page_linear"));
    EXPECT_TRUE(shown("wdtaSubStellplatz"));
}

}  // namespace
