// The shared thumbnail grid: paging by single drawings, blank cells past the last drawing, a
// refused drawing blanked and reported once the cells are filled, one frame at a time, clicks
// by cell, and the first embedding that has to register the control.
#include "lib/dwg_thumbnail_grid.h"

#include "lib/dwg_thumbnail_control.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// window_ owns cells, frames and scroll bar. Each test makes its grid as a local, so the grid is
// gone before the widgets it points to.
class DwgThumbnailGridTest : public ::testing::Test {
protected:
    DwgThumbnailGridTest() {
        for (int n = 0; n < DwgThumbnailGrid::kCells; ++n) {
            cells_[size_t(n)] = new QWidget(&window_);
            // Row by row with a pitch of 70 by 60: cell 2 lies at (70, 0) and cell 7 at (0, 120).
            cells_[size_t(n)]->setGeometry((n % 3) * 70, (n / 3) * 60, 64, 56);
            frames_[size_t(n)] = new QGroupBox(&window_);
            // Hidden explicitly, so that showing window_ later does not bring the frames up with
            // it.
            frames_[size_t(n)]->hide();
        }
        scroll_ = new QScrollBar(Qt::Vertical, &window_);
    }
    // `count` drawings B01.dwg ...; the one at `damaged` (0-based, -1 none) has a broken preview.
    static QStringList drawings(int count, int damaged) {
        const QString dir = testing_env::freshDir(QStringLiteral("grid"));
        QStringList paths;
        for (int i = 1; i <= count; ++i) {
            // Two digits with a leading zero: i = 4 gives B04.dwg, found at index 3 of the
            // returned list.
            const QString name = QStringLiteral("B%1.dwg").arg(i, 2, 10, QLatin1Char('0'));
            QByteArray bytes = acadsim::drawingFileBytes(name);
            // Only the first 48 bytes are kept, which the tests expect the control to refuse.
            if (i - 1 == damaged) bytes = bytes.left(0x30);
            EXPECT_TRUE(testing_env::writeFile(dir + u'/' + name, bytes));
            // The file is written under its native path, but the grid takes Windows paths.
            paths << platform::fs::windowsPath(dir + u'/' + name);
        }
        return paths;
    }
    // Takes the cell's number from 1 as the grid does; null until embed() has put a control into
    // the cell.
    DwgThumbnailControl* control(int k) { return cells_[size_t(k - 1)]->findChild<DwgThumbnailControl*>(); }

    QWidget window_;
    DwgThumbnailGrid::Cells cells_{};
    DwgThumbnailGrid::Frames frames_{};
    QScrollBar* scroll_ = nullptr;
};

