#include "app/projects/pm_tab.h"

#include "app/core/common/general_functions.h"
#include "app/core/common/language_texts.h"
#include "app/core/common/program_log.h"
#include "app/core/shell/commands/shell_commands_open.h"
#include "app/core/startup/globals.h"
#include "app/projects/project_files.h"
#include "app/projects/project_window.h"
#include "app/projects/tab_zeichn.h"
#include "lib/my_list_view.h"
#include "lib/registry_functions.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/value_controls.h"
#include "platform/std/my_dir.h"
#include "platform/xbase/functions.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemWatcher>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace marovelion {

using platform::gui::ListViewItem;
using platform::gui::ListViewMode;

PM_TAB::PM_TAB(WDTAPM& window, const QString& languageLibrary)
    : TAB_PROJEKTE_DATEIEN(&window, 0, nullptr, languageLibrary), window_(window) {
    oDCCB_TYP->addItems(GETFILETYPES());
    RBG_ANSICHT(QStringLiteral("1"));
    oDCLV_DATEIEN->SetViewMode(ListViewMode::Icon);
    oCCPB_BEARBEITEN->setEnabled(false);
    startFile_.clear();
    const std::pair<QRadioButton*, const char*> views[] = {
        {oDCRB_GROSS, "RB_GROSS"}, {oDCRB_KLEIN, "RB_KLEIN"}, {oDCRB_LISTE, "RB_LISTE"}, {oDCRB_DETAIL, "RB_DETAIL"}};
    for (const auto& [button, name] : views)
        connect(button, &QRadioButton::clicked, this, [this, n = QString::fromLatin1(name)] { viewButtonClicked(n); });
    oDCLV_DATEIEN->viewport()->installEventFilter(this);
    setAcceptDrops(true);
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            if (isVisible()) CREATELISTVIEWITEMS();
        });
    });
}

PM_TAB::~PM_TAB() = default;

void PM_TAB::TYP(const QString& mask) {
    typ_ = mask;
    if (oDCCB_TYP->findText(mask) < 0) oDCCB_TYP->addItem(mask);
    CB_TYP(mask);
}

void PM_TAB::CREATELISTVIEWCOLUMNS() {
    const int ch = fontMetrics().averageCharWidth();
    oDCLV_DATEIEN->AddColumn(QStringLiteral("NAME"), GETRESSTRING(QStringLiteral("Name"), 61005), 25 * ch);
    oDCLV_DATEIEN->AddColumn(QStringLiteral("GROESSE"), GETRESSTRING(QStringLiteral("Größe"), 61006), 10 * ch);
    oDCLV_DATEIEN->AddColumn(QStringLiteral("DATUM"), GETRESSTRING(QStringLiteral("Geändert am"), 61007), 10 * ch);
    oDCLV_DATEIEN->AddColumn(QStringLiteral("UHRZEIT"), GETRESSTRING(QStringLiteral("Geändert um"), 61008), 10 * ch);
    oDCLV_DATEIEN->AddColumn(QStringLiteral("DUMMY"), QString(), ch);
    for (int c = 1; c <= 3; ++c) oDCLV_DATEIEN->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    oDCLV_DATEIEN->SaveCaption();
}

