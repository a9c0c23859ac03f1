// The base of the system's dialogs.
//
// Adds to the window layer's dialog: centring on the owner (or on the primary screen),
// routing of the cancel command (Esc, the close button) to the dialog's PBAbbruch, and
// anchored controls (dyn_control.h) that follow the dialog's edges when it is resized.
//
// Layout classes (names ending in _Gen) derive from it, set the layout size, create their
// controls and anchor them; the behaviour classes derive from the layouts. The reference
// size of the anchors is the canvas size the layout sets (setLayoutSize). The template of
// such a pair is lib/WINDOWS.md.
#pragma once

#include "lib/dyn_control.h"
#include "platform/gui/dialog_window.h"

int GetScreenX();
int GetScreenY();

// Centres `window` on `owner`'s whole size less `ownerTopReserve` pixels at the top (a
// toolbar), or on the primary screen; a minimised owner or one smaller than the window is
// shown normally first.
void CenterWindowOn(QWidget* window, QWidget* owner, bool ownerBelowToolBar);

class MyDialogWindow : public platform::gui::DialogWindow, public DynControlOwner {
    Q_OBJECT
public:
    MyDialogWindow(QWidget* owner, const QString& resourceName, bool modal = true,
                   const QFont& font = platform::gui::dialogFont());

    MyDialogWindow& Center();
    // Sets the canvas size in dialog units and takes it as the anchors' reference size.
    void setLayoutSize(int widthUnits, int heightUnits);
    void setCanvasSize(QSize pixels);
    void RegisterDynControl(QWidget* control, const QString& axis) override;
    // The anchor arithmetic for a new canvas size (called for every resize).
    void Resize(QSize newCanvas, bool minimised);

    // The cancel handler: Esc and the close button reach it. Without an override it ends
    // the dialog with result 2. It answers the button's result, 2 for cancelling.
    virtual int PBAbbruch();

    const AnchorList& Anchors() const { return anchors_; }

protected:
    void CancelCommand() override { PBAbbruch(); }
    void CanvasResized(QSize newSize, bool minimised) override { Resize(newSize, minimised); }
    void Closing() override;
    void showEvent(QShowEvent* event) override;

private:
    AnchorList anchors_;
    bool centreWhenShown_ = false;
};
