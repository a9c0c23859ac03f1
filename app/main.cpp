// The program entry of Marovelion: the desktop application and the automation server
// "Marovelion2000.Application" in one process.
//
// The same entry, built with KORVALIN_TEST_VARIANT, makes the test variant of the program that
// the process tests drive: it answers its message boxes from a script file and carries the
// shell probe (app/testing). The installed program has neither.
#include "app/core/application/application.h"
#include "app/core/help/program_help.h"
#include "app/subsystems.h"
#include "platform/gui/qt_translations.h"

#ifdef KORVALIN_TEST_VARIANT
#include "app/testing/modal_test_hook.h"
#include "app/testing/shell_test_probe.h"
#endif

#include <QApplication>

using namespace marovelion;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program lives as long as its application object, not as long as its windows.
    app.setQuitOnLastWindowClosed(false);
    // Qt's own texts (buttons, pickers, the print dialog) in German like the rest; English ones
    // are no reason to stop.
    if (const platform::Status german = platform::gui::loadQtTranslations(); !german.ok())
        qWarning("%s", qPrintable(german.message()));
    InstallHelpKey();
    registerSubsystems();
#ifdef KORVALIN_TEST_VARIANT
    std::unique_ptr<ModalTestHook> hook = ModalTestHook::fromEnvironment();
#endif
    {
        MRV2000 application;
#ifdef KORVALIN_TEST_VARIANT
        if (hook) application.setAfterCallHook([&hook] { hook->flush(); });
        AddShellTestProbe(application);
#endif
        if (!application.registrationExit()) application.START();
        if (application.comComponent()) application.comComponent()->shutdown();
    }
    return 0;
}
