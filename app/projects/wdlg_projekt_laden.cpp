/*
 * Fills an icon list from the project table, shows the INFO text of the row clicked and opens that
 * project through the shell on OK. The _Gen class places the controls and turns Qt signals into
 * virtual calls, which the derived class answers. Choosing a row also moves the table, and PB_OK()
 * reads name and number from where the table then stands, so it must do so before finish() closes
 * it. The flag ended_ turns handler calls that arrive after the end into no-ops.
 */
#include "app/projects/wdlg_projekt_laden.h"

#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "app/projects/project_icons.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"

#include <QEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace marovelion {

WDLGPROJEKTLADEN_Gen::WDLGPROJEKTLADEN_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgProjektLaden_Gen"), true) {
    setLayoutSize(289, 209);
    setWindowTitle(QStringLiteral("Projekt laden"));
    oCCPB_OK = place(new QPushButton(QStringLiteral("OK"), this), 100, QStringLiteral("PB_OK"), 232, 7, 50, 14);
    oCCPB_ABBRUCH =
        place(new QPushButton(QStringLiteral("Abbruch"), this), 101, QStringLiteral("PB_ABBRUCH"), 232, 25, 50, 14);
    oDCLV_PROJEKTE = place(new QListWidget(this), 102, QStringLiteral("LV_PROJEKTE"), 7, 7, 218, 130);
    oDCGB_INFO =
        place(new QGroupBox(QStringLiteral("Information"), this), 104, QStringLiteral("GB_INFO"), 7, 141, 218, 61);
    oDCMLE_INFO = place(new QPlainTextEdit(this), 103, QStringLiteral("MLE_INFO"), 13, 152, 206, 44);
    oCCPB_OK->setDefault(true);
    oDCLV_PROJEKTE->setViewMode(QListView::IconMode);
    oDCLV_PROJEKTE->setSelectionMode(QAbstractItemView::SingleSelection);
    oDCLV_PROJEKTE->setResizeMode(QListView::Adjust);
    oDCLV_PROJEKTE->setSortingEnabled(true);
    oDCLV_PROJEKTE->setToolTip(QStringLiteral("Liste aller vorhandenen Projekte"));
    oDCMLE_INFO->setToolTip(QStringLiteral("Projektinformation"));
    // Mouse events of a list widget arrive at its viewport, so a filter on the list itself would
    // miss the presses beside the entries.
    oDCLV_PROJEKTE->viewport()->installEventFilter(this);
    connect(oCCPB_OK, &QPushButton::clicked, this, [this] { PB_OK(); });
    connect(oCCPB_ABBRUCH, &QPushButton::clicked, this, [this] { PB_ABBRUCH(); });
    // Follows the current item, so the arrow keys choose a row as a click does. A null item is
    // dropped, because ListViewMouseButtonDown() takes null for a click beside the entries and
    // beeps.
    connect(oDCLV_PROJEKTE, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item, QListWidgetItem*) {
        if (item) ListViewMouseButtonDown(item);
    });
    connect(oDCLV_PROJEKTE, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ListViewMouseButtonDoubleClick(item); });
}

// Reports only presses that hit no entry; those on an entry arrive through currentItemChanged. The
// event is passed on in either case, so the list still handles it.
bool WDLGPROJEKTLADEN_Gen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == oDCLV_PROJEKTE->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!oDCLV_PROJEKTE->itemAt(mouse->position().toPoint())) ListViewMouseButtonDown(nullptr);
    }
    return MyDialogWindow::eventFilter(watched, event);
}

WDLGPROJEKTLADEN::WDLGPROJEKTLADEN(MYSHELLWINDOW* shell) : WDLGPROJEKTLADEN_Gen(shell), shell_(shell) {
    Center();
    table_ = std::make_unique<PM_DB>();
    // The virtual call below runs this class's PB_ABBRUCH() even when a derived dialog is being
    // built, since its part does not exist yet. For the same reason the box has the caption of
    // this dialog.
    if (!table_->Used() || table_->Count() == 0) {
        platform::gui::ModalSeam::instance().messageBox(
            this, QStringLiteral("Projekt laden"),
            QStringLiteral("Es wurde noch kein Projekt angelegt!\r\nBitte wählen Sie im Menü 'Projekt neu'"),
            platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
        PB_ABBRUCH();
        return;
    }
    const ICOPROJEKTCLOSED closed;
    // A row carries the P_NR of its record: two projects may share a name.
    for (RecordWalk walk(*table_, RecordWalk::FromTop); walk.more(); walk.next()) {
        auto* item = new QListWidgetItem(closed, table_->FieldGetTrim(QStringLiteral("P_NAME")), oDCLV_PROJEKTE);
        item->setData(kProjectNumberRole,
                      static_cast<qlonglong>(table_->FieldGet(QStringLiteral("P_NR")).numberValue()));
    }
    oDCLV_PROJEKTE->sortItems(Qt::AscendingOrder);
    // No row is preselected: Selected() stays null until the user picks one, and OK before that
    // opens nothing.
    oDCLV_PROJEKTE->setCurrentItem(nullptr);
    shell_->setNPROJEKTLADEN(WindowHandle(this));
}

// Covers a dialog destroyed without having gone through finish().
WDLGPROJEKTLADEN::~WDLGPROJEKTLADEN() {
    if (table_) table_->Close();
}

// The row is remembered even if its record is gone. PB_OK() therefore also tests EoF(), which is
// how a failed search shows there.
void WDLGPROJEKTLADEN::choose(QListWidgetItem* item) {
    selected_ = item;
    // The record of the row: a project whose name only begins with this one, or another of the
    // same name, is another project.
    if (findProject(*table_, item->text(), item->data(kProjectNumberRole).toLongLong()))
        oDCMLE_INFO->setPlainText(table_->FieldGet(QStringLiteral("INFO")).textValue());
    else
        oDCMLE_INFO->clear();
}

void WDLGPROJEKTLADEN::ListViewMouseButtonDown(QListWidgetItem* item) {
    if (ended_) return;
    if (!item) {
        platform::gui::ModalSeam::instance().beep(platform::gui::MB_ICONEXCLAMATION);
        return;
    }
    choose(item);
}

// The item is not needed: the first press of the double click has already made it current and
// thereby chosen it.
void WDLGPROJEKTLADEN::ListViewMouseButtonDoubleClick(QListWidgetItem* /*item*/) {
    if (!ended_) PB_OK();
}

void WDLGPROJEKTLADEN::PB_OK() {
    if (ended_) return;
    // Name and number are copied now because finish() closes the table. Without a valid choice the
    // name stays empty, and the dialog ends with 1 but opens nothing.
    const bool chosen = selected_ && table_->Used() && !table_->EoF();
    const QString name = chosen ? table_->FieldGetTrim(QStringLiteral("P_NAME")) : QString();
    const qint64 number = chosen ? static_cast<qint64>(table_->FieldGet(QStringLiteral("P_NR")).numberValue()) : 0;
    finish(1);
    if (!name.isEmpty()) shell_->DATEIPROJEKTBEARBEITEN(name, QStringLiteral("TAB_INFO"), QString(), number);
}

void WDLGPROJEKTLADEN::PB_ABBRUCH() { finish(0); }

void WDLGPROJEKTLADEN::finish(int result) {
    if (ended_) return;
    // Set before the table is closed and the dialog ended, so that a second way out taken
    // meanwhile returns at the check above.
    ended_ = true;
    if (table_ && table_->Used()) table_->Close();
    shell_->setNPROJEKTLADEN(0);  // one slot for explorer and dialogs: it is free afterwards
    EndDialog(result);
}

}  // namespace marovelion
