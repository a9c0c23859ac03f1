#include "app/projects/pm_tab.h"

#include "app/core/common/desktop_open.h"
#include "app/core/common/general_functions.h"
#include "app/core/common/language_texts.h"
#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "app/projects/project_files.h"
#include "app/projects/project_window.h"
#include "lib/my_list_view.h"
#include "lib/registry_functions.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/value_controls.h"
#include "platform/xbase/functions.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace marovelion {

using platform::gui::ListViewItem;
using platform::gui::ListViewMode;

PM_TAB::PM_TAB(WDTAPM& window, const QString& languageLibrary)
    : TAB_PROJEKTE_DATEIEN(&window, 0, nullptr, languageLibrary), window_(window) {
    oDCCB_TYP->addItems(GETFILETYPES());
    RBG_ANSICHT(QStringLiteral("1"));
    oDCLV_DATEIEN->SetViewMode(ListViewMode::Icon);
    oCCPB_BEARBEITEN->setEnabled(false);
    oDCLV_DATEIEN->viewport()->installEventFilter(this);
    setAcceptDrops(true);
}

PM_TAB::~PM_TAB() = default;

void PM_TAB::TYP(const QString& mask) {
    ProjectListPageBase::TYP(mask);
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
    listFiles({QStringLiteral("NAME"), QStringLiteral("GROESSE"), QStringLiteral("DATUM"), QStringLiteral("UHRZEIT")});
    watchDirectory(PFAD());
}

void PM_TAB::SHOW() {
    restoreView(false);
    const QString stored =
        RegistryReadString(QStringLiteral("CU"), projektmanagerKey(QStringLiteral("Dateityp")), NAME());
    TYP(stored.trimmed().isEmpty() ? QStringLiteral("*.*") : stored);
}

void PM_TAB::showEvent(QShowEvent* event) {
    TAB_PROJEKTE_DATEIEN::showEvent(event);
    SHOW();
    CREATELISTVIEWITEMS();
}

void PM_TAB::CB_TYPSelectionChanged() {
    ProjectListPageBase::TYP(CB_TYP());
    CREATELISTVIEWITEMS();
    writeSetting(QStringLiteral("Dateityp"), NAME(), TYP());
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
    if (!startFile().isEmpty()) {
        name = startFile();
        startFile().clear();
    } else if (hasSelection_) {
        name = selectedName_.trimmed();
    } else {
        return;
    }
    // Only a file of the page's directory is handed on, and only one that is there.
    const platform::Result<QString> file = fileInDirectory(PFAD(), name);
    if (!file || !platform::fs::isFile(*file)) return;
    // As with the Windows shell's open, a file the desktop has no program for opens nothing and says nothing.
    (void)DesktopOpen(spelledPath(PFAD(), name.trimmed()), PFAD().trimmed());
}

void PM_TAB::PB_NEU() {
    const QString sample =
        oDCLV_DATEIEN->ItemCount() > 0
            ? oDCLV_DATEIEN->Item(0)->GetValue(oDCLV_DATEIEN, QStringLiteral("NAME")).toString().trimmed()
            : QString();
    QStringList projectDirectories;
    for (const char* field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"})
        projectDirectories << window_.Directory(QString::fromLatin1(field));
    const platform::Status started = newFileWithAssociatedProgram(PFAD(), sample, CB_TYP(), projectDirectories);
    if (!started) {
        LOGGING(QStringLiteral("Kein Programm für ") + CB_TYP() + QStringLiteral(" gestartet"));
        platform::gui::ModalSeam::instance().messageBox(this, QStringLiteral("Neue Datei erstellen"), started.message(),
                                                        platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
    }
}

void PM_TAB::PB_LOESCHEN() {
    if (!hasSelection_) return;
    const QString file = PFAD().trimmed() + selectedName_;
    // The box's loop may serve a call that closes the window: the page that asked is then gone.
    const QPointer<PM_TAB> self(this);
    const int answer = platform::gui::ModalSeam::instance().messageBox(
        this, QStringLiteral("Datei löschen"),
        QStringLiteral("Wollen Sie die Datei\r\n") + file + QStringLiteral("\r\nwirklich löschen?"),
        platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION | platform::gui::MB_DEFBUTTON2);
    if (!self || answer != platform::gui::IDYES) return;
    if (platform::Status deleted = deleteFileInDirectory(PFAD(), selectedName_); !deleted) LOGGING(deleted.message());
    CREATELISTVIEWITEMS();
}

void PM_TAB::filesDropped(const QStringList& windowsPaths) {
    const QPointer<PM_TAB> self(this);
    importFiles(this, PFAD(), windowsPaths);
    if (self && isVisible()) CREATELISTVIEWITEMS();
}

void PM_TAB::Closing() {
    hasSelection_ = false;
    selectedName_.clear();
    TAB_PROJEKTE_DATEIEN::Closing();
}

bool PM_TAB::OwnMember(const QString& upperName) {
    if (upperName == QLatin1String("PB_LOESCHEN")) {
        PB_LOESCHEN();
        return true;
    }
    return TAB_PROJEKTE_DATEIEN::OwnMember(upperName);
}

}  // namespace marovelion
