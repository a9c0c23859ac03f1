/*
 * Runs the application object and its shell inside a test and sends them calls through the
 * automation dispatch, as a client would. start() must come first, since the calls and
 * nameGivenBack() use the objects it makes. A closure from serving() runs a conflicting call
 * inside an open box and marks it served. quit() leaves a flag that finish() reads to decide
 * whether an event loop has to be run to its end.
 */
#include "app/core/testing/nested_call_harness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace marovelion::testing {

using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;

void NestedCallHarness::start(const QString& programPath) {
    app_ = std::make_unique<MRV2000>(QStringList{QStringLiteral("Marovelion")}, programPath);
    shell_ = new MYSHELLWINDOW(app_.get());
    app_->setApplicationWindow(shell_);
}

void NestedCallHarness::finish() {
    // The shell goes with the application object, so the plain pointer is cleared after it. No
    // loop runs here, so deletions put off with deleteLater() must be delivered by hand.
    app_.reset();
    shell_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (quit_) {
        // QUIT told every event loop to end; a loop run to its end lets the next case run loops
        // of its own.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

platform::Result<Variant> NestedCallHarness::call(platform::com::AutomationObject& target, const QString& member,
                                                  const VariantList& args) {
    return target.dispatch(member, CallKind::Method, args);
}

Variant NestedCallHarness::dispatch(platform::com::AutomationObject& target, const QString& member,
                                    const VariantList& args) {
    platform::Result<Variant> r = call(target, member, args);
    // A failure is recorded without ending the test, and the caller gets an empty Variant.
    EXPECT_TRUE(r.ok()) << qPrintable(member) << ": " << qPrintable(r.message());
    return r.ok() ? r.value() : Variant();
}

Variant NestedCallHarness::dispatch(const QString& member, const VariantList& args, bool onShell) {
    // The cast gives both branches of the conditional one type, AutomationObject&.
    return dispatch(onShell ? *shell_->Automation() : static_cast<platform::com::AutomationObject&>(*app_), member,
                    args);
}

std::function<void()> NestedCallHarness::serving(std::function<void()> conflict) {
    // The closure keeps a pointer to the harness, which must outlive the box. The mark is set
    // after the conflict returns and is not reset by later calls.
    return [this, conflict = std::move(conflict)] {
        conflict();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        served_ = true;
    };
}

void NestedCallHarness::quit() {
    // Set before the call, so quitting() already answers true for code that runs during QUIT.
    quit_ = true;
    dispatch(QStringLiteral("QUIT"));
}

bool NestedCallHarness::nameGivenBack() const {
    return !app_->comComponent()->ownsName(QStringLiteral("Marovelion2000.Application"));
}

}  // namespace marovelion::testing
