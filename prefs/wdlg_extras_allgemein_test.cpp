/*
 * Tests the general page inside the full dialog, from loading its values to their effect on the
 * shell window. Settings are placed in the registry or the settings file before a dialog is built,
 * because the page reads them in its constructor. A dialog is then saved, cancelled or just
 * inspected, and ModalScript supplies the answers to message boxes and font dialogs and records
 * what was asked.
 */
#include "prefs/wdlg_extras_allgemein.h"

#include "app/core/application/startup.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/gui/modal_seam.h"
#include "prefs/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marovelion {
namespace {

using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

// The shell window's closing reads the general page's numbers: checked, it asks before the
// program ends and keeps the window's place; unchecked, it does neither.
TEST_F(Preferences, TheGeneralPagesNumbersReachTheShellsClosing) {
    for (bool checked : {true, false}) {
        SCOPED_TRACE(checked);
        // Removes the window place stored by the pass before; otherwise the unchecked pass would
        // still find 700 instead of 0.
        Class_HKCU().DeleteSubKey(kRegistryRoot + QStringLiteral("\\Fenster"));
        {
            ModalScript script;
            wdlgExtras d(nullptr);
            // setChecked() sends no clicked signal, so "Übernehmen" is not enabled by it; PBOk
            // saves the pages regardless.
            find<QCheckBox>(d, "CHKB_CONFIRMCLOSE")->setChecked(checked);
            find<QCheckBox>(d, "CHKB_SIZE")->setChecked(checked);
            d.PBOk();
        }
        ModalScript script;
        // Needed only in the checked pass; in the other no question may come, which the count of
        // requests below confirms.
        script.pushButton(platform::gui::IDYES);
        MYSHELLWINDOW shell;
        shell.resize(700, 500);
        EXPECT_TRUE(ShellQueryClose(shell, StartupServices{}));
        const auto asked = script.requests(ModalKind::MessageBox);
        // Stops the test on a wrong count, as asked[0] must not be read from an empty list.
        ASSERT_EQ(asked.size(), checked ? 1u : 0u);
        if (checked) EXPECT_EQ(asked[0].text, QStringLiteral("Das Programm wird beendet!"));
        EXPECT_EQ(Class_HKCU().GetInt(kRegistryRoot + QStringLiteral("\\Fenster"), QStringLiteral("Breite")),
                  checked ? 700 : 0);
    }
}

TEST_F(Preferences, TheFontChoiceIsAtLeastWindowsStandardAndDotsOnlyServeAndere) {
    struct Case {
        const char* ini;
        const char* checked;
        bool dots;
    };
    const Case cases[] = {
        {"", "RDBWINDOWS", false}, {"0", "RDBWINDOWS", false}, {"2", "RDBKORVALIN", false}, {"3", "RDBANDERE", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // No dialog in this test is saved, so "Allgemein-EditFont" stays empty in the registry and
        // each pass takes its choice from this file.
        writeIni(QByteArray("[Allgemein]\r\nEditFont=") + c.ini + "\r\n");
        ModalScript script;
        wdlgExtras d(nullptr);
        EXPECT_TRUE(find<QRadioButton>(d, c.checked)->isChecked());
        EXPECT_EQ(find<QPushButton>(d, "PBFONT")->isEnabled(), c.dots);
    }
    ModalScript script;
    wdlgExtras d(nullptr);
    // The last case left EditFont=3 in the file, so this button is already checked. The click
    // still sends its signal, which is enough to enable saving.
    find<QRadioButton>(d, "RDBANDERE")->click();
    EXPECT_TRUE(find<QPushButton>(d, "PBFONT")->isEnabled());
    EXPECT_TRUE(saveButton(d)->isEnabled());
    find<QRadioButton>(d, "RDBWINDOWS")->click();
    EXPECT_FALSE(find<QPushButton>(d, "PBFONT")->isEnabled());
}

TEST_F(Preferences, TheSamplesShowCourierAndTheRecordedFontOrAnEmptyRecordsFont) {
    ModalScript script;
    wdlgExtras d(nullptr);
    // What the record leaves open comes from the page, as a field's font always does.
    const QFont empty = Font().ToQFont().resolve(d.Allgemein()->font());
    const QFont shown = find<QLineEdit>(d, "SLEANDERE")->font();
    EXPECT_EQ(shown.family(), empty.family());
    EXPECT_EQ(shown.pointSize(), empty.pointSize());
    EXPECT_EQ(shown.pixelSize(), empty.pixelSize());
    // Built with the same values as in the page's constructor, so that the comparison holds
    // whichever real font the system substitutes for Courier.
    Font courier;
    courier.Family(1);
    courier.FaceName(QStringLiteral("Courier"));
    courier.Width(10);
    courier.Height(10);
    EXPECT_EQ(find<QLineEdit>(d, "SLEKORVALIN")->font().family(), courier.ToQFont().family());
    EXPECT_EQ(find<QLineEdit>(d, "SLEKORVALIN")->font().pixelSize(), courier.ToQFont().pixelSize());
    for (const char* sample : {"SLEWINDOWS", "SLEKORVALIN", "SLEANDERE"}) {
        EXPECT_EQ(find<QLineEdit>(d, sample)->text(), QStringLiteral("Beispieltext")) << sample;
        EXPECT_TRUE(find<QLineEdit>(d, sample)->isReadOnly()) << sample;
    }
}

TEST_F(Preferences, AChosenFontIsRecordedAtOnceAndStaysWhenTheDialogIsCancelled) {
    Class_HKCU reg;
    // With "3" stored the "..." button is enabled from the start; a click on a disabled button
    // would do nothing and the font answer would stay unused.
    reg.WriteString(key(), QStringLiteral("Allgemein-EditFont"), QStringLiteral("3"));
    {
        ModalScript script;
        ModalAnswer answer;
        answer.kind = ModalKind::Font;
        answer.font = QFont(QStringLiteral("DejaVu Sans Mono"), 11);
        script.push(answer);
        wdlgExtras d(nullptr);
        find<QPushButton>(d, "PBFONT")->click();
        EXPECT_EQ(find<QLineEdit>(d, "SLEANDERE")->font().family(), QStringLiteral("DejaVu Sans Mono"));
        // Cancelling skips the pages' Save, so whatever is found in the registry below was written
        // by PBFont itself.
        d.PBAbbruch();
    }
    // "EditFont" holds the path of the key with the font's record, not the font; name and point
    // size are read below that path.
    const QString record = reg.GetString(kExtrasFontsKey, QStringLiteral("EditFont"));
    EXPECT_EQ(record, kExtrasFontsKey + QStringLiteral("\\CustomerFont"));
    EXPECT_EQ(reg.GetString(record, QStringLiteral("Name")), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(reg.GetInt(record, QStringLiteral("Point")), 11);
    // Opened again, the sample shows the recorded font; a cancelled font dialog changes nothing.
    ModalScript script;
    wdlgExtras d(nullptr);
    EXPECT_EQ(find<QLineEdit>(d, "SLEANDERE")->font().family(), QStringLiteral("DejaVu Sans Mono"));
    // No answer is queued in this script, so the font dialog counts as cancelled and PBFont
    // returns before writing.
    find<QPushButton>(d, "PBFONT")->click();
    EXPECT_EQ(reg.GetString(record, QStringLiteral("Name")), QStringLiteral("DejaVu Sans Mono"));
}

}  // namespace
}  // namespace marovelion
