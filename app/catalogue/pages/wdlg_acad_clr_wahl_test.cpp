#include "app/catalogue/pages/wdlg_acad_clr_wahl.h"

#include "platform/com/control_factory.h"
#include "platform/gui/modal_seam.h"

#include "platform/testing/test_env.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace marovelion;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

const QString kVonLayer =
    QStringLiteral("VonLayer ist keine gültige Auswahl!\r\nIch setze den Farbwert statt dessen auf 7");
const QString kVonBlock =
    QStringLiteral("VonBlock ist keine gültige Auswahl!\r\nIch setze den Farbwert statt dessen auf 7");

class AcadColourDialog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::com::registerControlLibrary(QStringLiteral("ACADCOLOR.OCX")).ok()); }
};

enum class End { Ok, Cancel, Escape, Close };

struct Case {
    const char* what;
    std::optional<int> colour;
    bool byLayer, byBlock;
    std::vector<int> clicks;  // swatches the user clicks, in order
    End end;
    int answer;
    QStringList warnings;
    QString shown;  // FTFARBNR when the dialog ends
};

TEST_F(AcadColourDialog, ChoicesAndTheirAnswers) {
    const Case cases[] = {
        {"a colour chosen", 5, false, false, {1}, End::Ok, 1, {}, "1"},
        {"the last of several", 5, false, false, {1, 200, 34}, End::Ok, 34, {}, "34"},
        {"OK without a choice keeps the colour passed", 12, false, false, {}, End::Ok, 12, {}, "12"},
        {"no colour passed opens on 0", std::nullopt, false, false, {}, End::Ok, 0, {}, "0"},
        {"a meta colour passed is not checked", 256, false, false, {}, End::Ok, 256, {}, "256"},
        {"ByBlock passed is not checked either", 0, false, false, {}, End::Ok, 0, {}, "0"},
        {"ByLayer refused without permission", 3, false, false, {256}, End::Ok, 7, {kVonLayer}, "7"},
        {"ByBlock refused without permission", 3, false, false, {0}, End::Ok, 7, {kVonBlock}, "7"},
        {"ByLayer allowed", 3, true, false, {256}, End::Ok, 256, {}, "256"},
        {"ByBlock refused while only ByLayer is allowed", 3, true, false, {0}, End::Ok, 7, {kVonBlock}, "7"},
        {"ByBlock allowed", 3, false, true, {0}, End::Ok, 0, {}, "0"},
        {"cancelled", 5, false, false, {1}, End::Cancel, -1, {}, "1"},
        {"Esc", 5, false, false, {1}, End::Escape, -1, {}, "1"},
        {"the close box", 5, false, false, {}, End::Close, -1, {}, "5"},
    };
    for (const Case& c : cases) {
        ModalScript script;
        QString shown;
        bool metaOffered = false;
        int selected = -2;
        script.pushDialog([&](QDialog* d) {
            auto* control = d->findChild<AcadColorControl*>();
            ASSERT_NE(control, nullptr);
            metaOffered = !control->swatch(256)->isHidden() && !control->swatch(0)->isHidden();
            for (int index : c.clicks) control->swatch(index)->click();
            selected = control->GetSelColorIndex();
            shown = d->findChild<QLabel*>(QStringLiteral("FTFARBNR"))->text();
            switch (c.end) {
            case End::Ok: d->findChild<QPushButton*>(QStringLiteral("PBOK"))->click(); break;
            case End::Cancel: d->findChild<QPushButton*>(QStringLiteral("PBCANCEL"))->click(); break;
            case End::Escape: QTest::keyClick(d, Qt::Key_Escape); break;
            case End::Close: d->close(); break;
            }
        });
        EXPECT_EQ(GETACADCOLOR(c.colour, nullptr, c.byLayer, c.byBlock), c.answer) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(selected, c.shown.toInt()) << c.what << ": the control shows the current colour";
        EXPECT_EQ(metaOffered, c.byLayer || c.byBlock) << c.what;
        QStringList warnings;
        for (const auto& r : script.requests(ModalKind::MessageBox)) {
            EXPECT_EQ(r.caption, QStringLiteral("Farbauswahl")) << c.what;
            warnings << r.text;
        }
        EXPECT_EQ(warnings, c.warnings) << c.what;
        ASSERT_EQ(script.requests(ModalKind::Dialog).size(), 1u) << c.what;
        EXPECT_EQ(script.requests(ModalKind::Dialog)[0].caption, QStringLiteral("AutoCAD-Farbauswahl"));
    }
}

