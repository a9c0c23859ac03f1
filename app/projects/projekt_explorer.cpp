#include "app/projects/projekt_explorer.h"

#include "app/core/common/registry_root.h"
#include "app/projects/project_icons.h"
#include "app/projects/project_transfer.h"
#include "app/projects/wdlg_projekt_loeschen.h"

#include "app/core/common/export_target.h"
#include "app/core/common/language_texts.h"
#include "app/core/common/path_functions.h"
#include "app/core/shell/my_warning.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/windows/wdlg_animation.h"
#include "lib/menu_helpers.h"
#include "lib/registry_functions.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/std/my_dir.h"
#include "platform/sys/computer_name.h"
#include "platform/xbase/functions.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace marovelion {

using namespace platform::gui;

namespace {

const QString kRootCaption = QStringLiteral("Korvalin Marovelion 5-Projekte");
const QString kCategoryCaptions = QStringLiteral("ZeichnungenRasterdatenTexteTabellenSachdatenMultimedia");
const QString kFileTypeKey = kRegistryRoot + QStringLiteral("\\Projektmanager\\Dateityp");
const QString kExportCaption = QStringLiteral("Projektinformationen exportieren");
const QString kImportCaption = QStringLiteral("Projektinformationen importieren");
const QString kLineBreak = QStringLiteral("\r\n");

// One file category of a project: its tree item, directory field, mask and pictures.
struct Category {
    const char* namePrefix;  // the tree item's name before the record number
    const char* caption;
    const char* field;
    const char* mask;  // a fixed mask, or null: the registry value named after the caption
    int image;         // tree image (closed); the selected one is image - 1
    int listImage;
};

constexpr Category kCategories[] = {
    {"Zeichnungen", "Zeichnungen", "Z_PFAD", "*.DWG", 4, 1}, {"Raster", "Rasterdaten", "R_PFAD", nullptr, 6, 2},
    {"Sachdaten", "Sachdaten", "S_PFAD", nullptr, 12, 5},    {"Texte", "Texte", "T_PFAD", nullptr, 8, 3},
    {"Tabellen", "Tabellen", "K_PFAD", nullptr, 10, 4},      {"Multimedia", "Multimedia", "M_PFAD", nullptr, 14, 6},
};

const Category* categoryOfCaption(const QString& caption) {
    for (const Category& c : kCategories)
        if (caption == QLatin1String(c.caption)) return &c;
    return nullptr;
}

// The page of the project window that a category's caption selects.
QString pageOfCaption(const QString& caption) {
    return caption.toUpper() == QLatin1String("RASTERDATEN") ? QStringLiteral("Raster") : caption;
}

// A number as the xBase runtime writes it without blanks ("1000", "12").
QString numberText(double n) { return QString::number(static_cast<qint64>(n)); }

// A row of the project list carries the P_NR of its record: a click acts on that project, and a
// file that happens to bear a project's name is no project.
constexpr int kItemNumberRole = Qt::UserRole + 100;

// The P_NR a project item's name carries ("P_1000", "P_1000_7" for a second record of that
// number in record 7); 0 for none.
qint64 numberOfItem(const QTreeWidgetItem* item) {
    const QString name = TreeView::ItemName(item);
    return name.size() > 2 ? name.mid(2).section(u'_', 0, 0).toLongLong() : 0;
}

QString dataDirectory() {
    return gcDBKPath.isEmpty() ? platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) : gcDBKPath;
}

QList<QIcon> icons(std::initializer_list<const char*> names) {
    QList<QIcon> list;
    for (const char* n : names) list << registerIcon(QString::fromLatin1(n));
    return list;
}

// The progress window of a long export or import, opened at its first report; every report
// lets the user interface take its pending messages, so the window stays responsive.
class ProgressWindow {
public:
    ProgressWindow(QWidget* owner, QString caption, QString line)
        : owner_(owner), caption_(std::move(caption)), line_(std::move(line)) {}
    ~ProgressWindow() { close(); }
    void open() {
        if (dialog_) return;
        dialog_ = new WDLGANIMATION(owner_, caption_);
        dialog_->INFO(line_);
        QCoreApplication::processEvents();
        dialog_->SHOW();
    }
    void close() {
        if (!dialog_) return;
        dialog_->ENDDIALOG();
        delete dialog_.data();
    }
    ArchiveProgress reporter() {
        return [this](int) {
            open();
            QCoreApplication::processEvents();
            return true;
        };
    }

private:
    QWidget* owner_;
    QString caption_;
    QString line_;
    QPointer<WDLGANIMATION> dialog_;
};

}  // namespace

// --- Layout --------------------------------------------------------------------------------

