#include "app/catalogue/pages/wdta_obj_verw_art.h"

#include "app/catalogue/pages/page_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace marovelion;
using namespace marovelion::page_testing;

namespace {

const QString kColumns = QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE|MITSYMB|INSEL_KENN|UEBERL|OBJBEF|BEFEHL");
const QStringList kRows = {
    "01000|Art der baulichen Nutzung|||||||",
    "01110|Wohnbauflächen|1|HF_RS|1|0|1|0|",
    "01120|Baulinie|2|MARKI6|0|1|0|1|kv-baulinie",
    "01130|Baum|3|PUNKT| |x|0|0|",
    "01140|ohne Art|||1|1|1|1|",
};

class KindPage : public PageFixture {
protected:
    void SetUp() override { open(QStringLiteral("ART"), kColumns, kRows); }
    wdtaObjVerwArt* page() const { return qobject_cast<wdtaObjVerwArt*>(window->Page(1)); }
    bool checked(const QString& name) const { return control<QAbstractButton>(name)->isChecked(); }
};

TEST_F(KindPage, IsTheFirstPage) {
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(page()->IsBound());
}

TEST_F(KindPage, RecordInControlsOut) {
    struct Case {
        const char* code;
        const char* kindButton;  // the checked kind button, "" for none
        bool symb, insel, ueberl, befehl;
        bool anyEnabled;  // NTOPO 99 disables everything
        bool areaBoxesEnabled;
        bool commandEnabled;
        const char* command;
        int tab;  // tab image after the poll
    };
    const Case cases[] = {
        {"01110", "RDBFLAECHE", true, false, true, false, true, true, false, "", 2},
        {"01120", "RDBLINIE", false, true, false, true, true, false, true, "kv-baulinie", 2},
        // Only exactly "1" is yes: "x" and blanks are no.
        {"01130", "RDBPUNKT", false, false, false, false, true, false, false, "", 2},
        {"01000", "", false, false, false, false, false, false, false, "", 1},
        // No kind (NTOPO 0) is not a heading: the page stays usable, the area boxes are off.
        {"01140", "", true, true, true, true, true, false, true, "", 2},
    };
    for (const Case& c : cases) {
        select(QString::fromLatin1(c.code));
        for (const char* b : {"RDBFLAECHE", "RDBLINIE", "RDBPUNKT"})
            EXPECT_EQ(checked(b), QLatin1String(b) == QLatin1String(c.kindButton)) << c.code << " " << b;
        EXPECT_EQ(checked("CHKSYMB"), c.symb) << c.code;
        EXPECT_EQ(checked("CHKINSEL"), c.insel) << c.code;
        EXPECT_EQ(checked("CHKUEBERLAGERUNG"), c.ueberl) << c.code;
        EXPECT_EQ(checked("CHKBEFEHL"), c.befehl) << c.code;
        for (const char* n : {"RDBFLAECHE", "RDBLINIE", "RDBPUNKT", "CHKBEFEHL", "FTFLINFO"})
            EXPECT_EQ(enabled(n), c.anyEnabled) << c.code << " " << n;
        for (const char* n : {"CHKSYMB", "CHKINSEL", "CHKUEBERLAGERUNG"})
            EXPECT_EQ(enabled(n), c.areaBoxesEnabled) << c.code << " " << n;
        EXPECT_EQ(enabled("FTBEFEHL"), c.commandEnabled) << c.code;
        EXPECT_EQ(enabled("BEFEHL"), c.commandEnabled) << c.code;
        EXPECT_EQ(control<QLineEdit>("BEFEHL")->text().trimmed(), QString::fromLatin1(c.command)) << c.code;
        EXPECT_EQ(tabImage("ART"), c.tab) << c.code;
    }
}

TEST_F(KindPage, ChoosingAKindWritesKindModeAndState) {
    struct Case {
        const char* code;
        const char* button;
        double flaeche;
        const char* mode;
        unsigned ntopo;
        bool areaBoxes;  // CHKSYMB and CHKINSEL enabled right after the click
    };
    const Case cases[] = {
        {"01110", "RDBLINIE", 2, "MARKI", 2, false},
        {"01110", "RDBPUNKT", 3, "PUNKT", 3, false},
        // The kind already chosen writes its starting mode again.
        {"01110", "RDBFLAECHE", 1, "HA_FL", 1, true},
        {"01120", "RDBFLAECHE", 1, "HA_FL", 1, true},
        {"01130", "RDBLINIE", 2, "MARKI", 2, false},
    };
    for (const Case& c : cases) {
        select(QString::fromLatin1(c.code));
        const QString symb = field("MITSYMB"), insel = field("INSEL_KENN"), ueberl = field("UEBERL");
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(number("FLAECHE"), c.flaeche) << c.code << " " << c.button;
        EXPECT_EQ(fieldTrim("MODE"), QString::fromLatin1(c.mode)) << c.code << " " << c.button;
        EXPECT_EQ(window->State().NTOPO(), c.ntopo) << c.code << " " << c.button;
        EXPECT_EQ(enabled("CHKSYMB"), c.areaBoxes) << c.code << " " << c.button;
        EXPECT_EQ(enabled("CHKINSEL"), c.areaBoxes) << c.code << " " << c.button;
        // No other field changes.
        EXPECT_EQ(field("MITSYMB"), symb) << c.code;
        EXPECT_EQ(field("INSEL_KENN"), insel) << c.code;
        EXPECT_EQ(field("UEBERL"), ueberl) << c.code;
        window->Table().Refresh();
    }
}

TEST_F(KindPage, CheckBoxesWriteTheirFieldsAndTheSymbolBoxTellsTheSymbolPage) {
    int symbolNotices = 0;
    struct Case {
        const char* box;
        const char* field;
    };
    const Case cases[] = {
        {"CHKSYMB", "MITSYMB"}, {"CHKINSEL", "INSEL_KENN"}, {"CHKUEBERLAGERUNG", "UEBERL"}, {"CHKBEFEHL", "OBJBEF"}};
    select(QStringLiteral("01110"));
    for (const Case& c : cases) {
        for (int round = 0; round < 2; ++round) {
            const bool before = checked(c.box);
            click(QString::fromLatin1(c.box));
            EXPECT_EQ(field(c.field), before ? QStringLiteral("0") : QStringLiteral("1")) << c.box << round;
            if (QLatin1String(c.box) == QLatin1String("CHKSYMB")) {
                EXPECT_EQ(window->State().LNOSYMBOL(), before) << round;
                ++symbolNotices;
            }
            if (QLatin1String(c.box) == QLatin1String("CHKBEFEHL")) {
                EXPECT_EQ(enabled("FTBEFEHL"), !before);
                EXPECT_EQ(enabled("BEFEHL"), !before);
            }
        }
    }
    EXPECT_EQ(symbolNotices, 2);
}

TEST_F(KindPage, TheSymbolBoxSendsMinusOneToTheFourthPage) {
    window.reset();
    // The symbol page's own registration comes back afterwards, for the cases that run later.
    CataloguePageFactory symbolPage = setCataloguePageFactory(
        QStringLiteral("SBL"),
        [](CataloguePageHost& h, QWidget* p) { return new catalogue_testing::RecordingPage(h, p); });
    open(QStringLiteral("ART"), kColumns, kRows);
    auto* symbols = static_cast<catalogue_testing::RecordingPage*>(window->Page(4));
    select(QStringLiteral("01110"));
    symbols->codes.clear();
    click(QStringLiteral("CHKSYMB"));
    EXPECT_EQ(symbols->codes, std::vector<int>{-1});
    window.reset();
    setCataloguePageFactory(QStringLiteral("SBL"), std::move(symbolPage));
}

TEST_F(KindPage, TheCommandEditIsBoundByName) {
    select(QStringLiteral("01120"));
    type(QStringLiteral("BEFEHL"), QStringLiteral("kv-neu"));
    EXPECT_EQ(fieldTrim("BEFEHL"), QStringLiteral("kv-neu"));
}

TEST_F(KindPage, Screenshot) {
    select(QStringLiteral("01110"));
    screenshot(QStringLiteral("Objektverwaltung Topologie"));
}

}  // namespace
