/*
 * Checks the text options dialog by driving its widgets directly and then comparing three views of
 * the result: the raw registry values, the values that textOption reads back, and the code the
 * dialog ended with. The dialog is never run modally; the tests set the combo and the edits, then
 * call PBOK, PBCANCEL or reject themselves. State passes between dialog and checks through the
 * current user's registry, so the order of category switches decides what is stored. Tests that
 * expect a box record it with a ModalScript.
 */
#include "topobase/wdlg_tb_options.h"

#include "lib/registry_functions.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"

#include <QFile>

#include <gtest/gtest.h>

namespace marovelion {
namespace {

QString stored(const QString& category, const char* value) {
    return RegistryReadString(QStringLiteral("CU"), textOptionsKey(category), QString::fromLatin1(value));
}
// Tells a value stored as empty from one that does not exist, which comparing the text from
// stored() with "" would not settle.
bool hasValue(const QString& category, const char* value) {
    platform::registry::QueriedValue v;
    return platform::registry::queryValue(platform::registry::Root::CurrentUser, textOptionsKey(category),
                                          QString::fromLatin1(value), &v) == platform::registry::kSuccess;
}

class TopobaseTextOptions : public ::testing::Test {
protected:
    // Only Legendentext gets values. The tests rely on the other categories having none at the
    // start, since they check for defaults and for absent values.
    void SetUp() override {
        RegistryCUWrite(textOptionsKey("Legendentext"), "Textstil", "ISO");
        RegistryCUWrite(textOptionsKey("Legendentext"), "Texthoehe", "2.5");
    }
    QComboBox* combo(wdlgTBOptions& d) { return d.findChild<QComboBox*>("CMBTEXTCLASS"); }
    QLineEdit* style(wdlgTBOptions& d) { return d.findChild<QLineEdit*>("SLETEXTSTIL"); }
    QLineEdit* height(wdlgTBOptions& d) { return d.findChild<QLineEdit*>("SLETEXTHOEHE"); }
    // The write of the category left hangs on the index changing, so choosing the one already
    // shown writes nothing. A name not in the list gives index -1 and clears the selection.
    void choose(wdlgTBOptions& d, const QString& category) { combo(d)->setCurrentIndex(combo(d)->findText(category)); }
};

TEST_F(TopobaseTextOptions, CategoriesAreListedSortedAndShowTheirValuesOrTheDefaults) {
    wdlgTBOptions d(nullptr);
    EXPECT_EQ(d.windowTitle(), "Topobase-Optionen");
    QStringList items;
    for (int i = 0; i < combo(d)->count(); ++i) items << combo(d)->itemText(i);
    // The order ignores case: by character code, "freie Eingabe" would come after all the
    // capitalised names.
    EXPECT_EQ(items, (QStringList{"Flächengrößen", "Flächennummern", "freie Eingabe", "Legendentext",
                                  "Legendenüberschriften", "Nutzungsschablone"}));
    EXPECT_EQ(d.shownCategory(), "Flächengrößen");
    EXPECT_EQ(style(d)->text(), "Standard");
    EXPECT_EQ(height(d)->text(), "1");
    choose(d, "Legendentext");
    EXPECT_EQ(style(d)->text(), "ISO");
    EXPECT_EQ(height(d)->text(), "2.5");
    // Switching away wrote the defaults of the category left explicitly.
    EXPECT_EQ(stored("Flächengrößen", "Textstil"), "Standard");
    EXPECT_EQ(stored("Flächengrößen", "Texthoehe"), "1");
}

TEST_F(TopobaseTextOptions, OkWritesTheCategoryShownAndEarlierSwitchesWroteTheirs) {
    wdlgTBOptions d(nullptr);
    choose(d, "Nutzungsschablone");
    style(d)->setText("Arial");
    height(d)->setText("3,5");
    choose(d, "freie Eingabe");
    style(d)->setText("Frei");
    // The switch to this category stored only the one left; its own edits stay in the dialog until
    // PBOK.
    EXPECT_FALSE(hasValue("freie Eingabe", "Textstil"));
    d.PBOK();
    EXPECT_EQ(d.Result(), 1);
    EXPECT_EQ(stored("Nutzungsschablone", "Textstil"), "Arial");
    EXPECT_EQ(stored("Nutzungsschablone", "Texthoehe"), "3,5") << "stored as typed";
    EXPECT_EQ(stored("freie Eingabe", "Textstil"), "Frei");
    // Going from the first entry straight to a later one passes over this category, and one that
    // was never shown is not written.
    EXPECT_FALSE(hasValue("Flächennummern", "Textstil"));
    EXPECT_EQ(textOption("Nutzungsschablone").height, 3.5) << "the decimal comma is the decimal point";
    // Bemassung is not among the categories the dialog lists, yet textOption answers for it with
    // the defaults.
    EXPECT_EQ(textOption("Bemassung").style, "Standard");
    EXPECT_EQ(textOption("Bemassung").height, 1);
}

TEST_F(TopobaseTextOptions, CancelRestoresEveryCategoryAndEscKeepsWhatSwitchesWrote) {
    {
        wdlgTBOptions d(nullptr);
        for (const QString& c : textOptionCategories()) {
            choose(d, c);
            style(d)->setText("X" + c);
            height(d)->setText("9");
        }
        // Edits reach the registry only on a switch away, so this one also stores those of the
        // loop's last category if that is another one. PBCANCEL then has overwritten values to
        // undo.
        choose(d, "Legendentext");
        d.PBCANCEL();
        EXPECT_EQ(d.Result(), 2);
    }
    EXPECT_EQ(stored("Legendentext", "Textstil"), "ISO");
    EXPECT_EQ(stored("Legendentext", "Texthoehe"), "2.5");
    EXPECT_TRUE(hasValue("Nutzungsschablone", "Textstil")) << "a value missing before is written back empty";
    EXPECT_EQ(stored("Nutzungsschablone", "Textstil"), "");
    EXPECT_EQ(textOption("Nutzungsschablone").style, "Standard");
    {
        wdlgTBOptions d(nullptr);
        choose(d, "Legendentext");
        style(d)->setText("Neu");
        choose(d, "Nutzungsschablone");
        // The call through the base class still dispatches virtually. It ends with the same result
        // as PBCANCEL but restores nothing, so "Neu", stored by the switch before it, remains.
        static_cast<QDialog&>(d).reject();  // Esc
        EXPECT_EQ(d.Result(), 2);
    }
    EXPECT_EQ(stored("Legendentext", "Textstil"), "Neu");
}

// Blanks around the number are accepted, and so is a bare separator at either end: ",5" is 0.5 and
// "3," is 3. A sign, an exponent or a second separator gives no height. Zero counts as a number
// here.
TEST(TopobaseTextHeight, ANumberWithCommaOrPointIsAHeightAndOtherTextIsNone) {
    struct Case {
        const char* text;
        std::optional<double> height;
    };
    const Case cases[] = {{"2,4", 2.4},
                          {"2.5", 2.5},
                          {" 3 ", 3.0},
                          {"0", 0.0},
                          {",5", 0.5},
                          {"3,", 3.0},
                          {"abc", std::nullopt},
                          {"3,5x", std::nullopt},
                          {"2,4,1", std::nullopt},
                          {"-1", std::nullopt},
                          {"1e3", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textHeightOf(QString::fromUtf8(c.text)), c.height);
    }
}

TEST_F(TopobaseTextOptions, TheGenerationReadsAGermanHeightAsTypedAndAStoredNonNumberAsTheDefault) {
    struct Case {
        const char* stored;
        double height;
    };
    // "0" parses as a number, yet textOption replaces it with the default 1. "3,5 mm" also gives
    // 1, not 3.5, because a leading number is not picked out of other text.
    const Case cases[] = {{"2,4", 2.4}, {"1.75", 1.75}, {"0", 1}, {"", 1}, {"3,5 mm", 1}, {"abc", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(RegistryCUWrite(textOptionsKey("Bemassung"), "Texthoehe", QString::fromUtf8(c.stored)));
        EXPECT_EQ(textOption("Bemassung").height, c.height);
    }
}

TEST_F(TopobaseTextOptions, AHeightThatIsNoNumberIsRefusedAndTheCategoryStaysShownWithIt) {
    platform::gui::ModalScript script;
    wdlgTBOptions d(nullptr);
    choose(d, "Legendentext");
    height(d)->setText("2,5cm");
    // The refused switch must put the combo back on Legendentext, or the list would name one
    // category while the edits hold another's values.
    choose(d, "Nutzungsschablone");
    ASSERT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(script.requests()[0].text.contains("Die Texthöhe \"2,5cm\" von \"Legendentext\" ist keine Zahl."));
    EXPECT_EQ(d.shownCategory(), "Legendentext");
    EXPECT_EQ(combo(d)->currentText(), "Legendentext");
    EXPECT_EQ(height(d)->text(), "2,5cm") << "what the user typed stays to be mended";
    EXPECT_EQ(stored("Legendentext", "Texthoehe"), "2.5") << "the old value is kept";
    EXPECT_EQ(d.PBOK(), 0);
    // The script counts from its creation, so 2 means one box from the switch and one from PBOK.
    EXPECT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), 2u);
    EXPECT_EQ(stored("Legendentext", "Texthoehe"), "2.5");
    EXPECT_NE(d.Result(), 1);
    height(d)->setText("2,75");
    EXPECT_EQ(d.PBOK(), 1);
    EXPECT_EQ(stored("Legendentext", "Texthoehe"), "2,75");
    EXPECT_EQ(textOption("Legendentext").height, 2.75);
}

TEST_F(TopobaseTextOptions, AWriteTheRegistryRefusesIsToldAndOkKeepsTheDialogOpen) {
    platform::gui::ModalScript script;
    wdlgTBOptions d(nullptr);
    // A valid height, so the box expected below can only come from the failed write.
    height(d)->setText("4");
    // A hive that does not parse is never written.
    QFile hive(platform::registry::hiveFilePath(platform::registry::Root::CurrentUser));
    // The hive is spoilt only after the dialog has read its values, and closed before PBOK so that
    // the bytes are on disk when the write is tried.
    ASSERT_TRUE(hive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hive.write("\x01\x02 no hive\n");
    hive.close();
    EXPECT_EQ(d.PBOK(), 0);
    EXPECT_NE(d.Result(), 1);
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    // One box covers the category, although it has both a style and a height to store.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Die Textoptionen von \"Flächengrößen\" konnten nicht gespeichert werden.");
}

}  // namespace
}  // namespace marovelion