PROJEKTEXPLORER_Gen::PROJEKTEXPLORER_Gen(QWidget* owner) : MyDataWindow(owner, QStringLiteral("PROJEKTEXPLORER")) {
    setLayoutSize(420, 240);
    oDCSPLITTER = place(new QSplitter(Surface()), 100, QStringLiteral("SPLITTER"), 0, 0, 420, 240);
    auto* treePane = new QWidget(oDCSPLITTER);
    auto* listPane = new QWidget(oDCSPLITTER);
    oDCTREELABEL = new QLabel(treePane);
    oDCTREELABEL->setObjectName(QStringLiteral("TREELABEL"));
    oDCLISTLABEL = new QLabel(listPane);
    oDCLISTLABEL->setObjectName(QStringLiteral("LISTLABEL"));
    oDCPROJTREEVIEW = new PROJTREEVIEW(treePane, 101);
    oDCPROJTREEVIEW->setObjectName(QStringLiteral("PROJTREEVIEW"));
    oDCPROJLISTVIEW = new PROJLISTVIEW(listPane, 102);
    oDCPROJLISTVIEW->setObjectName(QStringLiteral("PROJLISTVIEW"));
    for (auto [pane, label, view] : {std::tuple<QWidget*, QLabel*, QWidget*>{treePane, oDCTREELABEL, oDCPROJTREEVIEW},
                                     {listPane, oDCLISTLABEL, oDCPROJLISTVIEW}}) {
        // Pane labels: a sunken caption line over each pane.
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMargin(2);
        auto* column = new QVBoxLayout(pane);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        column->addWidget(label);
        column->addWidget(view, 1);
    }
    oDCSPLITTER->setStretchFactor(1, 1);
    oDCSPLITTER->setChildrenCollapsible(false);
    auto* fill = new QVBoxLayout(Surface());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(oDCSPLITTER);
}

// --- Behaviour -----------------------------------------------------------------------------

// Marks one of the explorer's commands as running; the window may be gone when it ends.
struct PROJEKTEXPLORER::Busy {
    explicit Busy(PROJEKTEXPLORER& e) : explorer(&e) { ++e.busy_; }
    ~Busy() {
        if (explorer) --explorer->busy_;
    }
    QPointer<PROJEKTEXPLORER> explorer;
};

PROJEKTEXPLORER::PROJEKTEXPLORER(MYSHELLWINDOW* shell) : PROJEKTEXPLORER_Gen(shell), shell_(shell) {
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("1"));
    connect(timer_, &QTimer::timeout, this, &PROJEKTEXPLORER::DISPATCH);
    timer_->start(1000);
    Center();
    setWindowIcon(registerIcon(QStringLiteral("ICOPM_EXPLORER")));
    oDCSPLITTER->setSizes({qRound(width() / 3.0), width() - qRound(width() / 3.0)});
    setWindowTitle(QStringLiteral("Projekt-Explorer"));
    oDCTREELABEL->setText(kRootCaption);
    oDCPROJTREEVIEW->SetImageList(icons(
        {"ICOPROJEKTOPEN", "ICOPROJEKTCLOSED", "ICOZEICHNUNGENOFFEN", "ICOZEICHNUNGENGESCHLOSSEN", "ICORASTEROFFEN",
         "ICORASTERGESCHLOSSEN", "ICOTEXTEOFFEN", "ICOTEXTEGESCHLOSSEN", "ICOTABELLENOFFEN", "ICOTABELLENGESCHLOSSEN",
         "ICOSACHDATOFFEN", "ICOSACHDATGESCHLOSSEN", "ICOMMOFFEN", "ICOMMGESCHLOSSEN"}));
    oDCPROJTREEVIEW->setIconSize(QSize(32, 32));
    oDCPROJLISTVIEW->setIconSize(QSize(16, 16));
    oDCPROJTREEVIEW->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(oDCPROJTREEVIEW, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (popup_ && oDCPROJTREEVIEW->itemAt(at)) popup_->popup(oDCPROJTREEVIEW->viewport()->mapToGlobal(at));
    });
    oDCPROJTREEVIEW->SelectionChanged = [this](QTreeWidgetItem* item) {
        if (!keepingSelection_) TREEVIEWSELECTIONCHANGED(item);
    };
    oDCPROJTREEVIEW->onMouseButtonDown = [this](QTreeWidgetItem* item) { TREEVIEWMOUSEBUTTONDOWN(item); };
    oDCPROJTREEVIEW->onMouseButtonDoubleClick = [this](QTreeWidgetItem* item) { TREEVIEWMOUSEBUTTONDOUBLECLICK(item); };
    oDCPROJTREEVIEW->onMouseDrag = [this](const QPoint& at, bool dragging) { MOUSEDRAG(at, dragging); };
    oDCPROJLISTVIEW->onMouseButtonDown = [this](ListViewItem* item) { LISTVIEWMOUSEBUTTONDOWN(item); };
    oDCPROJLISTVIEW->onMouseButtonDoubleClick = [this](ListViewItem* item) { LISTVIEWMOUSEBUTTONDOUBLECLICK(item); };

    OPENSERVER();
    BUILDTREEVIEWITEMS();
    BUILDLISTVIEWCOLUMNS();
    oDCPROJLISTVIEW->SetViewMode(ListViewMode::Report);
    oDCPROJTREEVIEW->SelectItem(QStringLiteral("PROJEKT"));
    AUTOSIZE();
}

