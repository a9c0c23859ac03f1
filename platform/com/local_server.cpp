/*
 * Ties the process's life to the clients the bus counts. Registering a class exports its object,
 * claims its bus name and, in a server started for automation, starts a one-shot timer in case no
 * client comes. Count changes and that timer lead to the same check, which emits
 * lastClientReleased() and quits the event loop only if the server is automated, not interactive,
 * unlocked and without clients. After shutdown() the count is still followed, but nothing is
 * signalled until a class is registered again.
 */
#include "platform/com/local_server.h"

#include "platform/base/system_detail.h"
#include "platform/com/bus_internal.h"
#include "platform/com/server_lookup.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QTimer>

namespace platform::com {

namespace {
LocalServer* gInstance = nullptr;
}  // namespace

bool isAutomationSwitch(const QString& argument) {
    // The size check comes first, so an empty argument is never indexed. Only one leading
    // character is cut off: "--Automation" leaves "-Automation", which matches neither name.
    if (argument.size() < 2 || (argument[0] != u'/' && argument[0] != u'-')) return false;
    const QStringView name = QStringView(argument).mid(1);
    return name.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0;
}

struct LocalServer::Impl {
    bool automation = false;
    bool interactive = true;
    int locks = 0;
    bool quitOnLastRelease = true;
    bool shutDown = false;
    int lastCount = 0;
    bool everClaimed = false;
    int unclaimedMs = 2 * 60 * 1000;
    QTimer* unclaimed = nullptr;
    QStringList names;  // claimed bus names
    QList<QPointer<AutomationObject>> classes;
};

LocalServer::LocalServer(QObject* parent)
    : LocalServer(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList(), parent) {}

LocalServer::LocalServer(const QStringList& arguments, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>()) {
    // Entry 0 is the program itself, so the search starts at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (isAutomationSwitch(arguments[i])) d_->automation = true;
    d_->interactive = !d_->automation;
    gInstance = this;
    internal::Bus& bus = internal::Bus::instance();
    d_->lastCount = bus.clientCount();
    connect(&bus, &internal::Bus::clientCountChanged, this, [this](int count) {
        // Only a fall to zero may end the server: 1 to 0 does, a repeated 0 does not. The count is
        // kept up after shutdown() too, so the comparison holds when a class is registered again.
        const int before = d_->lastCount;
        d_->lastCount = count;
        if (count > 0) d_->everClaimed = true;
        if (d_->shutDown) return;
        emit clientCountChanged(count);
        if (count == 0 && before > 0) endIfUnused();
    });
}

void LocalServer::endIfUnused() {
    if (d_->shutDown || !d_->automation || d_->interactive || d_->locks > 0 || clientCount() > 0) return;
    emit lastClientReleased();
    // Let the reply to the client's Release leave before the loop ends.
    if (d_->quitOnLastRelease) QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

// A running timer starts afresh with the full new time; before the timer exists only the value is
// kept, for registerClass() to use.
void LocalServer::setUnclaimedTimeout(int milliseconds) {
    d_->unclaimedMs = milliseconds;
    if (d_->unclaimed && milliseconds <= 0)
        d_->unclaimed->stop();
    else if (d_->unclaimed && d_->unclaimed->isActive())
        d_->unclaimed->start(milliseconds);
}

LocalServer::~LocalServer() {
    shutdown();
    if (gInstance == this) gInstance = nullptr;
}

LocalServer* LocalServer::instance() { return gInstance; }

bool LocalServer::startedForAutomation() const { return d_->automation; }

bool LocalServer::interactive() const { return d_->interactive; }

void LocalServer::setInteractive(bool interactive) { d_->interactive = interactive; }

void LocalServer::lock() { ++d_->locks; }

void LocalServer::unlock() {
    // An unlock too many is ignored; from -1 the next lock() would only reach 0 and leave the
    // server unlocked.
    if (d_->locks > 0) --d_->locks;
}

bool LocalServer::isLocked() const { return d_->locks > 0; }

Status LocalServer::registerClass(const QString& progId, AutomationObject* classObject) {
    if (!classObject) return Status::failure(QStringLiteral("Kein Klassenobjekt für „%1“.").arg(progId));
    Result<QString> name = busNameForProgId(progId);
    if (!name) return name.status();
    internal::Bus& bus = internal::Bus::instance();
    if (!bus.isConnected())
        return Status::failure(QStringLiteral("Keine Verbindung zum D-Bus-Sitzungsbus; der Automatisierungsserver "
                                              "„%1“ kann nicht angemeldet werden.")
                                   .arg(progId));
    // Exported before the name is claimed, so that a client that finds the name also finds the
    // object behind it.
    if (Status s = bus.exportAsRoot(classObject); !s) return s;
    QDBusConnectionInterface* iface = bus.connection().interface();
    QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = iface->registerService(
        name.value(), QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    // A request queued behind another owner gives a valid reply too and counts as registered;
    // ownsName() tells the two apart.
    if (!reply.isValid())
        return Status::failure(QStringLiteral("Der Automatisierungsserver „%1“ konnte den Busnamen %2 nicht belegen")
                                   .arg(progId, name.value()) +
                               platform::systemDetail(reply.error().message()));
    if (!d_->names.contains(name.value())) d_->names << name.value();
    d_->classes << classObject;
    d_->shutDown = false;
    if (d_->automation && !d_->unclaimed && d_->unclaimedMs > 0) {
        d_->unclaimed = new QTimer(this);
        d_->unclaimed->setSingleShot(true);
        connect(d_->unclaimed, &QTimer::timeout, this, [this] {
            // One client at any time before is enough to make this do nothing, even if it has gone
            // again; its release was handled by the fall to zero.
            if (!d_->everClaimed) endIfUnused();
        });
        d_->unclaimed->start(d_->unclaimedMs);
    }
    return {};
}

bool LocalServer::ownsName(const QString& progId) const {
    Result<QString> name = busNameForProgId(progId);
    if (!name) return false;
    internal::Bus& bus = internal::Bus::instance();
    if (!bus.isConnected()) return false;
    QDBusReply<QString> owner = bus.connection().interface()->serviceOwner(name.value());
    return owner.isValid() && owner.value() == bus.ownName();
}

int LocalServer::clientCount() const { return internal::Bus::instance().clientCount(); }

void LocalServer::setQuitOnLastRelease(bool quit) { d_->quitOnLastRelease = quit; }

void LocalServer::shutdown() {
    if (d_->shutDown) return;
    // Set first, so that a count change arriving while the names are given up neither emits nor
    // quits.
    d_->shutDown = true;
    internal::Bus& bus = internal::Bus::instance();
    if (bus.isConnected()) {
        for (const QString& name : std::as_const(d_->names)) bus.connection().interface()->unregisterService(name);
    }
    d_->names.clear();
    // The QPointer is null when a class object was deleted early; such an entry is skipped.
    for (const QPointer<AutomationObject>& o : std::as_const(d_->classes))
        if (o) bus.unexport(o.data());
    d_->classes.clear();
}

}  // namespace platform::com
