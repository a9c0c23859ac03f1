// Calls that arrive while a member of Marovelion's automation shows a box.
//
// A box runs a nested event loop, and that loop serves the calls of other clients. The harness
// holds the application object and its shell, as the program's start makes them, calls a member
// as a client calls it, and serves a conflicting call from inside the member's box: a test hands
// the conflict to serving() and queues what that gives as the answer's callback (of a message box
// or of a dialog). After the call, served() tells whether the box was shown at all.
//
// QUIT is one of the conflicts: quit() sends it as a client does. It ends every event loop, the
// box's too, and gives the program's bus name back; finish() then runs one loop to its end, so
// that the next case of the same process can run loops of its own.
//
// start() registers nothing: the test registers the subsystems it calls first, then starts.
// finish() ends the program as its loop's end does: the application object takes the shell and
// its windows with it.
#pragma once

#include "app/core/application/application.h"
#include "app/core/shell/shell_window.h"
#include "platform/com/automation_object.h"

#include <QString>

#include <functional>
#include <memory>

namespace marovelion::testing {

class NestedCallHarness {
public:
    // The application object of the program file `programPath` (Windows form) and its shell.
    void start(const QString& programPath);
    void finish();

    // The member called on an automation object a client holds (a project window's).
    platform::Result<platform::com::Variant> call(platform::com::AutomationObject& target, const QString& member,
                                                  const platform::com::VariantList& args = {});
    // The same, the call expected to succeed.
    platform::com::Variant dispatch(platform::com::AutomationObject& target, const QString& member,
                                    const platform::com::VariantList& args = {});
    // On the application object, or on the shell (APPLICATIONWINDOW).
    platform::com::Variant dispatch(const QString& member, const platform::com::VariantList& args = {},
                                    bool onShell = false);

    // What a box's answer runs while the box is open: the conflict, then what the box's loop does
    // with what was left for it (windows closed meanwhile are deleted).
    std::function<void()> serving(std::function<void()> conflict);
    bool served() const { return served_; }

    // QUIT as another client sends it.
    void quit();
    bool quitting() const { return quit_; }
    // The program gave its bus name back (after QUIT).
    bool nameGivenBack() const;

    MRV2000& app() const { return *app_; }
    MYSHELLWINDOW& shell() const { return *shell_; }

private:
    std::unique_ptr<MRV2000> app_;
    MYSHELLWINDOW* shell_ = nullptr;
    bool served_ = false;
    bool quit_ = false;
};

}  // namespace marovelion::testing