PROJEKTEXPLORER::~PROJEKTEXPLORER() {
    timer_->stop();
    delete popup_.data();
}

bool PROJEKTEXPLORER::isRootItem(const QTreeWidgetItem* item) {
    return item && TreeView::ItemValue(item).toString() == kRootCaption;
}

bool PROJEKTEXPLORER::isProjectItem(const QTreeWidgetItem* item) {
    return item && !isRootItem(item) && TreeView::ItemName(item).toUpper().contains(QLatin1String("P_"));
}

bool PROJEKTEXPLORER::isCategoryItem(const QTreeWidgetItem* item) {
    return item && item->parent() && isProjectItem(item->parent());
}

void PROJEKTEXPLORER::OPENSERVER() {
    oProjekte_ = std::make_unique<PM_DB>(QStringLiteral("PROJEKTE"));
    oProjekte_->SetOrder(QStringLiteral("PROJEKTE"));
}

bool PROJEKTEXPLORER::seekProject(const QTreeWidgetItem* projectItem) {
    cProjekt_ = projectItem->text(0);
    cProjektNr_ = numberOfItem(projectItem);
    return seekCurrentProject();
}

bool PROJEKTEXPLORER::seekCurrentProject() { return oProjekte_ && findProject(*oProjekte_, cProjekt_, cProjektNr_); }

void PROJEKTEXPLORER::BUILDTREEVIEWITEMS() {
    if (rebuilding_) return;
    rebuilding_ = true;
    QPointer<PROJEKTEXPLORER> self(this);
    PROJTREEVIEW* tree = oDCPROJTREEVIEW;
    tree->SetDropTarget(nullptr);
    {
        // No selection handler for the items going away: the list stays as it is.
        const bool keeping = keepingSelection_;
        keepingSelection_ = true;
        tree->DeleteAll();
        keepingSelection_ = keeping;
    }
    // A fresh menu, all enabled. The old one may be running the command that rebuilds, so it
    // goes only at the following rebuild, its popup once the event loop is back.
    retiredMenu_ = std::move(menu_);
    if (popup_) popup_->deleteLater();
    menu_ = std::make_unique<MNUPROJEKTEXPLORER>();
    popup_ = menu_->BuildPopup(this, [this](int, const QString& name) { runMenuCommand(name); });
    for (const MenuEntry& e : menu_->Items())
        if (QAction* a = menu_->Action(e.id)) a->setObjectName(e.name);

    QTreeWidgetItem* root = tree->AddItem({}, QStringLiteral("PROJEKT"), kRootCaption, kRootCaption);
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);

    int added = 0;
    const QString here = ComputerName();
    if (oProjekte_ && oProjekte_->Used()) {
        PM_DB& t = *oProjekte_;
        t.SetOrder(QStringLiteral("PROJEKTE"));
        for (RecordWalk walk(t, RecordWalk::FromTop); walk.more(); walk.next()) {
            const QString name = t.FieldGetTrim(QStringLiteral("P_NAME"));
            const QString drawings = t.FieldGetTrim(QStringLiteral("Z_PFAD"));
            if (!ISDIR(drawings)) {
                if (t.FieldGetTrim(QStringLiteral("ERZEUGER")) != here)
                    continue;  // made on another computer: left out without a question
                const struct {
                    std::uint32_t recno;
                    qint64 number;
                } asked{t.RecNo(), static_cast<qint64>(t.FieldGet(QStringLiteral("P_NR")).numberValue())};
                const int answer =
                    MYWARNING(this, QStringLiteral("Projektinformation"),
                              QStringLiteral("Die Verzeichnisstruktur für das Projekt ") + name +
                                  QStringLiteral(" ist nicht mehr gültig!") + kLineBreak +
                                  QStringLiteral("Das Verzeichnis für Zeichnungen (") + drawings +
                                  QStringLiteral(") existiert nicht mehr!") + kLineBreak +
                                  QStringLiteral("Wenn Sie das Projekt löschen wollen, wählen Sie bitte die "
                                                 "Schaltfläche 'Ja', wenn Sie das ") +
                                  QStringLiteral("Projekt trotzdem in der Liste sehen wollen, wählen Sie bitte die "
                                                 "Schaltflächen 'Nein'"))
                        .Show();
                // The box's own loop runs events: the window or its table may be gone now.
                if (!self) return;
                if (!oProjekte_ || !oProjekte_->Used()) break;
                // A call during the box may have moved the table; the row asked about is found
                // again by its number, and a project open in a window here is not deleted under it.
                const bool onIt = t.GoTo(asked.recno) && !t.EoF() && !t.Deleted() &&
                                  static_cast<qint64>(t.FieldGet(QStringLiteral("P_NR")).numberValue()) == asked.number;
                if (!onIt) continue;  // gone meanwhile: nothing to delete, nothing to show
                if (answer == IDYES && projectOpenHere(shell_, name, asked.number)) {
                    // Kept and shown, as after No.
                    refuseOpenProject(this);
                    if (!self) return;
                    if (!oProjekte_ || !oProjekte_->Used() || !t.GoTo(asked.recno)) break;
                } else if (answer == IDYES) {
                    if (deleteProjectRow(this, t, name)) continue;
                    // Not deleted, and told: kept and shown, as after No.
                    if (!self) return;
                    if (!oProjekte_ || !oProjekte_->Used() || !t.GoTo(asked.recno)) break;
                }
            }
            const QString recno = QString::number(t.RecNo());
            QString projectItem = QStringLiteral("P_") + numberText(t.FieldGet(QStringLiteral("P_NR")).numberValue());
            // A register from before the number check may hold two projects of one number (a lost
            // counter gave it twice): the second is a project all the same and gets an item too.
            if (tree->GetItem(projectItem)) projectItem += u'_' + recno;
            if (!tree->AddItem(QStringLiteral("PROJEKT"), projectItem, name, name, 2, 1)) continue;
            for (const Category& c : kCategories)
                tree->AddItem(projectItem, QLatin1String(c.namePrefix) + recno, QLatin1String(c.caption), name, c.image,
                              c.image - 1);
            ++added;
        }
    }
    tree->Expand(QStringLiteral("PROJEKT"));
    if (added == 0)
        setMenuItems({QStringLiteral("PROJEKTOEFFNEN"), QStringLiteral("PROJEKTLOESCHEN"),
                      QStringLiteral("EXPORTCURRENTPROJECT"), QStringLiteral("EXPORTALLPROJECTS")},
                     false);
    rebuilding_ = false;
}

