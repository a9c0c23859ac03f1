// The client side of late binding: a handle to an automation object, called by member name.
//
//   auto app = platform::com::create("Marovelion2000.Application");   // class_registry.h
//   if (!app) return app.status();
//   Result<Variant> info = app->call("GetSystemInfo", "DBK");
//   Result<Variant> name = app->get("Name");
//   Result<Variant> done = app->put("DefaultFilePath", "Z:\\DATEN\\");
//
// Every call answers a Result: the Variant the server answered, or a failure with a German
// text (no server, the server answered an error, the bus failed). Nothing is thrown.
//
// Calls wait for the answer without a time-out (a server may show a modal window first).
// While waiting, the caller's event loop keeps running without user input: D-Bus calls to
// this process's own objects are served (a server may call back), timers and posted events
// run, as in a COM single-threaded apartment. A call to an object of this process runs
// directly.
//
// Calls to one server keep their order and wait for their answers one by one, whichever
// connection carries them.
//
// Handles are cheap to copy. While any handle to a server exists in this process, the process
// counts as one client of that server (AddRef on the first handle, Release after the last
// one or release()); a process that ends without releasing is counted out by the server when
// its connection leaves the bus.
#pragma once

#include "platform/base/result.h"
#include "platform/com/automation_object.h"
#include "platform/com/variant.h"

#include <QString>

#include <memory>

namespace platform::com {

namespace internal {
class ServerLink;
}

class AutomationClient {
public:
    AutomationClient() = default;  // null: every call fails
    // A handle to the object a Variant refers to; fails when it holds no object reference.
    static Result<AutomationClient> fromVariant(const Variant& value);
    static Result<AutomationClient> fromRef(const ObjectRef& ref);
    // A handle to the object at path of the connection service (a unique or well-known bus
    // name); the server is not asked whether it exists.
    static AutomationClient at(const QString& service, const QString& path = QStringLiteral("/"));

    bool isNull() const;
    // Whether calls go over a direct connection to the server rather than through the bus
    // daemon (our own client opens one beside the server's bus name when the server offers
    // it; any failure leaves the calls on the bus).
    bool isDirect() const;
    // Where the object lives (empty for an object of this process).
    QString service() const;
    QString path() const;
    ObjectRef ref() const;

    template <class... A>
    Result<Variant> call(const QString& member, A&&... args) const {
        return invoke(member, CallKind::Method, VariantList{Variant(std::forward<A>(args))...});
    }
    template <class... A>
    Result<Variant> get(const QString& property, A&&... index) const {
        return invoke(property, CallKind::Get, VariantList{Variant(std::forward<A>(index))...});
    }
    // A put answers what the server answered (usually nothing).
    Result<Variant> put(const QString& property, const Variant& value) const {
        return invoke(property, CallKind::Put, VariantList{value});
    }
    Result<Variant> invoke(const QString& member, CallKind kind, const VariantList& args) const;

    // Drops this handle's reference now; the handle becomes null.
    void release();

private:
    std::shared_ptr<internal::ServerLink> link_;  // remote objects
    ObjectRef local_;                             // objects of this process
    QString path_;
};

}  // namespace platform::com
