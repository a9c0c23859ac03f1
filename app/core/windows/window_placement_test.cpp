#include "app/core/windows/window_placement.h"

#include <gtest/gtest.h>

namespace marovelion {
namespace {

// A window of its own opens centred over its owner, moved and shrunk so that its frame lies on
// the screen's free area.
TEST(WindowOnTheScreen, CentredOverTheOwnerAndKeptOnTheFreeArea) {
    const QRect screen(0, 28, 1280, 772);
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char* what;
        QSize inside;
        QRect owner;
        QRect expected;
    } cases[] = {
        {"over the owner", QSize(392, 294), QRect(100, 100, 800, 600),
         QRect(100 + 400 - 200, 100 + 300 - 164, 392, 294)},
        {"owner at the bottom right", QSize(620, 452), QRect(900, 600, 380, 200),
         QRect(1280 - 628, 800 - 486, 620, 452)},
        {"owner at the top left", QSize(620, 452), QRect(-50, 0, 100, 100), QRect(0, 28, 620, 452)},
        {"larger than the screen", QSize(1400, 900), QRect(0, 28, 1280, 772), QRect(0, 28, 1272, 738)},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowOnTheScreen(c.inside, frame, c.owner, screen), c.expected) << c.what;
}

}  // namespace
}  // namespace marovelion