void PROJEKTEXPLORER::rebuildTreeKeepingSelection() {
    const QString selected = TreeView::ItemName(oDCPROJTREEVIEW->SelectedItem());
    QPointer<PROJEKTEXPLORER> self(this);
    BUILDTREEVIEWITEMS();
    // The question box of the rebuild runs events: the window may be gone; and a rebuild that
    // was running already keeps its own course.
    if (!self || rebuilding_) return;
    keepingSelection_ = true;
    if (selected.isEmpty() || !oDCPROJTREEVIEW->SelectItem(selected))
        oDCPROJTREEVIEW->SelectItem(QStringLiteral("PROJEKT"));
    QTreeWidgetItem* now = oDCPROJTREEVIEW->SelectedItem();
    if (now && now->parent()) oDCPROJTREEVIEW->expandItem(now->parent());
    keepingSelection_ = false;
    // The commands act on the project the tree shows chosen, found by its number: renamed, it
    // is the same item under its new name; gone, nothing is chosen.
    if (isProjectItem(now)) {
        seekProject(now);
        return;
    }
    if (isCategoryItem(now)) {
        seekProject(now->parent());
        return;
    }
    // The root chosen: the current project stays current under its name of now, or goes with its row.
    if (cProjektNr_ <= 0) return;
    const QTreeWidgetItem* root = oDCPROJTREEVIEW->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (isProjectItem(root->child(i)) && numberOfItem(root->child(i)) == cProjektNr_) {
            seekProject(root->child(i));
            return;
        }
    cProjekt_.clear();
    cProjektNr_ = 0;
    setMenuItems(
        {QStringLiteral("PROJEKTOEFFNEN"), QStringLiteral("PROJEKTLOESCHEN"), QStringLiteral("EXPORTCURRENTPROJECT")},
        false);
}

void PROJEKTEXPLORER::setMenuItems(const QStringList& names, bool enabled) {
    for (const QString& n : names) {
        const int id = MenuGetID(*menu_, n);
        if (id <= 0) continue;
        if (enabled)
            menu_->EnableItem(id);
        else
            menu_->DisableItem(id);
    }
}

void PROJEKTEXPLORER::BUILDLISTVIEWCOLUMNS() {
    PROJLISTVIEW* list = oDCPROJLISTVIEW;
    const int charWidth = Units().rect(0, 0, 4, 8).width();
    list->AddColumn(QStringLiteral("P_NAME"), QStringLiteral("Name"), 25 * charWidth);
    list->AddColumn(QStringLiteral("Groesse"), QStringLiteral("Größe"), 10 * charWidth);
    list->AddColumn(QStringLiteral("Datum"), QStringLiteral("Geändert am"), 10 * charWidth);
    list->AddColumn(QStringLiteral("Uhrzeit"), QStringLiteral("Geändert um"), 10 * charWidth);
    list->AddColumn(QStringLiteral("Dummy"), QString(), 1 * charWidth);
    for (int column : {2, 3, 4}) list->headerItem()->setTextAlignment(column - 1, Qt::AlignRight | Qt::AlignVCenter);
    list->SaveCaption();
}

