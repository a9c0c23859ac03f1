/*
 * Spreads a window of nine consecutive drawings over embedded thumbnail controls, with the scroll
 * bar's value as the only record of the position. embed() must run first, since filling and asking
 * go through the automation objects it stores and skip cells without one. setFiles() and startAt()
 * move the bar silently and then call showPreview(), which fills the cells and reports refusals
 * last.
 */
#include "lib/dwg_thumbnail_grid.h"

#include "lib/dwg_thumbnail_control.h"
#include "platform/com/automation_object.h"
#include "platform/com/control_factory.h"

#include <QGroupBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

using platform::com::CallKind;
using platform::com::Variant;

// Only the pointers are kept. The scroll bar's signal is not connected here; the window has to
// lead it to showPreview().
DwgThumbnailGrid::DwgThumbnailGrid(const Cells& cells, const Frames& frames, QScrollBar* scroll, QObject* parent)
    : QObject(parent), cells_(cells), frames_(frames), scroll_(scroll) {}

DwgThumbnailGrid::Embedding DwgThumbnailGrid::embed(QWidget* warningOwner, const QString& dbkPath) {
    Embedding outcome = Embedding::Embedded;
    for (int n = 0; n < kCells; ++n) {
        QWidget* cell = cells_[size_t(n)];
        bool registered = false;
        platform::Result<platform::com::EmbeddedControl> control =
            n == 0 ? embedDwgThumbnail(cell, warningOwner, dbkPath, &registered)
                   : platform::com::createControl(QString::fromLatin1(kDwgThumbnailProgId), cell);
        // Without the first control no other cell is tried, and the grid stays without controls.
        if (n == 0 && !control) return Embedding::Failed;
        if (registered) outcome = Embedding::EmbeddedAfterRegistering;
        if (!control) continue;
        QLayout* layout = cell->layout();
        if (!layout) {
            layout = new QVBoxLayout(cell);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(control->widget);
        controls_[size_t(n)] = control->object;
        if (auto* thumbnail = qobject_cast<DwgThumbnailControl*>(control->widget)) {
            // Cells count from 0 inside and from 1 in the signals. With the grid as context
            // object, the connection ends when the grid is destroyed.
            connect(thumbnail, &DwgThumbnailControl::clicked, this, [this, n] { emit clicked(n + 1); });
            connect(thumbnail, &DwgThumbnailControl::doubleClicked, this, [this, n] { emit doubleClicked(n + 1); });
        }
    }
    for (int n = 0; n < 3; ++n)
        if (controls_[size_t(n)])
            // Our own thumbnail control takes the property always.
            (void)controls_[size_t(n)]->dispatch(QStringLiteral("NoMagnify"), CallKind::Put, {Variant(false)});
    return outcome;
}

void DwgThumbnailGrid::setFiles(const QStringList& windowsPaths) {
    files_ = windowsPaths;
    {
        // Range and value would otherwise signal a window that is connected to the bar, and the
        // cells would be filled more than once.
        const QSignalBlocker quiet(scroll_);
        scroll_->setRange(1, std::max(1, int(files_.size())));
        scroll_->setPageStep(kCells);
        scroll_->setSingleStep(1);
        scroll_->setValue(1);
    }
    showPreview();
}

void DwgThumbnailGrid::showPreview() {
    std::vector<std::pair<QString, QString>> refused;
    const int p = scroll_->value();
    for (int k = 1; k <= kCells; ++k) {
        platform::com::AutomationObject* control = controls_[size_t(k - 1)];
        if (!control) continue;
        // The position counts from 1 and the list from 0: at p = 3, cell 2 takes index 3, the
        // fourth drawing. Past the end value() gives an empty name, which blanks the cell.
        const QString path = files_.value(p + k - 2);
        platform::Result<Variant> shown =
            control->dispatch(QStringLiteral("DwgFileName"), CallKind::Put, {Variant(path)});
        if (!shown) {
            // Our own thumbnail control takes an empty name always: it shows the placeholder.
            (void)control->dispatch(QStringLiteral("DwgFileName"), CallKind::Put, {Variant(QString())});
            // The path is noted here because the control itself now holds the empty name.
            refused.emplace_back(path, shown.message());
        }
        // Our own thumbnail control answers a repaint always.
        (void)control->dispatch(QStringLiteral("Refresh"), CallKind::Method, {});
    }
    if (!failureHandler_) return;
    // The handler may show a box whose event loop ends the window: the grid goes with it.
    const QPointer<DwgThumbnailGrid> alive(this);
    // A copy, as the member would be destroyed with the grid while the handler is still running.
    // The list of refusals is local for the same benefit.
    const FailureHandler handler = failureHandler_;
    for (const auto& [path, reason] : refused) {
        if (!alive) return;
        handler(path, reason);
    }
}

void DwgThumbnailGrid::startAt(int position) {
    {
        const QSignalBlocker quiet(scroll_);
        // The bar limits the position to its range: with 11 drawings, 20 becomes 11. showPreview()
        // reads the value back and so follows the limit.
        scroll_->setValue(position);
    }
    showPreview();
}

// The control is asked, not files_, so a refused drawing gives the empty text although it is still
// in the list.
QString DwgThumbnailGrid::file(int k) const {
    if (k < 1 || k > kCells || !controls_[size_t(k - 1)]) return {};
    platform::Result<Variant> name =
        controls_[size_t(k - 1)]->dispatch(QStringLiteral("DwgFileName"), CallKind::Get, {});
    return name ? name.value().text() : QString();
}

void DwgThumbnailGrid::frame(int k) {
    for (int n = 1; n <= kCells; ++n) frames_[size_t(n - 1)]->setVisible(n == k);
}

// isHidden() tells a frame's own setting; isVisible() would be false for all of them while the
// window is not shown.
int DwgThumbnailGrid::framed() const {
    for (int n = 1; n <= kCells; ++n)
        if (!frames_[size_t(n - 1)]->isHidden()) return n;
    return 0;
}
