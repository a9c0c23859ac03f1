#include "lib/sle_standard.h"

#include "lib/brush.h"
#include "lib/font.h"
#include "lib/my_data_window.h"
#include "lib/my_dialog_window.h"
#include "platform/gui/virtual_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace platform::gui;

namespace {

class SleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetGlobal("GOBRUSHFOCUS", QVariant::fromValue(GlobalObjectPtr(std::make_shared<Brush>(QColor(Qt::yellow)))));
        SetGlobal("GOBRUSHNOTFOCUS", QVariant::fromValue(GlobalObjectPtr(std::make_shared<Brush>(QColor(Qt::white)))));
    }
    void TearDown() override { AxitGlobal(); }

    // A shown dialog with three edits, the first focused.
    struct Form {
        MyDialogWindow dialog{nullptr, "Form", false};
        sleStandard* a = new sleStandard(&dialog);
        sleStandard* b = new sleStandard(&dialog);
        sleStandard* c = new sleStandard(&dialog);
        Form() {
            a->setGeometry(10, 10, 100, 20);
            b->setGeometry(10, 40, 100, 20);
            c->setGeometry(10, 70, 100, 20);
            dialog.resize(200, 120);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            a->setFocus();
            QCoreApplication::processEvents();
        }
    };
};

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST_F(SleFixture, DownEnterAndUpMoveTheFocusThroughTheForm) {
    Form f;
    ASSERT_TRUE(f.a->hasFocus());
    QTest::keyClick(f.a, Qt::Key_Down);
    settle();
    EXPECT_TRUE(f.b->hasFocus());
    QTest::keyClick(f.b, Qt::Key_Return);
    settle();
    EXPECT_TRUE(f.c->hasFocus());
    QTest::keyClick(f.c, Qt::Key_Up);
    settle();
    EXPECT_TRUE(f.b->hasFocus());
}

TEST_F(SleFixture, AClickIntoAnUnfocusedFieldPutsTheCaretAfterTheLastNonBlank) {
    Form f;
    f.b->setText("abc  ");
    QTest::mouseClick(f.b, Qt::LeftButton, {}, QPoint(2, 10));
    settle();
    EXPECT_TRUE(f.b->hasFocus());
    EXPECT_EQ(f.b->cursorPosition(), 3);
    EXPECT_FALSE(f.b->hasSelectedText());
    // Clicking into the focused field leaves the caret where the click put it.
    QTest::mouseClick(f.b, Qt::LeftButton, {}, QPoint(1, 10));
    settle();
    EXPECT_EQ(f.b->cursorPosition(), 0);
}

TEST_F(SleFixture, BackgroundFollowsTheFocusUnlessTheWindowIsReadOnly) {
    Form f;
    EXPECT_EQ(f.a->Background().color(), QColor(Qt::yellow));
    f.b->setFocus();
    settle();
    EXPECT_EQ(f.a->Background().color(), QColor(Qt::white));
    EXPECT_EQ(f.b->Background().color(), QColor(Qt::yellow));
    f.b->Disable();
    EXPECT_EQ(f.b->Background().color(), QColor(Qt::white));
    f.b->Enable();
    EXPECT_EQ(f.b->Background().color(), QColor(Qt::white));

    MyDataWindow window(nullptr);
    window.setReadOnly(true);
    auto* edit = new sleStandard(window.Surface());
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    settle();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Background().color(), QColor(Qt::white));
    EXPECT_EQ(edit->HostWindow(), window.Surface());
}

TEST_F(SleFixture, OnlyTheFirstActionOfAKeyRuns) {
    Form f;
    QStringList ran;
    f.a->SetKey(VK_F1 + 1, [&](sleStandard&) { ran << "erste"; });
    f.a->SetKey(VK_F1 + 1, [&](sleStandard&) { ran << "zweite"; });
    QTest::keyClick(f.a, Qt::Key_F2);
    EXPECT_EQ(ran, QStringList{"erste"});
}

TEST_F(SleFixture, AFailedValidationKeepsTheFocusAndMakesTheOwnerInvalid) {
    Form f;
    bool accept = false;
    int whens = 0;
    f.a->ValidBlock([&](sleStandard&) { return accept; });
    f.b->WhenBlock([&](sleStandard&) { ++whens; });
    f.b->setFocus();
    settle();
    EXPECT_TRUE(f.a->hasFocus());
    EXPECT_FALSE(f.dialog.Valid());
    EXPECT_EQ(f.dialog.CurrentControl(), f.a);
    accept = true;
    f.b->setFocus();
    settle();
    EXPECT_TRUE(f.b->hasFocus());
    EXPECT_TRUE(f.dialog.Valid());
    EXPECT_GE(whens, 1);
}

TEST_F(SleFixture, TwoNeighboursThatBothFailDoNotHandTheFocusBackAndForth) {
    Form f;
    int checksA = 0, checksB = 0;
    f.a->ValidBlock([&](sleStandard&) { return ++checksA, false; });
    f.b->ValidBlock([&](sleStandard&) { return ++checksB, false; });
    f.b->setFocus();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(f.a->hasFocus());
    EXPECT_EQ(checksA, 1);
    EXPECT_EQ(checksB, 0);
    EXPECT_FALSE(f.dialog.Valid());
    EXPECT_EQ(f.dialog.CurrentControl(), f.a);
    // Leaving the field once more checks it once more.
    f.c->setFocus();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(f.a->hasFocus());
    EXPECT_EQ(checksA, 2);
    EXPECT_EQ(checksB, 0);
}

TEST_F(SleFixture, TheRightButtonRunsItsAction) {
    Form f;
    int n = 0;
    f.c->SetRightMouseKey([&](sleStandard&) { ++n; });
    QTest::mouseClick(f.c, Qt::RightButton);
    EXPECT_EQ(n, 1);
}

TEST_F(SleFixture, TakesTheEditFontFromTheStore) {
    auto font = std::make_shared<::Font>("DejaVu Sans Mono", 14);
    SetGlobal("EDITFONT", QVariant::fromValue(GlobalObjectPtr(font)));
    QWidget w;
    sleStandard e(&w);
    EXPECT_EQ(e.font().pixelSize(), 19);
    AxitGlobal();
    sleStandard plain(&w);
    EXPECT_NE(plain.font().pixelSize(), 19);
}
