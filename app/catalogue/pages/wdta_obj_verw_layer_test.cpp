#include "app/catalogue/pages/wdta_obj_verw_layer.h"

#include "app/catalogue/pages/acad_color_control.h"
#include "app/catalogue/pages/page_test_support.h"

#include "app/core/cad/acad_link.h"
#include "lib/wdlg_auswahl.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/gui/data_window.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace marovelion;
using namespace marovelion::page_testing;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

const QString kColumns = QStringLiteral(
    "CODE_NR|TYPUS|FLAECHE|MODE|DARST_N_SW|DARST_N_F|MITSYMB|L_G_NAM|L_S_NAM|L_F_NAM|L_N_NAM|L_G_FAR|L_S_FAR|L_F_FAR|L_"
    "N_FAR|"
    "L_G_LTP|L_S_LTP|L_F_LTP|L_N_LTP|LTSCALE|L_G_LSTARK|L_S_LSTARK|L_F_LSTARK|L_N_LSTARK|L_G_PLOT|L_S_PLOT|L_F_PLOT|L_"
    "N_PLOT");
// Layer columns: names, colours, line types, factor, four lineweights, four plot flags.
const QString kLayers = QStringLiteral(
    "bg-x|bs-x|bf-x|bn-x|  7|  1|  3|   |continuous|continuous|continuous|continuous|1|210|-1|7|25|1|0|1|0");
const QStringList kRows = {
    "01000|Gruppe||||||" + kLayers,
    "01110|KO FL|1|KO_FL|0|0|0|" + kLayers,
    "01120|KO FL Symbol|1|KO_FL|0|0|1|" + kLayers,
    "01130|UM UM|1|UM_UM|0|0|0|" + kLayers,
    "01140|HA FL neutral|1|HA_FL|1|0|0|" + kLayers,
    "01150|UM UM neutral|1|UM_UM|1|1|0|" + kLayers,
    "01210|MARKI|2|MARKI|0|0|0|" + kLayers,
    "01220|MARKI2|2|MARKI2|0|0|0|" + kLayers,
    "01230|MARKI3|2|MARKI3|0|0|0|" + kLayers,
    "01240|MARKI6|2|MARKI6|0|0|0|" + kLayers,
    "01250|MARKI9|2|MARKI9|0|0|0|" + kLayers,
    "01260|MARK10|2|MARK10|0|0|0|" + kLayers,
    "01310|Punkt|3|PUNKT|0|0|0|" + kLayers,
    "01410|ohne Art|||0|0|0|" + kLayers,
};

const char* const kSetGroups[4] = {"GRBGRENZEN", "GRBSW", "GRBFARBE", "GRBNEUTRAL"};

class LayerPage : public PageFixture {
protected:
    void SetUp() override {
        const QString dir = testing_env::freshDir(QStringLiteral("acad/support"));
        ASSERT_TRUE(testing_env::writeFile(dir + "/ACADISO.LIN", "*STRICHLINIE,x\nA,6,-3\n*X,kurz\nA,1,-1\n"));
        ASSERT_TRUE(testing_env::writeFile(dir + "/ACAD.LIN", "*IMPERIAL,x\nA,1,-1\n"));
        supportPath = platform::fs::windowsPath(dir);
        ASSERT_TRUE(platform::com::registerControlLibrary(QStringLiteral("ACADCOLOR.OCX")).ok());
    }
    void openLayer() { open(QStringLiteral("LAYER"), kColumns, kRows); }
    wdtaObjVerwLayer* page() const { return qobject_cast<wdtaObjVerwLayer*>(window->Page(10)); }
    // The enabled sets as "GSFN" letters (GRENZEN, SW, FARBE, NEUTRAL).
    QString sets() const {
        QString on;
        const char letters[] = {'G', 'S', 'F', 'N'};
        for (int i = 0; i < 4; ++i) {
            const bool group = enabled(QString::fromLatin1(kSetGroups[i]));
            EXPECT_EQ(page()->SetEnabled(static_cast<wdtaObjVerwLayer::SetIndex>(i)), group);
            if (group) on += QLatin1Char(letters[i]);
        }
        return on;
    }
    QLineEdit* edit(const char* name) const { return control<QLineEdit>(QString::fromLatin1(name)); }
};

