/*
 * Lets the user pick a drawing file from a list and a thumbnail grid that show the same sorted
 * entries. The constructor fills and sorts aDWG_ before it builds either view, and both take their
 * numbering from that order, so it must not change afterwards. A thumbnail click or a press on a
 * list row stores the choice in cDWG_ and brings the other view into line. DWG() then turns the
 * stored value into a block name, while cancelling empties it first.
 */
#include "app/catalogue/wdlg_block_choice.h"

#include "app/core/common/general_functions.h"
#include "app/core/common/path_functions.h"
#include "app/core/startup/globals.h"
#include "lib/dwg_thumbnail_grid.h"
#include "lib/my_list_view.h"
#include "lib/text_order.h"
#include "platform/std/my_dir.h"
#include "platform/xbase/functions.h"

#include <QApplication>
#include <QHeaderView>

#include <algorithm>

namespace marovelion {

namespace {
constexpr int kThumbWidth = 62;
constexpr int kThumbHeight = 56;
constexpr int kGridLeft = 204;
constexpr int kGridTop = 16;
constexpr int kGridStep = 4;
}  // namespace

WDLGDWGCHOICE_Gen::WDLGDWGCHOICE_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("WDLGDWGCHOICE_Gen"), true) {
    setLayoutSize(428, 214);
    setWindowTitle(QStringLiteral("Datei für Block wählen..."));
    oDCLVDWG = place(new MyListView(this, 100), 100, QStringLiteral("LVDWG"), 7, 7, 188, 200);
    oDCLVDWG->SetViewMode(platform::gui::ListViewMode::Report);
    oDCLVDWG->setSelectionMode(QAbstractItemView::SingleSelection);
    oDCLVDWG->header()->setSectionsClickable(false);
    oDCGRBVORANSICHT = place(new QGroupBox(QStringLiteral("Voransicht"), this), 101, QStringLiteral("GRBVORANSICHT"),
                             198, 4, 223, 186);
    for (int n = 0; n < 9; ++n) {
        // Column and row come from the remainder and quotient by 3. For n = 4, the middle cell,
        // left is 204 + 1 * 66 = 270 and top is 16 + 1 * 60 = 76; the frame reaches a little
        // beyond the thumbnail on each side.
        const int left = kGridLeft + (n % 3) * (kThumbWidth + kGridStep);
        const int top = kGridTop + (n / 3) * (kThumbHeight + kGridStep);
        oDCGRB[size_t(n)] = place(new QGroupBox(this), 111 + n, QStringLiteral("GRB%1").arg(n + 1), left - 2, top - 3,
                                  kThumbWidth + 4, kThumbHeight + 5);
        oDCGRB[size_t(n)]->hide();
    }
    // The containers are created after the frames because Qt stacks later siblings on top; in the
    // other order a frame would lie over its thumbnail.
    for (int n = 0; n < 9; ++n) {
        const int left = kGridLeft + (n % 3) * (kThumbWidth + kGridStep);
        const int top = kGridTop + (n / 3) * (kThumbHeight + kGridStep);
        oDCOCXDWG[size_t(n)] = place(new QWidget(this), 102 + n, QStringLiteral("OCXDWG%1").arg(n + 1), left, top,
                                     kThumbWidth, kThumbHeight);
    }
    oDCVSCDWG = place(new QScrollBar(Qt::Vertical, this), 120, QStringLiteral("VSCDWG"), 404, 16, 10, 176);
    oCCPBOK = place(new QPushButton(QStringLiteral("OK"), this), 121, QStringLiteral("PBOK"), 310, 194, 52, 14);
    oCCPBOK->setDefault(true);
    oCCPBABBRUCH =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), 122, QStringLiteral("PBABBRUCH"), 369, 194, 52, 14);
    // The lambdas call virtual methods, so events reach the overrides of the derived dialog
    // although they are connected here.
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBABBRUCH, &QPushButton::clicked, this, [this] { PBAbbruch(); });
    connect(oDCVSCDWG, &QScrollBar::valueChanged, this, [this] { VERTICALSCROLL(); });
    connect(oDCLVDWG, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item) { LISTVIEWMOUSEBUTTONDOWN(item); });
}

