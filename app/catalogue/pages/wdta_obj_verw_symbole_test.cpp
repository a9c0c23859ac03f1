#include "app/catalogue/pages/wdta_obj_verw_symbole.h"

#include "app/catalogue/pages/page_test_support.h"

#include "platform/gui/modal_seam.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QDialog>
#include <QTest>

namespace marovelion {
namespace {

using platform::gui::ModalScript;

class SymbolPage : public page_testing::PageFixture {
protected:
    // Rows: CODE_NR|FLAECHE|MITSYMB|MITDLG|MITTBOX|S_WIN|M_SCAL|SYMB
    void openPage(const QStringList& rows) {
        ASSERT_TRUE(registerDwgThumbnailControl().ok());
        a = directory("A", {{"BAUM.DWG", acadsim::drawingFileBytes("BAUM.DWG")}});
        b = directory("B", {{"Ampel.dwg", acadsim::drawingFileBytes("Ampel.dwg")}});
        supportPath = a + ";" + b;
        open(QStringLiteral("SBL"), QStringLiteral("CODE_NR|FLAECHE|MITSYMB|MITDLG|MITTBOX|S_WIN|M_SCAL|SYMB"), rows);
        page = dynamic_cast<wdtaObjVerwSymbole*>(window->Page(4));
        ASSERT_NE(page, nullptr);
    }
    bool isChecked(const QString& name) const { return control<QAbstractButton>(name)->isChecked(); }
    QString angleText() const { return control<QComboBox>("CMBWINKEL")->currentText(); }