TEST_F(LayerPage, TheSetsThatApplyFollowKindLineFormAndVersions) {
    openLayer();
    struct Case {
        const char* code;
        const char* sets;
    };
    // Run in this order, so that every set also switches back from the other state.
    const Case cases[] = {
        {"01110", "GF"}, {"01120", "GFN"}, {"01130", "G"}, {"01140", "GFN"}, {"01150", "G"},   {"01250", "GFN"},
        {"01210", "N"},  {"01220", "FN"},  {"01230", "N"}, {"01240", "GN"},  {"01250", "GFN"}, {"01260", "N"},
        {"01310", "N"},  {"01410", ""},    {"01000", ""},  {"01120", "GFN"},
    };
    for (const Case& c : cases) {
        select(QString::fromLatin1(c.code));
        EXPECT_EQ(sets(), QString::fromLatin1(c.sets)) << c.code;
        // A set switches as a whole: every control of it follows its group box.
        for (const char* n :
             {"L_S_NAM", "PBLAYERCLRSW", "PBSUCHELTPSW", "LTSCALE_S", "CMBL_S_LSTARK", "CHKPLOT_S", "TXTLTFAKTOR1"})
            EXPECT_EQ(enabled(QString::fromLatin1(n)), enabled("GRBSW")) << c.code << " " << n;
        EXPECT_EQ(tabImage("LAYER"), QString::fromLatin1(c.sets).isEmpty() ? 1 : 2) << c.code;
    }
}

TEST_F(LayerPage, LoadsLineweightsAndPlotFlagsAndShowsBoundFields) {
    openLayer();
    select(QStringLiteral("01110"));
    struct Case {
        const char* list;
        const char* shown;  // "" for no entry
        const char* plot;
        bool plotted;
    };
    const Case cases[] = {{"CMBL_G_LSTARK", "2.11 mm", "CHKPLOT_G", true},
                          {"CMBL_S_LSTARK", "Vorgabe", "CHKPLOT_S", false},
                          {"CMBL_F_LSTARK", "", "CHKPLOT_F", true},  // 7 is none of the entries
                          {"CMBL_N_LSTARK", "0.25 mm", "CHKPLOT_N", false}};
    for (const Case& c : cases) {
        auto* box = control<QComboBox>(QString::fromLatin1(c.list));
        EXPECT_EQ(box->count(), 25);
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.shown)) << c.list;
        EXPECT_EQ(control<QCheckBox>(QString::fromLatin1(c.plot))->isChecked(), c.plotted) << c.plot;
    }
    EXPECT_EQ(edit("L_S_FAR")->text().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(edit("L_N_LTP")->text().trimmed(), QStringLiteral("continuous"));
    EXPECT_EQ(edit("L_G_NAM")->text().trimmed(), QStringLiteral("bg-x"));
    EXPECT_FALSE(window->Table().Changed());
}

// The factor edit holds what LTSCALE (C 10) holds: a factor stored with three decimals shows
// whole and is not written back cut when the record is left.
TEST_F(LayerPage, TheFactorEditShowsAStoredFactorWhole) {
    QString layers = kLayers;
    layers.replace(QStringLiteral("|continuous|1|"), QStringLiteral("|continuous|0.125|"));
    QStringList rows = kRows;
    rows << "01111|KO FL fein|1|KO_FL|0|0|0|" + layers;
    open(QStringLiteral("LAYER"), kColumns, rows);
    select(QStringLiteral("01111"));
    EXPECT_EQ(edit("LTSCALE")->maxLength(), 10);
    EXPECT_EQ(edit("LTSCALE")->text().trimmed(), QStringLiteral("0.125"));
    select(QStringLiteral("01110"));
    select(QStringLiteral("01111"));
    EXPECT_EQ(fieldTrim("LTSCALE"), QStringLiteral("0.125"));
}

TEST_F(LayerPage, LineweightAndPlotChangesWriteTheirSet) {
    openLayer();
    select(QStringLiteral("01110"));
    struct Case {
        const char* list;
        int entry;
        const char* field;
        double value;
    };
    for (const Case& c : {Case{"CMBL_G_LSTARK", 0, "L_G_LSTARK", -1}, Case{"CMBL_F_LSTARK", 24, "L_F_LSTARK", 210},
                          Case{"CMBL_N_LSTARK", 3, "L_N_LSTARK", 9}, Case{"CMBL_S_LSTARK", 1, "L_S_LSTARK", 0}}) {
        auto* box = control<QComboBox>(QString::fromLatin1(c.list));
        box->setCurrentIndex(c.entry);
        emit box->activated(c.entry);
        EXPECT_EQ(number(c.field), c.value) << c.list;
    }
    struct Plot {
        const char* box;
        const char* field;
        double after;
    };
    for (const Plot& p : {Plot{"CHKPLOT_G", "L_G_PLOT", 0}, Plot{"CHKPLOT_S", "L_S_PLOT", 1},
                          Plot{"CHKPLOT_F", "L_F_PLOT", 0}, Plot{"CHKPLOT_N", "L_N_PLOT", 1}}) {
        control<QCheckBox>(QString::fromLatin1(p.box))->setEnabled(true);
        click(QString::fromLatin1(p.box));
        EXPECT_EQ(number(p.field), p.after) << p.box;
    }
}

