// wdtaFlBilSchema, the schema page of the balance window ("Schematische Darstellung
// Flächen"): the drawing's area objects arranged by a balance schema. The root element shows
// the total, each group the sum of the areas below it at any depth, each object its own area;
// objects whose code is not an area of the schema only count in the info line.
//
// The arrangement (schemaView) is computed from the window's FL_ table and the schema's
// elements; the print list lists it depth first (children in the reverse of the order in
// which they were found) and feeds the tree, the print (FlBilSch.rpt over a private FLPR.DBF)
// and worksheet 4 of the window's export. Children are only ever placed under groups and the
// root: an object named like a group never takes that group's children.
//
// The page reads the schema tables shared and never writes them or the result table.
#pragma once

#include "app/balances/balance_export.h"
#include "app/balances/balance_tables.h"
#include "lib/my_data_window.h"

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace platform::gui {
class TreeView;
}

namespace marovelion {

class wdtaFlBil;

struct SchemaEntry {
    QString name;
    QString code;
    int kind = 0;  // 0 group or root, 1 area
    QString parentName;
    double area = 0;
    QString objectId;
};

struct SchemaPrintLine {
    QString text;
    QString name;
    int level = 1;
    int image = 1;
    bool bold = false;
    QString objectId;
    double area = 0;  // the line's sum, and the decimals it is shown with
    int decimals = 0;
};

struct SchemaView {
    std::vector<SchemaEntry> entries;  // rows, then groups, then the root last (empty: no tree)
    std::vector<SchemaPrintLine> lines;
    int rows = 0;
    int missing = 0;
    QString info;  // the info line
};

// The arrangement of the rows of `areas` (walked in its order and left on its first row) by
// schema `schemaNumber` of `elements`.
SchemaView schemaView(MyServer& areas, MyServer& elements, int schemaNumber);

// Worksheet 4 of the export: each line's name in the column of its level, its sum as a number
// in the column after the deepest level, under the header "Größe m²".
WorkbookSheet schemaSheet(const SchemaView& view, const QString& flTablePath);

class wdtaFlBilSchema_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit wdtaFlBilSchema_Gen(QWidget* owner);

protected:
    virtual void ListBoxSelect() {}
    virtual void PBDRUCKEN() {}

    QComboBox* oDCCMBSCHEMA = nullptr;
    QLabel* oDCTXTSCHEMA = nullptr;
    platform::gui::TreeView* oDCTRVSCHEMA = nullptr;
    QLabel* oDCFT_FEHLER = nullptr;
    QPushButton* oCCPBDRUCKEN = nullptr;
};

class wdtaFlBilSchema : public wdtaFlBilSchema_Gen {
    Q_OBJECT
public:
    // `areas` is the window's FL_ table.
    wdtaFlBilSchema(wdtaFlBil* window, MyServer* areas);
    ~wdtaFlBilSchema() override;

    const SchemaView& View() const { return view_; }
    platform::gui::TreeView* TRVSCHEMA() const { return oDCTRVSCHEMA; }
    QString Info() const;
    // The schema chosen by its name (as the box shows it); false when the box has no such item.
    bool ChooseSchema(const QString& name);
    WorkbookSheet Sheet() const { return schemaSheet(view_, flPath_); }
    // The lines of FLPR: (level - 1) tab characters, then the line's text.
    QStringList PrintTableLines() const;
    void PBDRUCKEN() override;
    void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item);
    // Whether the page waits for the CAD program to zoom to a selected object (see
    // wdtaFlBilTable::Zooming), and the window's end then: the page closes its schema tables
    // at once and reads the window's table no more; the page itself goes later.
    bool Zooming() const { return zooming_ > 0; }
    void ReleaseTables();
    // As wdtaFlBilTable::GoAfterZoom.
    void GoAfterZoom() { goAfterZoom_ = true; }

protected:
    void ListBoxSelect() override;

private:
    void FILLSCHEMATA();
    void BUILDTREEVIEWITEMS();

    wdtaFlBil* window_;
    MyServer* areas_;
    QString flPath_;
    std::unique_ptr<dbFlBil> schemas_;
    std::unique_ptr<dbFlBilDef> elements_;
    SchemaView view_;
    bool building_ = false;
    int zooming_ = 0;
    bool goAfterZoom_ = false;
};

}  // namespace marovelion