WDLGDWGCHOICE::WDLGDWGCHOICE(QWidget* owner, const QStringList& directories) : WDLGDWGCHOICE_Gen(owner) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& directory : directories)
        for (const MyDirEntry& e : MyDir(MAKEFULLPATHNAME(directory) + QStringLiteral("*.DWG")))
            aDWG_.push_back({e.name, directory});
    // The sort is stable, so files whose names differ only in case, or that occur in several
    // directories, keep the order in which the directories were given.
    std::stable_sort(aDWG_.begin(), aDWG_.end(), [](const Entry& a, const Entry& b) {
        return compareRuntimeText(platform::xbase::Upper(a.name), platform::xbase::Upper(b.name)) < 0;
    });
    BUILDLISTVIEWCOLUMNS();
    BUILDLISTVIEWITEMS();
    grid_ = new DwgThumbnailGrid(oDCOCXDWG, oDCGRB, oDCVSCDWG, this);
    // A control that had to be registered first ends the dialog even when the second attempt
    // worked: the next opening shows the grid.
    if (grid_->embed(this, gcDBKPath) != DwgThumbnailGrid::Embedding::Embedded) {
        endedAtOnce_ = true;
        // Override cursors stack, so this early way out must restore the cursor as the normal end
        // does. cDWG_ is still empty here.
        QApplication::restoreOverrideCursor();
        return;
    }
    connect(grid_, &DwgThumbnailGrid::clicked, this, [this](int n) { OCXDWGCLICK(n); });
    connect(grid_, &DwgThumbnailGrid::doubleClicked, this, [this](int n) { OCXDWGDBLCLICK(n); });
    QStringList paths;
    for (const Entry& e : aDWG_) paths << e.directory + QLatin1Char('\\') + e.name;
    grid_->setFiles(paths);
    HIDEGROUPBOX();
    // Must follow setFiles(), because the click reads its file from thumbnail 1.
    OCXDWGCLICK(1);
    QApplication::restoreOverrideCursor();
}

WDLGDWGCHOICE::~WDLGDWGCHOICE() = default;

int WDLGDWGCHOICE::Show() {
    if (endedAtOnce_) {
        EndDialog(2);
        return 2;
    }
    return WDLGDWGCHOICE_Gen::Show();
}

QString WDLGDWGCHOICE::ThumbnailFile(int n) const { return grid_ ? grid_->file(n) : QString(); }

void WDLGDWGCHOICE::BUILDLISTVIEWCOLUMNS() {
    const int character = fontMetrics().averageCharWidth();
    oDCLVDWG->AddColumn(QStringLiteral("Name"), QStringLiteral("Name"), 25 * character);
    oDCLVDWG->AddColumn(QStringLiteral("Pfad"), QStringLiteral("Pfad"), 25 * character);
    oDCLVDWG->AddColumn(QStringLiteral("Nummer"), QString(), 0);
    oDCLVDWG->AddColumn(QStringLiteral("Dummy"), QStringLiteral("Dummy"), 2 * character);
    // ColumnIndex() counts from 1 and Qt's columns from 0, hence the subtraction. The hidden
    // column carries each row's number for the grid.
    oDCLVDWG->setColumnHidden(oDCLVDWG->ColumnIndex(QStringLiteral("Nummer")) - 1, true);
}

