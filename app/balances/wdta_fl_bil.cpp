#include "app/balances/wdta_fl_bil.h"

#include "app/balances/balance_export.h"
#include "app/balances/balance_settings.h"
#include "app/balances/wdta_fl_bil_schema.h"
#include "app/balances/wdta_fl_bil_table.h"

#include "app/core/application/application.h"
#include "app/core/common/program_log.h"
#include "app/core/windows/window_placement.h"
#include "lib/class_registry.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/tab_control.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace marovelion {

namespace {

// The balance windows that are open: built and not yet closed or destroyed. Both kinds (on top
// and from the drawing page) may be open at once, so one window's end says nothing of the others.
std::vector<const wdtaFlBil*>& openBalanceWindows() {
    static std::vector<const wdtaFlBil*> windows;
    return windows;
}

// The application object's balance flag, written only when the object has it: whether a
// balance window is open, taken from the windows themselves.
void updateBalanceFlag() {
    MRV2000* app = MRV2000::instance();
    const bool open = !openBalanceWindows().empty();
    if (app && app->hasMember(QStringLiteral("LFLBILOPEN")))
        // The flag is a member of our own application object, which takes a logical always.
        (void)app->dispatch(QStringLiteral("LFLBILOPEN"), platform::com::CallKind::Put, {platform::com::Variant(open)});
}

void noteBalanceWindow(const wdtaFlBil* window, bool open) {
    auto& windows = openBalanceWindows();
    const auto at = std::find(windows.begin(), windows.end(), window);
    if (open && at == windows.end()) windows.push_back(window);
    if (!open && at != windows.end()) windows.erase(at);
    updateBalanceFlag();
}

}  // namespace

// --- Layout -------------------------------------------------------------------------------

wdtaFlBilData_Gen::wdtaFlBilData_Gen(QWidget* owner) : MyDataWindow(owner, QStringLiteral("wdtaFlBilData_Gen")) {
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    setLayoutSize(354, 278);
    oDCTABFLBIL = place(new platform::gui::TabControl(Surface(), 100), 100, QStringLiteral("TABFLBIL"), 6, 6, 342, 248);
    oCCPBABBRUCH = place(new QPushButton(QStringLiteral("&Abbrechen"), Surface()), 101, QStringLiteral("PBABBRUCH"),
                         294, 260, 53, 12);
    oCCPBEXCEL =
        place(new QPushButton(QStringLiteral("Excel..."), Surface()), 102, QStringLiteral("PBEXCEL"), 228, 260, 53, 12);
    oDCCHKZOOM =
        place(new QCheckBox(QStringLiteral("Auto&Zoom"), Surface()), 103, QStringLiteral("CHKZOOM"), 6, 260, 80, 11);
    oDCCHKZOOM->setToolTip(QStringLiteral("in AutoCAD zoomen"));
    connect(oCCPBABBRUCH, &QPushButton::clicked, this, [this] { PBABBRUCH(); });
    connect(oCCPBEXCEL, &QPushButton::clicked, this, [this] { PBEXCEL(); });
    connect(oDCCHKZOOM, &QCheckBox::clicked, this, [this] { ButtonClick(oDCCHKZOOM); });
}

bool wdtaFlBilData_Gen::CHKZOOM() const { return oDCCHKZOOM->isChecked(); }
void wdtaFlBilData_Gen::setCHKZOOM(bool checked) { oDCCHKZOOM->setChecked(checked); }

// --- Behaviour ----------------------------------------------------------------------------

wdtaFlBil::wdtaFlBil(QWidget* owner, const QString& flTablePath, bool onTop)
    : wdtaFlBilData_Gen(owner), file_(flTablePath), onTop_(onTop) {
    // On top from the start, so that a plain show() of the caller puts it there as SHOW does.
    setWindowFlag(Qt::Window);
    if (onTop_) setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    LOGGING(QStringLiteral("Flächenbilanz zeigen"));
    setWindowTitle(QStringLiteral("Bilanz"));
    Class_HKCU reg;
    setCHKZOOM(reg.GetString(balanceSettingsKey(), QStringLiteral("QuickZoom")) != QLatin1String("0"));
    if (!onTop_) oDCCHKZOOM->hide();

    QString first;
    if (platform::fs::exists(flTablePath)) {
        own_ = openResultTableToRead(flTablePath);
        if (own_->Used()) {
            // The window shows what the table gives: a failure here shows as
            // the table's error in the step that needs it.
            (void)own_->SetOrder(QStringLiteral("CODE_NR"));
            (void)own_->GoTop();
            if (own_->RecCount() > 0) {
                schema_ = new wdtaFlBilSchema(this, own_.get());
                oDCTABFLBIL->AppendTab(QStringLiteral("TREE"), QStringLiteral("Schematische Darstellung Flächen"),
                                       schema_);
                oDCTABFLBIL->AppendTab(QStringLiteral("FORM"), QStringLiteral("Tabelle Flächen"),
                                       new wdtaFlBilTable(this, own_.get(), BalanceKind::Areas));
                first = QStringLiteral("TREE");
            }
        } else {
            own_.reset();
        }
    }
    const struct {
        BalanceKind kind;
        const char* tab;
        const char* caption;
    } siblings[] = {{BalanceKind::Lengths, "LINIE", "Tabelle Linien"},
                    {BalanceKind::Quantities, "MENGE", "Tabelle Mengen"}};
    for (const auto& s : siblings) {
        const QString path = siblingResultTable(flTablePath, s.kind);
        if (!platform::fs::exists(path)) continue;
        auto table = openResultTableToRead(path);
        if (!table->Used() || table->RecCount() == 0) continue;
        // The window shows what the table gives: a failure here shows as the table's error in the step that needs it.
        (void)table->SetOrder(QStringLiteral("CODE_NR"));
        (void)table->GoTop();
        MyServer* raw = table.get();
        wdtaFlBilTable* page = s.kind == BalanceKind::Lengths
                                   ? static_cast<wdtaFlBilTable*>(new wdtaLineBilTable(this, std::move(table)))
                                   : new wdtaMengBilTable(this, std::move(table));
        (s.kind == BalanceKind::Lengths ? lines_ : quantities_) = raw;
        oDCTABFLBIL->AppendTab(QString::fromLatin1(s.tab), QString::fromUtf8(s.caption), page);
        if (first.isEmpty()) first = QString::fromLatin1(s.tab);
    }

    if (ISEXCELINSTALLED())
        oCCPBEXCEL->setText(QStringLiteral("&Excel..."));
    else
        oCCPBEXCEL->hide();
    if (!first.isEmpty()) oDCTABFLBIL->SelectTab(first);
    // Over the window that opens it, on the screen as a whole.
    PlaceOnTheOwnersScreen(this, owner);
    noteBalanceWindow(this, true);
    if (first.isEmpty()) {
        platform::gui::ModalSeam::instance().messageBox(
            this, QStringLiteral("Korvalin - Bilanzierung"),
            QStringLiteral("Keine Bilanzdaten vorhanden!\r\nIch kann keine Bilanz anzeigen."),
            platform::gui::MB_OK | platform::gui::MB_ICONWARNING);
        setAttribute(Qt::WA_DeleteOnClose, false);
        PBABBRUCH();
    }
}

