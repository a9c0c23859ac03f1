// The automation objects of the program's windows: a window that automation clients may hold
// (the project window, which the shell hands out as ACTIVEDOCUMENT and OPENPROJECTS.Item)
// offers its object here, so that the shell can answer it without knowing the window's class.
//
// The offer lasts while both live; offering again replaces it. A window that offers none has
// no object (the shell then answers its window handle, as the system's code names windows).
#pragma once

#include "platform/com/automation_object.h"

class QWidget;

namespace marovelion {

void offerAutomationObject(QWidget* window, platform::com::AutomationObject* object);
platform::com::AutomationObject* automationObjectOf(const QWidget* window);
// The window an automation object stands for: the window that offered it, else the window of
// the widget it belongs to; none for an object of no window (the application object).
QWidget* windowOfAutomationObject(const platform::com::AutomationObject* object);

}  // namespace marovelion
