// Dialog windows with owners, modal or modeless, ending with a result.
//
// A DialogWindow is laid out in dialog units of its dialog font (setLayoutSize, place).
// Its owner is the Qt parent; an ownerless dialog is a top-level window of its own.
// Show() runs a modal dialog through the modal seam and answers its end result; a modeless
// dialog is just shown. EndDialog(n) ends it with result n (the class library's EndDialog).
//
// The cancel command (Esc and the window's close button) calls CancelCommand(), which ends
// the dialog with IDCANCEL unless a subclass routes it elsewhere. Every size change of the
// canvas (also while minimised, flagged so) reaches CanvasResized(); the end of the dialog
// reaches Closing() exactly once.
#pragma once

#include "platform/gui/dialog_units.h"

#include <QDialog>
#include <QPointer>

namespace platform::gui {

// Windows show states used by the system.
enum ShowState {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9
};
void applyShowState(QWidget* window, int state);

// Places a window at `offset` from its owner's top left corner (top-level windows: in screen
// coordinates from the owner's frame; child windows: in the parent's canvas), or from the
// primary screen's corner when there is no owner.
void setOriginOnOwner(QWidget* window, QWidget* owner, QPoint offset);

// The control identifier a layout gave a control (0 when none).
int controlId(const QWidget* control);
void setControlId(QWidget* control, int id);

class DialogWindow : public QDialog {
    Q_OBJECT
public:
    DialogWindow(QWidget* owner, bool modal, const QString& resourceName = {}, const QFont& font = dialogFont());
    ~DialogWindow() override;

    QWidget* Owner() const { return owner_; }
    bool IsModalDialog() const { return modal_; }

    // Layout in dialog units of the dialog font.
    const DialogUnits& Units() const { return units_; }
    void setLayoutSize(int widthUnits, int heightUnits);
    QRect dlu(int left, int top, int width, int height) const { return units_.rect(left, top, width, height); }
    // Gives a control its identifier, name and place (dialog units); answers it.
    template <class W>
    W* place(W* control, int id, const QString& name, int left, int top, int width, int height) {
        setControlId(control, id);
        control->setObjectName(name);
        control->setGeometry(dlu(left, top, width, height));
        return control;
    }

    // Modal: runs the dialog to its end and answers the end result. Modeless: shows it, answers 0.
    int Show();
    void EndDialog(int result);
    int Result() const { return result_; }

    // The form protocol of edit fields: validity and the current control.
    bool Valid() const { return valid_; }
    void setValid(bool v) { valid_ = v; }
    QWidget* CurrentControl() const { return current_; }
    void setCurrentControl(QWidget* control) { current_ = control; }

protected:
    virtual void CancelCommand() { EndDialog(2); }
    virtual void CanvasResized(QSize /*newSize*/, bool /*minimised*/) {}
    virtual void Closing() {}

    void reject() override;
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> owner_;
    bool modal_ = true;
    bool closed_ = false;
    bool valid_ = true;
    int result_ = 0;
    DialogUnits units_;
    QPointer<QWidget> current_;
};

}  // namespace platform::gui
