// WEXPLFSTOP: the designation popup of KVFSServ, a floating always-on-top explorer window at
// (10, 10), 300 x 500, whose tree shows the designations of the application object's table
// grouped by their codes. A double click or "&Zeichnen" sends the drawing command of the item
// last selected to the CAD program; "&Objektverwaltung" opens it in Marovelion's catalogue;
// "&Ausblenden" and the close box hide the window, which reappears where it was hidden.
//
// Tree. The root "Festsetzungen" (key KVNTROOT); one item per record with a code, keyed by the
// code, text code + " " + TYPUS. A code longer than five characters hangs under the item of its
// longest proper prefix (else at the top, beside the root); a shorter one under the latest
// sub-heading (characters 4-5 "00"), else the latest heading (characters 3-5 "000"), else the
// root; a new heading ends the reach of the previous sub-heading. The tree is built in one pass
// of the table's code order without letting requests run in between, so that no request can
// move the table's record under the pass.
//
// Drawing command: the catalogue's (app/catalogue/designation_draw_command.h) for the record of
// the selected code; one it refuses is logged and nothing is sent. Finding the record is
// retried while a table error lasts, for at most 15 seconds on the window's clock, then given
// up; the command is sent once, and a failure of the CAD program drops it.
#pragma once

#include "lib/my_data_window.h"
#include "platform/com/automation_client.h"
#include "server/designation_popup.h"

#include <QPoint>
#include <QPointer>

#include <functional>

class QMenu;
class QTreeWidgetItem;

namespace marovelion {

class KVFSSERV;
class dbObjVerw;

// The layout: the floating explorer window, its tree pane alone, and the tree's hooks.
class WEXPLFSTOP_Gen : public MyExplorer {
    Q_OBJECT
public:
    explicit WEXPLFSTOP_Gen(QWidget* owner);

protected:
    virtual void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* /*item*/) {}
    virtual void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* /*item*/) {}
};

class WEXPLFSTOP : public WEXPLFSTOP_Gen, public DesignationPopup {
    Q_OBJECT
public:
    // How the window finds a program's application object by ProgID (the running instance,
    // else a new one); tests put their own in place.
    using Lookup = std::function<platform::Result<platform::com::AutomationClient>(const QString& progId)>;
    static void setLookup(Lookup lookup);  // empty: the running instance, else a new one
    // The clock of the retry, in milliseconds; tests put their own in place.
    static void setClock(std::function<qint64()> clock);

    explicit WEXPLFSTOP(KVFSSERV& application);
    ~WEXPLFSTOP() override;  // DESTROY

    QWidget* window() override { return this; }
    void INITDATA() override;
    void SHOW() override;
    void HIDE() override;

    void INITTREEVIEW();
    bool VISIBLE() const { return visible_; }
    void AUSBLENDEN();
    void ACADCMD();
    void STARTOBJVERW();

    QString selectedKey() const { return selected_; }
    QMenu* contextMenu() const { return menu_; }
    bool hasAcad() const { return !acad_.isNull(); }
    QPoint rememberedOrigin() const { return origin_; }

    // The image index of a code's group (0: none assigned).
    static int imageOfCode(const QString& code);

protected:
    void closeEvent(QCloseEvent* event) override;  // QUERYCLOSE
    void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) override;
    void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) override;

private:
    // The table is always the application object's current one: OPENSERVER replaces it.
    dbObjVerw* table() const;

    KVFSSERV& application_;
    platform::com::AutomationClient acad_;
    QString selected_;
    bool visible_ = false;
    QPoint origin_{10, 10};
    QMenu* menu_ = nullptr;
};

// Makes WEXPLFSTOP the popup of the application object (KVFSSERV::setPopupFactory).
void RegisterDesignationPopup();

}  // namespace marovelion