TEST_F(DwgThumbnailGridTest, PagesByOneDrawingAndBlanksWhatItCannotShow) {
    // Registered beforehand so that the first attempt succeeds and embed() answers Embedded.
    ASSERT_TRUE(registerDwgThumbnailControl().ok());
    DwgThumbnailGrid grid(cells_, frames_, scroll_, nullptr);
    ASSERT_EQ(grid.embed(&window_, QStringLiteral("C:\\KV\\DBK\\")), DwgThumbnailGrid::Embedding::Embedded);
    // Cells 3 and 4 are the two sides of the border between scaling up and the default.
    EXPECT_FALSE(control(3)->NoMagnify());
    EXPECT_TRUE(control(4)->NoMagnify());

    // Eleven drawings reach two past the first nine. The damaged one, index 3, falls into cell 4
    // at position 1.
    const QStringList paths = drawings(11, 3);
    QStringList refused;
    QString lastCellWhenReported;
    grid.setFailureHandler([&](const QString& path, const QString& reason) {
        refused << path;
        EXPECT_FALSE(reason.isEmpty());
        // On this first filling cell 9 is still empty until its turn comes, so a report made
        // during the filling would record an empty name here.
        lastCellWhenReported = grid.file(9);
    });
    grid.setFiles(paths);
    EXPECT_EQ(refused, QStringList{paths[3]});
    EXPECT_EQ(lastCellWhenReported, paths[8]);  // reported once every cell is filled
    EXPECT_EQ(scroll_->minimum(), 1);
    EXPECT_EQ(scroll_->maximum(), 11);
    EXPECT_EQ(scroll_->pageStep(), 9);
    EXPECT_EQ(scroll_->singleStep(), 1);
    // The refused name has been replaced by the empty one, which is why the cell is blank and
    // shows no placeholder.
    EXPECT_EQ(grid.file(4), QString());
    EXPECT_EQ(control(4)->showing(), DwgThumbnailControl::Showing::Blank);

    const struct {
        int position;
        int first;              // 0-based drawing of cell 1
        QString second, ninth;  // cell 2 at position 3 holds the damaged drawing
    } cases[] = {{2, 1, paths[2], paths[9]},
                 {3, 2, QString(), paths[10]},
                 {11, 10, QString(), QString()},
                 {1, 0, paths[1], paths[8]}};
    // At position 2 the cells hold indexes 1 to 9, at 3 indexes 2 to 10. At 11 only cell 1 has a
    // drawing, index 10. The last case goes back to the start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        refused.clear();
        grid.startAt(c.position);
        EXPECT_EQ(scroll_->value(), c.position);
        EXPECT_EQ(grid.file(1), paths[c.first]);
        EXPECT_EQ(grid.file(2), c.second);
        EXPECT_EQ(grid.file(9), c.ninth);
        // Index 3 is in view while the position is 4 or less. Refusals are not remembered, so each
        // filling tries the drawing again and reports it once.
        EXPECT_EQ(refused.size(), c.position <= 4 ? 1 : 0);  // the damaged drawing in view again
    }

    // An empty list still gives the bar the range 1 to 1, and the controls used before must lose
    // their pictures.
    grid.setFiles({});
    EXPECT_EQ(scroll_->maximum(), 1);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(control(k)->showing(), DwgThumbnailControl::Showing::Blank) << k;
}

TEST_F(DwgThumbnailGridTest, OneFrameShowsAndClicksComeByCell) {
    ASSERT_TRUE(registerDwgThumbnailControl().ok());
    DwgThumbnailGrid grid(cells_, frames_, scroll_, nullptr);
    ASSERT_EQ(grid.embed(&window_, QString()), DwgThumbnailGrid::Embedding::Embedded);
    EXPECT_EQ(grid.framed(), 0);
    // The order jumps forwards and back, so a frame left over from the step before would be
    // noticed on either side.
    for (int k : {5, 1, 9}) {
        grid.frame(k);
        EXPECT_EQ(grid.framed(), k);
        for (int n = 1; n <= 9; ++n) EXPECT_EQ(frames_[size_t(n - 1)]->isHidden(), n != k) << k << " " << n;
    }
    grid.frame(0);
    EXPECT_EQ(grid.framed(), 0);

    window_.show();
    QSignalSpy clicked(&grid, &DwgThumbnailGrid::clicked);
    QSignalSpy doubleClicked(&grid, &DwgThumbnailGrid::doubleClicked);
    QTest::mouseClick(control(7), Qt::LeftButton);
    QTest::mouseDClick(control(2), Qt::LeftButton);
    // The double click on cell 2 brings clicked signals of its own, so their number is left open
    // and only the first, from cell 7, is compared.
    ASSERT_GE(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), 7);
    ASSERT_EQ(doubleClicked.size(), 1);
    EXPECT_EQ(doubleClicked.first().first().toInt(), 2);
}

// The registration is taken away first, because another test in the same process may have made it.
// embed() then has to go through its second attempt.
TEST_F(DwgThumbnailGridTest, AControlThatHadToBeRegisteredFirstIsToldApart) {
    (void)platform::com::unregisterControlLibrary(QStringLiteral("dwgthumbnail.ocx"));
    DwgThumbnailGrid grid(cells_, frames_, scroll_, nullptr);
    EXPECT_EQ(grid.embed(&window_, QString()), DwgThumbnailGrid::Embedding::EmbeddedAfterRegistering);
    // With -1 no index matches, so the one drawing stays whole and cell 1 must show a real preview
    // through the control made after registering.
    grid.setFiles(drawings(1, -1));
    EXPECT_EQ(control(1)->showing(), DwgThumbnailControl::Showing::Preview);
}

}  // namespace
