// wdtaFlBil, the balance window "Bilanz": the schema page and a tab per balance result table of
// one drawing that holds rows (area, length, quantity), the check box "Auto&Zoom" over the registry value
// "QuickZoom" and the export of every page.
//
// Built over the FL_ table's path; the LI_ and ME_ tables are found beside it (the FL_ table
// need not exist). The window owns the tables while it exists; the application object's
// LFLBILOPEN is true while any balance window is open (one of each kind may be). A window with
// no page says so and closes itself at once (Closed() is then true). A window built on top
// stays above other windows and zooms the CAD program to a picked object while QuickZoom is on;
// one built from the drawing page hides the check box and never zooms on a click.
#pragma once

#include "app/balances/balance_tables.h"
#include "lib/my_data_window.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QPushButton;

namespace platform::gui {
class TabControl;
}

namespace marovelion {

class wdtaFlBilSchema;
class wdtaFlBilTable;

class wdtaFlBilData_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit wdtaFlBilData_Gen(QWidget* owner);

    bool CHKZOOM() const;
    void setCHKZOOM(bool checked);

protected:
    virtual void PBABBRUCH() {}
    virtual void PBEXCEL() {}
    virtual void ButtonClick(QWidget* /*control*/) {}

    platform::gui::TabControl* oDCTABFLBIL = nullptr;
    QPushButton* oCCPBABBRUCH = nullptr;
    QPushButton* oCCPBEXCEL = nullptr;
    QCheckBox* oDCCHKZOOM = nullptr;
};

class wdtaFlBil : public wdtaFlBilData_Gen {
    Q_OBJECT
public:
    wdtaFlBil(QWidget* owner, const QString& flTablePath, bool onTop = false);
    ~wdtaFlBil() override;

    // Shows the window; one built on top goes to the topmost layer, keeping position and size.
    void SHOW();
    bool ONTOP() const { return onTop_; }
    bool QUICKZOOM() const;
    const QString& DATEINAME() const { return file_; }
    // Whether the export of the balance is offered (the button is shown).
    static bool ISEXCELINSTALLED();

    void PBABBRUCH() override;
    // Writes every page's worksheet into one workbook (see balance_export.h) and opens it.
    void PBEXCEL() override;
    std::vector<struct WorkbookSheet> Sheets();
    // The workbook the last export wrote; empty when none was written.
    const QString& LastExport() const { return lastExport_; }

    // The pages in tab order, and the own (FL_), length and quantity tables (null when none).
    std::vector<wdtaFlBilTable*> Pages() const;
    MyServer* Server() const { return own_.get(); }
    wdtaFlBilSchema* SchemaPage() const { return schema_; }
    MyServer* LineTable() const { return lines_; }
    MyServer* QuantityTable() const { return quantities_; }
    platform::gui::TabControl* TABFLBIL() const { return oDCTABFLBIL; }
    bool Closed() const { return closed_; }

protected:
    void ButtonClick(QWidget* control) override;
    void Closing() override;

private:
    void release();

    QString file_;
    bool onTop_;
    std::unique_ptr<MyServer> own_;
    MyServer* lines_ = nullptr;       // owned by its page
    MyServer* quantities_ = nullptr;  // owned by its page
    wdtaFlBilSchema* schema_ = nullptr;
    bool closed_ = false;
    bool released_ = false;
    QString lastExport_;
};

}  // namespace marovelion
