// The block and drawing choice: every "*.DWG" of a list of directories (the CAD program's
// support path), in a list by name and directory and as thumbnails nine at a time in a 3 by 3
// grid under a vertical scroll bar. The choice comes back as a block name: upper case, without
// directory and without ".DWG".
//
// WDLGDWGCHOICE_Gen is the layout (caption "Datei für Block wählen..."); WDLGDWGCHOICE the
// behaviour. The constructor does all the preparation (listing, sorting by the upper-cased file
// name in the program's text order, the list, the scroll bar, the thumbnails, the preselection
// of the first file); Show() runs the dialog modally.
//
// The thumbnails are the drawing thumbnail control, embedded by its ProgID. When the first
// embedding fails, the control is registered (its library is MV_Class, loaded with the
// program) and embedding tried once more; a second failure is reported ("DWG-Voransicht -
// Systemfehler").
// After a failed first attempt the dialog ends without a choice in either case: Show() returns
// at once and DWG() is empty; the next opening finds the control registered.
//
// The grid is the shared one of lib/dwg_thumbnail_grid.h. A click on thumbnail n frames it and
// chooses its file (a full path; a blank slot chooses nothing), a double click chooses and ends
// with OK; a press on a list row frames thumbnail 1, chooses the row's file name and scrolls the
// grid so that it starts with that file. Scrolling keeps the choice.
#pragma once

#include "lib/dwg_thumbnail_grid.h"
#include "lib/my_dialog_window.h"

#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class MyListView;
class QTreeWidgetItem;

namespace marovelion {

class WDLGDWGCHOICE_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGDWGCHOICE_Gen(QWidget* owner);

protected:
    virtual void PBOK() {}
    virtual void VERTICALSCROLL() {}
    virtual void LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem*) {}

    MyListView* oDCLVDWG;
    DwgThumbnailGrid::Cells oDCOCXDWG{};  // OCXDWG1 .. OCXDWG9: the containers of the thumbnails
    DwgThumbnailGrid::Frames oDCGRB{};    // GRB1 .. GRB9: the frame around thumbnail n
    QScrollBar* oDCVSCDWG;
    QGroupBox* oDCGRBVORANSICHT;
    QPushButton* oCCPBOK;
    QPushButton* oCCPBABBRUCH;
};

class WDLGDWGCHOICE : public WDLGDWGCHOICE_Gen {
    Q_OBJECT
public:
    WDLGDWGCHOICE(QWidget* owner, const QStringList& directories);
    ~WDLGDWGCHOICE() override;

    // Runs the dialog modally; after a failed first embedding it ends at once (result 2).
    int Show();
    // The chosen block: cDWG after its last "\", upper case, without its extension ".DWG".
    QString DWG();

    void PBOK() override;
    int PBAbbruch() override;
    // Click and double click of thumbnail n (1 to 9): OCXDWG<n>CLICK, OCXDWG<n>DBLCLICK.
    void OCXDWGCLICK(int n);
    void OCXDWGDBLCLICK(int n);

    struct Entry {
        QString name;       // the file name as listed
        QString directory;  // the directory as given
    };
    const std::vector<Entry>& Files() const { return aDWG_; }
    const QString& Chosen() const { return cDWG_; }
    // The file name thumbnail n (1 to 9) shows; empty for a blank slot.
    QString ThumbnailFile(int n) const;
    bool EndedAtOnce() const { return endedAtOnce_; }

protected:
    void VERTICALSCROLL() override;
    void LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* item) override;

private:
    void BUILDLISTVIEWCOLUMNS();
    void BUILDLISTVIEWITEMS();
    void SHOWPREVIEW();
    void HIDEGROUPBOX();
    void SELECTINLISTVIEW();

    std::vector<Entry> aDWG_;
    QString cDWG_;
    DwgThumbnailGrid* grid_ = nullptr;
    bool endedAtOnce_ = false;
};

}  // namespace marovelion
