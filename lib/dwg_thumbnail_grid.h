// The 3 by 3 grid of drawing thumbnails that pages through a list of drawings under a vertical
// scroll bar, as the block choice and the symbol library show it. It holds no controls of its
// own: the window's layout places the nine cell containers (OCXDWG1 to OCXDWG9, numbered row by
// row from the top left), their frames (GRB1 to GRB9) and the scroll bar, and the window's
// behaviour hands them over and connects what the grid emits to its handlers.
//
// embed() makes the drawing thumbnail control in every cell: the first through
// embedDwgThumbnail (registered and made once more when the first attempt fails, with its
// warning when that fails too), which tells whether the control can be made at all; a later
// cell that cannot be made stays empty. Cells 1 to 3 then scale small previews up (NoMagnify
// off), the others keep the control's default.
//
// setFiles() takes the drawings as Windows paths; the scroll bar then runs from 1 to their
// number (1 when there are none), the arrows by one drawing, the page zone by nine, and stands
// at 1. With the bar at p, cell k shows drawing p + k - 1, or nothing past the last. A drawing
// the control cannot show leaves its cell blank; the reasons reach the failure handler, when
// one is set, after every cell has been filled (the handler may open a box). A click on a cell
// emits clicked(k), a double click doubleClicked(k). At most one frame shows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QGroupBox;
class QScrollBar;
class QWidget;
namespace platform::com {
class AutomationObject;
}  // namespace platform::com

class DwgThumbnailGrid : public QObject {
    Q_OBJECT
public:
    static constexpr int kCells = 9;
    using Cells = std::array<QWidget*, kCells>;
    using Frames = std::array<QGroupBox*, kCells>;

    DwgThumbnailGrid(const Cells& cells, const Frames& frames, QScrollBar* scroll, QObject* parent);

    enum class Embedding {
        Embedded,
        EmbeddedAfterRegistering,  // the first attempt failed, the control was registered and made
        Failed,                    // not even after registering: the warning was shown
    };
    // The warning of a failure is owned by `warningOwner` and names the program directory `dbkPath`.
    Embedding embed(QWidget* warningOwner, const QString& dbkPath);

    // A drawing the control refused: its path and the control's reason.
    using FailureHandler = std::function<void(const QString& path, const QString& reason)>;
    void setFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }

    void setFiles(const QStringList& windowsPaths);
    // Fills the nine cells from the scroll bar's position.
    void showPreview();
    // Moves the scroll bar without its signal and fills the cells.
    void startAt(int position);

    // The drawing cell k (1 to 9) shows: its control's DwgFileName, "" for a blank or empty cell.
    QString file(int k) const;
    // Shows the frame of cell k alone; 0 hides them all.
    void frame(int k);
    // The cell whose frame shows, 0 for none.
    int framed() const;

signals:
    void clicked(int k);
    void doubleClicked(int k);

private:
    Cells cells_;
    Frames frames_;
    QScrollBar* scroll_;
    std::array<QPointer<platform::com::AutomationObject>, kCells> controls_;
    QStringList files_;
    FailureHandler failureHandler_;
};
