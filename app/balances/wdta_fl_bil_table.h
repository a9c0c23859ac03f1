// The table pages of the balance window: the area page wdtaFlBilTable (FL_), the length page
// wdtaLineBilTable (LI_) and the quantity page wdtaMengBilTable (ME_).
//
// A page lists its table's rows in the order CODE_NR, from the row the table stands on, once
// at construction. A click on a row picks its object (when the row's code is still in the
// table); with the balance window on top and its QuickZoom on, the click shows the object in
// the CAD program at once, else "&Zeigen..." does. "&Kopieren..." puts the whole balance, each
// object and the sums per code group, on the clipboard as tab-separated text
// (balanceClipboardText). The page's own Excel button stays hidden: the window's button
// exports every page at once.
//
// The length and quantity pages own their tables and close them when destroyed; the area
// page's table is the balance window's.
#pragma once

#include "app/balances/balance_export.h"
#include "app/balances/balance_tables.h"
#include "lib/my_data_window.h"

#include <QString>

#include <memory>

class MyListView;
class QTreeWidgetItem;
class QPushButton;

namespace marovelion {

class wdtaFlBil;

// The clipboard text of a page's table (walked from its first row in its order CODE_NR; the
// table is left on its first row).
QString balanceClipboardText(MyServer& table, BalanceKind kind);

class wdtaFlBilTable_Gen : public MyDataWindow {
    Q_OBJECT
public:
    wdtaFlBilTable_Gen(QWidget* owner, int id);

protected:
    virtual void PBDRUCKEN() {}
    virtual void PBKOPIEREN() {}
    virtual void PBEXCEL() {}
    virtual void PBZEIGEN() {}

    QPushButton* oCCPBDRUCKEN = nullptr;
    QPushButton* oCCPBKOPIEREN = nullptr;
    QPushButton* oCCPBEXCEL = nullptr;
    QPushButton* oCCPBZEIGEN = nullptr;
    MyListView* oDCLVBILANZ = nullptr;
};

class wdtaFlBilTable : public wdtaFlBilTable_Gen {
    Q_OBJECT
public:
    // `window` is the balance window the page reads ONTOP and QUICKZOOM of; `table` the
    // page's table (its current row is where the list begins).
    wdtaFlBilTable(wdtaFlBil* window, MyServer* table, BalanceKind kind);

    BalanceKind Kind() const { return kind_; }
    MyServer* Table() const { return table_; }
    const QString& ChosenObject() const { return chosen_; }
    MyListView* LVBILANZ() const { return oDCLVBILANZ; }

    void PBZEIGEN() override;
    // With `confirm`, an information box tells that the text is on the clipboard.
    void PBKOPIEREN(bool confirm);
    void PBKOPIEREN() override { PBKOPIEREN(true); }
    // The page's worksheet of the window's export (the window's button exports every page).
    WorkbookSheet Sheet();
    void PBEXCEL() override {}
    // The print preview of the page's table through its report layout; nothing is said when
    // the layout cannot be loaded.
    void PBDRUCKEN() override;
    // A click on the list (row null: between rows).
    void LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* row);
    void CHKPBZEIGEN();
    // Whether the page waits for the CAD program to zoom to a picked object, in the handling
    // of the click: the window's end then leaves the page to go once that handling is done.
    bool Zooming() const { return zooming_ > 0; }
    // The window's end while the page is zooming: the page lets go of its table at once (the
    // length and quantity pages close theirs); the page itself goes later.
    virtual void ReleaseTable() { table_ = nullptr; }
    // The window's end while the page is zooming, after ReleaseTable: the page, no longer the
    // window's, goes itself once its click's handling is done, and uses nothing of the window.
    void GoAfterZoom() { goAfterZoom_ = true; }

private:
    void BUILDLISTVIEWCOLUMNS();
    void BUILDLISTVIEWITEMS();

    wdtaFlBil* window_;
    MyServer* table_;
    BalanceKind kind_;
    QString chosen_;
    int zooming_ = 0;
    bool goAfterZoom_ = false;
};

class wdtaLineBilTable : public wdtaFlBilTable {
    Q_OBJECT
public:
    wdtaLineBilTable(wdtaFlBil* window, std::unique_ptr<MyServer> table);
    ~wdtaLineBilTable() override;
    void ReleaseTable() override;

private:
    std::unique_ptr<MyServer> own_;
};

class wdtaMengBilTable : public wdtaFlBilTable {
    Q_OBJECT
public:
    wdtaMengBilTable(wdtaFlBil* window, std::unique_ptr<MyServer> table);
    ~wdtaMengBilTable() override;
    void ReleaseTable() override;

private:
    std::unique_ptr<MyServer> own_;
};

}  // namespace marovelion
