// Every number field a catalogue page binds to an edit, typed into key by key as a German
// planner types: what the record then holds, and whether the user was told of a refusal.
#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/catalogue_record_commands.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/page_test_support.h"

#include "platform/gui/modal_seam.h"
#include "platform/xbase/field_text.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <set>
#include <span>

using namespace marovelion;
using namespace marovelion::page_testing;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

const QString kColumns = QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE|ST_ANPASS");
const QStringList kRows = {
    "01110|Stellplätze|2|MARK10|1",
    "01120|Dreifach|2|MARKI9|0",
};

struct Typed {
    const char* text;  // typed over the whole edit; "" empties it
    bool refused;      // a box tells the user
    double stored;     // the field afterwards; the value before was 3.25
};

const Typed kTyped[] = {
    {"2,4", false, 2.4},   {"2,75", false, 2.75}, {"0,75", false, 0.75}, {"1,5", false, 1.5},
    {"12.5", false, 12.5}, {"7", false, 7},       {"", false, 0},        {"abc", true, 3.25},
    {"2,4m", true, 2.4},   {",", true, 3.25},     {"1,2,", true, 1.2},
};

class TypedNumbers : public PageFixture {
protected:
    void SetUp() override {
        // The real save, whose question the case answers; no designation server is reached.
        setCatalogueWindowCommands([] {
            return std::make_unique<CatalogueRecordCommands>(
                nullptr, QStringLiteral("KVFSServ.Nirgends%1").arg(QCoreApplication::applicationPid()));
        });
        open(QStringLiteral("DARSTELL_LIN"), kColumns, kRows);
    }
    void TearDown() override {
        PageFixture::TearDown();
        setCatalogueWindowCommands({});
    }

    // The page's edits bound to number fields, in reach of the keyboard.
    std::vector<QLineEdit*> numberEdits() {
        std::vector<QLineEdit*> found;
        for (QLineEdit* e : window->Page(position)->findChildren<QLineEdit*>()) {
            const catalogue::RecordField* f = catalogue::recordField(e->objectName());
            if (!f || (f->type != 'N' && f->type != 'F') || !e->isVisibleTo(window.get())) continue;
            found.push_back(e);
        }
        return found;
    }

    // Selects the whole edit and types the text key by key, then moves the focus away.
    void typeOver(QLineEdit* edit, const QString& text) {
        // A width the chosen variant does not use is typed into as the other variant lets it be.
        for (QWidget* w = edit; w && w != window.get(); w = w->parentWidget())
            if (!w->isEnabled()) w->setEnabled(true);
        focus(edit);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
        window->TABCONTROL()->setFocus(Qt::TabFocusReason);
    }

    // Types every case into every edit of the page; `seen` gets the fields typed into.
    void typeEveryCase(const QString& code, std::set<QString>& seen) {
        select(code);
        for (QLineEdit* edit : numberEdits()) {
            const QString name = edit->objectName();
            seen.insert(name);
            const QByteArray field = name.toLatin1();
            for (const Typed& c : kTyped) {
                SCOPED_TRACE(name.toStdString() + " \"" + c.text + "\"");
                {
                    ModalScript before;
                    typeOver(edit, QStringLiteral("3,25"));
                    ASSERT_DOUBLE_EQ(number(field.constData()), 3.25);
                    ASSERT_TRUE(before.requests(ModalKind::MessageBox).empty());
                }
                ModalScript script;
                typeOver(edit, QString::fromUtf8(c.text));
                const auto boxes = script.requests(ModalKind::MessageBox);
                EXPECT_EQ(!boxes.empty(), c.refused);
                EXPECT_DOUBLE_EQ(number(field.constData()), c.stored);
                // A refused text does not stay in the edit as if it had been taken: the edit
                // shows what the record holds.
                const catalogue::RecordField* f = catalogue::recordField(name);
                const auto shown =
                    platform::xbase::fieldValueOfText({f->name, f->type, f->length, f->decimals}, edit->text());
                EXPECT_TRUE(shown && shown->numberValue() == c.stored) << edit->text().toStdString();
            }
            // What the edit shows is what the save writes.
            typeOver(edit, QStringLiteral("2,4"));
            ModalScript question;
            question.pushButton(platform::gui::IDYES);
            ASSERT_TRUE(window->SAVERECORD());
            ASSERT_EQ(question.requests(ModalKind::MessageBox).size(), 1u);
            dbObjVerw saved(window->Table().FullPath());
            ASSERT_TRUE(saved.Used());
            ASSERT_TRUE(saved.SeekCode(code));
            EXPECT_DOUBLE_EQ(saved.FieldGet(field.constData()).numberValue(), 2.4) << name.toStdString();
        }
    }
};

TEST_F(TypedNumbers, EveryNumberEditOfTheLinearSubPagesTakesAGermanNumberAndRefusesTextAloud) {
    std::set<QString> seen;
    typeEveryCase(QStringLiteral("01110"), seen);
    typeEveryCase(QStringLiteral("01120"), seen);
    const std::set<QString> expected = {"ST_MINBR",   "ST_MAXBR", "ST_IDLBR",  "RSFP1ABR",
                                        "RSFP1BREIT", "RSFP3ABR", "RSFP3BREIT"};
    EXPECT_EQ(seen, expected);
}

TEST_F(TypedNumbers, EveryNumberEditOfTheLegendPageTakesAGermanNumberAndRefusesTextAloud) {
    switchTo(QStringLiteral("INFO"));
    std::set<QString> seen;
    typeEveryCase(QStringLiteral("01110"), seen);
    const std::set<QString> expected = {"WERT1", "WERT2", "WERT3"};
    EXPECT_EQ(seen, expected);
}

