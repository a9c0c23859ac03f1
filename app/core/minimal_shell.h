// The application window as automation clients and the application object see it, until the
// real shell window takes its place.
//
// A hidden top-level window with the shell's caption, and the shell members the application
// object calls by name: the active project (AKTIVESPROJEKT, read and write), the law texts
// (SHOWGESETZE), the about window (SHOWINFO) and the object catalogue
// (EXTRASOBJEKTVERWALTUNG). None of the windows behind the last three exists in this program
// yet; each call is written to the program log with "nicht verfügbar" and kept in the list
// PENDINGCOMMANDS (one text per call: the member and its arguments joined by blanks), so that
// a caller can see what was asked. Closing the window asks the owner to quit.
#pragma once

#include "platform/com/automation_object.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class MinimalShell : public platform::com::AutomationObject {
    Q_OBJECT
public:
    // onClose runs when the user closes the window (the owner's QUIT).
    explicit MinimalShell(std::function<void()> onClose, QObject* parent = nullptr);
    ~MinimalShell() override;

    QWidget* window() const;
    const QString& activeProject() const { return activeProject_; }
    void setActiveProject(const QString& project) { activeProject_ = project; }
    const QStringList& pendingCommands() const { return pending_; }

private:
    platform::Result<platform::com::Variant> notYetAvailable(platform::com::CallContext& call);

    QString activeProject_;
    QStringList pending_;
    std::unique_ptr<QWidget> window_;
};
