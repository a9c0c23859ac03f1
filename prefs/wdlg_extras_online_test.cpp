/*
 * Checks that a stored "0" is kept as a decision and not replaced by the default "1", and that the
 * wrapped check box reacts to clicks beyond its first line.
 */
#include "prefs/wdlg_extras_online.h"

#include "platform/gui/modal_seam.h"
#include "prefs/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

namespace marovelion {
namespace {

using platform::gui::ModalScript;

TEST_F(Preferences, StoredZeroesStayAndShowUnchecked) {
    Class_HKCU reg;
    reg.WriteString(key(), QStringLiteral("OnlineUpdate"), QStringLiteral("0"));
    reg.WriteString(key(), QStringLiteral("MaximizeACADonStartup"), QStringLiteral("0"));
    ModalScript script;
    wdlgExtras d(nullptr);
    EXPECT_FALSE(find<QCheckBox>(d, "CHKONLINE")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(d, "CHKBMAXIMIZEACAD")->isChecked());
    EXPECT_EQ(str(QStringLiteral("OnlineUpdate")), QStringLiteral("0"));
    // A click on the second line of the check box's text counts as a click on the box.
    d.show();
    // The page has to be in front before the click, which is aimed by the box's actual width.
    d.Tabs()->SelectTab(QStringLiteral("ONLINE"));
    auto* online = find<QCheckBox>(d, "CHKONLINE");
    // One and a half line heights down is the middle of the second line: 24 for a height of 16.
    QTest::mouseClick(online, Qt::LeftButton, {}, QPoint(online->width() / 2, online->fontMetrics().height() * 3 / 2));
    EXPECT_TRUE(online->isChecked());
    EXPECT_TRUE(saveButton(d)->isEnabled());
}

}  // namespace
}  // namespace marovelion