void PM_TAB::CREATELISTVIEWITEMS() {
    oDCLV_DATEIEN->clear();
    const QIcon icon = iconIndex_ >= 0 && iconIndex_ < images_.size() ? images_[iconIndex_] : QIcon();
    for (const MyDirEntry& e : MyDir(pfad_.trimmed() + typ_.trimmed())) {
        auto* item = new ListViewItem;
        oDCLV_DATEIEN->AddItem(item);
        item->setIcon(0, icon);
        item->SetValue(oDCLV_DATEIEN, QStringLiteral("NAME"), e.name);
        item->SetValue(oDCLV_DATEIEN, QStringLiteral("GROESSE"), qint64(e.size));
        item->SetValue(oDCLV_DATEIEN, QStringLiteral("DATUM"), e.date, platform::xbase::DToC(e.date));
        item->SetValue(oDCLV_DATEIEN, QStringLiteral("UHRZEIT"), e.time);
        for (int c = 1; c <= 3; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    oDCLV_DATEIEN->AutoSize();
    watchDirectory();
}

void PM_TAB::watchDirectory() {
    const auto native = platform::fs::nativePath(pfad_);
    const QString dir = native ? *native : QString();
    if (!watcher_->directories().isEmpty() && watcher_->directories() != QStringList{dir})
        watcher_->removePaths(watcher_->directories());
    if (!dir.isEmpty() && watcher_->directories().isEmpty()) watcher_->addPath(dir);
}

void PM_TAB::VIEWICONS() { RBG_ANSICHT(QStringLiteral("1")), MODIFYVIEW(); }
void PM_TAB::VIEWSMALLICONS() { RBG_ANSICHT(QStringLiteral("2")), MODIFYVIEW(); }
void PM_TAB::VIEWLIST() { RBG_ANSICHT(QStringLiteral("3")), MODIFYVIEW(); }
void PM_TAB::VIEWDETAIL() { RBG_ANSICHT(QStringLiteral("4")), MODIFYVIEW(); }

void PM_TAB::MODIFYVIEW() {
    const QString choice = RBG_ANSICHT();
    if (choice == QLatin1String("1")) oDCLV_DATEIEN->SetViewMode(ListViewMode::Icon);
    else if (choice == QLatin1String("2")) oDCLV_DATEIEN->SetViewMode(ListViewMode::SmallIcon);
    else if (choice == QLatin1String("3")) oDCLV_DATEIEN->SetViewMode(ListViewMode::List);
    else if (choice == QLatin1String("4")) oDCLV_DATEIEN->SetViewMode(ListViewMode::Report);
}

void PM_TAB::viewButtonClicked(const QString& buttonName) {
    if (buttonName == QLatin1String("RB_GROSS")) VIEWICONS();
    else if (buttonName == QLatin1String("RB_KLEIN")) VIEWSMALLICONS();
    else if (buttonName == QLatin1String("RB_LISTE")) VIEWLIST();
    else VIEWDETAIL();
    RegistryWrite(QStringLiteral("CU"), projektmanagerKey(QStringLiteral("Ansicht")), name_, buttonName);
}

void PM_TAB::SHOW() {
    const QString view = RegistryReadString(QStringLiteral("CU"), projektmanagerKey(QStringLiteral("Ansicht")), name_).toUpper();
    if (view == QLatin1String("RB_GROSS")) VIEWICONS();
    else if (view == QLatin1String("RB_KLEIN")) VIEWSMALLICONS();
    else if (view == QLatin1String("RB_LISTE")) VIEWLIST();
    else if (view == QLatin1String("RB_DETAIL")) VIEWDETAIL();
    const QString stored = RegistryReadString(QStringLiteral("CU"), projektmanagerKey(QStringLiteral("Dateityp")), name_);
    TYP(stored.trimmed().isEmpty() ? QStringLiteral("*.*") : stored);
}

void PM_TAB::showEvent(QShowEvent* event) {
    TAB_PROJEKTE_DATEIEN::showEvent(event);
    SHOW();
    CREATELISTVIEWITEMS();
}

void PM_TAB::CB_TYPSelectionChanged() {
    typ_ = CB_TYP();
    RegistryWrite(QStringLiteral("CU"), projektmanagerKey(QStringLiteral("Dateityp")), name_, typ_);
    CREATELISTVIEWITEMS();
}

bool PM_TAB::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched == oDCLV_DATEIEN->viewport())
        pressed(oDCLV_DATEIEN->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
    return TAB_PROJEKTE_DATEIEN::eventFilter(watched, event);
}

void PM_TAB::pressed(QTreeWidgetItem* pressedItem) {
    auto* item = dynamic_cast<ListViewItem*>(pressedItem);
    if (!item) {
        oCCPB_BEARBEITEN->setEnabled(false);
        return;
    }
    hasSelection_ = true;
    selectedName_ = item->GetValue(oDCLV_DATEIEN, QStringLiteral("NAME")).toString();
    oCCPB_BEARBEITEN->setEnabled(true);
}

void PM_TAB::LV_DATEIENDoubleClick() { PB_BEARBEITEN(); }

void PM_TAB::PB_BEARBEITEN() {
    QString name;
    if (!startFile_.isEmpty()) {
        name = startFile_;
        startFile_.clear();
    } else if (hasSelection_) {
        name = selectedName_.trimmed();
    } else {
        return;
    }
    // Only a file of the page's directory is handed on, and only one that is there.
    const platform::Result<QString> file = fileInDirectory(pfad_, name);
    if (!file || !platform::fs::isFile(*file)) return;
    (void)DesktopOpen(spelledPath(pfad_, name.trimmed()), pfad_.trimmed());
}

void PM_TAB::PB_NEU() {
    const QString sample = oDCLV_DATEIEN->ItemCount() > 0
                               ? oDCLV_DATEIEN->Item(0)->GetValue(oDCLV_DATEIEN, QStringLiteral("NAME")).toString().trimmed()
                               : QString();
    QStringList projectDirectories;
    for (const char* field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"})
        projectDirectories << window_.Directory(QString::fromLatin1(field));
    if (!newFileWithAssociatedProgram(pfad_, sample, CB_TYP(), projectDirectories))
        LOGGING(QStringLiteral("Kein Programm für ") + CB_TYP() + QStringLiteral(" gestartet"));
}

void PM_TAB::PB_LOESCHEN() {
    if (!hasSelection_) return;
    const QString file = pfad_.trimmed() + selectedName_;
    const int answer = platform::gui::ModalSeam::instance().messageBox(
        this, QStringLiteral("Datei löschen"),
        QStringLiteral("Wollen Sie die Datei\r\n") + file + QStringLiteral("\r\nwirklich löschen?"),
        platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION | platform::gui::MB_DEFBUTTON2);
    if (answer != platform::gui::IDYES) return;
    if (platform::Status deleted = deleteFileInDirectory(pfad_, selectedName_); !deleted) LOGGING(deleted.message());
    CREATELISTVIEWITEMS();
}

void PM_TAB::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PM_TAB::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << platform::fs::windowsPath(url.toLocalFile());
    event->acceptProposedAction();
    importFiles(this, pfad_, files);
    if (isVisible()) CREATELISTVIEWITEMS();
}

void PM_TAB::Closing() {
    hasSelection_ = false;
    selectedName_.clear();
    TAB_PROJEKTE_DATEIEN::Closing();
}

bool PM_TAB::OwnMember(const QString& upperName) {
    static const std::pair<const char*, void (PM_TAB::*)()> members[] = {
        {"PB_LOESCHEN", &PM_TAB::PB_LOESCHEN}, {"VIEWICONS", &PM_TAB::VIEWICONS},
        {"VIEWSMALLICONS", &PM_TAB::VIEWSMALLICONS}, {"VIEWLIST", &PM_TAB::VIEWLIST}, {"VIEWDETAIL", &PM_TAB::VIEWDETAIL}};
    for (const auto& [name, member] : members)
        if (upperName == QLatin1String(name)) {
            (this->*member)();
            return true;
        }
    return TAB_PROJEKTE_DATEIEN::OwnMember(upperName);
}

}  // namespace marovelion