TEST_F(LayerPage, LayerNamesLoseForbiddenCharactersOneWarningEach) {
    openLayer();
    select(QStringLiteral("01110"));
    struct Case {
        const char* edit;
        QString typed;
        QStringList warned;  // the characters, in order
        QString stored;
    };
    const Case cases[] = {
        {"L_G_NAM", QStringLiteral("bg-a b.c"), {" ", "."}, QStringLiteral("bg-abc")},
        {"L_N_NAM", QStringLiteral("Grün;Fläche"), {"ä", "ü", ";"}, QStringLiteral("GrnFlche")},
        {"L_F_NAM", QStringLiteral("bf-x "), {}, QStringLiteral("bf-x ")},  // a trailing blank alone is no fault
        // Blanks at either end are trimmed away, not reported.
        {"L_F_NAM", QStringLiteral(" a€b@c\"d "), {"@", "€", "\""}, QStringLiteral("abcd")},
        {"L_S_NAM", QStringLiteral("a\\b²c"), {"²", "\\"}, QStringLiteral("abc")},
        {"L_S_NAM", QStringLiteral("bs-wohnen_1"), {}, QStringLiteral("bs-wohnen_1")},
    };
    for (const Case& c : cases) {
        ModalScript script;
        QLineEdit* e = edit(c.edit);
        e->setText(c.typed);
        emit e->textEdited(c.typed);
        QStringList warned;
        for (const auto& r : script.requests(ModalKind::MessageBox)) {
            EXPECT_EQ(r.caption, QStringLiteral("Layername"));
            const QString prefix = QStringLiteral("Das Zeichen '"), suffix = QStringLiteral("' ist nicht zulässig!");
            EXPECT_TRUE(r.text.startsWith(prefix) && r.text.endsWith(suffix)) << r.text.toStdString();
            warned << r.text.mid(prefix.size(), r.text.size() - prefix.size() - suffix.size());
        }
        EXPECT_EQ(warned, c.warned) << c.edit << " " << c.typed.toStdString();
        EXPECT_EQ(e->text(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(window->Table().FieldGet(c.edit).textValue().trimmed(), c.stored.trimmed()) << c.typed.toStdString();
    }
    EXPECT_EQ(forbiddenLayerCharacters().size(), 43);
}

TEST_F(LayerPage, LineTypesComeFromTheWindowsListAndOneCharacterIsNotTaken) {
    openLayer();
    EXPECT_EQ(window->State().LINETYPES(), (QStringList{"continuous", "STRICHLINIE", "X"}));
    select(QStringLiteral("01110"));
    struct Case {
        int row;  // -1 cancels
        const char* stored;
    };
    for (const Case& c :
         {Case{1, "STRICHLINIE"}, Case{2, "STRICHLINIE"}, Case{-1, "STRICHLINIE"}, Case{0, "continuous"}}) {
        ModalScript script;
        QStringList listed;
        QString title;
        script.pushDialog([&](QDialog* dlg) {
            auto* d = dynamic_cast<wdlgAuswahl*>(dlg);
            ASSERT_NE(d, nullptr);
            title = d->windowTitle();
            for (int i = 0; i < d->List()->count(); ++i) listed << d->List()->item(i)->text();
            if (c.row < 0) {
                d->PBAbbruch();
                return;
            }
            d->List()->setCurrentRow(c.row);
            d->PBOk();
        });
        click(QStringLiteral("PBSUCHELTPFARBE"));
        EXPECT_EQ(title, QStringLiteral("Linientyp wählen..."));
        EXPECT_EQ(listed, window->State().LINETYPES());
        EXPECT_EQ(fieldTrim("L_F_LTP"), QString::fromLatin1(c.stored)) << c.row;
        EXPECT_EQ(edit("L_F_LTP")->text().trimmed(), QString::fromLatin1(c.stored)) << c.row;
    }
}

TEST_F(LayerPage, AnImperialCadProgramListsTheImperialFile) {
    measurement = 0;
    openLayer();
    EXPECT_EQ(window->State().LINETYPES(), (QStringList{"continuous", "IMPERIAL"}));
}

TEST_F(LayerPage, ColoursComeFromTheColourDialogRightAligned) {
    openLayer();
    select(QStringLiteral("01110"));
    struct Case {
        const char* button;
        const char* edit;
        const char* field;
        QString before;  // the colour edit's text
        int click;       // swatch; -1 none
        bool ok;
        const char* opened;  // FTFARBNR when the dialog opens
        const char* shown;
        const char* stored;
        int warnings;
    };
    const Case cases[] = {
        {"PBLAYERCLRGRENZEN", "L_G_FAR", "L_G_FAR", "  7", 1, true, "7", "1", "  1", 0},
        {"PBLAYERCLRFARBE", "L_F_FAR", "L_F_FAR", "  3", 142, true, "3", "142", "142", 0},
        // Meta colours are refused there and fall back to 7.
        {"PBLAYERCLRNEUTRAL", "L_N_FAR", "L_N_FAR", "  5", 256, true, "5", "7", "  7", 1},
        {"PBLAYERCLRNEUTRAL", "L_N_FAR", "L_N_FAR", "  5", 0, true, "5", "7", "  7", 1},
        // Cancelled: nothing changes.
        {"PBLAYERCLRFARBE", "L_F_FAR", "L_F_FAR", "  3", 1, false, "3", "  3", "  3", 0},
        // Not a number opens on 0; OK answers it.
        {"PBLAYERCLRGRENZEN", "L_G_FAR", "L_G_FAR", "rot", -1, true, "0", "0", "  0", 0},
    };
    for (const Case& c : cases) {
        window->Table().Refresh();
        select(QStringLiteral("01120"));  // every set usable
        edit(c.edit)->setText(c.before);
        window->Table().FieldPut(c.field, c.before);
        ModalScript script;
        QString opened;
        script.pushDialog([&](QDialog* d) {
            opened = d->findChild<QLabel*>(QStringLiteral("FTFARBNR"))->text();
            if (c.click >= 0) d->findChild<AcadColorControl*>()->swatch(c.click)->click();
            d->findChild<QPushButton*>(c.ok ? QStringLiteral("PBOK") : QStringLiteral("PBCANCEL"))->click();
        });
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(opened, QString::fromLatin1(c.opened)) << c.button << " " << c.click;
        EXPECT_EQ(edit(c.edit)->text(), QString::fromLatin1(c.shown)) << c.button << " " << c.click;
        EXPECT_EQ(field(c.field), QString::fromLatin1(c.stored)) << c.button << " " << c.click;
        EXPECT_EQ(int(script.requests(ModalKind::MessageBox).size()), c.warnings) << c.button << " " << c.click;
    }
}

TEST_F(LayerPage, ReleaseFourteenHidesLineweightsAndPlotBoxes) {
    const QString before = acadLink().gcAcadVersion;
    acadLink().gcAcadVersion = QStringLiteral("14.01");
    openLayer();
    acadLink().gcAcadVersion = before;
    select(QStringLiteral("01120"));
    for (const char* s : {"G", "S", "F", "N"}) {
        EXPECT_TRUE(control<QWidget>(QStringLiteral("CMBL_%1_LSTARK").arg(QLatin1String(s)))->isHidden()) << s;
        EXPECT_TRUE(control<QWidget>(QStringLiteral("CHKPLOT_%1").arg(QLatin1String(s)))->isHidden()) << s;
        EXPECT_FALSE(control<QWidget>(QStringLiteral("TXTLTSTAERKE_%1").arg(QLatin1String(s)))->isHidden()) << s;
    }
    EXPECT_EQ(sets(), QStringLiteral("GFN"));
}

// Each "Linientypfaktor:" shows whole with room before its factor edit, as every caption of the
// page stands apart from its field.
TEST_F(LayerPage, TheFactorCaptionsStandApartFromTheirEdits) {
    openLayer();
    select(QStringLiteral("01120"));
    for (const char* set : {"", "1", "2", "3"}) {
        SCOPED_TRACE(set);
        auto* caption = control<QLabel>(QStringLiteral("TXTLTFAKTOR") + QLatin1String(set));
        ASSERT_NE(caption, nullptr);
        const QLineEdit* factor = nullptr;
        for (QLineEdit* e : caption->parentWidget()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
            if (e->geometry().top() <= caption->geometry().bottom() &&
                e->geometry().bottom() >= caption->geometry().top() &&
                e->geometry().left() >= caption->geometry().left() &&
                (!factor || e->geometry().left() < factor->geometry().left()))
                factor = e;
        ASSERT_NE(factor, nullptr);
        const int textEnd = caption->geometry().left() + caption->contentsMargins().left() +
                            caption->fontMetrics().horizontalAdvance(caption->text());
        EXPECT_LE(textEnd, caption->geometry().right() + 1) << "the caption is cut";
        EXPECT_GE(factor->geometry().left() - textEnd, 3) << "the caption touches its edit";
    }
}

TEST_F(LayerPage, Screenshot) {
    openLayer();
    select(QStringLiteral("01120"));
    screenshot(QStringLiteral("Objektverwaltung Layer"));
}

}  // namespace

namespace {

// Every edit of the catalogue window bound to a field takes the field's width, and an entry the
// table refuses is told in one box naming the field and its width (or the character), the
// record keeping its value.
class CatalogueEdits : public PageFixture {};

TEST_F(CatalogueEdits, EveryBoundEditTakesItsFieldsWidthAndARefusedEntryIsToldAndNotStored) {
    open(QStringLiteral("LAYER"), QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE|L_G_NAM|L_G_LTP|HPNAME|SYMB|S_WIN"),
         {"01110|Wohnen|1|KO_FL|bg-x|continuous|ANSI31|BAUM|30"});
    select(QStringLiteral("01110"));
    struct Case {
        const char* tab;  // empty: the window's own edit
        const char* control;
        const char* field;
        int width;
        bool typed;         // the edit writes as it is typed into
        const char* shown;  // how the refusal names the field: the caption beside the edit
    };
    const Case cases[] = {
        {"", "TYPUS", "TYPUS", 160, true, "\"Festsetzung\""},
        {"LAYER", "L_G_NAM", "L_G_NAM", 32, true, "\"Name\""},       // the caption above the edit
        {"LAYER", "L_G_LTP", "L_G_LTP", 32, true, "\"Linientyp\""},  // a line type name
        {"SCHRAFFUR", "HPNAME", "HPNAME", 40, false, "\"Muster\""},  // a hatch pattern name, written by its choice
        {"SBL", "SLESYMB", "SYMB", 32, true, "\"Name\""},            // SYMB through an edit of another name
        {"SBL", "CMBWINKEL", "S_WIN", 10, false, "\"Grad\""},        // the angle box's edit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* owner = window.get();
        if (*c.tab) {
            switchTo(QString::fromLatin1(c.tab));
            select(QStringLiteral("01110"));
            owner = window->Page(position);
        }
        QWidget* w = owner->findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(w, nullptr);
        auto* combo = qobject_cast<QComboBox*>(w);
        QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(w);
        ASSERT_NE(edit, nullptr);
        // Too long: the edit takes no more than the field holds.
        EXPECT_EQ(edit->maxLength(), c.width);
        if (!c.typed) continue;
        // Outside the code page: refused aloud, the record and the edit keep the stored value.
        const QString before = window->Table().FieldGetTrim(c.field);
        ModalScript script;
        const QString foreign = QString::fromUtf16(u"Stra\u0142e");
        edit->setText(foreign);
        emit edit->textEdited(foreign);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektverwaltung"));
        EXPECT_TRUE(boxes[0].text.contains(
            QStringLiteral("Feld %1 (Länge %2)").arg(QString::fromUtf8(c.shown), QString::number(c.width))))
            << qPrintable(boxes[0].text);
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf16(u"\"\u0142\""))) << qPrintable(boxes[0].text);
        EXPECT_EQ(window->Table().FieldGetTrim(c.field), before);
        EXPECT_EQ(edit->text(), before);
        // Empty: an empty entry is a value like any other and is taken.
        edit->setText(QString());
        emit edit->textEdited(QString());
        EXPECT_EQ(window->Table().FieldGetTrim(c.field), QString());
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        window->Table().Refresh();
    }
}

// A combo box's choice or typing that is refused shows its box, whose loop may serve the
// window's close (a client's CLOSE, the program's end). The combo box is then inside its own
// signal: the user's key runs Qt's code of the combo box after the handler, which must find
// the combo box still there; it goes afterwards, with nothing of the window left.
TEST_F(CatalogueEdits, AComboBoxWhoseWindowClosesInsideItsRefusalOutlivesItsSignal) {
    enum class Way { Chosen, ChosenInTheList, Typed };
    const struct {
        const char* tab;
        const char* combo;
        Way way;
        QVariant data;  // the refused entry's data (the lineweights write it), else its text
    } cases[] = {
        {"SCHRAFFUR", "HPANG", Way::Chosen, {}},  // a bound combo box of the page
        {"SCHRAFFUR", "HPANG", Way::ChosenInTheList, {}},
        {"SCHRAFFUR", "HPANG", Way::Typed, {}},  // its edit, typed into
        {"SBL", "CMBWINKEL", Way::Chosen, {}},   // the symbol's angle
        {"SBL", "CMBWINKEL", Way::Typed, {}},
        {"LAYER", "CMBL_G_LSTARK", Way::Chosen, 123456},  // a lineweight wider than its field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.combo) + " " + std::to_string(static_cast<int>(c.way)));
        open(QString::fromLatin1(c.tab),
             QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE|L_G_NAM|L_G_LTP|L_G_LSTARK|HPNAME|HPANG|SYMB|S_WIN"),
             {"01110|Wohnen|1|KO_FL|bg-x|continuous|25|ANSI31|0|BAUM|30"});
        select(QStringLiteral("01110"));
        auto* combo = control<QComboBox>(QString::fromLatin1(c.combo));
        ASSERT_NE(combo, nullptr);
        combo->setEnabled(true);
        const QPointer<QComboBox> seen(combo);
        bool aliveInTheBox = false;
        ModalScript script;
        script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] {
            window.reset();
            aliveInTheBox = !seen.isNull();
        }));
        if (c.way == Way::Typed) {
            focus(combo);
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QStringLiteral("x"));
        } else {
            combo->addItem(QStringLiteral("abc"), c.data);
            combo->setCurrentIndex(combo->count() - 2);
            if (c.way == Way::Chosen) {
                QTest::keyClick(combo, Qt::Key_Down);
            } else {
                combo->showPopup();
                QTest::keyClick(combo->view(), Qt::Key_End);
                QTest::keyClick(combo->view(), Qt::Key_Return);
            }
        }
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u) << "the entry was not refused";
        EXPECT_EQ(window, nullptr);
        EXPECT_TRUE(aliveInTheBox) << "the combo box went with its window inside its own signal";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen.isNull()) << "the combo box outlived its window";
    }
}

