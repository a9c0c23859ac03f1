// The directory picker: the drives of the drive map and their directories as a tree, filled
// branch by branch on first opening, and an edit that shows the chosen path and follows a
// typed or dropped one.
//
// Show() runs it modally: 1 after "&Ok", 0 after "&Abbrechen" (DirName() is then empty).
// DirName() is the edit's text: the selected directory in upper case with a closing "\".
// Without Turbo each listed directory is looked into once to tell whether it gets an expand
// button; with Turbo every directory gets one.
//
// SelectDir_Gen is the layout (lib/WINDOWS.md), on the window layer's dialog rather than
// MyDialogWindow: the picker keeps its own resize arithmetic and is not centred. SelectDir is
// the behaviour.
#pragma once

#include "platform/gui/dialog_window.h"
#include "platform/gui/single_line_edit.h"
#include "platform/gui/tree_view.h"

#include <QIcon>
#include <QPushButton>

// The six images of the tree, each its own class as the resources are.
class DISQUETTE : public QIcon {
public:
    DISQUETTE();
};
class FIXE : public QIcon {
public:
    FIXE();
};
class RESEAU : public QIcon {
public:
    RESEAU();
};
class CDROM : public QIcon {
public:
    CDROM();
};
class CLOSEDIR : public QIcon {
public:
    CLOSEDIR();
};
class OPENDIR : public QIcon {
public:
    OPENDIR();
};

// The window system's drive type of a drive root ("C:\"): 1 no such root (not mapped),
// 3 fixed, 4 remote.
int DriveType(const QString& root);

class SelectDir_Gen : public platform::gui::DialogWindow {
    Q_OBJECT
public:
    explicit SelectDir_Gen(QWidget* owner);

protected:
    virtual void PBOk() {}
    virtual void PBCancel() {}
    virtual void EditChange() {}
    virtual void TreeViewItemExpanding(QTreeWidgetItem* /*item*/) {}
    virtual void TreeViewSelectionChanged(QTreeWidgetItem* /*item*/) {}
    // A file or directory dropped on the edit, in Windows form.
    virtual void Drop(const QString& /*windowsPath*/) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    platform::gui::SingleLineEdit* oDCSLEDIR;
    platform::gui::TreeView* oDCTVDIR;
    QPushButton* oCCPBOK;
    QPushButton* oCCPBCANCEL;
};

class SelectDir : public SelectDir_Gen {
    Q_OBJECT
public:
    explicit SelectDir(QWidget* owner = nullptr, const QVariant& extra = {},
                       const QString& startPath = QStringLiteral("C:\\"));

    void PBCancel() override;
    void PBOk() override;
    void PostInit();
    void Calcule(QTreeWidgetItem* item);
    QString DirName() const { return oDCSLEDIR->text(); }
    void Turbo(bool on) { turbo_ = on; }

    platform::gui::SingleLineEdit* Edit() const { return oDCSLEDIR; }
    platform::gui::TreeView* Tree() const { return oDCTVDIR; }
    // How often a directory was listed (each branch is read once).
    int ListingsRead() const { return listings_; }

protected:
    void TreeViewItemExpanding(QTreeWidgetItem* item) override;
    void TreeViewSelectionChanged(QTreeWidgetItem* item) override;
    void EditChange() override;
    void Drop(const QString& windowsPath) override;
    void CancelCommand() override { PBCancel(); }
    void CanvasResized(QSize newSize, bool minimised) override;

private:
    void layOut(QSize canvas);
    bool fromTree_ = false;
    bool turbo_ = false;
    QString startPath_;
    QSize frameAllowance_;
    int listings_ = 0;
};
