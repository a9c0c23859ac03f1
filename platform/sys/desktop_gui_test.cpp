#include "platform/sys/desktop.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace platform::sys {
namespace {

TEST(DesktopGuiTest, ClipboardIsTheApplicationsClipboard) {
    setClipboardText("Plan 1");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Plan 1");
    QGuiApplication::clipboard()->setText("Von außen");
    EXPECT_EQ(clipboardText(), "Von außen");
    beep();
}

}  // namespace
}  // namespace platform::sys
