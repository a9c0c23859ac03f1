#include "prefs/wdlg_extras_verzeichnisse.h"

#include "app/core/common/project_base.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/scoped_env.h"
#include "prefs/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace marovelion {
namespace {

using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

TEST_F(Preferences, TheProjectBaseEndsInABackslash) {
    const struct {
        const char *typed, *stored;
    } cases[] = {{"c:\\projekte", "c:\\projekte\\"},   {"c:\\projekte\\", "c:\\projekte\\"},     {"", "\\"},
                 {" c:\\projekte ", "c:\\projekte\\"}, {"\tc:\\projekte\\  ", "c:\\projekte\\"}, {"   ", "\\"}};
    for (const auto& c : cases)
        EXPECT_EQ(ProjectBaseAsStored(QString::fromLatin1(c.typed)), QString::fromLatin1(c.stored)) << c.typed;
}

// The page shows the base as the new-project wizard reads it: an emptied field (kept as a lone
// "\") stays empty and shows in grey the home's "Projekte", where new projects then go.
TEST_F(Preferences, TheProjectBaseShowsWhatTheWizardTakes) {
    const QString home = testing_env::freshDir(QStringLiteral("heim"));
    const testing_env::ScopedEnv homeBack("HOME", QFile::encodeName(home));
    const QString fallback = platform::fs::windowsPath(home) + QStringLiteral("\\Projekte\\");
    const struct {
        const char *stored, *shown, *inEffect;  // inEffect empty: the fallback in the home
    } cases[] = {{"\\", "", ""}, {"", "", ""}, {" \\ ", "", ""}, {"D:\\Planung\\", "D:\\Planung\\", "D:\\Planung\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(Class_HKCU().WriteString(key(), QStringLiteral("PROJEKT_PFAD"), QString::fromLatin1(c.stored)), 0);
        const QString inEffect = *c.inEffect ? QString::fromLatin1(c.inEffect) : fallback;
        ASSERT_EQ(ReadProjectBase().inEffect(), inEffect);
        wdlgExtras d(nullptr);
        QLineEdit* field = find<QLineEdit>(d, "SLEZPFAD");
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(field->placeholderText(), inEffect);
        EXPECT_FALSE(saveButton(d)->isEnabled()) << "showing the value changes nothing";
    }
}

TEST_F(Preferences, AChosenFolderIsStoredWithItsBackslash) {
    const QString folder = platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("daten")));
    ModalScript script;
    script.push(ModalAnswer::folder(folder));
    wdlgExtras d(nullptr);
    find<QPushButton>(d, "PBZPFAD")->click();
    EXPECT_TRUE(saveButton(d)->isEnabled());
    const auto asked = script.requests(ModalKind::Folder);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption + asked[0].text, QStringLiteral("Standardverzeichnis für Projektdaten"));
    EXPECT_FALSE(asked[0].hadOwner);
    d.PBOk();
    EXPECT_EQ(str(QStringLiteral("PROJEKT_PFAD")), folder + u'\\');
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
}

// A typed base directory that does not exist is offered for creation; either way the value
// is stored as typed.
TEST_F(Preferences, AMissingProjectBaseIsCreatedWhenTheUserAgrees) {
    const QString root = platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("basis")));
    for (int answer : {platform::gui::IDNO, platform::gui::IDYES}) {
        SCOPED_TRACE(answer);
        const QString missing = root + QStringLiteral("\\neu") + QString::number(answer) + QStringLiteral("\\projekte");
        ModalScript script;
        script.pushButton(answer);
        wdlgExtras d(nullptr);
        find<QLineEdit>(d, "SLEZPFAD")->setText(missing);
        d.PBOk();
        const auto asked = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.contains(missing + u'\\'));
        EXPECT_EQ(platform::fs::isDirectory(missing), answer == platform::gui::IDYES);
        EXPECT_EQ(str(QStringLiteral("PROJEKT_PFAD")), missing + u'\\');
    }
}

}  // namespace
}  // namespace marovelion
