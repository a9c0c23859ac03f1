// The pages of the catalogue window and what they may rely on of it.
//
// A page is a data window in the window's tab control TABOBJVERW (lib/WINDOWS.md: a layout
// class <Name>_Gen deriving from CataloguePage, holding the controls as children of Surface(),
// and a behaviour class deriving from that). The window creates its eleven pages in tab order
// with the factories registered under their tab symbols:
//
//     ART DARSTELLUNG DARSTELL_LIN SBL SCHRAFFUR RS VP BS RSPOLY LAYER INFO
//
// A page registers itself from its own source file, which must be part of the library
// MarovelionCatalogue, with a registration object at namespace scope:
//
//     const CataloguePageRegistration registration(QStringLiteral("SBL"),
//         [](CataloguePageHost& host, QWidget* parent) { return new wdtaObjVerwSymbole(host, parent); });
//
// A symbol without a factory gets a placeholder page (PlaceholderPage) that answers the protocol.
// A page's test opens the real window (wdta_obj_verw.h) on a scratch catalogue
// (catalogue_window_test_support.h: catalogueSource) and finds its page as window.Page(n);
// setCataloguePageFactory puts a double in another page's place (wdta_obj_verw_test.cpp).
//
// Reading and writing the window state. A page reads the window state (catalogue_window_state.h)
// through Host().State(), never from the table, and overwrites the values its own choices change
// (Host().State().setLSWRS(true)). Host().Page(n) is the page at tab position n (1-11), so the
// kind page sends NOTIFY(kDependencyChanged) to Host().Page(kSymbolsPage);
// Host().State().CURRENTTAB() is the bound page's position; Host().State().SUPPORTPATH() and
// LINETYPES() are read once per window.
//
// Binding. Only the page of the current tab is bound to the window's table (Server() is then the
// window's data source and BoundTable() the table; both are null while unbound). A control named
// like a field shows that field (the window's binding keeps every page's field controls current)
// and, while the page is bound, writes an edit into the record buffer at once (line edits, check
// boxes, combo boxes; WriteField for others). Controls with other names are loaded by the page
// from BoundTable() in LoadFromRecord and written by its own handlers with PutFormValue or
// pages::putField. Every edit bound to a field takes the field's width, the edit of an editable
// combo box too, which writes as it is typed; a number or a date is read as typed (a decimal
// comma is its point; platform/xbase/field_text.h), and so is a number a character field keeps
// (catalogue::numberFieldOfText: stored with its comma a point), by WriteField and PutFormValue
// alike; it waits while it is still being typed ("-", "2,"), until the focus leaves it. A value
// the table refuses is told in one box (RefusedPut) and the page's edits and combo boxes show the
// record's values again.
// A yes/no field ("1"/"0", only "1" is yes) is best shown by a check box of another name that
// LoadFromRecord sets with dbObjVerw::IsYes: the binding by name reads a blank as checked. A
// check box named like a text field writes "1" or "0". A memo (a multi-line edit named like a
// field) is written when the focus leaves it, when the window saves, asks or moves
// (WritePendingEdits) and at its poll, always into the record it was typed for: what the
// binding shows of another record is never taken for typing.
//
// Protocol. The window calls NOTIFY(code) with a CataloguePageNotice:
//   kShowRecord (3)  the current record changed: a bound page runs LoadFromRecord and then
//         ControlCheck; an unbound page reads nothing. A record the page could not show is told
//         by the result of LoadFromRecord, which the page keeps as Loaded() until the next
//         kShowRecord; the window looks at it where it opens on a designation (Started(),
//         SELECTOBJECT). A page never throws.
//   kCheckControls (9999)  once a second, to every page, bound or not: ControlCheck, which
//         decides from the window state and the page's own controls alone which controls apply
//         (ENABLECONTROLS, DISABLECONTROLS and single setEnabled calls). It must not read the table.
//   kDependencyChanged (-1)  another page changed a field this page depends on: ControlCheck.
// Other codes go to the data window's own behaviour. A page whose controls are all disabled
// after kCheckControls shows the red disc on its tab, any other the green one. A page that needs
// another order (the kind page runs the base last on kShowRecord) overrides NOTIFY itself.
#pragma once

