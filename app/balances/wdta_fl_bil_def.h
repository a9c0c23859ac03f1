// wdtaFlBilDef, the balance definition editor "Flächenbilanzen verwalten": balance schemas
// (FLBIL) and their elements (FLBILDEF) as trees of groups and areas below one root element.
//
// Every change is written at once. A schema is changed only under the record lock of its
// row in FLBIL, which the editor holds while the schema is shown, so two editors (in this or
// another process) never change one schema at the same time: the second one says so and
// changes nothing. Rows are deleted under their own record lock, blanked first, so a deleted
// row never matches a key again. Deleting a group asks first and removes the group and
// everything below it; deleting an area gives it back to the list of areas. Element names are
// unique within a schema (compared in upper case), as the elements are joined by name.
#pragma once

#include "app/balances/balance_tables.h"
#include "lib/my_data_window.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace platform::gui {
class TreeView;
}

namespace marovelion {

class wdtaFlBilDef_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit wdtaFlBilDef_Gen(QWidget* owner);

protected:
    virtual void PBNEU() {}
    virtual void PBLOESCHEN() {}
    virtual void PBABBRUCH() {}
    virtual void EDITCHANGE() {}
    virtual void LISTBOXSELECT() {}
    virtual void LISTBOXCLICK(QListWidgetItem* /*item*/) {}
    virtual void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* /*item*/) {}
    virtual void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* /*item*/) {}
    virtual void NEUEGRUPPE() {}
    virtual void DELETEELEM() {}

    QGroupBox* oDCGRBSCHEMA = nullptr;
    QComboBox* oDCCMBSCHEMA = nullptr;
    platform::gui::TreeView* oDCTRVSCHEMA = nullptr;
    QPushButton* oCCPBNEU = nullptr;
    QPushButton* oCCPBKOPIEREN = nullptr;
    QPushButton* oCCPBLOESCHEN = nullptr;
    QGroupBox* oDCGRBFLAECHEN = nullptr;
    QListWidget* oDCLSTFLAECHEN = nullptr;
    QPushButton* oCCPBAPPEND = nullptr;
    QPushButton* oCCPBDELETE = nullptr;
    QPushButton* oCCPBABBRUCH = nullptr;
    QMenu* mnuFlBilDef = nullptr;
    QAction* oMINEUEGRUPPE = nullptr;  // 39403 "&Neue Gruppe"
    QAction* oMILOESCHEN = nullptr;    // 39405 "&Löschen"
};

class wdtaFlBilDef : public wdtaFlBilDef_Gen {
    Q_OBJECT
public:
    explicit wdtaFlBilDef(QWidget* owner);
    ~wdtaFlBilDef() override;

    // What the controls drive (tests call them as the events do).
    void PBNEU() override;
    void PBLOESCHEN() override;
    void PBABBRUCH() override;
    void EDITCHANGE() override;
    void LISTBOXSELECT() override;
    void LISTBOXCLICK(QListWidgetItem* item) override;
    void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) override;
    void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) override;
    void NEUEGRUPPE() override;
    void DELETEELEM() override;

    platform::gui::TreeView* TRVSCHEMA() const { return oDCTRVSCHEMA; }
    QListWidget* LSTFLAECHEN() const { return oDCLSTFLAECHEN; }
    QComboBox* CMBSCHEMA() const { return oDCCMBSCHEMA; }
    QAction* NeueGruppeItem() const { return oMINEUEGRUPPE; }
    // The number of the schema shown; 0 for none.
    int SchemaNumber() const { return schema_; }

protected:
    void Closing() override;

private:
    void closeTables();
    void FILLSCHEMATA();
    void BUILDTREEVIEWITEMS();
    void SHOWFLBILDEF(int schema);
    void fillAreaList();
    // Areas are matched by their code: the stored NAME (code, blank, type text) may be cut to its field.
    void removeFromAreaList(const QString& code);
    void addToAreaList(const QString& text, const QString& code);
    QTreeWidgetItem* ADDTVITEM(const QString& parentKey, const QString& name, const QString& value, int art);
    // Takes the lock of the shown schema's row; false (and a box) when another holds it, and
    // when another editor changed the schema since it was shown: it is then shown anew.
    bool lockSchema();
    void showSchema(int schema);
    bool nameTaken(const QString& name);
    // Through appendSchemaElement: a failure is told in a box; false and no row then.
    bool appendElement(int art, const QString& name, int level, const QString& code, const QString& parentCode,
                       const QString& parentName);
    // Deletes the definition table's current row under its lock: blanked, deleted, committed.
    bool deleteRow(MyServer& table);
    // Removes the rows deleted for good, when no other work area holds the table.
    void packElements();
    void selectAbove(QTreeWidgetItem* item);
    static int artOf(const QTreeWidgetItem* item);
    // A box lets other calls in: the program's end or a client's QUIT may close this window
    // from inside it, and the shell then deletes it. A step looks the window up after each box
    // and stops when it went or was closed: nothing more is asked, written or touched.
    static bool gone(const QPointer<wdtaFlBilDef>& self);

    std::unique_ptr<dbFlBil> schemas_;
    std::unique_ptr<dbFlBilDef> elements_;
    std::unique_ptr<MyServer> designations_;
    int schema_ = 0;
    // The schema's elements as they were stored when the tree was built (see elementSignature).
    QStringList shown_;
    std::uint32_t schemaRow_ = 0;
    std::uint32_t lockedRow_ = 0;
    QTreeWidgetItem* selected_ = nullptr;
    bool building_ = false;
    bool closed_ = false;
};

}  // namespace marovelion
