// The program entry of Marovelion: the desktop application and the automation server
// "Marovelion2000.Application" in one process.
#include "app/core/application.h"

#ifdef KORVALIN_TEST_HOOKS
#include "app/core/modal_test_hook.h"
#include "app/core/shell_test_probe.h"
#endif

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program lives as long as its application object, not as long as its windows.
    app.setQuitOnLastWindowClosed(false);
#ifdef KORVALIN_TEST_HOOKS
    std::unique_ptr<ModalTestHook> hook = ModalTestHook::fromEnvironment();
#endif
    {
        MRV2000 application;
#ifdef KORVALIN_TEST_HOOKS
        if (hook)
            application.setAfterCallHook([&hook] { hook->flush(); });
        AddShellTestProbe(application);
#endif
        if (!application.registrationExit())
            application.START();
        if (application.comComponent())
            application.comComponent()->shutdown();
    }
    return 0;
}
