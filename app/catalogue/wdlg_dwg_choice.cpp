#include "app/catalogue/wdlg_dwg_choice.h"

#include "app/core/common/general_functions.h"
#include "app/core/common/path_functions.h"
#include "app/core/startup/globals.h"
#include "lib/dwg_thumbnail_control.h"
#include "lib/my_list_view.h"
#include "lib/text_order.h"
#include "platform/com/automation_object.h"
#include "platform/com/control_factory.h"
#include "platform/std/my_dir.h"
#include "platform/xbase/functions.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace marovelion {

using platform::com::CallContext;
using platform::com::CallKind;
using platform::com::Variant;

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
        const int left = kGridLeft + (n % 3) * (kThumbWidth + kGridStep);
        const int top = kGridTop + (n / 3) * (kThumbHeight + kGridStep);
        oDCGRB[size_t(n)] = place(new QGroupBox(this), 111 + n, QStringLiteral("GRB%1").arg(n + 1), left - 2, top - 3,
                                  kThumbWidth + 4, kThumbHeight + 5);
        oDCGRB[size_t(n)]->hide();
    }
    for (int n = 0; n < 9; ++n) {
        const int left = kGridLeft + (n % 3) * (kThumbWidth + kGridStep);
        const int top = kGridTop + (n / 3) * (kThumbHeight + kGridStep);
        oDCOCXDWG[size_t(n)] = place(new QWidget(this), 102 + n, QStringLiteral("OCXDWG%1").arg(n + 1), left, top,
                                     kThumbWidth, kThumbHeight);
        auto* layout = new QVBoxLayout(oDCOCXDWG[size_t(n)]);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    oDCVSCDWG = place(new QScrollBar(Qt::Vertical, this), 120, QStringLiteral("VSCDWG"), 404, 16, 10, 176);
    oCCPBOK = place(new QPushButton(QStringLiteral("OK"), this), 121, QStringLiteral("PBOK"), 310, 194, 52, 14);
    oCCPBOK->setDefault(true);
    oCCPBABBRUCH =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), 122, QStringLiteral("PBABBRUCH"), 369, 194, 52, 14);
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBABBRUCH, &QPushButton::clicked, this, [this] { PBAbbruch(); });
    connect(oDCVSCDWG, &QScrollBar::valueChanged, this, [this] { VERTICALSCROLL(); });
    connect(oDCLVDWG, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item) { LISTVIEWMOUSEBUTTONDOWN(item); });
}

struct WDLGDWGCHOICE::Thumbnail {
    QPointer<QWidget> widget;
    QPointer<platform::com::AutomationObject> object;
    QString file;
};

WDLGDWGCHOICE::WDLGDWGCHOICE(QWidget* owner, const QStringList& directories) : WDLGDWGCHOICE_Gen(owner) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& directory : directories)
        for (const MyDirEntry& e : MyDir(MAKEFULLPATHNAME(directory) + QStringLiteral("*.DWG")))
            aDWG_.push_back({e.name, directory});
    std::stable_sort(aDWG_.begin(), aDWG_.end(), [](const Entry& a, const Entry& b) {
        return compareRuntimeText(platform::xbase::Upper(a.name), platform::xbase::Upper(b.name)) < 0;
    });
    BUILDLISTVIEWCOLUMNS();
    BUILDLISTVIEWITEMS();
    {
        const QSignalBlocker quiet(oDCVSCDWG);
        oDCVSCDWG->setRange(1, int(aDWG_.size()));
        oDCVSCDWG->setPageStep(9);
        oDCVSCDWG->setSingleStep(1);
        oDCVSCDWG->setValue(1);
    }
    thumbnails_.resize(9);
    if (!embedThumbnails()) {
        endedAtOnce_ = true;
        QApplication::restoreOverrideCursor();
        return;
    }
    for (int n = 1; n <= 9; ++n) setThumbnail(n, pathOf(n - 1));
    for (int n = 1; n <= 3; ++n) {
        if (!thumbnails_[size_t(n - 1)].object) continue;
        CallContext call(QStringLiteral("NoMagnify"), CallKind::Put, {false});
        (void)thumbnails_[size_t(n - 1)].object->invoke(call);
    }
    HIDEGROUPBOX();
    OCXDWGCLICK(1);
    QApplication::restoreOverrideCursor();
}

WDLGDWGCHOICE::~WDLGDWGCHOICE() = default;

bool WDLGDWGCHOICE::embedThumbnails() {
    for (int n = 0; n < 9; ++n) {
        // The first cell tells whether the control can be made at all. One that had to be
        // registered first ends the dialog even when the second attempt worked: the next
        // opening shows the grid.
        bool registered = false;
        auto control =
            n == 0 ? embedDwgThumbnail(oDCOCXDWG[0], this, gcDBKPath, &registered)
                   : platform::com::createControl(QString::fromLatin1(kDwgThumbnailProgId), oDCOCXDWG[size_t(n)]);
        if (n == 0 && (!control || registered)) return false;
        if (!control) continue;
        oDCOCXDWG[size_t(n)]->layout()->addWidget(control->widget);
        thumbnails_[size_t(n)].widget = control->widget;
        thumbnails_[size_t(n)].object = control->object;
        if (auto* thumb = qobject_cast<DwgThumbnailControl*>(control->widget)) {
            connect(thumb, &DwgThumbnailControl::clicked, this, [this, n] { OCXDWGCLICK(n + 1); });
            connect(thumb, &DwgThumbnailControl::doubleClicked, this, [this, n] { OCXDWGDBLCLICK(n + 1); });
        }
    }
    return true;
}