wdtaFlBil::~wdtaFlBil() { release(); }

// The workbook is written by the program itself, so the export is always there; whether the
// desktop has a program to open it decides only whether it is opened afterwards.
bool wdtaFlBil::ISEXCELINSTALLED() { return true; }

void wdtaFlBil::SHOW() {
    show();
    if (onTop_) raise();
}

bool wdtaFlBil::QUICKZOOM() const { return CHKZOOM(); }

std::vector<wdtaFlBilTable*> wdtaFlBil::Pages() const {
    std::vector<wdtaFlBilTable*> pages;
    for (int i = 0; i < oDCTABFLBIL->count(); ++i)
        if (auto* p = qobject_cast<wdtaFlBilTable*>(oDCTABFLBIL->widget(i))) pages.push_back(p);
    return pages;
}

void wdtaFlBil::ButtonClick(QWidget* control) {
    if (control != oDCCHKZOOM) return;
    Class_HKCU reg;
    // The box's setting for the next time; this window zooms as the box shows all the same.
    if (reg.WriteString(balanceSettingsKey(), QStringLiteral("QuickZoom"),
                        CHKZOOM() ? QStringLiteral("1") : QStringLiteral("0")) != 0) {
        // The box lets a client's call in, which may end this window (a new balance, a new
        // area table): then there is nothing left to update.
        const QPointer<wdtaFlBil> self(this);
        platform::gui::WarningBox(
            this, QStringLiteral("Bilanz"),
            QStringLiteral("Die Einstellung \u201EAutoZoom\u201C konnte nicht gespeichert werden.\r\n\r\n") +
                reg.LastErrorText());
        if (!self) return;
    }
    for (wdtaFlBilTable* page : Pages()) page->CHKPBZEIGEN();
}

void wdtaFlBil::PBEXCEL() {
    // The export's dialogs let a client close this window; it then has nothing to keep.
    const QPointer<wdtaFlBil> self(this);
    const QString written = exportBalanceWorkbook(this, file_, Sheets());
    if (self) lastExport_ = written;
}

std::vector<WorkbookSheet> wdtaFlBil::Sheets() {
    std::vector<WorkbookSheet> sheets;
    // The schema's sheet only when the schema lists something.
    if (schema_) {
        WorkbookSheet schema = schema_->Sheet();
        if (!schema.cells.empty()) sheets.push_back(std::move(schema));
    }
    for (wdtaFlBilTable* page : Pages()) sheets.push_back(page->Sheet());
    return sheets;
}

void wdtaFlBil::PBABBRUCH() {
    noteBalanceWindow(this, false);
    close();
    closed_ = true;
}

void wdtaFlBil::Closing() {
    wdtaFlBilData_Gen::Closing();
    release();
    closed_ = true;
}

void wdtaFlBil::release() {
    if (released_) return;
    released_ = true;
    LOGGING(QStringLiteral("Flächenbilanz schliessen"));
    // The pages close the length and quantity tables they own. A page that waits for the CAD
    // program to zoom (a client's call served meanwhile ends the window) is inside its list's
    // or tree's handling of the event, which goes on after the page's handler: it lets go of
    // its tables now and goes itself once that event is done. It is the window's no more: the
    // window may be deleted from inside the wait's loop (the next balance deletes it later, and
    // that loop is where "later" comes), which would take the page and its list along.
    while (oDCTABFLBIL->count() > 0) {
        QWidget* page = oDCTABFLBIL->widget(0);
        oDCTABFLBIL->removeTab(0);
        auto* table = qobject_cast<wdtaFlBilTable*>(page);
        auto* schema = qobject_cast<wdtaFlBilSchema*>(page);
        if ((table && table->Zooming()) || (schema && schema->Zooming())) {
            if (table) table->ReleaseTable();
            if (schema) schema->ReleaseTables();
            page->hide();
            page->setParent(nullptr);
            if (table) table->GoAfterZoom();
            if (schema) schema->GoAfterZoom();
        } else {
            delete page;
        }
    }
    lines_ = nullptr;
    quantities_ = nullptr;
    schema_ = nullptr;
    if (own_) own_->Close();
    own_.reset();
    noteBalanceWindow(this, false);
}

}  // namespace marovelion