TEST_F(AcadColourDialog, WithoutTheColourControlAnOwnerlessErrorBoxAndMinusOne) {
    ASSERT_TRUE(platform::com::unregisterControlLibrary(QStringLiteral("ACADCOLOR.OCX")).ok());
    ModalScript script;
    QWidget owner;
    EXPECT_EQ(GETACADCOLOR(5, &owner), -1);
    ASSERT_EQ(script.requests().size(), 1u) << "no dialog is shown";
    const auto& box = script.requests()[0];
    EXPECT_EQ(box.kind, ModalKind::MessageBox);
    EXPECT_FALSE(box.hadOwner);
    EXPECT_EQ(box.caption, QStringLiteral("Fehler"));
    EXPECT_EQ(box.text, QStringLiteral("Ich konnte das Modul für die Farbauswahl nicht initialisieren!"));
    EXPECT_EQ(box.style & platform::gui::kButtonMask, unsigned(platform::gui::MB_OK));
}

TEST(AcadColorControl, TheCadSimulatorsInstallationRegistersIt) {
    QWidget host;
    EXPECT_FALSE(platform::com::createControl(QStringLiteral("AutoCAD.AcadColorCtrl.1"), &host).ok());
    const QString progId = QStringLiteral("AutoCAD.Application.T%1").arg(QCoreApplication::applicationPid());
    ASSERT_EQ(
        QProcess::execute(testing_env::programDir() + QStringLiteral("/acadsim"),
                          {QStringLiteral("--install"), QStringLiteral("--progid"), progId,
                           QStringLiteral("--answer-log"), testing_env::scratchDir() + QStringLiteral("/answers.log")}),
        0);
    const auto made = platform::com::createControl(QStringLiteral("AutoCAD.AcadColorCtrl.1"), &host);
    ASSERT_TRUE(made.ok()) << made.message().toStdString();
    EXPECT_NE(qobject_cast<AcadColorControl*>(made->widget), nullptr);
}

TEST(AcadColorControl, PaletteAndChoiceText) {
    struct Case {
        int index;
        QColor rgb;
    };
    const Case cases[] = {{1, QColor(255, 0, 0)},
                          {2, QColor(255, 255, 0)},
                          {3, QColor(0, 255, 0)},
                          {4, QColor(0, 255, 255)},
                          {5, QColor(0, 0, 255)},
                          {6, QColor(255, 0, 255)},
                          {7, QColor(255, 255, 255)},
                          {10, QColor(255, 0, 0)},
                          {11, QColor(255, 127, 127)},
                          {130, QColor(0, 255, 255)},
                          {250, QColor(51, 51, 51)},
                          {255, QColor(255, 255, 255)},
                          {0, QColor()},
                          {256, QColor()}};
    for (const Case& c : cases) EXPECT_EQ(acadColorRgb(c.index), c.rgb) << c.index;
    // Every index of the palette is a colour, and the hue colours are all different.
    QSet<QRgb> hues;
    for (int i = 1; i <= 255; ++i) EXPECT_TRUE(acadColorRgb(i).isValid()) << i;
    for (int i = 10; i <= 249; ++i) hues.insert(acadColorRgb(i).rgb());
    EXPECT_EQ(hues.size(), 240);

    AcadColorControl control(nullptr);
    int events = 0;
    QObject::connect(&control, &AcadColorControl::SelChange, [&events] { ++events; });
    control.SetSelColorIndex(34);
    EXPECT_EQ(events, 0) << "selecting from the program raises no event";
    EXPECT_TRUE(control.swatch(34)->isChecked());
    const QColor c34 = acadColorRgb(34);
    EXPECT_EQ(control.choiceText()->text(),
              QStringLiteral("Index 34, RGB %1, %2, %3").arg(c34.red()).arg(c34.green()).arg(c34.blue()));
    control.swatch(7)->click();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(control.GetSelColorIndex(), 7);
    EXPECT_FALSE(control.swatch(34)->isChecked());
    control.SetSelColorIndex(256);
    EXPECT_EQ(control.choiceText()->text(), QStringLiteral("VonLayer (256)"));
    control.SetSelColorIndex(300);
    EXPECT_EQ(control.GetSelColorIndex(), -1);
    EXPECT_EQ(control.choiceText()->text(), QString());
}

}  // namespace
