#include "platform/com/component_object.h"

#include "platform/com/local_server.h"

namespace platform::com {

ComponentObject::ComponentObject(LocalServer* server, QObject* parent) : AutomationObject(parent), server_(server) {
    addProperty(QStringLiteral("INTERACTIVE"),
                [this](CallContext&) -> Result<Variant> { return Variant(server_ && server_->interactive()); });
    addProperty(QStringLiteral("CLIENTCOUNT"),
                [this](CallContext&) -> Result<Variant> { return Variant(server_ ? server_->clientCount() : 0); });
    addProperty(QStringLiteral("LOCKED"),
                [this](CallContext&) -> Result<Variant> { return Variant(server_ && server_->isLocked()); });
}

}  // namespace platform::com
