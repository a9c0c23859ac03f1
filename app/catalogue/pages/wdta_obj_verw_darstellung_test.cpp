#include "app/catalogue/pages/wdta_obj_verw_darstellung.h"

#include "app/catalogue/pages/page_test_support.h"

#include <QCheckBox>
#include <QRadioButton>

using namespace marovelion;
using namespace marovelion::page_testing;

namespace {

const QString kColumns = QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE|DARST_N_SW|DARST_N_F|MITSYMB");
const QStringList kRows = {
    "01000|Art der baulichen Nutzung|||||", "01110|Wohnbauflächen|1|HA_FL|0|0|0", "01120|Mischgebiet|1|HF_UM|1| |0",
    "01130|ohne SW|1|KO_FL|0|1|0",          "01140|Randsignatur|1|RS_PS|x|1|0",   "01150|unbekannt|1|XY_ZZ|0|0|0",
    "01160|Baulinie|2|MARKI|0|0|0",
};

const char* const kSw[] = {"RDBSWFFUELL",      "RDBSWSCHRAFF",    "RDBSWSCHRAFFFUELL",  "RDBSWRS",     "RDBSWVPOLY",
                           "RDBSWBREITSCHMAL", "RDBSWUMGRENZUNG", "RDBSWNURUMGRENZUNG", "RDBSWRSPOLY", "RDBSWKEINE"};
const char* const kF[] = {"RDBFFFUELL",      "RDBFSCHRAFF",    "RDBFSCHRAFFFUELL",  "RDBFRS",     "RDBFVPOLY",
                          "RDBFBREITSCHMAL", "RDBFUMGRENZUNG", "RDBFNURUMGRENZUNG", "RDBFRSPOLY", "RDBFKEINE"};

// The flags of one version that are set, by their code.
QString versionFlags(const CatalogueWindowState& s, bool sw) {
    QStringList on;
    const bool f[] = {sw ? s.LSWSCHRAFF() : s.LFARBSCHRAFF(), sw ? s.LSWRS() : s.LFARBRS(),
                      sw ? s.LSWPO() : s.LFARBPO(),           sw ? s.LSWBS() : s.LFARBBS(),
                      sw ? s.LSWUS() : s.LFARBUS(),           sw ? s.LSWUM() : s.LFARBUM(),
                      sw ? s.LSWPS() : s.LFARBPS(),           sw ? s.LSWKO() : s.LFARBKO()};
    const char* names[] = {"SCHRAFF", "RS", "PO", "BS", "US", "UM", "PS", "KO"};
    for (int i = 0; i < 8; ++i)
        if (f[i]) on << QString::fromLatin1(names[i]);
    return on.join(u',');
}

class AreaDisplayPage : public PageFixture {
protected:
    void SetUp() override { open(QStringLiteral("DARSTELLUNG"), kColumns, kRows); }
    wdtaObjVerwDarstellung* page() const { return qobject_cast<wdtaObjVerwDarstellung*>(window->Page(2)); }
    // The checked button of a group by position (1-10), 0 for none.
    int checkedPosition(bool sw) const {
        for (int i = 0; i < 10; ++i)
            if (control<QRadioButton>(QString::fromLatin1(sw ? kSw[i] : kF[i]))->isChecked()) return i + 1;
        return 0;
    }
    bool checked(const char* name) const { return control<QCheckBox>(QString::fromLatin1(name))->isChecked(); }
};

TEST_F(AreaDisplayPage, RecordInControlsOut) {
    struct Case {
        const char* code;
        int swButton, fButton;  // checked positions; 10 is the hidden "keine"
        int swPreview, fPreview;
        bool neutralSw, neutralF;      // checked
        bool neutralSwOn, neutralFOn;  // enabled
        bool pageOn;
    };
    const Case cases[] = {
        {"01110", 2, 1, 2, 1, false, false, true, true, true},
        {"01120", 3, 8, 3, 8, true, false, false, false, true},
        {"01130", 10, 1, 10, 1, false, true, true, true, true},
        // Only exactly "1" checks a neutral-layer box.
        {"01140", 4, 9, 4, 9, false, true, true, true, true},
        // Codes not in the list: no choice, both previews show the picture of PS.
        {"01150", 0, 0, 9, 9, false, false, true, true, true},
        {"01160", 0, 0, 9, 9, false, false, false, false, false},
        {"01000", 0, 0, 9, 9, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        select(QString::fromLatin1(c.code));
        EXPECT_EQ(checkedPosition(true), c.swButton) << c.code;
        EXPECT_EQ(checkedPosition(false), c.fButton) << c.code;
        EXPECT_EQ(page()->PreviewPosition(true), c.swPreview) << c.code;
        EXPECT_EQ(page()->PreviewPosition(false), c.fPreview) << c.code;
        EXPECT_EQ(checked("CHKNEUTRAL_SW"), c.neutralSw) << c.code;
        EXPECT_EQ(checked("CHKNEUTRAL_F"), c.neutralF) << c.code;
        EXPECT_EQ(enabled("CHKNEUTRAL_SW"), c.neutralSwOn) << c.code;
        EXPECT_EQ(enabled("CHKNEUTRAL_F"), c.neutralFOn) << c.code;
        EXPECT_EQ(enabled("RDBSWSCHRAFF"), c.pageOn) << c.code;
        EXPECT_EQ(enabled("RDBFRS"), c.pageOn) << c.code;
        EXPECT_EQ(tabImage("DARSTELLUNG"), c.pageOn ? 2 : 1) << c.code;
        // The "keine" buttons and the two value texts are never shown; the buttons stay disabled.
        for (const char* hidden : {"RDBSWKEINE", "RDBFKEINE", "FTDB", "FTRB"})
            EXPECT_TRUE(control<QWidget>(QString::fromLatin1(hidden))->isHidden()) << hidden;
        EXPECT_FALSE(enabled("RDBSWKEINE"));
        EXPECT_FALSE(enabled("RDBFKEINE"));
        // Loading writes nothing.
        EXPECT_FALSE(window->Table().Changed()) << c.code;
    }
}

TEST_F(AreaDisplayPage, ClickInRecordAndWindowStateOut) {
    struct Case {
        const char* code;
        const char* click;
        const char* mode;
        const char* swFlags;  // the version flags set afterwards
        const char* fFlags;
        bool neutralSwOn, neutralFOn;
        int swPreview, fPreview;
        const char* darstNSw;
        const char* darstNF;
        bool lswNeutral, lfarbNeutral;
    };
    const Case cases[] = {
        {"01110", "RDBSWRS", "RS_FL", "RS", "", true, true, 4, 1, "0", "0", false, false},
        {"01110", "RDBSWSCHRAFFFUELL", "HF_FL", "SCHRAFF", "", false, true, 3, 1, "0", "0", false, false},
        {"01110", "RDBFSCHRAFF", "HA_HA", "SCHRAFF", "SCHRAFF", true, true, 2, 2, "0", "0", false, false},
        {"01110", "RDBFNURUMGRENZUNG", "HA_UM", "SCHRAFF", "UM", true, false, 2, 8, "0", "0", false, false},
        {"01110", "RDBSWFFUELL", "FL_FL", "", "", true, true, 1, 1, "0", "0", false, false},
        {"01110", "RDBSWVPOLY", "PO_FL", "PO", "", true, true, 5, 1, "0", "0", false, false},
        {"01110", "RDBSWBREITSCHMAL", "BS_FL", "BS", "", true, true, 6, 1, "0", "0", false, false},
        {"01110", "RDBSWUMGRENZUNG", "US_FL", "US", "", true, true, 7, 1, "0", "0", false, false},
        {"01110", "RDBFRSPOLY", "HA_PS", "SCHRAFF", "PS", true, true, 2, 9, "0", "0", false, false},
        {"01110", "RDBFRS", "HA_RS", "SCHRAFF", "RS", true, true, 2, 4, "0", "0", false, false},
        {"01110", "RDBFVPOLY", "HA_PO", "SCHRAFF", "PO", true, true, 2, 5, "0", "0", false, false},
        {"01110", "RDBFBREITSCHMAL", "HA_BS", "SCHRAFF", "BS", true, true, 2, 6, "0", "0", false, false},
        {"01110", "RDBFUMGRENZUNG", "HA_US", "SCHRAFF", "US", true, true, 2, 7, "0", "0", false, false},
        {"01110", "RDBSWSCHRAFF", "HA_FL", "SCHRAFF", "", true, true, 2, 1, "0", "0", false, false},
        {"01110", "RDBSWNURUMGRENZUNG", "UM_FL", "UM", "", false, true, 8, 1, "0", "0", false, false},
        {"01110", "RDBFFFUELL", "HA_FL", "SCHRAFF", "", true, true, 2, 1, "0", "0", false, false},
        // A stored KO survives a click in the other group.
        {"01130", "RDBFRSPOLY", "KO_PS", "KO", "PS", true, true, 10, 9, "0", "1", false, true},
        // The neutral-layer boxes write their flag and MODE again, unchanged.
        {"01110", "CHKNEUTRAL_SW", "HA_FL", "SCHRAFF", "", true, true, 2, 1, "1", "0", true, false},
        {"01110", "CHKNEUTRAL_F", "HA_FL", "SCHRAFF", "", true, true, 2, 1, "0", "1", false, true},
        {"01130", "CHKNEUTRAL_F", "KO_FL", "KO", "", true, true, 10, 1, "0", "0", false, false},
        // Choosing HF keeps the stored neutral flag of the disabled box.
        {"01140", "RDBSWSCHRAFFFUELL", "HF_PS", "SCHRAFF", "PS", false, true, 3, 9, "x", "1", false, true},
    };
    for (const Case& c : cases) {
        select(QString::fromLatin1(c.code));
        click(QString::fromLatin1(c.click));
        const CatalogueWindowState& s = window->State();
        EXPECT_EQ(fieldTrim("MODE"), QString::fromLatin1(c.mode)) << c.code << " " << c.click;
        EXPECT_EQ(versionFlags(s, true), QString::fromLatin1(c.swFlags)) << c.code << " " << c.click;
        EXPECT_EQ(versionFlags(s, false), QString::fromLatin1(c.fFlags)) << c.code << " " << c.click;
        EXPECT_EQ(enabled("CHKNEUTRAL_SW"), c.neutralSwOn) << c.code << " " << c.click;
        EXPECT_EQ(enabled("CHKNEUTRAL_F"), c.neutralFOn) << c.code << " " << c.click;
        EXPECT_EQ(page()->PreviewPosition(true), c.swPreview) << c.code << " " << c.click;
        EXPECT_EQ(page()->PreviewPosition(false), c.fPreview) << c.code << " " << c.click;
        EXPECT_EQ(fieldTrim("DARST_N_SW"), QString::fromLatin1(c.darstNSw)) << c.code << " " << c.click;
        EXPECT_EQ(fieldTrim("DARST_N_F"), QString::fromLatin1(c.darstNF)) << c.code << " " << c.click;
        EXPECT_EQ(s.LSWNEUTRAL(), c.lswNeutral) << c.code << " " << c.click;
        EXPECT_EQ(s.LFARBNEUTRAL(), c.lfarbNeutral) << c.code << " " << c.click;
        // The poll keeps the boxes as the click left them.
        window->CHKIMAGES();
        EXPECT_EQ(enabled("CHKNEUTRAL_SW"), c.neutralSwOn) << c.code << " " << c.click << " after the poll";
        EXPECT_EQ(enabled("CHKNEUTRAL_F"), c.neutralFOn) << c.code << " " << c.click << " after the poll";
        window->Table().Refresh();
    }
}

TEST_F(AreaDisplayPage, AClickWhileTheWindowIsBusyChangesNothing) {
    select(QStringLiteral("01110"));
    window->setBusy(true);
    click(QStringLiteral("RDBSWRS"));
    click(QStringLiteral("CHKNEUTRAL_F"));
    window->setBusy(false);
    EXPECT_EQ(fieldTrim("MODE"), QStringLiteral("HA_FL"));
    EXPECT_EQ(fieldTrim("DARST_N_F"), QStringLiteral("0"));
    EXPECT_FALSE(window->State().LSWRS());
    EXPECT_TRUE(window->State().LSWSCHRAFF());
    EXPECT_FALSE(window->State().LFARBNEUTRAL());
    EXPECT_EQ(page()->PreviewPosition(true), 2);
    EXPECT_FALSE(window->Table().Changed());
}

TEST_F(AreaDisplayPage, TheNextRecordMoveDerivesTheFlagsFromTheRecordAgain) {
    select(QStringLiteral("01110"));
    click(QStringLiteral("RDBSWRS"));
    EXPECT_TRUE(window->State().LSWRS());
    window->Table().Refresh();
    select(QStringLiteral("01110"));
    EXPECT_FALSE(window->State().LSWRS());
    EXPECT_TRUE(window->State().LSWSCHRAFF());
}

TEST_F(AreaDisplayPage, PreviewPicturesDifferAndTheLastIsGrey) {
    for (int p = 1; p <= 10; ++p) {
        const QImage img = areaPreviewPicture(p).toImage();
        EXPECT_EQ(img.size(), QSize(64, 64));
        QSet<QRgb> colours;
        for (int y = 0; y < 64; y += 4)
            for (int x = 0; x < 64; x += 4) colours.insert(img.pixel(x, y));
        if (p == 10)
            EXPECT_EQ(colours, QSet<QRgb>{qRgb(192, 192, 192)});
        else
            EXPECT_GT(colours.size(), 1) << p;
    }
    QSet<QByteArray> distinct;
    for (int p = 1; p <= 10; ++p) {
        const QImage img = areaPreviewPicture(p).toImage().convertToFormat(QImage::Format_RGB32);
        distinct.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    EXPECT_EQ(distinct.size(), 10);
}

TEST_F(AreaDisplayPage, Screenshot) {
    select(QStringLiteral("01140"));
    screenshot(QStringLiteral("Objektverwaltung flächenhaft"));
}

}  // namespace