void PROJEKTEXPLORER::DELETELISTVIEWITEMS() { oDCPROJLISTVIEW->clear(); }

void PROJEKTEXPLORER::BUILDLISTVIEWITEMS(ListMode mode, const QString& category) {
    PROJLISTVIEW* list = oDCPROJLISTVIEW;
    const int charWidth = Units().rect(0, 0, 4, 8).width();
    const int sizeColumn = list->ColumnIndex(QStringLiteral("Groesse"));
    DELETELISTVIEWITEMS();
    list->RestoreCaption();
    const QList<QIcon> images =
        icons({"ICOZEICHNUNG", "ICORASTER", "ICOTEXTE", "ICOTABELLEN", "ICOSACHDAT", "ICOMM", "ICOPROJEKTCLOSED"});
    const auto addRow = [&](const QString& name, const QVariant& size, const QDate& date, const QString& time,
                            int image) {
        auto* row = new ListViewItem;
        list->AddItem(row);
        row->SetValue(list, QStringLiteral("P_NAME"), name);
        row->SetValue(list, QStringLiteral("Groesse"), size, size.isValid() ? size.toString() : QString());
        row->SetValue(list, QStringLiteral("Datum"), date.isValid() ? QVariant(date) : QVariant(),
                      date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        row->SetValue(list, QStringLiteral("Uhrzeit"), time);
        for (int column : {2, 3, 4}) row->setTextAlignment(column - 1, Qt::AlignRight | Qt::AlignVCenter);
        if (image >= 1 && image <= images.size()) row->setIcon(0, images.at(image - 1));
        return row;
    };
    oDCLISTLABEL->setText(oDCPROJTREEVIEW->SelectedItem() ? oDCPROJTREEVIEW->SelectedItem()->text(0) : QString());
    if (!oProjekte_ || !oProjekte_->Used()) return;
    PM_DB& t = *oProjekte_;
    switch (mode) {
    case ListMode::Root: {
        const std::uint32_t at = t.RecNo();
        for (RecordWalk walk(t, RecordWalk::FromTop); walk.more(); walk.next()) {
            if (t.Deleted() || !ISDIR(t.FieldGetTrim(QStringLiteral("Z_PFAD")))) continue;
            // The name as stored: leading blanks belong to it, the field's padding does not.
            QString name = t.FieldGet(QStringLiteral("P_NAME")).textValue();
            name = platform::xbase::Trim(name);
            addRow(name, QVariant(), t.FieldGet(QStringLiteral("LASTWRITE")).dateValue(),
                   t.FieldGetTrim(QStringLiteral("LASTTIME")), 7)
                ->setData(0, kItemNumberRole, static_cast<qlonglong>(t.FieldGet(QStringLiteral("P_NR")).numberValue()));
            list->setColumnWidth(sizeColumn - 1, 0);
        }
        t.GoTo(at);
        break;
    }
    case ListMode::Projekt: list->setColumnWidth(sizeColumn - 1, 20 * charWidth); break;
    case ListMode::SubItem: {
        const Category* c = categoryOfCaption(category);
        if (!c) break;
        const QString mask = c->mask
                                 ? QString::fromLatin1(c->mask)
                                 : RegistryReadString(QStringLiteral("CU"), kFileTypeKey, QLatin1String(c->caption));
        // A project deleted elsewhere since the last rebuild leaves the table at its end, with
        // an empty directory field: the mask alone would list the data directory's files.
        if (t.EoF()) break;
        const QString pattern = t.FieldGetTrim(QString::fromLatin1(c->field)) + mask;
        for (const MyDirEntry& f : MyDir(pattern)) {
            addRow(f.name, QVariant::fromValue<qlonglong>(f.size), f.date, f.time, c->listImage);
            list->setColumnWidth(sizeColumn - 1, 20 * charWidth);
        }
        break;
    }
    }
}

void PROJEKTEXPLORER::AUTOSIZE() { oDCPROJLISTVIEW->AutoSize(); }

void PROJEKTEXPLORER::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
    if (isProjectItem(item)) {
        seekProject(item);
        DELETELISTVIEWITEMS();
        BUILDLISTVIEWITEMS(ListMode::Projekt);
    } else if (isRootItem(item)) {
        BUILDLISTVIEWITEMS(ListMode::Root);
    } else if (isCategoryItem(item)) {
        seekProject(item->parent());
        BUILDLISTVIEWITEMS(ListMode::SubItem, item->text(0));
    }
    AUTOSIZE();
}

