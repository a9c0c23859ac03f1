#include "prefs/wdlg_extras_verzeichnisse.h"

#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "prefs/preferences_test_support.h"

#include <gtest/gtest.h>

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
