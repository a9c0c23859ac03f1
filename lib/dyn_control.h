// Anchored controls: controls that keep their distance to the right or bottom edge of their
// window, or grow with its width or height.
//
// DynAlignMent(control, mode) registers the control with the window that holds it when that
// window keeps an anchor list (a DynControlOwner); otherwise, and for an unknown mode, it
// does nothing. Modes and the axes they register, in this order:
//   X, Y, X_AND_Y (X then Y), X_AND_HEIGHT (X then HEIGHT), Y_AND_WIDTH (Y then WIDTH),
//   WIDTH, HEIGHT, WIDTH_AND_HEIGHT (WIDTH then HEIGHT).
//
// SetDynXPos/SetDynYPos move a control by n pixels (right/down for positive n),
// SetDynWidth/SetDynHeight make it n pixels wider/taller; each changes nothing else. They
// compute from the class library's lower-left origin of the control.
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class DynControlOwner {
public:
    virtual ~DynControlOwner() = default;
    virtual void RegisterDynControl(QWidget* control, const QString& axis) = 0;
};

// The axes a mode registers (upper-case symbols); empty for an unknown mode.
QStringList DynAxesOfMode(const QString& mode);
void DynAlignMent(QWidget* control, const QString& mode);

QWidget* SetDynXPos(QWidget* control, int n);
QWidget* SetDynYPos(QWidget* control, int n);
QWidget* SetDynWidth(QWidget* control, int n);
QWidget* SetDynHeight(QWidget* control, int n);

// The anchor list and reference size a window keeps, and the resize arithmetic:
// dx = new width - reference width - 5, dy = new height - reference height; a minimised
// window keeps its reference; otherwise the reference becomes (new width - 5, new height)
// and every entry moves or sizes its control by dx or dy.
class AnchorList {
public:
    struct Entry {
        QPointer<QWidget> control;
        QString axis;
    };

    void clear() { entries_.clear(); }
    void add(QWidget* control, const QString& axis) { entries_.push_back({control, axis.toUpper()}); }
    const std::vector<Entry>& entries() const { return entries_; }

    void setReference(QSize size) { reference_ = size; }
    QSize reference() const { return reference_; }

    void resize(QSize newCanvas, bool minimised, QWidget* drawingOwner);
    // Destroys every listed control once (a control anchored on two axes is listed twice),
    // then empties the list.
    void destroyControls();

private:
    std::vector<Entry> entries_;
    QSize reference_;
};