void PROJEKTEXPLORER::TREEVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* item) {
    const QStringList acting{QStringLiteral("PROJEKTOEFFNEN"), QStringLiteral("PROJEKTLOESCHEN"),
                             QStringLiteral("EXPORTCURRENTPROJECT")};
    if (isProjectItem(item)) {
        seekProject(item);
        DELETELISTVIEWITEMS();
        BUILDLISTVIEWITEMS(ListMode::Projekt);
    } else if (isRootItem(item)) {
        BUILDLISTVIEWITEMS(ListMode::Root);
        cProjekt_.clear();
        cProjektNr_ = 0;
        setMenuItems(acting, false);
    } else if (isCategoryItem(item)) {
        seekProject(item->parent());
        BUILDLISTVIEWITEMS(ListMode::SubItem, item->text(0));
        setMenuItems(acting, true);
    }
}

void PROJEKTEXPLORER::TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) {
    if (!item) return;
    // The category items alone open a page; a project named like a part of a category
    // caption is a project all the same.
    if (isCategoryItem(item) && kCategoryCaptions.contains(item->text(0))) PROJEKTOEFFNEN(pageOfCaption(item->text(0)));
}

void PROJEKTEXPLORER::LISTVIEWMOUSEBUTTONDOWN(ListViewItem* item) {
    if (!oProjekte_) return;
    const std::uint32_t at = oProjekte_->RecNo();
    if (!item) return;
    const QVariant number = item->data(0, kItemNumberRole);
    if (number.isValid() && findProject(*oProjekte_, item->text(0), number.toLongLong())) {
        const QString name =
            QStringLiteral("P_") + numberText(oProjekte_->FieldGet(QStringLiteral("P_NR")).numberValue());
        oDCPROJTREEVIEW->SelectItem(name);
        oDCPROJTREEVIEW->Expand(name);
    } else {
        oProjekte_->GoTo(at);
    }
}

void PROJEKTEXPLORER::LISTVIEWMOUSEBUTTONDOUBLECLICK(ListViewItem* item) {
    QTreeWidgetItem* selected = oDCPROJTREEVIEW->SelectedItem();
    if (!selected) return;
    const QString file = item ? item->text(0) : QString();
    if (isCategoryItem(selected) && kCategoryCaptions.contains(selected->text(0)))
        PROJEKTOEFFNEN(pageOfCaption(selected->text(0)), file);
    else
        PROJEKTOEFFNEN();
}

void PROJEKTEXPLORER::ListViewColumnClick(ListView* view, const QString& columnName) {
    // The data window sorts by the column with the list's style of the moment, toggles the
    // style and marks the column.
    PROJEKTEXPLORER_Gen::ListViewColumnClick(view, columnName);
}

void PROJEKTEXPLORER::MOUSEDRAG(const QPoint& treePos, bool dragging) {
    QTreeWidgetItem* item = oDCPROJTREEVIEW->itemAt(treePos);
    if (item && dragging) oDCPROJTREEVIEW->SetDropTarget(item);
}

void PROJEKTEXPLORER::DISPATCH() {
    // A tick that comes while a rebuild or one of our commands runs leaves the flag for later.
    if (!shell_ || !shell_->PROJEKTCHANGED() || rebuilding_ || busy_ > 0) return;
    if (oProjekte_) oProjekte_->Close();
    OPENSERVER();
    QPointer<PROJEKTEXPLORER> self(this);
    rebuildTreeKeepingSelection();
    // The list follows the tree at once: the projects another window added or deleted show in it
    // (or the kept category's files), not only after the next click.
    if (self && !rebuilding_) TREEVIEWSELECTIONCHANGED(oDCPROJTREEVIEW->SelectedItem());
    if (self && shell_) shell_->setPROJEKTCHANGED(false);
}

void PROJEKTEXPLORER::runMenuCommand(const QString& name) {
    const QString upper = name.toUpper();
    if (upper == QLatin1String("PROJEKTOEFFNEN"))
        PROJEKTOEFFNEN();
    else if (upper == QLatin1String("PROJEKTLOESCHEN"))
        PROJEKTLOESCHEN();
    else if (upper == QLatin1String("EXPORTALLPROJECTS"))
        EXPORTALLPROJECTS();
    else if (upper == QLatin1String("EXPORTCURRENTPROJECT"))
        EXPORTCURRENTPROJECT();
    else if (upper == QLatin1String("IMPORTPROJECTS"))
        IMPORTPROJECTS();
    else if (shell_)
        shell_->MENUCOMMAND(name);  // not ours: the owner's, as DATEIPROJEKTNEU
}

void PROJEKTEXPLORER::PROJEKTOEFFNEN(const QString& page, const QString& file) {
    if (cProjekt_.isEmpty() || !shell_) return;
    shell_->DATEIPROJEKTBEARBEITEN(cProjekt_, page, file, cProjektNr_);
}

