// What the controls of ours that stand in for outside ActiveX controls share: their class
// entry in the control factory, how they read their automation arguments and the frame they
// draw around themselves.
//
// A control library announces its class when it is loaded; registering it (its entries in the
// classes root) stays a separate step, done by the program's installation or by a test.
#pragma once

#include "platform/base/result.h"
#include "platform/com/control_factory.h"
#include "platform/com/variant.h"

#include <QString>

class QColor;
class QPainter;
class QRect;
class QWidget;

// The class entry of a control whose widget `Control` answers automation through `Object`
// (both constructed with the widget's parent and the widget; the object is the widget's).
template <typename Control, typename Object>
platform::com::ControlClass embeddedControlClass(const char* progId, const char* classId, const char* description,
                                                 const char* library) {
    return {QString::fromLatin1(progId), QString::fromLatin1(classId), QString::fromLatin1(description),
            QString::fromLatin1(library), [](QWidget* parent) {
                auto* control = new Control(parent);
                return platform::com::EmbeddedControl{control, new Object(control)};
            }};
}

// Announces the class (again harmlessly) and registers its library.
platform::Status announceAndRegister(const platform::com::ControlClass& controlClass);

// An argument as a logical: a logical as it is, a number other than 0, or the text TRUE, .T.
// or 1 (any case, blanks around it ignored).
bool logicalArgument(const platform::com::Variant& argument);
// An argument as a text: a text as it is, any other value as it is displayed.
QString textArgument(const platform::com::Variant& argument);

// The one-pixel frame along the inside of `area`.
void drawControlFrame(QPainter& painter, const QRect& area, const QColor& colour);
