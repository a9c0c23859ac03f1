/*
 * Runs the new-drawing dialog with real widgets and checks what it proposes, which controls it
 * enables and what it writes into the owner's struct. Each case sets its sources through
 * settings() before constructing the dialog, because the proposal is expected to be there right
 * after construction. Answers to modal windows are queued in a ModalScript beforehand: the
 * callback given to pushDialog() plays the user while Show() runs, and the recorded requests are
 * compared afterwards.
 */
#include "app/projects/wdlg_acad_start.h"

#include "app/core/startup/globals.h"
#include "lib/registry_functions.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"

#include <QTest>

#include <gtest/gtest.h>

namespace marovelion {
namespace {

using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

// Each case: its own settings file as the program's OINI, and the preference in the registry.
class NewDrawingDialog : public ::testing::Test {
protected:
    // settings() replaces the global OINI, so the former object is kept here and put back in
    // TearDown(); otherwise later tests would read the INI of this test's scratch directory.
    void SetUp() override { savedIni_ = OINI; }
    void TearDown() override { OINI = savedIni_; }

    // A null preference leaves the registry untouched, while an empty one is written. The cases
    // pass "" and so overwrite whatever an earlier case stored.
    void settings(const QString& preference, const QString& settingsFile) {
        if (!preference.isNull()) RegistryWrite("CU", kRegistryRoot + "\\Extras", "ACAD-Prototyp", preference);
        const QString ini = testing_env::scratchDir() + "/Korvalin.INI";
        // A failed ASSERT leaves this helper, not the calling test, and OINI then keeps its
        // previous value.
        ASSERT_TRUE(testing_env::writeFile(ini, ("[ACAD]\r\nPrototyp=" + settingsFile + "\r\n").toLatin1()));
        OINI = std::make_shared<IniFileSpec>(platform::fs::windowsPath(ini));
    }
    QString existingTemplate() {
        const QString file = testing_env::scratchDir() + "/Plan.DWT";
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can be used only in functions
        // returning void.
        EXPECT_TRUE(testing_env::writeFile(file, "AC1015"));
        return platform::fs::windowsPath(file);
    }
    // Finds a control by its Qt object name, which lacks the oDC or oCC prefix of the member; the
    // members themselves are protected and out of a test's reach.
    template <class T>
    static T* child(QWidget* d, const char* name) {
        return d->findChild<T*>(name);
    }

private:
    std::shared_ptr<IniFileSpec> savedIni_;
};

// The third case gives the two sources different paths, so REG.DWT in the edit proves that the
// preference wins. Nothing creates these files: a path is proposed without having to exist.
TEST_F(NewDrawingDialog, ProposesThePreferenceElseTheSettingsFile) {
    struct Case {
        const char* what;
        QString preference, settingsFile, shown;
        bool ignoreEnabled;
    } cases[] = {
        {"neither", "", "", "", false},
        {"settings file only", "", "Z:\\P\\INI.DWT", "Z:\\P\\INI.DWT", true},
        {"both", "Z:\\P\\REG.DWT", "Z:\\P\\INI.DWT", "Z:\\P\\REG.DWT", true},
    };
    for (const Case& c : cases) {
        settings(c.preference, c.settingsFile);
        WDLGACADSTART dlg(nullptr);
        EXPECT_EQ(dlg.windowTitle(), "Korvalin Marovelion - Neue Zeichnung");
        EXPECT_EQ(dlg.PROTOTYP(), c.shown) << c.what;
        EXPECT_EQ(child<QCheckBox>(&dlg, "CHKB_PROTOTYP")->isEnabled(), c.ignoreEnabled) << c.what;
        // The name is prefilled, which is why OK is enabled before anything is typed.
        EXPECT_EQ(dlg.ZEICHNUNGSNAME(), "NAMENLOS");
        EXPECT_TRUE(child<QPushButton>(&dlg, "PB_OK")->isEnabled());
    }
}

TEST_F(NewDrawingDialog, TheNameEnablesOkAndTheTemplateTextEnablesIgnoring) {
    settings("", "");
    const QString dwt = existingTemplate();
    WDLGACADSTART dlg(nullptr);
    auto* ok = child<QPushButton>(&dlg, "PB_OK");
    auto* ignore = child<QCheckBox>(&dlg, "CHKB_PROTOTYP");
    auto* name = child<sleStandard>(&dlg, "SLE_ZEICHNUNGSNAME");
    name->clear();
    EXPECT_FALSE(ok->isEnabled());
    // Blanks are no name: OK stays off, and run by name it ends nothing.
    QTest::keyClicks(name, "   ");
    EXPECT_FALSE(ok->isEnabled());
    dlg.PB_OK();
    // OK would have set 1; the dialog was not shown, and 0 is still its initial result.
    EXPECT_EQ(dlg.result(), 0);
    name->clear();
    QTest::keyClicks(name, "P");
    EXPECT_TRUE(ok->isEnabled());

    ModalScript script;
    // Answers are used in the order pushed: the first click on "..." meets the cancellation, the
    // second gets the file.
    script.push(ModalAnswer::cancelled(ModalKind::OpenFile));
    script.push(ModalAnswer::file(dwt));
    QTest::mouseClick(child<QPushButton>(&dlg, "PB_PROTOTYP"), Qt::LeftButton);
    EXPECT_EQ(dlg.PROTOTYP(), "");  // cancelled: nothing chosen, nothing changed
    EXPECT_FALSE(ignore->isEnabled());
    QTest::mouseClick(child<QPushButton>(&dlg, "PB_PROTOTYP"), Qt::LeftButton);
    EXPECT_EQ(dlg.PROTOTYP(), dwt);
    EXPECT_TRUE(ignore->isEnabled());
    const auto asked = script.requests(ModalKind::OpenFile);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Zeichnungsvorlagendatei suchen...");
    ASSERT_EQ(asked[0].filters.size(), 1u);
    EXPECT_EQ(asked[0].filters[0].name, "Zeichnungsvorlagendatei");
    EXPECT_EQ(asked[0].filters[0].pattern, "*.DWT");
    EXPECT_TRUE(asked[0].initialPath.endsWith("*.DWT"));

    QTest::mouseClick(ignore, Qt::LeftButton);
    EXPECT_FALSE(child<sleStandard>(&dlg, "SLE_PROTOTYP")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&dlg, "PB_PROTOTYP")->isEnabled());
    QTest::mouseClick(ignore, Qt::LeftButton);
    EXPECT_TRUE(child<sleStandard>(&dlg, "SLE_PROTOTYP")->isEnabled());
    // Emptying the edit through the setter, without typing, has to switch the checkbox off as
    // well.
    dlg.PROTOTYP("");
    EXPECT_FALSE(ignore->isEnabled());
}

TEST_F(NewDrawingDialog, OkHandsTheOwnerNameAndTemplateAndWarnsOfAMissingTemplate) {
    // useTemplate is the LPROTOTYP expected, templateKept whether the edit still holds its text
    // after OK. A missing template leaves LPROTOTYP true, because the flag follows the checkbox
    // alone; the emptied text is what makes the drawing start without a template. With the
    // checkbox set, the missing file is neither reported nor emptied.
    struct Case {
        const char* what;
        bool exists, ignore, trailingBlanks;
        bool warned, useTemplate;
        bool templateKept;
    } cases[] = {
        {"existing template", true, false, false, false, true, true},
        {"existing template with trailing blanks", true, false, true, false, true, true},
        {"missing template", false, false, false, true, true, false},
        {"missing template ignored", false, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        QString dwt = c.exists ? existingTemplate() : QStringLiteral("Z:\\NIRGENDS\\FEHLT.DWT");
        // The blanks must not make the existing file count as missing, yet they stay in the edit:
        // the check at the end compares with the padded text.
        if (c.trailingBlanks) dwt += "   ";
        settings(dwt, "");
        NewDrawingOwnerValues owner;
        WDLGACADSTART dlg(nullptr, &owner);
        dlg.ZEICHNUNGSNAME("ZEICHNG");
        dlg.PROTOTYP(dwt);  // the edit as typed, trailing blanks included
        ModalScript script;
        script.pushDialog([&](QDialog* d) {
            if (c.ignore) QTest::mouseClick(child<QCheckBox>(d, "CHKB_PROTOTYP"), Qt::LeftButton);
            // Typed behind the name set above, so "ZEICHNG" becomes "ZEICHNG 1"; the owner must
            // get the edited text, not the one set before Show().
            QTest::keyClicks(child<sleStandard>(d, "SLE_ZEICHNUNGSNAME"), " 1");
            QTest::mouseClick(child<QPushButton>(d, "PB_OK"), Qt::LeftButton);
        });
        // The warning opens while the callback is still clicking OK, so its answer has to be
        // queued before Show().
        if (c.warned) script.pushButton(platform::gui::IDOK);
        EXPECT_EQ(dlg.Show(), 1) << c.what;
        EXPECT_EQ(owner.CZEICHNUNG, "ZEICHNG 1") << c.what;
        EXPECT_EQ(owner.LPROTOTYP, c.useTemplate) << c.what;
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), c.warned ? 1u : 0u) << c.what;
        if (c.warned) {
            EXPECT_EQ(boxes[0].caption, "Zeichnungsvorlagendatei");
            EXPECT_EQ(boxes[0].text,
                      "Die eingestellte Zeichnungsvorlagendatei\r\nZ:\\NIRGENDS\\FEHLT.DWT\r\nexistiert nicht!\r\n"
                      "Ich starte die neue Zeichnung ohne Zeichnungsvorlagendatei!");
        }
        EXPECT_EQ(dlg.PROTOTYP(), c.templateKept ? dwt : QString()) << c.what;
    }
}

TEST_F(NewDrawingDialog, CancellingEmptiesTheOwnersNameEscapeLeavesIt) {
    settings("", "");
    struct Case {
        const char* what;
        bool escape;
        int result;
        QString ownerName;
    } cases[] = {{"Abbrechen", false, 0, ""}, {"Esc", true, 2, "vorher"}};
    for (const Case& c : cases) {
        // Both fields start with values that differ from a default struct, so an untouched owner
        // can be told from an emptied one. Both ways out leave LPROTOTYP as it was.
        NewDrawingOwnerValues owner{"vorher", true};
        WDLGACADSTART dlg(nullptr, &owner);
        ModalScript script;
        script.pushDialog([&](QDialog* d) {
            if (c.escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                QTest::mouseClick(child<QPushButton>(d, "PB_ABBRUCH"), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.Show(), c.result) << c.what;
        EXPECT_EQ(owner.CZEICHNUNG, c.ownerName) << c.what;
        EXPECT_TRUE(owner.LPROTOTYP) << c.what;
    }
}

}  // namespace
}  // namespace marovelion
