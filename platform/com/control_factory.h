// In-process controls: widgets created by ProgID, as embedded controls are on Windows.
//
// A control library announces its control classes at start-up (addControlClass); that alone
// does not make them usable. A control is created only when its ProgID is registered in
// HKEY_CLASSES_ROOT ("<ProgID>\CLSID"); registerControlLibrary() writes those entries for
// every class of a library ("<ProgID>" = description, "<ProgID>\CLSID" = class id,
// "CLSID\{id}" = description, "CLSID\{id}\ProgID", "CLSID\{id}\InprocServer32" = library
// file) and never starts a program. A ProgID that is not registered, or registered but not
// known to this process, fails with the text "embedding failed" in its message.
#pragma once

#include "platform/base/result.h"
#include "platform/com/automation_object.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace platform::com {

// A created control: its widget (owned by the parent given) and, when the control has
// automation members, the object that answers them (owned by the widget).
struct EmbeddedControl {
    QWidget* widget = nullptr;
    AutomationObject* object = nullptr;
};

struct ControlClass {
    QString progId;
    QString classId;      // "{...}"
    QString description;  // the default value of the registry keys
    QString library;      // the library file name as the system names it ("KVTHUMB.OCX")
    std::function<EmbeddedControl(QWidget* parent)> create;
};

// Announces a control class; announcing a ProgID again replaces it.
void addControlClass(ControlClass controlClass);

// Creates the control of a registered ProgID with parent as its parent widget.
Result<EmbeddedControl> createControl(const QString& progId, QWidget* parent);

// Writes (removes) the registration of every announced class whose library has this file
// name (compared without case and without directory). Fails when no class belongs to it.
Status registerControlLibrary(const QString& libraryFile);
Status unregisterControlLibrary(const QString& libraryFile);

}  // namespace platform::com
