// The program entry of KVFSServ, the designation server "KVFSServ.Application".
//
// The same entry, built with KORVALIN_TEST_VARIANT, makes the test variant that the process
// tests drive: it answers its message boxes from a script file (app/testing). The installed
// program carries no such hook.
#include "server/debug_window.h"
#include "server/kvfsserv.h"
#include "server/wexplfstop.h"

#include "platform/gui/qt_translations.h"

#ifdef KORVALIN_TEST_VARIANT
#include "app/testing/modal_test_hook.h"
#include "server/kvfs_test_probe.h"
#endif

#include <QApplication>

#include <memory>

using namespace marovelion;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own texts (buttons, pickers) in German like the rest; English ones are no reason to stop.
    if (const platform::Status german = platform::gui::loadQtTranslations(); !german.ok())
        qWarning("%s", qPrintable(german.message()));
    // The server lives as long as its clients (or its debug window), not as long as the
    // windows a call shows.
    app.setQuitOnLastWindowClosed(false);
    RegisterDesignationPopup();
#ifdef KORVALIN_TEST_VARIANT
    std::unique_ptr<ModalTestHook> hook = ModalTestHook::fromEnvironment();
#endif
    int rc = 0;
    {
        KVFSSERV application;
#ifdef KORVALIN_TEST_VARIANT
        if (hook) application.setAfterCallHook([&hook] { hook->flush(); });
        AddKvfsTestProbe(application);
#endif
        if (!application.registrationExit() && application.resume()) {
            std::unique_ptr<DebugWindow> window;
            if (application.interactive()) window = std::make_unique<DebugWindow>();
            rc = app.exec();
        }
        application.closeWindows();
        if (application.comComponent()) application.comComponent()->shutdown();
    }
#ifdef KORVALIN_TEST_VARIANT
    if (hook) hook->flush();
#endif
    return rc;
}
