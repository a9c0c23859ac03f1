// The bases of the system's data windows, sub-windows and explorer windows.
//
// MyDataWindow adds to the window layer's data window: centring below the owner's toolbar,
// a caret at the start of the first edit when shown, a modal mode that disables the other
// windows of its level (enabled again when it closes or is destroyed), switching the sizing border off,
// anchored-control registrations (kept, destroyed at close; the controls stay in place
// when the window is resized, unless the window asks them to follow its size as a dialog's
// do), and sorting of its MyListView controls on a header click
// with a marker on the sorted column (" >" then " <" alternately, one direction bit per
// list view).
#pragma once

#include "lib/dyn_control.h"
#include "platform/gui/data_window.h"
#include "platform/gui/explorer_window.h"

#include <QPointer>

#include <vector>

class MyListView;

class MyDataWindow : public platform::gui::DataWindow, public DynControlOwner {
    Q_OBJECT
public:
    MyDataWindow(QWidget* owner, const QString& resourceName = {}, int controlId = 0,
                 const QFont& font = platform::gui::dialogFont());
    // A modal window destroyed without being closed enables the windows it disabled.
    ~MyDataWindow() override;

    MyDataWindow& Center();
    void Show(int showState = 1);
    MyDataWindow& SetModal(bool modal);
    bool IsModal() const { return modal_; }
    MyDataWindow& SetNonResize(bool on = true);
    const QString& symLVClicked() const { return symLVClicked_; }

    void ListViewColumnClick(platform::gui::ListView* view, const QString& columnName) override;
    void RegisterDynControl(QWidget* control, const QString& axis) override;
    const AnchorList& Anchors() const { return anchors_; }
    // Sets the canvas size in dialog units and takes it as the anchors' reference size.
    void setLayoutSize(int widthUnits, int heightUnits);
    // On: every resize moves and sizes the anchored controls by the change of the window's
    // size, by the arithmetic of a dialog's anchors (AnchorList::resize), so that the controls
    // follow a window that is maximised or dragged larger. Off, as it starts: they stay put.
    MyDataWindow& SetAnchorsFollowSize(bool on = true);
    bool AnchorsFollowSize() const { return anchorsFollow_; }

protected:
    void Closing() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool modal_ = false;
    bool anchorsFollow_ = false;
    // The windows the last SetModal(true) disabled, until a SetModal(false) enables its level.
    std::vector<QPointer<QWidget>> disabled_;
    QString symLVClicked_;
    AnchorList anchors_;
};

// A data window embedded in another; the base of tab pages (lib/WINDOWS.md).
class MySubDataWindow : public platform::gui::DataWindow {
    Q_OBJECT
public:
    using DataWindow::DataWindow;
};

class MyExplorer : public platform::gui::ExplorerWindow {
    Q_OBJECT
public:
    using ExplorerWindow::ExplorerWindow;
    // Centred on the owner's whole size (restored first when smaller), or on the screen.
    MyExplorer& Center();
};
