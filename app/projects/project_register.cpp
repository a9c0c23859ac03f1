#include "app/projects/project_register.h"

#include "app/projects/projects.h"
#include "app/projects/wdta_projekt_neu.h"

#include "app/core/help/program_help.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/startup_notices.h"
#include "app/core/startup/startup_steps.h"
#include "app/projects/import_journal.h"
#include "app/projects/project_table.h"

namespace marovelion {

// --- Registration ------------------------------------------------------------------------

namespace {

// Runs a project list dialog to its end; one that ended already (an empty register) is not
// shown. The shell takes the window as a modal dialog that has done its work.
QWidget* runListDialog(WDLGPROJEKTLADEN* dlg) {
    if (!dlg->Ended()) dlg->Show();
    dlg->deleteLater();
    dlg->setProperty("korvalinModalDone", true);
    return dlg;
}

// The new-project wizard, modeless: the command returns at once. One wizard is open at a
// time: Ctrl+N or the explorer's "Projekt neu" while it is open brings it to the front, with
// what was entered on its pages, instead of laying a second one over it.
void dateiProjektNeu(MYSHELLWINDOW& shell) {
    for (WDTAPROJEKTNEU* open : shell.findChildren<WDTAPROJEKTNEU*>()) {
        if (open->Ended()) continue;  // finished or cancelled, only waiting to be deleted
        if (open->isMinimized()) open->showNormal();
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* wizard = new WDTAPROJEKTNEU(&shell);
    wizard->setWindowTitle(QStringLiteral("Korvalin Marovelion 5 Projekt-Assistent"));
    wizard->Show();
}

}  // namespace

void RegisterProjects() {
    for (const char* window : {"PROJEKTEXPLORER", "WDTAPROJEKTNEU", "WDLGPROJEKTLADEN"})
        RegisterHelpTopic(QString::fromLatin1(window), {QString(), QStringLiteral("projekte.htm")});
    marovelion::SubsystemStartupSteps& steps = marovelion::registeredStartupSteps();
    steps.chkProjektDb = [] {
        const ProjectRegisterCheck check = checkProjectRegister();
        if (!check.notice.isEmpty()) noteAtStartup(check.notice);
        if (check.present) {
            // An import that a kill or a lost machine stopped is taken back before anyone works
            // with its rows.
            PM_DB projects;
            if (projects.Used()) {
                const platform::Result<QString> takenBack = takeBackUnfinishedImports(projects);
                const QString notice = takenBack.ok() ? *takenBack : takenBack.message();
                if (!notice.isEmpty()) noteAtStartup(notice);
            }
        }
        return check.present;
    };
    steps.chkDbFestsetz = [] {
        if (const QString notice = CHKDBFESTSETZ(); !notice.isEmpty()) noteAtStartup(notice);
    };
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("PROJEKTEXPLORER"),
                                       [](MYSHELLWINDOW& shell) -> QWidget* { return new PROJEKTEXPLORER(&shell); });
    MYSHELLWINDOW::DefineCommands({
        {QStringLiteral("DATEIPROJEKTNEU"),
         {kIdDatei, 20, kIdProjektNeu, QStringLiteral("Projekt &neu\tSTRG+N"), QStringLiteral("Neues Projekt anlegen")},
         true,
         dateiProjektNeu},
        {QStringLiteral("WDLGPROJEKTLOESCHEN"),
         {kIdDatei, 30, kIdProjektLoeschen, QStringLiteral("Projekt &löschen\tSTRG+L"),
          QStringLiteral("Löschen eines Projektes")},
         false,
         {},
         [](MYSHELLWINDOW& shell) -> QWidget* { return runListDialog(new WDLGPROJEKTLOESCHEN(&shell)); }},
    });
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("WDLGPROJEKTLADEN"), [](MYSHELLWINDOW& shell) -> QWidget* {
        return runListDialog(new WDLGPROJEKTLADEN(&shell));
    });
}

}  // namespace marovelion
