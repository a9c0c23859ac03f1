#include "app/catalogue/catalogue_window_state.h"

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

// The version flags in a fixed order, each as "sw" or "farb" plus the code it stands for.
QStringList flagsOf(const CatalogueWindowState& s) {
    QStringList on;
    const std::pair<const char*, bool> flags[] = {
        {"swHA", s.LSWSCHRAFF()}, {"farbHA", s.LFARBSCHRAFF()}, {"swRS", s.LSWRS()}, {"farbRS", s.LFARBRS()},
        {"swPO", s.LSWPO()},      {"farbPO", s.LFARBPO()},      {"swBS", s.LSWBS()}, {"farbBS", s.LFARBBS()},
        {"swPS", s.LSWPS()},      {"farbPS", s.LFARBPS()},      {"swUS", s.LSWUS()}, {"farbUS", s.LFARBUS()},
        {"swKO", s.LSWKO()},      {"farbKO", s.LFARBKO()},      {"swUM", s.LSWUM()}, {"farbUM", s.LFARBUM()},
        {"swN", s.LSWNEUTRAL()},  {"farbN", s.LFARBNEUTRAL()},
    };
    for (const auto& [name, value] : flags)
        if (value) on << QString::fromLatin1(name);
    return on;
}

TEST(CatalogueWindowState, IsAFunctionOfTheRecord) {
    struct Case {
        const char* code;
        const char* flaeche;
        const char* mode;
        const char* darstSw;
        const char* darstF;
        const char* mitSymb;
        bool end;
        unsigned ntopo;
        unsigned linienTyp;
        bool noSymbol;
        const char* flags;  // flagsOf joined by ","
    };
    const Case cases[] = {
        {"01110", "1", "HA_FL", "", "", "", false, 1, 0, true, "swHA"},
        {"01110", "1", "HF_HF", "", "", "1", false, 1, 0, false, "swHA,farbHA"},
        {"01110", "1", "RS_PS", "", "", "0", false, 1, 0, true, "swRS,farbPS"},
        {"01110", "1", "PO_BS", "1", "0", "", false, 1, 0, true, "swPO,farbBS,swN"},
        {"01110", "1", "US_KO", " ", "1", "", false, 1, 0, true, "swUS,farbKO,farbN"},
        {"01110", "1", "UM_UM", "", "", "", false, 1, 0, true, "swUM,farbUM"},
        {"01110", "1", "FL_FL", "", "", "", false, 1, 0, true, ""},
        {"01110", "1", "ha_fl", "", "", "", false, 1, 0, true, ""},  // codes are compared as stored
        {"01120", "2", "MARKI6", "", "", "", false, 2, 4, true, "swRS"},
        {"01120", "2", "MARKI6", "", "", "", false, 2, 4, true, "swRS"},
        {"01120", "2", "MARKI", "", "", "", false, 2, 1, true, ""},
        {"01120", "2", "MARKI2", "", "", "", false, 2, 2, true, ""},
        {"01120", "2", "MARKI3", "", "", "", false, 2, 3, true, ""},
        {"01120", "2", " marki9 ", "", "", "", false, 2, 5, true, ""},
        {"01120", "2", "MARK10", "", "", "", false, 2, 0, true, ""},
        {"01120", "3", "PUNKT", "", "", "1", false, 3, 0, false, ""},
        {"01000", "", "", "", "", "", false, 99, 0, true, ""},  // a group heading without kind
        {"01000", "0", "", "", "", "", false, 99, 0, true, ""},
        {"01000", "1", "FL_FL", "", "", "", false, 1, 0, true, ""},  // the same heading with a kind
        {"010001", "", "", "", "", "", false, 99, 0, true, ""},      // "000" at 3-5, whatever the length
        {" 01000 ", "", "", "", "", "", false, 99, 0, true, ""},     // trimmed first
        {"01100", "", "", "", "", "", false, 0, 0, true, ""},        // a sub-heading is no group heading
        {"01110", "", "", "", "", "", false, 0, 0, true, ""},
        {"01110", "1", "HA_FL", "", "", "", true, 99, 0, true, "swHA"},  // at the end of the table
    };
    for (const Case& c : cases) {
        CatalogueStateInput in;
        in.codeNr = QString::fromLatin1(c.code);
        in.flaeche = QString::fromLatin1(c.flaeche);
        in.mode = QString::fromLatin1(c.mode);
        in.darstNSw = QString::fromLatin1(c.darstSw);
        in.darstNF = QString::fromLatin1(c.darstF);
        in.mitSymb = QString::fromLatin1(c.mitSymb);
        in.noCurrentRecord = c.end;
        CatalogueWindowState s;
        s.setLSWKO(true);  // what a page set before: derived away
        s.derive(in);
        SCOPED_TRACE(std::string(c.code) + " " + c.mode);
        EXPECT_EQ(s.NTOPO(), c.ntopo);
        EXPECT_EQ(s.LINIENTYP(), c.linienTyp);
        EXPECT_EQ(s.LNOSYMBOL(), c.noSymbol);
        EXPECT_EQ(flagsOf(s).join(u','), QString::fromLatin1(c.flags));
        EXPECT_EQ(s.currentCode(), in.codeNr.trimmed());
        // The same record gives the same state.
        CatalogueWindowState again;
        again.derive(in);
        EXPECT_EQ(again, s);
    }
}

TEST(CatalogueWindowState, PagesOverwriteUntilTheNextDerivationAndTheWindowsValuesStay) {
    CatalogueWindowState s;
    EXPECT_EQ(s.NTOPO(), 0u);
    EXPECT_FALSE(s.LSWRS());
    EXPECT_FALSE(s.BUSY());
    s.setSupportPath({QStringLiteral("Z:\\SYS")});
    s.setLineTypes({QStringLiteral("continuous")});
    s.setCurrentTab(4);
    s.setBusy(true);
    s.setLSWRS(true);
    s.setNTOPO(2.7);
    EXPECT_EQ(s.NTOPO(), 2u);
    s.setNTOPO(-1);
    EXPECT_EQ(s.NTOPO(), 0u);
    s.setLINIENTYP(6);
    EXPECT_EQ(s.LINIENTYP(), 6u);
    CatalogueStateInput in;
    in.codeNr = QStringLiteral("01110");
    in.flaeche = QStringLiteral("1");
    in.mode = QStringLiteral("FL_FL");
    s.derive(in);
    EXPECT_FALSE(s.LSWRS());
    EXPECT_EQ(s.NTOPO(), 1u);
    EXPECT_EQ(s.LINIENTYP(), 0u);
    EXPECT_TRUE(s.BUSY());
    EXPECT_EQ(s.SUPPORTPATH(), QStringList{QStringLiteral("Z:\\SYS")});
    EXPECT_EQ(s.LINETYPES(), QStringList{QStringLiteral("continuous")});
    EXPECT_EQ(s.CURRENTTAB(), 4);
}

}  // namespace
