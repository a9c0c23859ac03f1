#include "lib/win_info.h"

#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

namespace {

namespace gui = platform::gui;

TEST(WinInfoWarning, UnreadableVersionShowsAnOwnerlessWarningBox) {
    gui::ModalScript script;
    WinInfo w(OsVersionRecord{});
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Betriebssystem-Informationen"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Versioninfo kann nicht gelesen werden!"));
    EXPECT_FALSE(boxes[0].hadOwner);
    EXPECT_EQ(boxes[0].style & gui::kIconMask, unsigned(gui::MB_ICONWARNING));
    EXPECT_TRUE(w.Version().isEmpty());
}

TEST(WinInfoWarning, ReadableVersionShowsNothing) {
    gui::ModalScript script;
    WinInfo w;
    EXPECT_TRUE(script.requests().empty());
    EXPECT_FALSE(w.Version().isEmpty());
}

}  // namespace
