#include "topobase/wdlg_tb_options.h"

#include "platform/registry/registry.h"
#include "lib/registry_functions.h"

#include <gtest/gtest.h>

namespace marovelion {
namespace {

QString stored(const QString& category, const char* value) {
    return RegistryReadString(QStringLiteral("CU"), textOptionsKey(category), QString::fromLatin1(value));
}
bool hasValue(const QString& category, const char* value) {
    platform::registry::QueriedValue v;
    return platform::registry::queryValue(platform::registry::Root::CurrentUser, textOptionsKey(category),
                                          QString::fromLatin1(value), &v) == platform::registry::kSuccess;
}

class TopobaseTextOptions : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryCUWrite(textOptionsKey("Legendentext"), "Textstil", "ISO");
        RegistryCUWrite(textOptionsKey("Legendentext"), "Texthoehe", "2.5");
    }
    QComboBox* combo(wdlgTBOptions& d) { return d.findChild<QComboBox*>("CMBTEXTCLASS"); }
    QLineEdit* style(wdlgTBOptions& d) { return d.findChild<QLineEdit*>("SLETEXTSTIL"); }
    QLineEdit* height(wdlgTBOptions& d) { return d.findChild<QLineEdit*>("SLETEXTHOEHE"); }
    void choose(wdlgTBOptions& d, const QString& category) { combo(d)->setCurrentIndex(combo(d)->findText(category)); }
};

TEST_F(TopobaseTextOptions, CategoriesAreListedSortedAndShowTheirValuesOrTheDefaults) {
    wdlgTBOptions d(nullptr);
    EXPECT_EQ(d.windowTitle(), "Topobase-Optionen");
    QStringList items;
    for (int i = 0; i < combo(d)->count(); ++i) items << combo(d)->itemText(i);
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
    EXPECT_FALSE(hasValue("freie Eingabe", "Textstil"));
    d.PBOK();
    EXPECT_EQ(d.Result(), 1);
    EXPECT_EQ(stored("Nutzungsschablone", "Textstil"), "Arial");
    EXPECT_EQ(stored("Nutzungsschablone", "Texthoehe"), "3,5") << "stored as typed";
    EXPECT_EQ(stored("freie Eingabe", "Textstil"), "Frei");
    EXPECT_FALSE(hasValue("Flächennummern", "Textstil"));
    EXPECT_EQ(textOption("Nutzungsschablone").height, 3) << "a reader converts the text itself";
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
        static_cast<QDialog&>(d).reject();  // Esc
        EXPECT_EQ(d.Result(), 2);
    }
    EXPECT_EQ(stored("Legendentext", "Textstil"), "Neu");
}

}  // namespace
}  // namespace marovelion