int WDLGDWGCHOICE::Show() {
    if (endedAtOnce_) {
        EndDialog(2);
        return 2;
    }
    return WDLGDWGCHOICE_Gen::Show();
}

QString WDLGDWGCHOICE::pathOf(qsizetype index) const {
    if (index < 0 || index >= qsizetype(aDWG_.size())) return {};
    return aDWG_[size_t(index)].directory + QLatin1Char('\\') + aDWG_[size_t(index)].name;
}

void WDLGDWGCHOICE::setThumbnail(int n, const QString& path) {
    Thumbnail& t = thumbnails_[size_t(n - 1)];
    t.file.clear();
    if (!t.object) return;
    CallContext put(QStringLiteral("DwgFileName"), CallKind::Put, {path});
    if (t.object->invoke(put).ok()) {
        t.file = path;
    } else {
        CallContext blank(QStringLiteral("DwgFileName"), CallKind::Put, {QString()});
        (void)t.object->invoke(blank);
    }
    CallContext refresh(QStringLiteral("Refresh"), CallKind::Method, {});
    (void)t.object->invoke(refresh);
}

QString WDLGDWGCHOICE::ThumbnailFile(int n) const {
    if (n < 1 || n > 9 || thumbnails_.size() != 9) return {};
    return thumbnails_[size_t(n - 1)].file;
}

void WDLGDWGCHOICE::BUILDLISTVIEWCOLUMNS() {
    const int character = fontMetrics().averageCharWidth();
    oDCLVDWG->AddColumn(QStringLiteral("Name"), QStringLiteral("Name"), 25 * character);
    oDCLVDWG->AddColumn(QStringLiteral("Pfad"), QStringLiteral("Pfad"), 25 * character);
    oDCLVDWG->AddColumn(QStringLiteral("Nummer"), QString(), 0);
    oDCLVDWG->AddColumn(QStringLiteral("Dummy"), QStringLiteral("Dummy"), 2 * character);
    oDCLVDWG->setColumnHidden(oDCLVDWG->ColumnIndex(QStringLiteral("Nummer")) - 1, true);
}

void WDLGDWGCHOICE::BUILDLISTVIEWITEMS() {
    oDCLVDWG->clear();
    for (size_t i = 0; i < aDWG_.size(); ++i) {
        auto* item = new platform::gui::ListViewItem;
        oDCLVDWG->AddItem(item);
        item->SetValue(oDCLVDWG, QStringLiteral("Name"), aDWG_[i].name);
        item->SetValue(oDCLVDWG, QStringLiteral("Pfad"), aDWG_[i].directory);
        item->SetValue(oDCLVDWG, QStringLiteral("Nummer"), int(i + 1));
    }
}

void WDLGDWGCHOICE::SHOWPREVIEW() {
    const int p = oDCVSCDWG->value();
    for (int k = 1; k <= 9; ++k) setThumbnail(k, pathOf(qsizetype(p) + k - 2));
}

void WDLGDWGCHOICE::HIDEGROUPBOX() {
    for (QGroupBox* frame : oDCGRB) frame->hide();
}

void WDLGDWGCHOICE::SELECTINLISTVIEW() {
    for (QTreeWidgetItem* selected : oDCLVDWG->selectedItems()) selected->setSelected(false);
    oDCLVDWG->setCurrentItem(nullptr);
    const QString name = cDWG_.section(QLatin1Char('\\'), -1);
    for (int row = 0; row < oDCLVDWG->ItemCount(); ++row) {
        platform::gui::ListViewItem* item = oDCLVDWG->Item(row);
        if (item->GetValue(oDCLVDWG, QStringLiteral("Name")).toString() != name) continue;
        oDCLVDWG->setCurrentItem(item);
        item->setSelected(true);
        oDCLVDWG->scrollToItem(item);
        return;
    }
}

void WDLGDWGCHOICE::OCXDWGCLICK(int n) {
    if (n < 1 || n > 9) return;
    HIDEGROUPBOX();
    oDCGRB[size_t(n - 1)]->show();
    cDWG_ = ThumbnailFile(n);
    SELECTINLISTVIEW();
}

void WDLGDWGCHOICE::OCXDWGDBLCLICK(int n) {
    OCXDWGCLICK(n);
    PBOK();
}

void WDLGDWGCHOICE::LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* pressed) {
    auto* item = dynamic_cast<platform::gui::ListViewItem*>(pressed);
    if (!item) return;
    HIDEGROUPBOX();
    oDCGRB[0]->show();
    cDWG_ = item->GetValue(oDCLVDWG, QStringLiteral("Name")).toString();
    {
        const QSignalBlocker quiet(oDCVSCDWG);
        oDCVSCDWG->setValue(item->GetValue(oDCLVDWG, QStringLiteral("Nummer")).toInt());
    }
    SHOWPREVIEW();
}

void WDLGDWGCHOICE::VERTICALSCROLL() { SHOWPREVIEW(); }

void WDLGDWGCHOICE::PBOK() { EndDialog(1); }

int WDLGDWGCHOICE::PBAbbruch() {
    cDWG_.clear();
    EndDialog(2);
    return 2;
}

QString WDLGDWGCHOICE::DWG() {
    if (cDWG_.contains(QLatin1Char('\\'))) cDWG_ = cDWG_.section(QLatin1Char('\\'), -1);
    return platform::xbase::Upper(cDWG_).remove(QStringLiteral(".DWG"));
}

}  // namespace marovelion