// The character fields that keep a number the CAD program reads back (an angle, a scale, a
// colour index, a spacing): typed as a German planner types, on every page that shows one.
struct TypedText {
    const char* text;    // typed over the whole edit; "" empties it
    bool refused;        // a box tells the user
    const char* stored;  // the field afterwards, trimmed
};

// Over "3.25" before each case.
const TypedText kTypedDecimal[] = {
    {"2,5", false, "2.5"}, {"-1,5", false, "-1.5"}, {"12.5", false, "12.5"}, {"", false, ""},
    {"abc", true, "3.25"}, {"2,4m", true, "2.4"},   {"1,2,", true, "1.2"},
};
// Over "12" before each case: a colour index is a whole number.
const TypedText kTypedWhole[] = {
    {"7", false, "7"},
    {"", false, ""},
    {"abc", true, "12"},
    {"7,", true, "7"},
};

// Over "3.25": a line-type factor is typed through the picture "9.99".
const TypedText kTypedFactor[] = {
    {"0,5", false, "0.5"}, {"2,75", false, "2.75"}, {"", false, ""}, {"12", true, "1"}, {"a", true, "3.25"},
};

class TypedNumberTexts : public PageFixture {
protected:
    void SetUp() override {
        setCatalogueWindowCommands([] {
            return std::make_unique<CatalogueRecordCommands>(
                nullptr, QStringLiteral("KVFSServ.Nirgends%1").arg(QCoreApplication::applicationPid()));
        });
        open(QStringLiteral("SCHRAFFUR"), QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE"),
             {"01110|Fläche|1|HA_HA", "01120|Randsignatur|1|RS_RS", "01130|Polylinie|1|PO_PS", "01140|breit|2|MARKB",
              "01150|Symbol|3|PUNKT"});
    }
    void TearDown() override {
        PageFixture::TearDown();
        setCatalogueWindowCommands({});
    }

    void typeOver(QWidget* control, const QString& text) {
        for (QWidget* w = control; w && w != window.get(); w = w->parentWidget())
            if (!w->isEnabled()) w->setEnabled(true);
        auto* combo = qobject_cast<QComboBox*>(control);
        QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(control);
        focus(control);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
        window->TABCONTROL()->setFocus(Qt::TabFocusReason);
    }

    // Types every case into every such edit of the tab's page at `code`.
    void typeEveryCase(const QString& tab, const QString& code, std::set<QString>& seen) {
        switchTo(tab);
        select(code);
        for (QWidget* w : window->Page(position)->findChildren<QWidget*>()) {
            const auto number = catalogue::numberFieldOfText(w->objectName());
            auto* combo = qobject_cast<QComboBox*>(w);
            if (!number || (!qobject_cast<QLineEdit*>(w) && !(combo && combo->isEditable())) ||
                !w->isVisibleTo(window.get()))
                continue;
            const QString name = w->objectName();
            seen.insert(name);
            const QByteArray field = name.toLatin1();
            const bool whole = number->decimals == 0;
            const QString before = whole ? QStringLiteral("12") : QStringLiteral("3,25");
            const std::span<const TypedText> cases = whole ? std::span<const TypedText>(kTypedWhole)
                                                     : name.startsWith(u"LTSCALE")
                                                         ? std::span<const TypedText>(kTypedFactor)
                                                         : std::span<const TypedText>(kTypedDecimal);
            for (const TypedText& c : cases) {
                SCOPED_TRACE((tab + u' ' + name).toStdString() + " \"" + c.text + "\"");
                {
                    ModalScript quiet;
                    typeOver(w, before);
                    ASSERT_EQ(fieldTrim(field.constData()), QString(before).replace(u',', u'.'));
                    ASSERT_TRUE(quiet.requests(ModalKind::MessageBox).empty());
                }
                ModalScript script;
                typeOver(w, QString::fromUtf8(c.text));
                EXPECT_EQ(!script.requests(ModalKind::MessageBox).empty(), c.refused);
                EXPECT_EQ(fieldTrim(field.constData()), QString::fromUtf8(c.stored));
            }
        }
    }
};

TEST_F(TypedNumberTexts, EveryNumberKeptAsTextIsStoredWithItsDecimalPointOrRefusedAloud) {
    std::set<QString> seen;
    typeEveryCase(QStringLiteral("SCHRAFFUR"), QStringLiteral("01110"), seen);
    typeEveryCase(QStringLiteral("LAYER"), QStringLiteral("01110"), seen);
    typeEveryCase(QStringLiteral("RS"), QStringLiteral("01120"), seen);
    typeEveryCase(QStringLiteral("VP"), QStringLiteral("01130"), seen);
    typeEveryCase(QStringLiteral("BS"), QStringLiteral("01140"), seen);
    typeEveryCase(QStringLiteral("SBL"), QStringLiteral("01150"), seen);
    const std::set<QString> expected = {
        "HPANG",     "HPANG_F", "HPCOLOR", "HPCOLOR_F", "HPSCALE",  "HPSCALE_F", "LTSCALE",   "LTSCALE_F", "LTSCALE_N",
        "LTSCALE_S", "L_F_FAR", "L_G_FAR", "L_N_FAR",   "L_S_FAR",  "RS_EINH",   "RS_EINH_F", "RS_MIN",    "RS_MIN_F",
        "RS_PW_1",   "RS_PW_2", "RS_VSZ",  "RS_VSZP1",  "RS_VSZP2", "RS_VSZ_F",  "S_X_FACT",  "S_Y_FACT"};
    EXPECT_EQ(seen, expected);
}

}  // namespace
