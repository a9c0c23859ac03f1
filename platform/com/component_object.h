// The local server as its clients see it through an application's COMCOMPONENT property:
// whether a user controls it (INTERACTIVE), how many clients hold it (CLIENTCOUNT) and
// whether it is locked against ending with its last client (LOCKED). Read-only.
//
// An application that ends before it serves (a second start, a registration switch) has no
// server: the object then answers false and 0 rather than failing the call.
#pragma once

#include "platform/com/automation_object.h"

namespace platform::com {

class LocalServer;

class ComponentObject : public AutomationObject {
    Q_OBJECT
public:
    explicit ComponentObject(LocalServer* server, QObject* parent = nullptr);

private:
    LocalServer* server_;
};

}  // namespace platform::com