void PROJEKTEXPLORER::PROJEKTLOESCHEN() {
    // The name as the tree shows it: leading blanks belong to it ("  Weiher" is not "Weiher").
    const QString name = cProjekt_;
    const qint64 number = cProjektNr_;
    if (name.trimmed().isEmpty() || !shell_) return;
    Busy busy(*this);
    QPointer<PROJEKTEXPLORER> self(this);
    const QString caption = QStringLiteral("Projekt löschen");
    // By its name or, for a window renamed since it opened, by its number.
    if (projectOpenHere(shell_, name, number)) {
        refuseOpenProject(this);
        return;
    }
    const int answer = MYWARNING(this, caption,
                                 QStringLiteral("Wollen Sie das Projekt ") + name + QStringLiteral(" ") +
                                     QStringLiteral("wirklich löschen?"))
                           .Show();
    if (!self || answer != IDYES) return;
    // The question's loop may have let a window open the project meanwhile.
    if (projectOpenHere(shell_, name, number)) {
        refuseOpenProject(this);
        return;
    }
    // The project asked about, wherever a call during the question moved the selection; deleted
    // elsewhere since the tree was built: no other record of the name is touched, and the user
    // learns why nothing was deleted.
    if (!oProjekte_ || !findProject(*oProjekte_, name, number)) {
        ModalSeam::instance().messageBox(this, caption,
                                         QStringLiteral("Das Projekt %1 steht nicht im Projektregister.").arg(name),
                                         MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!deleteProjectRow(this, *oProjekte_, name)) {
        // Told; the buffer shows the row as it is stored again.
        if (self && oProjekte_) oProjekte_->Refresh();
        return;
    }
    if (!self) return;
    rebuildTreeKeepingSelection();
}

void PROJEKTEXPLORER::EXPORTALLPROJECTS() { exportProjects(true); }
void PROJEKTEXPLORER::EXPORTCURRENTPROJECT() { exportProjects(false); }

void PROJEKTEXPLORER::exportProjects(bool all) {
    Busy busy(*this);
    std::vector<FileFilter> filters{{QStringLiteral("Projekt-Export-Datei"), QStringLiteral("*.PED")}};
    if (all) filters.push_back({QStringLiteral("Projekt-Export-Datei (Format 2000i)"), QStringLiteral("*.PED")});
    const QString savedDir = platform::fs::currentDirectory();
    const QString dataDir = dataDirectory();
    const auto table = platform::fs::nativePath(dataDir + QStringLiteral("PROJEKTE.DBF"));
    const QFileInfo tableInfo(table.ok() ? *table : QString());
    ModalSeam& seam = ModalSeam::instance();
    ExportTargetChoice choice;
    choice.owner = this;
    choice.dialogCaption = choice.questionCaption = choice.spaceCaption = kExportCaption;
    choice.proposedName = QStringLiteral("KV_PROJEKTE.PED");
    choice.filters = filters;
    choice.neededBytes = tableInfo.size();
    choice.sourceExists = [&tableInfo] { return tableInfo.isFile(); };
    choice.withSuffix = [](const QString& chosen) {
        return chosen.endsWith(QLatin1String(".PED")) ? chosen : chosen + QStringLiteral(".PED");
    };
    // A table copy writes its memo beside it: a memo of that name (another table's, say) is
    // replaced only after the same question.
    choice.existingFile = [all](const QString& file, int fileType) {
        const auto target = platform::fs::nativePath(file);
        if (target.ok() && QFileInfo::exists(*target)) return file;
        if (!(all && fileType == 1)) {
            const auto memo = platform::fs::nativePath(memoFileOf(file));
            if (memo.ok() && QFileInfo::exists(*memo)) return memoFileOf(file);
        }
        return QString();
    };
    // A live table's file (the register's, a project's) is no target: refused before the replace
    // question, so that the user chooses again rather than agrees to what is then refused.
    choice.refusal = [&dataDir, all](const QString& file, int fileType) {
        return checkProjectExportTarget(dataDir, file, !(all && fileType == 1));
    };
    // The dialogs' loops may serve a call that closes the explorer: nothing is written then.
    const QPointer<PROJEKTEXPLORER> self(this);
    const ExportTarget target = chooseExportTarget(choice);
    if (!self) {
        (void)platform::fs::setCurrentDirectory(savedDir);
        return;
    }
    const QString f = target.file;
    const int fileType = target.filterIndex;
    const bool replaceAgreed = target.replaceAgreed;
    if (!f.isEmpty()) {
        ProgressWindow progress(this, kExportCaption, kExportCaption);
        progress.open();
        // A failed export says why; what it began is gone again (the writers leave nothing).
        const auto failed = [&](const platform::Status& st) {
            progress.close();
            seam.messageBox(
                self.data(), kExportCaption,
                QStringLiteral("Ich kann die Projektinformationen nicht exportieren!") + kLineBreak + st.message(),
                MB_OK | MB_ICONEXCLAMATION);
        };
        if (all && fileType == 1) {
            if (const platform::Status st = exportRegisterArchive(dataDir, f, progress.reporter()); st.ok()) {
                progress.close();
                seam.messageBox(self.data(), kExportCaption,
                                QStringLiteral("Ich habe die Projektinformationen in die Datei ") + f +
                                    QStringLiteral(" exportiert."),
                                MB_OK | MB_ICONEXCLAMATION);
            } else {
                failed(st);
            }
        } else {
            PM_DB projects;
            const bool found = all || (!cProjekt_.isEmpty() && findProject(projects, cProjekt_, cProjektNr_));
            const platform::Status st =
                found ? exportTableCopy(projects, f, !all, progress.reporter(), replaceAgreed)
                      : platform::Status::failure(
                            QStringLiteral("Das Projekt %1 steht nicht im Projektregister.").arg(cProjekt_));
            if (st.ok()) {
                progress.close();
                seam.messageBox(self.data(), kExportCaption,
                                QStringLiteral("Ich habe die Datei ") + f + QStringLiteral(" erstellt.") + kLineBreak +
                                    QStringLiteral("Bitte beachten Sie, dass Sie bei der Weitergabe Ihrer ") +
                                    kLineBreak +
                                    QStringLiteral("Projektinformationen folgende Dateien berücksichtigen müssen:") +
                                    kLineBreak + kLineBreak + f + QStringLiteral(" und ") + kLineBreak + memoFileOf(f),
                                MB_OK | MB_ICONEXCLAMATION);
            } else {
                failed(st);
            }
        }
    }
    // Back to the directory that was current a moment ago: it fails only when that has just been removed.
    (void)platform::fs::setCurrentDirectory(savedDir);
}

void PROJEKTEXPLORER::IMPORTPROJECTS() {
    Busy busy(*this);
    QPointer<PROJEKTEXPLORER> self(this);
    ModalSeam& seam = ModalSeam::instance();
    const QString savedDir = platform::fs::currentDirectory();
    const FileDialogResult chosen = seam.openFile(this, kImportCaption, QStringLiteral("*.PED"),
                                                  {{QStringLiteral("Projekt-Export-Datei"), QStringLiteral("*.PED")},
                                                   {QStringLiteral("dBase-Datei"), QStringLiteral("*.DBF")}},
                                                  1);
    // The dialog's loop may serve a call that closes the explorer: nothing is imported then.
    QString f = self && chosen.accepted && !chosen.files.isEmpty() ? chosen.files.first() : QString();
    if (!f.isEmpty()) {
        if (f.size() < 4 || f.at(f.size() - 4) != u'.') f += QStringLiteral(".PED");
        ProgressWindow progress(this, kImportCaption, QStringLiteral("Projektinformationen "));
        PM_DB projects;
        const ImportResult result = importProjects(
            projects, f,
            [&](const QString& n, const QString& held, const QString& incoming) {
                // A box's loop may close the explorer: the next box then has no owner.
                return seam.messageBox(
                           self.data(), kImportCaption,
                           QStringLiteral("Das Projekt ") + n +
                               QStringLiteral(" ist bereits in Ihrer Projektliste enthalten. ") + kLineBreak +
                               QStringLiteral("(Zeichnungsverzeichnis: ") + held + QStringLiteral(")") + kLineBreak +
                               QStringLiteral("Soll ich die neuen Einstellungen zusätzlich importieren?") + kLineBreak +
                               QStringLiteral("(Zeichnungsverzeichnis: ") + incoming + QStringLiteral(") "),
                           MB_YESNO | MB_ICONQUESTION) == IDYES;
            },
            progress.reporter());
        progress.close();
        if (!result.takenBack.isEmpty())
            seam.messageBox(self.data(), kImportCaption, result.takenBack, MB_OK | MB_ICONEXCLAMATION);
        if (const QString refused = refusedNamesText(result.outcome); !refused.isEmpty())
            seam.messageBox(self.data(), kImportCaption, refused, MB_OK | MB_ICONEXCLAMATION);
        if (!result.ok()) seam.messageBox(self.data(), kImportCaption, result.message, MB_OK | MB_ICONEXCLAMATION);
    }
    // Back to the directory that was current a moment ago: it fails only when that has just been removed.
    (void)platform::fs::setCurrentDirectory(savedDir);
    if (!self) return;
    // The import may have changed the table's index: the tree needs the name order again.
    if (oProjekte_) oProjekte_->Close();
    OPENSERVER();
    rebuildTreeKeepingSelection();
}

void PROJEKTEXPLORER::Closing() {
    timer_->stop();
    if (oProjekte_) oProjekte_->Close();
    oProjekte_.reset();
    if (shell_ && MYSHELLWINDOW::instance() == shell_) shell_->setNPROJEKTLADEN(0);
    PROJEKTEXPLORER_Gen::Closing();
}

}  // namespace marovelion
