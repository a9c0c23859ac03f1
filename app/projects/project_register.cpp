#include "app/projects/project_register.h"

#include "app/projects/projects.h"
#include "app/projects/wdta_projekt_neu.h"

#include "app/core/shell/my_warning.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "app/core/startup/startup.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace marovelion {

namespace {

void fillList(QListWidget* list) {
    list->clear();
    list->addItems(ProjectNames());
    if (list->count() > 0)
        list->setCurrentRow(0);
}

}  // namespace

// --- Explorer ----------------------------------------------------------------------------

PROJEKTEXPLORER::PROJEKTEXPLORER(MYSHELLWINDOW* shell)
    : MyDataWindow(shell, QStringLiteral("PROJEKTEXPLORER")), shell_(shell) {
    setWindowTitle(QStringLiteral("Projektexplorer"));
    setLayoutSize(200, 180);
    list_ = place(new QListWidget(Surface()), 101, QStringLiteral("LVPROJEKTE"), 4, 4, 192, 150);
    auto* open = place(new QPushButton(QStringLiteral("Ö&ffnen"), Surface()), 102, QStringLiteral("PBOEFFNEN"), 142, 160, 54, 14);
    connect(open, &QPushButton::clicked, this, &PROJEKTEXPLORER::OpenSelected);
    connect(list_, &QListWidget::itemDoubleClicked, this, &PROJEKTEXPLORER::OpenSelected);
    fillList(list_);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("1"));
    connect(timer_, &QTimer::timeout, this, [this] {
        if (shell_ && shell_->PROJEKTCHANGED()) {
            Rebuild();
            shell_->setPROJEKTCHANGED(false);
        }
    });
    timer_->start(1000);
}

void PROJEKTEXPLORER::Rebuild() { fillList(list_); }

void PROJEKTEXPLORER::OpenSelected() {
    if (QListWidgetItem* item = list_->currentItem())
        shell_->DATEIPROJEKTBEARBEITEN(item->text(), QStringLiteral("TAB_INFO"), QString());
}

void PROJEKTEXPLORER::Closing() {
    timer_->stop();
    if (shell_ && MYSHELLWINDOW::instance() == shell_)
        shell_->setNPROJEKTLADEN(0);
    MyDataWindow::Closing();
}

// --- Registration ------------------------------------------------------------------------

namespace {

// Runs a project list dialog to its end; one that ended already (an empty register) is not
// shown. The shell takes the window as a modal dialog that has done its work.
QWidget* runListDialog(WDLGPROJEKTLADEN* dlg) {
    if (!dlg->Ended())
        dlg->Show();
    dlg->deleteLater();
    dlg->setProperty("korvalinModalDone", true);
    return dlg;
}

// The new-project wizard, modeless: the command returns at once.
void dateiProjektNeu(MYSHELLWINDOW& shell) {
    auto* wizard = new WDTAPROJEKTNEU(&shell);
    wizard->setWindowTitle(QStringLiteral("Korvalin Marovelion 5 Projekt-Assistent"));
    wizard->Show();
}

}  // namespace

void RegisterProjects() {
    marovelion::SubsystemStartupSteps& steps = marovelion::registeredStartupSteps();
    steps.chkProjektDb = [] { return CHKPROJEKTDB(); };
    steps.chkDbFestsetz = [] { CHKDBFESTSETZ(); };
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("PROJEKTEXPLORER"),
                                       [](MYSHELLWINDOW& shell) -> QWidget* { return new PROJEKTEXPLORER(&shell); });
    MYSHELLWINDOW::DefineCommand(QStringLiteral("DATEIPROJEKTNEU"), dateiProjektNeu);
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("WDLGPROJEKTLOESCHEN"), [](MYSHELLWINDOW& shell) -> QWidget* {
        return runListDialog(new WDLGPROJEKTLOESCHEN(&shell));
    });
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("WDLGPROJEKTLADEN"), [](MYSHELLWINDOW& shell) -> QWidget* {
        return runListDialog(new WDLGPROJEKTLADEN(&shell));
    });
}

}  // namespace marovelion