#include "app/catalogue/catalogue_window_state.h"
#include "app/catalogue/control_enabling.h"

#include "lib/my_data_window.h"
#include "platform/base/result.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace marovelion {

class CataloguePage;
class MyTabControl;
class dbObjVerw;

// The codes of the page protocol above. kShowRecord is the data windows' NOTIFYCOMPLETION: the
// page takes it before the data window's own behaviour sees it.
enum CataloguePageNotice : int {
    kShowRecord = 3,
    kCheckControls = 9999,
    kDependencyChanged = -1,
};

// Tab positions by which a page reaches another (Host().Page(n)).
enum CataloguePagePosition : int {
    kLinearPage = 3,         // DARSTELL_LIN
    kSymbolsPage = 4,        // SBL
    kEdgeSignaturePage = 6,  // RS
};

// What the catalogue window offers its pages.
class CataloguePageHost {
public:
    virtual ~CataloguePageHost() = default;
    virtual CatalogueWindowState& State() = 0;
    // The window's table; it may be closed (Used() FALSE).
    virtual dbObjVerw& Table() = 0;
    // The table as data windows bind to it: a sub page that stays bound (the linear page's)
    // passes it to its own Use().
    virtual platform::gui::DataServer* TableSource() const = 0;
    // The page at tab position 1-11; none for another position.
    virtual CataloguePage* Page(int position) const = 0;
    virtual int PageCount() const = 0;
    virtual MyTabControl* TABCONTROL() const = 0;
    // The window itself, as owner of the dialogs a page opens.
    virtual QWidget* HostWindow() = 0;
};

class CataloguePage : public MySubDataWindow {
    Q_OBJECT
public:
    CataloguePage(CataloguePageHost& host, QWidget* parent, const QString& resourceName);

    CataloguePageHost& Host() const { return host_; }

    virtual void NOTIFY(int code);

    // Binds the page to the window's table (the window does it; nullptr unbinds).
    void Link(platform::gui::DataServer* source);
    bool IsBound() const { return Server() != nullptr; }
    // The window's table while the page is bound and the table is open; else none.
    dbObjVerw* BoundTable() const;

    // Writes a field-named control's value into the record buffer (while bound). A value the
    // table refuses is told (RefusedPut) and answers false.
    bool WriteField(QWidget* control);

    // The one way a page tells of a value the table did not take: a box owned by the window
    // with the table's reason (it names the field and its width, or the character the table
    // cannot store); then the page shows again what the record holds.
    void RefusedPut(const QString& reason);

    // Takes a value chosen from a list or taken over into an edit and its field: the table is
    // asked first whether it takes the value whole, since the edit would cut it to the field's
    // width. A refused value is told (RefusedPut), leaves edit and record as they were and
    // answers false. While unbound (or for a name the table lacks) the edit alone shows it.
    bool TakeValue(QLineEdit* edit, const QString& field, const QString& value);

    // The data window's refusal of a paste that does not fit: the page's one box.
    void TellRefused(const QString& reason) override { RefusedPut(reason); }

    // An edit (or an editable combo box) of another name that writes `field` takes the field's
    // width, as the edits named like their field do.
    static void BindEditToField(QWidget* control, const QString& field);

    // Connects every field-named control so that an edit reaches the record buffer while the
    // page is bound; the window runs it once after the page is built.
    void ConnectFieldEdits();

    // Writes what was typed into a memo and is not written yet into the record buffer, when the
    // record it was typed for is still current (else it is dropped). Answers whether it wrote.
    // A memo the table refused keeps its typing, to be mended, and stays due: the window's
    // save, question and move (retryRefused) try it again and tell the refusal again, so that
    // it is never dropped without a word; the poll and the focus leaving it do not, as the
    // user was told already (new typing makes it due for them again).
    bool WritePendingEdits(bool retryRefused = true);

