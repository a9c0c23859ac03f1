/*
 * Tests of the general helpers against a desktop, a registry and dialogs that the cases set up
 * themselves. Environment variables stand in for the user's desktop settings, and a ModalScript
 * answers the boxes and dialogs, so no case waits for a person. The script must exist before the
 * call under test, because that call returns only once its box or dialog has been answered.
 */
#include "app/core/common/general_functions.h"

#include "lib/class_registry.h"
#include "lib/sle_standard.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace marovelion;

using namespace platform::gui;

TEST(GeneralFunctions, IsEnabledAsksTheWindow) {
    QWidget parent;
    QPushButton button(&parent);
    EXPECT_TRUE(ISENABLED(&button));
    button.setEnabled(false);
    EXPECT_FALSE(ISENABLED(&button));
    button.setEnabled(true);
    // The button was enabled again just before, so only its parent is disabled here.
    // QWidget::isEnabled() would report false for the button in this state, which is why ISENABLED
    // must not be built on it.
    parent.setEnabled(false);
    EXPECT_TRUE(ISENABLED(&button));  // its own state, as the window system answers
    EXPECT_FALSE(ISENABLED(&parent));
    EXPECT_FALSE(ISENABLED(nullptr));
}

// The file types are those the desktop has a program for, as masks of the suffixes the shared
// MIME database gives them (the machine's database, behind a desktop of the case's own).
TEST(GeneralFunctions, FileTypesAreTheTypesTheDesktopHasAProgramFor) {
    const QString root = testing_env::freshDir(QStringLiteral("desktop"));
    // Read before XDG_DATA_DIRS is replaced below. When the variable is unset or empty, the
    // standard search path takes its place.
    const QByteArray system = qEnvironmentVariableIsEmpty("XDG_DATA_DIRS") ? QByteArray("/usr/local/share:/usr/share")
                                                                           : qgetenv("XDG_DATA_DIRS");
    // Settings and data of the account running the test must not count, so the configuration and
    // data directories all point below the case's root.
    const testing_env::ScopedEnv configHome("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    const testing_env::ScopedEnv configDirs("XDG_CONFIG_DIRS", (root + "/etc").toUtf8());
    const testing_env::ScopedEnv dataHome("XDG_DATA_HOME", (root + "/data").toUtf8());
    // The system directories stay in the list behind the case's own one, since the MIME database
    // that knows the suffixes is found there.
    const testing_env::ScopedEnv dataDirs("XDG_DATA_DIRS", (root + "/share").toUtf8() + ':' + system);
    // ASSERT_TRUE returns from the function it stands in. Here that is the lambda, so a failed
    // write is reported but the case goes on.
    const auto entry = [&](const char* id, const char* exec) {
        ASSERT_TRUE(testing_env::writeFile(
            root + "/data/applications/" + id,
            QByteArray("[Desktop Entry]\nType=Application\nName=") + id + "\nExec=" + exec + "\n"));
    };
    entry("editor.desktop", "true %f");
    entry("calc.desktop", "true %f");
    // The https entry is a scheme handler and no file type, so it has no suffix that could become
    // a mask.
    ASSERT_TRUE(testing_env::writeFile(root + "/config/mimeapps.list",
                                       "[Default Applications]\ntext/plain=editor.desktop;\n"
                                       "application/vnd.oasis.opendocument.spreadsheet=calc.desktop;\n"
                                       "x-scheme-handler/https=editor.desktop;\n"));
    const QStringList types = GETFILETYPES();
    EXPECT_TRUE(types.contains(QStringLiteral("*.txt"))) << qPrintable(types.join(u' '));
    EXPECT_TRUE(types.contains(QStringLiteral("*.ods"))) << qPrintable(types.join(u' '));
    for (const QString& mask : types) {
        EXPECT_TRUE(mask.startsWith(QStringLiteral("*."))) << qPrintable(mask);
        // mid(2) drops the leading "*.", so a mask such as "*.tar.gz" would leave "tar.gz" and
        // fail on its dot.
        EXPECT_FALSE(mask.mid(2).contains(u'.')) << qPrintable(mask);
    }
    // Sorting a copy by the same rule must change nothing.
    QStringList sorted = types;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(types, sorted);
    EXPECT_EQ(types.count(QStringLiteral("*.txt")), 1);
}

TEST(GeneralFunctions, RegisterOcxOfAMissingFileShowsTheBoxAndWritesNothing) {
    // No answer is pushed, so the script answers the box with IDOK, and REGISTEROCX hands that on
    // as its result.
    ModalScript script;
    const QString missing = platform::fs::windowsPath(testing_env::scratchDir() + "/dwgthumbnail.ocx");
    EXPECT_EQ(REGISTEROCX(missing), IDOK);
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_EQ(script.requests()[0].caption, "ActiveX-Control");
    EXPECT_TRUE(script.requests()[0].text.startsWith(missing + " ist nicht vorhanden!"));
    // REGISTEROCX gives the box no parent window.
    EXPECT_FALSE(script.requests()[0].hadOwner);
}

TEST(GeneralFunctions, RegisterOcxWritesTheControlsRegistration) {
    // The class names its library by file name alone. The file created below has that name in
    // another directory, and the registration still finds the class.
    platform::com::addControlClass({"AutoCAD.DWGThumbnailCTRL.1", "{AB7F0A0E-2B55-4C2E-9DB1-6C1E0D4E9A11}",
                                    "DWG Thumbnail", "dwgthumbnail.ocx", [](QWidget* parent) {
                                        return platform::com::EmbeddedControl{new QLabel(parent), nullptr};
                                    }});
    const QString native = testing_env::scratchDir() + "/DBK/dwgthumbnail.ocx";
    QDir().mkpath(testing_env::scratchDir() + "/DBK");
    // An empty file is enough: it only has to exist, and what gets registered comes from the class
    // added above.
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QWidget parent;
    // Adding the class does not make it creatable. The same call succeeds at the end of the case,
    // so the registration in between makes the difference.
    EXPECT_FALSE(platform::com::createControl("AutoCAD.DWGThumbnailCTRL.1", &parent).ok());
    ModalScript script;
    EXPECT_EQ(REGISTEROCX(platform::fs::windowsPath(native)), 0);
    EXPECT_TRUE(script.requests().empty());
    Class_HKCR reg;
    EXPECT_EQ(reg.GetString("AutoCAD.DWGThumbnailCTRL.1\\CLSID", ""), "{AB7F0A0E-2B55-4C2E-9DB1-6C1E0D4E9A11}");
    EXPECT_TRUE(platform::com::createControl("AutoCAD.DWGThumbnailCTRL.1", &parent).ok());
}

TEST(GeneralFunctions, TopobasePasswordIsAskedMaskedAndCancelGivesEmpty) {
    ModalScript script;
    // The handler runs while the dialog is open inside GETTBPASSWORT, so it has to be pushed
    // before the call.
    script.pushDialog([](QDialog* d) {
        auto* pw = d->findChild<sleStandard*>("SLEEINGABEPW");
        ASSERT_NE(pw, nullptr);
        EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->findChild<QLabel*>("TXTINFO")->text(), "Bitte geben Sie das Passwort für die Topobase ein");
        QTest::keyClicks(pw, "tb-geheim");
        QTest::mouseClick(d->findChild<QPushButton*>("PBOk"), Qt::LeftButton);
    });
    EXPECT_EQ(GETTBPASSWORT(), "tb-geheim");
    // Something is typed before cancelling, to show that the typed text is discarded and not
    // returned.
    script.pushDialog([](QDialog* d) {
        QTest::keyClicks(d->findChild<sleStandard*>("SLEEINGABEPW"), "x");
        QTest::mouseClick(d->findChild<QPushButton*>("PBAbbruch"), Qt::LeftButton);
    });
    EXPECT_EQ(GETTBPASSWORT(), "");
    EXPECT_FALSE(script.requests(ModalKind::Dialog)[0].hadOwner);
}
