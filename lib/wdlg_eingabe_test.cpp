#include "lib/wdlg_eingabe.h"

#include "lib/my_dialog_window.h"
#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace platform::gui;

namespace {
QPushButton* button(QDialog* d, const char* name) { return d->findChild<QPushButton*>(name); }
}  // namespace

TEST(wdlgEingabe, OkGivesTheTextAsTypedBlanksIncluded) {
    ModalScript script;
    wdlgEingabe dlg;
    EXPECT_EQ(dlg.PromptText(), "Bitte geben Sie den Wert ein:");
    EXPECT_EQ(dlg.windowTitle(), "Eingabe...");
    script.pushDialog([](QDialog* d) {
        auto* in = static_cast<wdlgEingabe*>(d)->InputField();
        EXPECT_TRUE(in->isVisible());
        EXPECT_EQ(d->focusWidget(), in);
        QTest::keyClicks(in, "  Neuer Name ");
        QTest::mouseClick(button(d, "PBOk"), Qt::LeftButton);
    });
    dlg.Show();
    EXPECT_EQ(dlg.Eingabe(), "  Neuer Name ");
    ASSERT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
    EXPECT_EQ(script.requests(ModalKind::Dialog)[0].caption, "Eingabe...");
}

TEST(wdlgEingabe, PasswordModeMasksTheInputAndAnswersItInClear) {
    ModalScript script;
    wdlgEingabe dlg(nullptr, "Bitte geben Sie das Passwort für die Topobase ein", true);
    script.pushDialog([](QDialog* d) {
        auto* pw = d->findChild<sleStandard*>("SLEEINGABEPW");
        auto* plain = d->findChild<sleStandard*>("SLEEINGABE");
        EXPECT_TRUE(pw->isVisible());
        EXPECT_FALSE(plain->isVisible());
        EXPECT_EQ(d->focusWidget(), pw);
        QTest::keyClicks(pw, "geheim");
        EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
        EXPECT_EQ(pw->displayText(), QString(6, pw->displayText().at(0)));
        EXPECT_NE(pw->displayText(), "geheim");
        QTest::keyClick(pw, Qt::Key_Return);  // the default button
    });
    dlg.Show();
    EXPECT_EQ(dlg.Eingabe(), "geheim");
}

TEST(wdlgEingabe, EscAfterTypingGivesTheEmptyText) {
    ModalScript script;
    wdlgEingabe dlg;
    script.pushDialog([](QDialog* d) {
        auto* in = static_cast<wdlgEingabe*>(d)->InputField();
        QTest::keyClicks(in, "etwas");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dlg.Show();
    EXPECT_EQ(dlg.Eingabe(), "");
}

// A cancel (the button, Esc, the close box) ends the dialog with 2 and OK with 1, so that a
// caller tells a cancel from an empty entry.
TEST(wdlgEingabe, OkEndsTheDialogWithOneAndACancelWithTwo) {
    ModalScript script;
    enum class End { OkMember, OkButton, AbbruchMember, AbbruchButton, Esc, CloseBox };
    struct Case {
        End end;
        int result;
        const char* text;
    } cases[] = {{End::OkMember, 1, "Wert"},  {End::OkButton, 1, "Wert"}, {End::AbbruchMember, 2, ""},
                 {End::AbbruchButton, 2, ""}, {End::Esc, 2, ""},          {End::CloseBox, 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        wdlgEingabe dlg;
        int answer = 0;
        script.pushDialog([&](QDialog* d) {
            auto* e = static_cast<wdlgEingabe*>(d);
            QTest::keyClicks(e->InputField(), "Wert");
            switch (c.end) {
            case End::OkMember: answer = e->PBOk(); break;
            case End::OkButton: QTest::mouseClick(button(d, "PBOk"), Qt::LeftButton); break;
            case End::AbbruchMember: answer = e->PBAbbruch(); break;
            case End::AbbruchButton: QTest::mouseClick(button(d, "PBAbbruch"), Qt::LeftButton); break;
            case End::Esc: QTest::keyClick(e->InputField(), Qt::Key_Escape); break;
            case End::CloseBox: d->close(); break;
            }
        });
        EXPECT_EQ(dlg.Show(), c.result);
        if (c.end == End::OkMember || c.end == End::AbbruchMember) EXPECT_EQ(answer, c.result);
        EXPECT_EQ(dlg.Eingabe(), c.text);
    }
}

// Ask answers the typing after "&Ok" and the empty text after a cancel, and also when the
// owner was deleted while the dialog ran, the dialog with it.
TEST(wdlgEingabe, AskAnswersTheTypingOrNothingWhenTheOwnerWent) {
    ModalScript script;
    script.pushDialog([](QDialog* d) {
        QTest::keyClicks(static_cast<wdlgEingabe*>(d)->InputField(), "Wert");
        QTest::mouseClick(button(d, "PBOk"), Qt::LeftButton);
    });
    script.pushDialog([](QDialog* d) { QTest::mouseClick(button(d, "PBAbbruch"), Qt::LeftButton); });
    QWidget owner;
    EXPECT_EQ(wdlgEingabe::Ask(&owner, "Bitte:"), "Wert");
    EXPECT_EQ(wdlgEingabe::Ask(&owner, "Bitte:"), "");
    EXPECT_TRUE(owner.findChildren<wdlgEingabe*>().isEmpty()) << "each dialog goes with its answer";
    auto* going = new QWidget;
    script.pushDialog([going](QDialog* d) {
        QTest::keyClicks(static_cast<wdlgEingabe*>(d)->InputField(), "Wert");
        delete going;
    });
    EXPECT_EQ(wdlgEingabe::Ask(going, "Bitte:"), "");
}

TEST(wdlgEingabe, HasItsLayoutSizeAndSitsInTheMiddleOfTheScreen) {
    // The dialog centres itself when it is made; nothing here moves it.
    wdlgEingabe dlg;
    EXPECT_EQ(dlg.size(), QSize(dlg.Units().x(184), dlg.Units().y(91)));
    dlg.show();
    const QSize whole = dlg.frameGeometry().size();
    EXPECT_EQ(dlg.frameGeometry().topLeft(),
              QPoint((GetScreenX() - whole.width()) / 2, (GetScreenY() - whole.height()) / 2));
}
