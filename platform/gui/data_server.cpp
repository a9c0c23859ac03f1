/*
 * Builds by-name field access and client notification on the calls a table implements; both
 * by-name calls resolve through the virtual FieldPos, so an override changes them too.
 */
#include "platform/gui/data_server.h"

#include <algorithm>

namespace platform::gui {

DataServer::~DataServer() = default;

int DataServer::FieldPos(const QString& name) const {
    const QString wanted = name.trimmed();
    for (int i = 1; i <= FCount(); ++i)
        if (FieldName(i).compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return 0;
}

QVariant DataServer::FieldGetByName(const QString& name) const {
    const int pos = FieldPos(name);
    return pos > 0 ? FieldGet(pos) : QVariant();
}

bool DataServer::FieldPutByName(const QString& name, const QVariant& value) {
    const int pos = FieldPos(name);
    // An unknown name also answers false, without FieldPut being called.
    return pos > 0 && FieldPut(pos, value);
}

QStringList DataServer::FieldNames() const {
    QStringList names;
    for (int i = 1; i <= FCount(); ++i) names << FieldName(i);
    return names;
}

void DataServer::RegisterClient(DataClient* client) {
    if (client && std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void DataServer::UnregisterClient(DataClient* client) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void DataServer::Notify(int code) {
    // Codes sent while suspended are dropped, not queued for ResetNotification.
    if (suspended_ > 0) return;
    // Iterates a copy, since a client may register or unregister during its Notify.
    const std::vector<DataClient*> clients = clients_;
    for (DataClient* c : clients) c->Notify(code);
}

}  // namespace platform::gui
