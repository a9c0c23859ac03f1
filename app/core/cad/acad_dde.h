// A DDE client for one service: connect to a topic, send execute transactions, disconnect.
// The transport is described in platform/dde/dde_protocol.h.
#pragma once

#include "platform/base/result.h"
#include "platform/dde/dde_protocol.h"

#include <QString>

#include <memory>

namespace marovelion {

class DdeClient {
public:
    explicit DdeClient(QString service);
    ~DdeClient();  // disconnects

    platform::Status connectTopic(const QString& topic);
    // One execute transaction with no item on the connected topic.
    platform::Status execute(const QString& command);
    void disconnect();
    bool isConnected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace marovelion