    // The table's notification: the data window's handling, and the field edits show the
    // beginning of their text, not the trailing blanks of the field.
    void Notify(int code) override;

    // How the last load from the record (notification 3) went: a failure carries the German
    // reason the page could not show the record; success while unbound.
    const platform::Status& Loaded() const { return loaded_; }

    bool ALLCONTROLSDISABLED() const { return marovelion::ALLCONTROLSDISABLED(*this); }
    CataloguePage& ENABLECONTROLS() {
        marovelion::ENABLECONTROLS(*this);
        return *this;
    }
    CataloguePage& DISABLECONTROLS() {
        marovelion::DISABLECONTROLS(*this);
        return *this;
    }

protected:
    // Loads the controls that carry no field name from BoundTable(); a failure says why the
    // record could not be shown.
    virtual platform::Status LoadFromRecord() { return {}; }
    // Decides from the window state and the page's controls which controls apply.
    virtual void ControlCheck() {}
    // The data window's own handling of a table notification.
    void baseNotify(int code) { MySubDataWindow::Notify(code); }
    // Puts a value into a field of the bound form, as an edit of the user would; nothing (false)
    // when the page is unbound or read-only, or the table has no such field. A refusal is told
    // (RefusedPut) and answers false.
    bool PutFormValue(const QString& field, const QString& value);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Whether a text for a field is a number or date still being typed (field_text.h): a page
    // that writes such a field from a control of another name waits as the bound edits do.
    bool unfinished(const QString& field, const QString& text) const;

private:
    void noteMemoEdit(QPlainTextEdit* memo);
    // Puts a text into the bound server's field as the record keeps it (catalogue::textAsStored);
    // refusalOfPut() then says why it was refused.
    bool putText(int pos, const QString& field, const QString& text);
    QString refusalOfPut() const;
    QString refusal_;

    // A memo typed into and not yet written, with the record it was typed for.
    struct PendingMemo {
        QPointer<QPlainTextEdit> memo;
        int recno = 0;
        bool refused = false;
    };
    CataloguePageHost& host_;
    platform::Status loaded_;
    std::vector<PendingMemo> pending_;
    bool loading_ = false;  // the binding fills the controls
};

// A page that stands in for one that is not built: it names its tab and answers the protocol
// with an empty control check, so its tab stays green.
class PlaceholderPage : public CataloguePage {
    Q_OBJECT
public:
    PlaceholderPage(CataloguePageHost& host, QWidget* parent, const QString& symbol, const QString& caption);
    const QString& Symbol() const { return symbol_; }

private:
    QString symbol_;
};

using CataloguePageFactory = std::function<CataloguePage*(CataloguePageHost& host, QWidget* parent)>;

struct CataloguePageRegistration {
    CataloguePageRegistration(const QString& symbol, CataloguePageFactory factory);
};

// The factory registered for a tab symbol (any case); empty when none is.
CataloguePageFactory cataloguePageFactory(const QString& symbol);
// Replaces (or with an empty factory removes) a registration; answers the previous one. Tests
// use it to put a double in a page's place.
CataloguePageFactory setCataloguePageFactory(const QString& symbol, CataloguePageFactory factory);

// The notifications of a data source after which another record (or none) is current, so that
// a binding shows it anew.
bool isRecordChange(int code);

// The eleven tabs of the catalogue window in their order.
struct CatalogueTab {
    const char* symbol;
    const char* pageClass;
    const char* caption;  // UTF-8
    const char* tip;      // UTF-8
};
const std::vector<CatalogueTab>& catalogueTabs();
// The position (1-11) of a tab symbol (any case, blanks ignored); 0 for none.
int catalogueTabPosition(const QString& symbol);

}  // namespace marovelion