    wdtaObjVerwSymbole* page = nullptr;
    QString a, b;
};

TEST_F(SymbolPage, LoadsTheRecordAndAppliesToPointsAndAreasWithSymbol) {
    struct Case {
        const char* code;
        bool symbol;   // name, button, thumbnail, angle box, scaling
        bool options;  // insert options
        bool gummi;
        bool factors;
        const char* scaling;  // checked radio, "" none
        const char* angle;
        bool einfuegen;
        bool text;
    };
    openPage({"1001|1|1|0|1|30|0|BAUM", "1002|1|0|1|0|30|0|BAUM", "1003|3|0|1|0| PAUSE |1|Ampel",
              "1004|2|1|0|1|30|0|BAUM", "1005|3|1|0|0|Pause|9|", "11000||||||"});
    const Case cases[] = {
        {"1001", true, true, false, true, "RDBNUMERISCH", "30", true, true},
        {"1002", false, false, false, false, "RDBNUMERISCH", "30", false, false},
        {"1003", true, false, true, false, "RDBMASSSTAB", "", false, false},
        {"1004", false, false, false, false, "RDBNUMERISCH", "30", true, true},
        {"1005", true, false, true, false, "", "", true, false},
        {"11000", false, false, false, false, "", "0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        select(c.code);
        for (const char* n : {"SLESYMB", "PBSUCHEDWG", "OCXPREVIEW", "CHKGUMMI", "RDBMASSSTAB"})
            EXPECT_EQ(enabled(n), c.symbol) << n;
        for (const char* n : {"GBOPTION", "CHKEINFUEGEN", "CHKTEXT"}) EXPECT_EQ(enabled(n), c.options) << n;
        EXPECT_EQ(isChecked("CHKGUMMI"), c.gummi);
        EXPECT_EQ(enabled("CMBWINKEL"), c.symbol && !c.gummi);
        for (const char* n : {"S_X_FACT", "S_Y_FACT", "TXT1"}) EXPECT_EQ(enabled(n), c.factors) << n;
        for (const char* r : {"RDBNUMERISCH", "RDBMASSSTAB", "RDBBILDSCHIRM"})
            EXPECT_EQ(isChecked(r), std::string(r) == c.scaling) << r;
        if (std::string(c.code) != "11000") {
            EXPECT_EQ(angleText(), c.angle);
            EXPECT_EQ(isChecked("CHKEINFUEGEN"), c.einfuegen);
            EXPECT_EQ(isChecked("CHKTEXT"), c.text);
        }
        EXPECT_EQ(tabImage("SBL"), c.symbol ? 2 : 1);
        EXPECT_FALSE(window->Table().Changed());
    }
    select("1003");
    EXPECT_EQ(page->preview()->DwgFileName(), b + "\\Ampel.DWG");
    select("1001");
    EXPECT_EQ(page->preview()->DwgFileName(), a + "\\BAUM.DWG");
}

TEST_F(SymbolPage, EditsWriteTheirFields) {
    struct Case {
        const char* click;
        const char* field;
        const char* value;
    };
    const Case cases[] = {
        {"CHKEINFUEGEN", "MITDLG", "1"},  // was ticked ("0"): now asks
        {"CHKEINFUEGEN", "MITDLG", "0"}, {"CHKTEXT", "MITTBOX", "1"},      {"CHKGUMMI", "S_WIN", "pause"},
        {"CHKGUMMI", "S_WIN", "0"},  // not the angle that stood before
        {"RDBMASSSTAB", "M_SCAL", "1"},  {"RDBBILDSCHIRM", "M_SCAL", "2"}, {"RDBNUMERISCH", "M_SCAL", "0"},
    };
    openPage({"1001|1|1|0|0|45|2|BAUM"});
    select("1001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        click(c.click);
        EXPECT_EQ(field(c.field).trimmed(), c.value);
        if (std::string(c.click) == "CHKGUMMI") {
            const bool picked = std::string(c.value) == "pause";
            EXPECT_EQ(enabled("CMBWINKEL"), !picked);
            EXPECT_EQ(angleText(), picked ? "" : "0");
        }
        if (std::string(c.field) == "M_SCAL") EXPECT_EQ(enabled("S_X_FACT"), std::string(c.value) == "0");
    }
    auto* angle = control<QComboBox>("CMBWINKEL");
    angle->setCurrentIndex(2);
    emit angle->activated(2);
    EXPECT_EQ(field("S_WIN").trimmed(), "60");
    focus(angle->lineEdit());
    angle->lineEdit()->selectAll();
    QTest::keyClicks(angle->lineEdit(), " 17 ");
    EXPECT_EQ(field("S_WIN").trimmed(), "17");
    // The angle is a number the CAD program reads: a German comma is its point, and a text that
    // is none is refused aloud with the angle kept.
    const struct {
        const char* typed;
        bool refused;
        const char* stored;
    } typedAngles[] = {
        {"22,5", false, "22.5"}, {"abc", true, "17"}, {"22,", false, "22."}, {"-45", false, "-45"}, {"-", true, "17"}};
    for (const auto& c : typedAngles) {
        SCOPED_TRACE(c.typed);
        focus(angle->lineEdit());
        angle->lineEdit()->selectAll();
        QTest::keyClicks(angle->lineEdit(), "17");
        platform::gui::ModalScript script;
        angle->lineEdit()->selectAll();
        QTest::keyClicks(angle->lineEdit(), c.typed);
        window->TABCONTROL()->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(!script.requests(platform::gui::ModalKind::MessageBox).empty(), c.refused);
        EXPECT_EQ(field("S_WIN").trimmed(), c.stored);
    }
}

TEST_F(SymbolPage, ATypedBlockNameIsWrittenOnlyWhenItDiffersInMoreThanCase) {
    openPage({"1001|3|0|0|0|0|0|BAUM"});
    select("1001");
    auto* name = control<QLineEdit>("SLESYMB");
    focus(name);
    name->setSelection(3, 1);
    QTest::keyClicks(name, "m");
    EXPECT_EQ(name->text(), "BAUm");
    EXPECT_EQ(field("SYMB").trimmed(), "BAUM");
    EXPECT_FALSE(window->Table().Changed());
    QTest::keyClicks(name, "2");
    EXPECT_EQ(field("SYMB").trimmed(), "BAUm2");
    EXPECT_EQ(page->preview()->DwgFileName(), a + "\\BAUM.DWG");  // typing does not refresh it
}

TEST_F(SymbolPage, FollowsTheKindPagesExtraSymbolAsLoaded) {
    openPage({"1001|1|0|0|0|0|0|BAUM", "1002|1|1|0|0|0|0|BAUM"});
    select("1001");
    EXPECT_FALSE(enabled("SLESYMB"));
    window->State().setLNOSYMBOL(false);  // the kind page switches the extra symbol on
    page->NOTIFY(-1);
    EXPECT_TRUE(enabled("SLESYMB"));
    window->State().setLNOSYMBOL(true);
    page->NOTIFY(-1);
    EXPECT_FALSE(enabled("SLESYMB"));
    select("1002");
    window->State().setLNOSYMBOL(true);  // switched off after a load with the symbol
    page->NOTIFY(-1);
    EXPECT_TRUE(enabled("SLESYMB"));
}

TEST_F(SymbolPage, TheBlockChoiceWritesTheChosenBlockAndACancelNothing) {
    openPage({"1001|3|0|0|0|0|0|BAUM"});
    select("1001");
    {
        ModalScript script;
        script.pushDialog(
            [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBABBRUCH"), Qt::LeftButton); });
        click("PBSUCHEDWG");
        EXPECT_EQ(field("SYMB").trimmed(), "BAUM");
        EXPECT_FALSE(window->Table().Changed());
    }
    {
        ModalScript script;
        script.pushDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBOK"), Qt::LeftButton); });
        click("PBSUCHEDWG");  // the first drawing in the dialog's order: Ampel.dwg
        EXPECT_EQ(field("SYMB").trimmed(), "AMPEL");
        EXPECT_EQ(control<QLineEdit>("SLESYMB")->text(), "AMPEL");
        EXPECT_EQ(page->preview()->DwgFileName(), b + "\\AMPEL.DWG");
    }
    EXPECT_EQ(supportPathReads, 1);
}

TEST_F(SymbolPage, Screenshot) {
    openPage({"1001|3|0|1|1|30|0|BAUM"});
    select("1001");
    screenshot(QStringLiteral("catalogue_symbol_page"));
}

}  // namespace
}  // namespace marovelion
