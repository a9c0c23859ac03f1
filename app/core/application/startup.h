// The start-up of Marovelion (from the settings to the open project explorer) and the
// shell's close question.
//
// RunStartup runs the stages in their fixed order: language, shell (hidden), welcome
// window, the data checks, the CAD program, the shell's geometry, status bar and run-time
// menu items, the project table check, then the shell shown with the project explorer and
// the optional service-pack check. The steps that belong to other subsystems come in through
// StartupServices, so that a test can watch or replace them.
#pragma once

#include "app/core/startup/startup_steps.h"

#include <QObject>
#include <QString>

#include <functional>

namespace marovelion {

class MYSHELLWINDOW;

// Every step of the start-up: the core's own, and the subsystems' as they were entered.
struct StartupServices : SubsystemStartupSteps {
    std::function<void()> initGlobals;     // INITGLOBALS
    std::function<void()> initRegistry;    // INITREGISTRY with the default file path
    std::function<void()> chkReorg;        // a pending reorganisation
    std::function<void()> acadStart;       // start or attach the CAD program
    std::function<void()> chkForUpdate;    // the service-pack check
    std::function<void()> destroyGlobals;  // DESTROYGLOBALS
    std::function<void()> quit;            // the application object's QUIT
};

// The services as the program has them; `defaultFilePath` is the application's.
StartupServices DefaultStartupServices(const QString& defaultFilePath, std::function<void()> quit);

// Runs the start-up with `application` as the owner of the shell and the welcome window.
// Answers the shell, shown, with the project explorer open; or none when the start ended at
// the project table check, after the welcome window was destroyed, the globals released (the
// log closed) and quit was called.
MYSHELLWINDOW* RunStartup(QObject* application, const StartupServices& services);

// The exit question "Das Programm wird beendet!", asked unless BEENDENOHNEFRAGE is set or the
// setting "Allgemein-Beenden_Bestätigen" is 0. TRUE when the program may end.
bool ShellEndQuestion(MYSHELLWINDOW& shell);

// QUERYCLOSE: the exit question (ShellEndQuestion), the window geometry, the CAD program, the
// release of the globals. TRUE lets the shell close.
bool ShellQueryClose(MYSHELLWINDOW& shell, const StartupServices& services);

}  // namespace marovelion