void WDLGDWGCHOICE::BUILDLISTVIEWITEMS() {
    oDCLVDWG->clear();
    for (size_t i = 0; i < aDWG_.size(); ++i) {
        auto* item = new platform::gui::ListViewItem;
        oDCLVDWG->AddItem(item);
        item->SetValue(oDCLVDWG, QStringLiteral("Name"), aDWG_[i].name);
        item->SetValue(oDCLVDWG, QStringLiteral("Pfad"), aDWG_[i].directory);
        // The position in the sorted list counted from 1: aDWG_[0] gets 1.
        // LISTVIEWMOUSEBUTTONDOWN() hands it to the grid, whose paths were set in the same order.
        item->SetValue(oDCLVDWG, QStringLiteral("Nummer"), int(i + 1));
    }
}

void WDLGDWGCHOICE::SHOWPREVIEW() { grid_->showPreview(); }

void WDLGDWGCHOICE::HIDEGROUPBOX() { grid_->frame(0); }

void WDLGDWGCHOICE::SELECTINLISTVIEW() {
    // The old selection goes first, so a choice without a matching row, such as a blank slot,
    // leaves no row selected.
    for (QTreeWidgetItem* selected : oDCLVDWG->selectedItems()) selected->setSelected(false);
    oDCLVDWG->setCurrentItem(nullptr);
    const QString name = cDWG_.section(QLatin1Char('\\'), -1);
    for (int row = 0; row < oDCLVDWG->ItemCount(); ++row) {
        platform::gui::ListViewItem* item = oDCLVDWG->Item(row);
        if (item->GetValue(oDCLVDWG, QStringLiteral("Name")).toString() != name) continue;
        // Selecting by code does not emit itemPressed, so this does not come back through
        // LISTVIEWMOUSEBUTTONDOWN() and scroll the grid.
        oDCLVDWG->setCurrentItem(item);
        item->setSelected(true);
        oDCLVDWG->scrollToItem(item);
        return;
    }
}

void WDLGDWGCHOICE::OCXDWGCLICK(int n) {
    if (n < 1 || n > DwgThumbnailGrid::kCells) return;
    grid_->frame(n);
    cDWG_ = ThumbnailFile(n);
    SELECTINLISTVIEW();
}

void WDLGDWGCHOICE::OCXDWGDBLCLICK(int n) {
    OCXDWGCLICK(n);
    PBOK();
}

void WDLGDWGCHOICE::LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* pressed) {
    // The cast gives null for a null pointer as well as for another item type, and both are
    // ignored.
    auto* item = dynamic_cast<platform::gui::ListViewItem*>(pressed);
    if (!item) return;
    grid_->frame(1);
    // Stores a bare file name, whereas a thumbnail click stores a full path; DWG() accepts both.
    cDWG_ = item->GetValue(oDCLVDWG, QStringLiteral("Name")).toString();
    grid_->startAt(item->GetValue(oDCLVDWG, QStringLiteral("Nummer")).toInt());
}

void WDLGDWGCHOICE::VERTICALSCROLL() { SHOWPREVIEW(); }

void WDLGDWGCHOICE::PBOK() { EndDialog(1); }

int WDLGDWGCHOICE::PBAbbruch() {
    // Cleared before the dialog ends, so that DWG() returns an empty name after a cancel even
    // though a file was preselected.
    cDWG_.clear();
    EndDialog(2);
    return 2;
}

QString WDLGDWGCHOICE::DWG() {
    // Shortens the stored choice itself, so Chosen() no longer holds the directory after this
    // call; calling again gives the same result. From "C:\Lib\tuer.dwg" it keeps "tuer.dwg", and
    // the lines below return "TUER".
    if (cDWG_.contains(QLatin1Char('\\'))) cDWG_ = cDWG_.section(QLatin1Char('\\'), -1);
    // Only the extension goes: a ".DWG" inside the name ("A.DWGX") is part of the block's name.
    QString block = platform::xbase::Upper(cDWG_);
    // Tested on the upper-cased copy, so ".dwg" is cut as well.
    if (block.endsWith(QStringLiteral(".DWG"))) block.chop(4);
    return block;
}

}  // namespace marovelion
