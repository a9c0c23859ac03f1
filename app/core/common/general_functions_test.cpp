#include "app/core/common/general_functions.h"

#include "lib/class_registry.h"
#include "lib/sle_standard.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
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
    parent.setEnabled(false);
    EXPECT_TRUE(ISENABLED(&button));  // its own state, as the window system answers
    EXPECT_FALSE(ISENABLED(&parent));
    EXPECT_FALSE(ISENABLED(nullptr));
}

TEST(GeneralFunctions, FileTypesAreTheDottedClassesInRegistryOrder) {
    Class_HKLM reg;
    for (const char* key : {".dwg", "AutoCAD.Drawing", ".txt"})
        reg.CreateKey(QStringLiteral("Software\\Classes\\") + key);
    const QStringList types = GETFILETYPES();
    EXPECT_EQ(types, (QStringList{"*.dwg", "*.txt"}));
}

TEST(GeneralFunctions, RegisterOcxOfAMissingFileShowsTheBoxAndWritesNothing) {
    ModalScript script;
    const QString missing = platform::fs::windowsPath(testing_env::scratchDir() + "/dwgthumbnail.ocx");
    EXPECT_EQ(REGISTEROCX(missing), IDOK);
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_EQ(script.requests()[0].caption, "ActiveX-Control");
    EXPECT_TRUE(script.requests()[0].text.startsWith(missing + " ist nicht vorhanden!"));
    EXPECT_FALSE(script.requests()[0].hadOwner);
}

TEST(GeneralFunctions, RegisterOcxWritesTheControlsRegistration) {
    platform::com::addControlClass({"AutoCAD.DWGThumbnailCTRL.1", "{AB7F0A0E-2B55-4C2E-9DB1-6C1E0D4E9A11}",
                                    "DWG Thumbnail", "dwgthumbnail.ocx", [](QWidget* parent) {
                                        return platform::com::EmbeddedControl{new QLabel(parent), nullptr};
                                    }});
    const QString native = testing_env::scratchDir() + "/DBK/dwgthumbnail.ocx";
    QDir().mkpath(testing_env::scratchDir() + "/DBK");
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QWidget parent;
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
    script.pushDialog([](QDialog* d) {
        auto* pw = d->findChild<sleStandard*>("SLEEINGABEPW");
        ASSERT_NE(pw, nullptr);
        EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->findChild<QLabel*>("TXTINFO")->text(), "Bitte geben Sie das Passwort für die Topobase ein");
        QTest::keyClicks(pw, "tb-geheim");
        QTest::mouseClick(d->findChild<QPushButton*>("PBOk"), Qt::LeftButton);
    });
    EXPECT_EQ(GETTBPASSWORT(), "tb-geheim");
    script.pushDialog([](QDialog* d) {
        QTest::keyClicks(d->findChild<sleStandard*>("SLEEINGABEPW"), "x");
        QTest::mouseClick(d->findChild<QPushButton*>("PBAbbruch"), Qt::LeftButton);
    });
    EXPECT_EQ(GETTBPASSWORT(), "");
    EXPECT_FALSE(script.requests(ModalKind::Dialog)[0].hadOwner);
}
