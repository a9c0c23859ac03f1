/*
 * Checks the parts from which the catalogue window builds its tab pages: the tab control, the
 * switching of a page's controls, and the named images. The tab control is tested for keeping its
 * own lists of pages and symbols in step with each other even where no tab comes about. The
 * switching functions are tested on a page's surface, with hidden controls and a disabled parent
 * as the special cases. The images are looked up by name, known and unknown.
 */
#include "app/catalogue/my_tab_control.h"
#include "app/catalogue/control_enabling.h"
#include "app/core/common/catalogue_icons.h"

#include "lib/my_data_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

TEST(MyTabControl, KeepsPagesAndSymbolsInAppendOrderAlsoWhenTheBaseFails) {
    QWidget host;
    MyTabControl tabs(&host, 112);
    tabs.SetImageList({catalogueIcon(QStringLiteral("ICOOVRED")), catalogueIcon(QStringLiteral("ICOOVGREEN"))});
    EXPECT_TRUE(tabs.ATABS().isEmpty());
    auto* first = new QWidget;
    auto* second = new QWidget;
    EXPECT_TRUE(tabs.APPENDTAB(QStringLiteral("ART"), QStringLiteral("Topologie"), first, 2));
    // Without a page the base is not asked, yet a null page and the symbol are still listed, so
    // the positions in both lists keep matching.
    EXPECT_FALSE(tabs.APPENDTAB(QStringLiteral("LEER"), QStringLiteral("ohne Seite"), nullptr, 2));
    EXPECT_TRUE(tabs.APPENDTAB(QStringLiteral("sbl"), QStringLiteral("Symbol"), second, 2));
    ASSERT_EQ(tabs.ATABS().size(), 3);
    EXPECT_EQ(tabs.ATABS()[0].data(), first);
    EXPECT_EQ(tabs.ATABS()[1].data(), nullptr);
    EXPECT_EQ(tabs.ATABS()[2].data(), second);
    EXPECT_EQ(tabs.ANAMESYM(), (QStringList{"ART", "LEER", "SBL"}));
    // Three entries but two tabs: SBL has index 2 in the lists and index 1 among the tabs, which
    // is why its tip is read from tab 1 below.
    EXPECT_EQ(tabs.count(), 2);
    // ATABS is the control's own list, not a copy: a page appended later shows in a list held
    // from before.
    const auto& held = tabs.ATABS();
    EXPECT_EQ(tabs.CurrentPage(), first);

    EXPECT_TRUE(tabs.AddTipText(QStringLiteral("SBL"), QStringLiteral("Symbol auswählen")));
    EXPECT_FALSE(tabs.AddTipText(QStringLiteral("LEER"), QStringLiteral("nichts")));
    EXPECT_EQ(tabs.tabToolTip(1), QStringLiteral("Symbol auswählen"));
    EXPECT_EQ(tabs.TabImage(QStringLiteral("ART")), 2);
    EXPECT_TRUE(tabs.SetTabImage(QStringLiteral("ART"), 1));
    EXPECT_EQ(tabs.TabImage(QStringLiteral("ART")), 1);
    // Image numbers start at 1, so image 1 is the list's first icon; equal cache keys show that
    // the tab really carries it.
    EXPECT_EQ(tabs.tabIcon(0).cacheKey(), tabs.ImageList()[0].cacheKey());
    EXPECT_FALSE(tabs.SetTabImage(QStringLiteral("KEINE"), 1));

    auto* third = new QWidget;
    EXPECT_TRUE(tabs.APPENDTAB(QStringLiteral("RS"), QStringLiteral("Randsignatur"), third, 2));
    // The reference taken before this append sees the fourth entry, which a copy would not.
    ASSERT_EQ(held.size(), 4);
    EXPECT_EQ(held[3].data(), third);
}

TEST(ControlEnabling, SwitchesEveryControlOfTheSurface) {
    MySubDataWindow page(nullptr, QStringLiteral("Page"));
    EXPECT_TRUE(ALLCONTROLSDISABLED(page));  // no controls at all
    QWidget* s = page.Surface();
    QList<QWidget*> controls{new QLabel(QStringLiteral("Text"), s), new QGroupBox(s), new QPushButton(s),
                             new QLineEdit(s), new QCheckBox(s)};
    auto* hidden = new QLineEdit(s);
    hidden->hide();
    controls << hidden;
    EXPECT_FALSE(ALLCONTROLSDISABLED(page));
    DISABLECONTROLS(page);
    DISABLECONTROLS(page);  // twice is once
    EXPECT_TRUE(ALLCONTROLSDISABLED(page));
    for (QWidget* c : controls) EXPECT_FALSE(c->isEnabled());
    // One enabled control among many.
    controls[3]->setEnabled(true);
    EXPECT_FALSE(ALLCONTROLSDISABLED(page));
    ENABLECONTROLS(page);
    for (QWidget* c : controls) EXPECT_TRUE(c->isEnabled());
    EXPECT_TRUE(hidden->isHidden());  // hidden stays hidden
    ENABLECONTROLS(page);
    EXPECT_FALSE(ALLCONTROLSDISABLED(page));
}

// Qt reports a widget as not enabled when its parent is disabled. The check must look at the
// control's own state, or a page under a disabled window would seem switched off already. Controls
// disabled explicitly stay so when the parent is enabled again.
TEST(ControlEnabling, ADisabledParentDoesNotMakeItsControlsCountAsDisabled) {
    QWidget parent;
    MySubDataWindow page(&parent, QStringLiteral("Page"));
    new QLineEdit(page.Surface());
    parent.setEnabled(false);
    EXPECT_FALSE(ALLCONTROLSDISABLED(page));
    DISABLECONTROLS(page);
    parent.setEnabled(true);
    EXPECT_TRUE(ALLCONTROLSDISABLED(page));
}

TEST(CatalogueIcons, EveryNamedImageExists) {
    for (const QString& name : treeIconNames()) EXPECT_FALSE(catalogueIcon(name).isNull()) << name.toStdString();
    for (const char* name : {"ICOOVRED", "ICOOVGREEN", "ICOOBJVERWPUNKT"})
        EXPECT_FALSE(catalogueIcon(QString::fromLatin1(name)).isNull()) << name;
    for (const char* name : {"BMPOVFLAECHE1", "BMPOBJVERWLINIE", "ICOOBJVERWPUNKT"})
        EXPECT_EQ(catalogueBitmap(QString::fromLatin1(name)).size(), QSize(64, 64)) << name;
    // An unknown name gives a null icon, so the null checks above can really fail.
    EXPECT_TRUE(catalogueIcon(QStringLiteral("ICOUNBEKANNT")).isNull());
    // Samples the middle of the 16 by 16 image, to tell a drawn red light from an icon that merely
    // exists.
    EXPECT_EQ(catalogueIcon(QStringLiteral("ICOOVRED")).pixmap(16, 16).toImage().pixelColor(8, 8).red(), 220);
}

}  // namespace
