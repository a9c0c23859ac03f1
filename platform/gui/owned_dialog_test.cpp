#include "platform/gui/owned_dialog.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace platform::gui {
namespace {

// A window closed from inside the dialog's loop takes the dialog along once: the dialog is
// reported gone, and its end frees nothing a second time.
TEST(OwnedDialog, AWindowClosedDuringTheDialogsLoopTakesTheDialogAlongOnce) {
    auto* window = new QWidget;
    const QPointer<QWidget> windowSeen(window);
    {
        OwnedDialog<QDialog> dialog(window);
        QTimer::singleShot(0, [&] { delete window; });
        const int answer = dialog->exec();
        EXPECT_EQ(answer, QDialog::Rejected);
        EXPECT_FALSE(dialog);
        EXPECT_EQ(dialog.get(), nullptr);
    }
    EXPECT_TRUE(windowSeen.isNull());
}

// A dialog whose window stays goes when its holder does, not with the window's end: a window
// shown many times does not gather its dialogs.
TEST(OwnedDialog, ADialogWhoseWindowStaysGoesWithItsHolder) {
    QWidget window;
    QPointer<QDialog> seen;
    {
        OwnedDialog<QDialog> dialog(&window);
        seen = dialog.get();
        QTimer::singleShot(0, dialog.get(), &QDialog::accept);
        EXPECT_EQ(dialog->exec(), QDialog::Accepted);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->parentWidget(), &window);
    }
    EXPECT_TRUE(seen.isNull());
    EXPECT_TRUE(window.findChildren<QDialog*>().isEmpty());
}

}  // namespace
}  // namespace platform::gui