// A refusal names the field by the caption the user reads at its edit: every edit of every page
// that writes a field, wherever its layout puts the caption (beside it, or above it as the layer
// page's columns do), has one.
TEST_F(CatalogueEdits, EveryEditThatWritesAFieldHasTheCaptionARefusalNames) {
    open(QStringLiteral("ART"), QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE"), {"01110|Wohnen|1|HA_FL"});
    select(QStringLiteral("01110"));
    QStringList fieldNames;
    for (const auto& f : dbObjVerw::RecordStructure()) fieldNames << f.name;
    QStringList uncaptioned;
    for (int page = 1; page <= window->PageCount(); ++page) {
        for (QLineEdit* edit : window->Page(page)->findChildren<QLineEdit*>()) {
            QWidget* control = edit;
            if (auto* combo = qobject_cast<QComboBox*>(edit->parentWidget()); combo && combo->lineEdit() == edit)
                control = combo;
            // Only the edits a page shows and that write a field of the record.
            if (!fieldNames.contains(control->objectName(), Qt::CaseInsensitive) || control->isHidden()) continue;
            if (platform::gui::captionBeside(edit).isEmpty())
                uncaptioned << QStringLiteral("%1/%2").arg(window->Page(page)->objectName(), control->objectName());
        }
    }
    EXPECT_EQ(uncaptioned, QStringList()) << qPrintable(uncaptioned.join(u' '));
}

}  // namespace

// A choice's loop may serve a close of the catalogue window (a client's CLOSE, the program's
// end), which takes the choice along: the page goes without a second free, and nothing is asked
// after it.
TEST_F(LayerPage, AChoiceEndsWhenTheWindowClosedWhileItWasOpen) {
    const struct {
        const char* button;
        const char* code;
    } cases[] = {{"PBSUCHELTPFARBE", "01110"}, {"PBLAYERCLRFARBE", "01120"}};
    for (const auto& [button, code] : cases) {
        if (!window) openLayer();
        select(QString::fromLatin1(code));
        ModalScript script;
        script.pushDialog([this](QDialog*) { window.reset(); });
        click(QString::fromLatin1(button));
        EXPECT_EQ(window, nullptr) << button;
        EXPECT_EQ(script.requests().size(), 1u) << button;
    }
}
