/*
 * Carries the program's requests to AutoCAD through its automation object, or through DDE for
 * release 14 commands, and finds and shows desktop windows through Qt and the session bus. A
 * routine picks its branch from gcAcadVersion and runs it as an attempt under acadRetry; the small
 * helpers pass each member call to acadcall::invoke, which turns a failure into a raised error
 * that ends the attempt. OACAD and gcAcadVersion must be set beforehand, or requests give up or do
 * nothing. ACADCMD stores the caption it reads, and ACADHANDLE falls back on it when a fresh read
 * gives none.
 */
#include "app/core/cad/acad_link.h"

#include "app/core/cad/acad_dde.h"
#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_retry.h"
#include "app/core/common/program_log.h"
#include "lib/class_registry.h"
#include "platform/com/server_lookup.h"
#include "platform/dde/desktop_windows.h"
#include "platform/fs/path_map.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QRegularExpression>
#include <QWidget>

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;

namespace acadcall {

namespace {
// Servers report their errors as "<component>: <description>"; failures of the transport
// carry no component and count as the automation client layer's.
ErrorRecord recordFor(const QString& message) {
    // The component ends at the first colon followed by a space, and the description may span
    // lines. For example, "AutoCAD.Application: Not found: a.dwg" splits into
    // "AutoCAD.Application" and "Not found: a.dwg".
    static const QRegularExpression withSource(QStringLiteral(R"re(^([A-Za-z][A-Za-z0-9_. ]*?): (.*)$)re"),
                                               QRegularExpression::DotMatchesEverythingOption);
    ErrorRecord r;
    r.SubSystem = QStringLiteral("OLE Automation Client");
    r.Description = message;
    const auto m = withSource.match(message);
    // Other prefixes are not taken for components: "Timeout: no reply" keeps its whole text as the
    // description, under the client layer's name.
    if (m.hasMatch() && (m.captured(1).startsWith(QLatin1String("AutoCAD")) ||
                         m.captured(1) == QLatin1String("OLE Automation Client"))) {
        r.SubSystem = m.captured(1);
        r.Description = m.captured(2);
    }
    return r;
}
}  // namespace

// The empty answers are reached only when raiseError returns. Under ACADERROR inside a recovery
// point it throws instead, so the rest of the caller's attempt is skipped.
Variant invoke(const AutomationClient& object, const QString& member, CallKind kind, const VariantList& args) {
    if (object.isNull()) {
        raiseError({QStringLiteral("OLE Automation Client"), 0,
                    QStringLiteral("Kein AutoCAD-Objekt für den Aufruf von %1").arg(member), QString()});
        return {};
    }
    auto answer = object.invoke(member, kind, args);
    if (!answer.ok()) {
        raiseError(recordFor(answer.message()));
        return {};
    }
    return *answer;
}

// When the handler lets the work go on, the null handle answered here makes the next invoke() on
// it raise an error of its own.
AutomationClient object(const Variant& value) {
    auto c = AutomationClient::fromVariant(value);
    if (!c.ok()) {
        raiseError({QStringLiteral("OLE Automation Client"), 0, c.message(), QString()});
        return {};
    }
    return *c;
}

}  // namespace acadcall

namespace {

Variant get(const AutomationClient& o, const char* member) {
    return acadcall::invoke(o, QLatin1String(member), CallKind::Get);
}
// Calls to this nest into paths such as Preferences, then Files. Under an abandoning handler the
// first step that fails ends the path, and no later member is asked.
AutomationClient getObject(const AutomationClient& o, const char* member) { return acadcall::object(get(o, member)); }
Variant method(const AutomationClient& o, const char* member, const VariantList& args = {}) {
    return acadcall::invoke(o, QLatin1String(member), CallKind::Method, args);
}
void put(const AutomationClient& o, const char* member, const Variant& value) {
    acadcall::invoke(o, QLatin1String(member), CallKind::Put, {value});
}

// The first argument, or an error (a missing array element fails the attempt).
Variant firstArgument(const VariantList& args) {
    if (args.isEmpty()) {
        raiseError({QStringLiteral("BASE"), 0, QStringLiteral("Das Argument fehlt"), QString()});
        return {};
    }
    return args.first();
}

// Two spellings of one drawing file: the same real file after the drive map, whatever the
// letter case, separators or "." and ".."; a path the map cannot resolve is compared in its
// full Windows form. A drawing never saved (no full name) is no file at all.
QString drawingFileKey(const QString& windowsPath) {
    // An empty key stands for no file. OPEN skips its search when the wanted key is empty, so two
    // unsaved drawings are never taken for the same one.
    if (windowsPath.trimmed().isEmpty()) return {};
    // The prefixes keep the two kinds of key apart, so a resolved path cannot equal an unresolved
    // one. Only the Windows form is upper-cased here.
    if (const auto native = platform::fs::nativePath(windowsPath); native.ok())
        return QStringLiteral("native:") + *native;
    if (const auto full = platform::fs::fullWindowsPath(windowsPath); full.ok())
        return QStringLiteral("windows:") + full->toUpper();
    return {};
}

// Without a session bus there is no interface object, and the service counts as absent.
bool serviceOnBus(const QString& service) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}

// Blocks for up to 5 seconds per service without running the event loop, so a walk over several
// silent services adds these waits up. A failure comes back as a message of another type, which is
// why callers test for ReplyMessage before using the arguments.
QDBusMessage askWindows(const QString& service, const char* method, const QVariantList& args) {
    QDBusMessage msg =
        QDBusMessage::createMethodCall(service, QStringLiteral("/windows"),
                                       QLatin1String(platform::dde::kDesktopWindowsInterface), QLatin1String(method));
    msg.setArguments(args);
    return QDBusConnection::sessionBus().call(msg, QDBus::Block, 5000);
}

// This process's windows first, then those other programs publish.
quint64 findDesktopWindow(const QString& title) {
    // Hidden windows match here too, unlike in raiseDesktopWindow, and letter case is ignored.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle().compare(title, Qt::CaseInsensitive) == 0) return quint64(w->winId());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return 0;
    const QString prefix = platform::dde::desktopWindowsPrefix();
    for (const QString& name : bus->registeredServiceNames().value()) {
        if (!name.startsWith(prefix)) continue;
        const QDBusMessage reply = askWindows(name, "FindWindow", {title});
        // A handle of 0 means this service has no such window, and the search goes on with the
        // next one.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            if (const quint64 handle = reply.arguments().first().toULongLong()) return handle;
    }
    return 0;
}

// The handle does not say which program owns it. It is compared with this process's windows first,
// then offered to each publishing service until one answers true.
void showDesktopWindow(quint64 handle) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (quint64(w->winId()) == handle) {
            w->showMaximized();
            w->raise();
            w->activateWindow();
            return;
        }
    }
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return;
    const QString prefix = platform::dde::desktopWindowsPrefix();
    for (const QString& name : bus->registeredServiceNames().value()) {
        if (!name.startsWith(prefix)) continue;
        const QDBusMessage reply = askWindows(name, "ShowMaximized", {QVariant::fromValue(qulonglong(handle))});
        // value(0) on an empty argument list gives an invalid variant, which reads as false, so an
        // empty reply also moves on to the next service.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool()) return;
    }
}

// Finding and raising are two separate requests. When a service finds the window but does not
// confirm raising it, the search continues, so true means that a window of this process was raised
// or a service confirmed it.
bool raiseDesktopWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) {
            w->raise();
            w->activateWindow();
            return true;
        }
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return false;
    const QString prefix = platform::dde::desktopWindowsPrefix();
    for (const QString& name : bus->registeredServiceNames().value()) {
        if (!name.startsWith(prefix)) continue;
        const QDBusMessage found = askWindows(name, "FindWindow", {title});
        if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty()) continue;
        const quint64 handle = found.arguments().first().toULongLong();
        if (!handle) continue;
        // The handle goes back to the same service that answered it.
        const QDBusMessage raised = askWindows(name, "BringToFront", {QVariant::fromValue(qulonglong(handle))});
        if (raised.type() == QDBusMessage::ReplyMessage && raised.arguments().value(0).toBool()) return true;
    }
    return false;
}

}  // namespace

// clock_ has no initial value of its own; setClock gives it one before any routine can read it.
AcadLink::AcadLink(AcadSettings settings, AcadClock* clock) : settings_(std::move(settings)) { setClock(clock); }

AcadLink::~AcadLink() = default;

// A clock passed in is not owned and must outlive its use by the link. The link's own clock is
// created at the first null and then kept, so returning to it later continues the same clock.
void AcadLink::setClock(AcadClock* clock) {
    if (clock) {
        clock_ = clock;
        return;
    }
    if (!ownClock_) ownClock_ = std::make_unique<SteadyClock>();
    clock_ = ownClock_.get();
}

// An empty title is refused first, since it would match any visible window without a title.
bool BringWindowToFront(const QString& title) { return !title.isEmpty() && raiseDesktopWindow(title); }

// Built at first use with empty settings; until the caller fills them through settings(), every
// ini value reads as empty text.
AcadLink& acadLink() {
    static AcadLink link;
    return link;
}

QString AcadLink::iniString(const QString& section, const QString& key) const {
    return settings_.ini ? settings_.ini(section, key) : QString();
}

QString AcadLink::progId() const {
    return acadProgId(iniString(QStringLiteral("System"), QStringLiteral("ACADVERSION")));
}

// Retries use the negation of this to stop early. An object without a service name has nothing on
// the bus to look up, so it counts as reachable and its failing calls run the full retry time.
bool AcadLink::acadReachable() const {
    if (OACAD.isNull()) return false;
    const QString service = OACAD.service();
    return service.isEmpty() || serviceOnBus(service);
}

void AcadLink::sendLisp(const LispCall& call) {
    auto text = call.text();
    if (!text.ok()) {
        LOGGING(QStringLiteral("AutoCAD-Befehl abgelehnt: ") + text.message());
        return;
    }
    ACADCMD(*text);
}

void AcadLink::ACADCMD(const QString& command) {
    ScopedErrorHandler handler(ACADERROR);
    // Taken before the caption is read, so that time counts against sending: a caption read of 20
    // seconds leaves the send about 40 of its 60.
    const double start = clock_->now();
    const Variant caption = ACADGETPROPERTY(AcadProperty::CAPTION);
    // A failed read clears the stored caption and does not keep the older one.
    gcAcadCaption = caption.isText() ? std::optional<QString>(caption.text()) : std::nullopt;

    switch (acadReleaseFifteenFirst(gcAcadVersion)) {
    case AcadRelease::R15:
        acadRetry(
            *clock_, start,
            [&] {
                // The document is fetched again in each attempt, because the active one may have
                // changed since the last.
                AutomationClient doc = getObject(OACAD, "ActiveDocument");
                method(doc, "SendCommand", {command});
            },
            [this] { return !acadReachable(); });
        break;
    case AcadRelease::R14: {
        DdeClient dde{QString::fromLatin1(platform::dde::kAcadDdeService)};
        acadRetry(
            *clock_, start,
            [&] {
                // Disconnects before raising: raiseError normally throws here, so nothing after it
                // would run, and the next attempt must start with a closed conversation.
                auto failed = [&](const platform::Status& s) {
                    dde.disconnect();
                    raiseError({QStringLiteral("DDE"), 0, s.message(), QString()});
                };
                if (auto s = dde.connectTopic(QLatin1String(platform::dde::kAcadDdeTopic)); !s) return failed(s);
                if (auto s = dde.execute(command); !s) return failed(s);
                dde.disconnect();
            },
            [this] {
                // Release 14 takes its commands over DDE, so a lost automation object alone is no
                // reason to give up; the DDE service must be gone from the bus as well.
                return !acadReachable() &&
                       !serviceOnBus(platform::dde::ddeBusName(QLatin1String(platform::dde::kAcadDdeService)));
            });
        break;
    }
    case AcadRelease::None: break;
    }
}

// Only tests whether a running instance can be bound. The handle is dropped and OACAD stays as it
// was.
bool AcadLink::CHKOLEOPEN() {
    auto running = platform::com::bindRunning(progId());
    return running.ok();
}

// An empty answer does not prove failure: OPEN and UNLOADARX give no value even when they succeed,
// and a call given up on looks the same.
Variant AcadLink::ACADMETHOD(AcadOperation operation, const VariantList& args) {
    if (operation == AcadOperation::Other) return {};
    Variant result;
    acadRetry(
        *clock_, clock_->now(),
        [&] {
            result = Variant();
            Variant value;
            switch (operation) {
            // The argument is evaluated before the call, so under an abandoning handler LoadArx is
            // never sent without one.
            case AcadOperation::LOADARX: value = method(OACAD, "LoadArx", {firstArgument(args)}); break;
            case AcadOperation::QUIT: value = method(OACAD, "Quit"); break;
            case AcadOperation::ZOOMEXTENTS:
                value = method(getObject(getObject(OACAD, "ActiveDocument"), "ActiveViewport"), "ZoomExtents");
                break;
            case AcadOperation::SAVEAS:
                value = method(getObject(OACAD, "ActiveDocument"), "SaveAs", {firstArgument(args)});
                break;
            case AcadOperation::OPEN: {
                const Variant path = firstArgument(args);
                if (acadReleaseFifteenFirst(gcAcadVersion) == AcadRelease::R15) {
                    // Another project's drawing of the same name is another file.
                    const QString wanted = drawingFileKey(path.text());
                    AutomationClient docs = getObject(OACAD, "Documents");
                    const qint64 count = get(docs, "Count").integer();
                    // Item counts from 0 while i counts from 1: with a Count of 3, items 0, 1 and
                    // 2 are asked. A path without a key skips the search and goes straight to
                    // Open.
                    for (qint64 i = 1; i <= count && !wanted.isEmpty(); ++i) {
                        const Variant doc =
                            acadcall::invoke(docs, QStringLiteral("Item"), CallKind::Method, {Variant(i - 1)});
                        if (drawingFileKey(get(acadcall::object(doc), "FullName").text()) == wanted) {
                            // The file is already open, so its drawing is made active and not
                            // opened a second time.
                            put(OACAD, "ActiveDocument", doc);
                            return;
                        }
                    }
                    method(docs, "Open", {path});
                } else {
                    // This branch serves release 14 and also a version that names no known
                    // release.
                    method(getObject(OACAD, "ActiveDocument"), "Open", {path});
                }
                return;  // no value
            }
            case AcadOperation::LISTARX: value = method(OACAD, "ListArx"); break;
            case AcadOperation::UNLOADARX: method(OACAD, "UnloadArx", {firstArgument(args)}); return;
            case AcadOperation::Other: return;
            }
            // Stored only at the end, so an attempt abandoned halfway leaves the result empty.
            result = value;
        },
        [this] { return !acadReachable(); });
    return result;
}

// The release is settled once, before the first attempt. Caption, visibility and active document
// do not depend on it, so they can be read while gcAcadVersion is still empty.
Variant AcadLink::ACADGETPROPERTY(AcadProperty property) {
    const AcadRelease release = acadReleaseFourteenFirst(gcAcadVersion);
    switch (property) {
    case AcadProperty::SUPPORTPATH:
    case AcadProperty::ACTIVEPROFILE:
        if (release == AcadRelease::None) return {};
        break;
    case AcadProperty::PRINTERSTYLESHEETPATH:
        if (release == AcadRelease::None) return {};
        // An empty text without any call, which a caller can tell from the missing value given for
        // an unknown release.
        if (release == AcadRelease::R14) return Variant(QString());
        break;
    case AcadProperty::Other: return {};
    default: break;
    }
    Variant result;
    acadRetry(
        *clock_, clock_->now(),
        [&] {
            result = Variant();
            Variant value;
            const bool r14 = release == AcadRelease::R14;
            switch (property) {
            case AcadProperty::SUPPORTPATH:
                // Release 14 has these values directly on Preferences; release 15 keeps them one
                // level deeper, in Files and Profiles.
                value = r14 ? get(getObject(OACAD, "Preferences"), "SupportPath")
                            : get(getObject(getObject(OACAD, "Preferences"), "Files"), "SupportPath");
                break;
            case AcadProperty::PRINTERSTYLESHEETPATH:
                value = get(getObject(getObject(OACAD, "Preferences"), "Files"), "PrinterStyleSheetPath");
                break;
            case AcadProperty::ACTIVEPROFILE:
                value = r14 ? get(getObject(OACAD, "Preferences"), "ActiveProfile")
                            : get(getObject(getObject(OACAD, "Preferences"), "Profiles"), "ActiveProfile");
                break;
            case AcadProperty::CAPTION: value = get(OACAD, "Caption"); break;
            case AcadProperty::VISIBLE: {
                const Variant v = get(OACAD, "Visible");
                // Automation may deliver a truth value as the number -1, so that counts as
                // visible; any other number, 1 included, reads as false.
                value = Variant((v.isLogical() && v.logical()) || (v.isNumeric() && v.number() == -1));
                break;
            }
            case AcadProperty::ACTIVEDOCUMENT: value = get(OACAD, "ActiveDocument"); break;
            case AcadProperty::Other: return;
            }
            result = value;
        },
        [this] { return !acadReachable(); });
    return result;
}

// Nothing tells the caller whether the value was taken; to know, it must read the property back.
// Caption and active document are not settable here and return without a call.
void AcadLink::ACADSETPROPERTY(AcadProperty property, const Variant& value) {
    const AcadRelease release = acadReleaseFourteenFirst(gcAcadVersion);
    const bool r14 = release == AcadRelease::R14;
    switch (property) {
    case AcadProperty::VISIBLE: break;
    case AcadProperty::SUPPORTPATH:
    case AcadProperty::ACTIVEPROFILE:
        if (release == AcadRelease::None) return;
        break;
    case AcadProperty::PRINTERSTYLESHEETPATH:
        // Anything but release 15 is left alone, matching the getter, which asks AutoCAD for this
        // path only there.
        if (release != AcadRelease::R15) return;
        break;
    default: return;
    }
    acadRetry(
        *clock_, clock_->now(),
        [&] {
            switch (property) {
            case AcadProperty::VISIBLE: put(OACAD, "Visible", value); break;
            case AcadProperty::SUPPORTPATH:
                if (r14)
                    put(getObject(OACAD, "Preferences"), "SupportPath", value);
                else
                    put(getObject(getObject(OACAD, "Preferences"), "Files"), "SupportPath", value);
                break;
            case AcadProperty::PRINTERSTYLESHEETPATH:
                put(getObject(getObject(OACAD, "Preferences"), "Files"), "PrinterStyleSheetPath", value);
                break;
            case AcadProperty::ACTIVEPROFILE:
                if (r14)
                    put(getObject(OACAD, "Preferences"), "ActiveProfile", value);
                else
                    put(getObject(getObject(OACAD, "Preferences"), "Profiles"), "ActiveProfile", value);
                break;
            default: break;
            }
        },
        [this] { return !acadReachable(); });
}

// A finder from the settings replaces the desktop search entirely: its 0 is final.
quint64 AcadLink::findWindowByTitle(const QString& title) const {
    return settings_.findWindow ? settings_.findWindow(title) : findDesktopWindow(title);
}

quint64 AcadLink::ACADHANDLE() {
    const Variant caption = ACADGETPROPERTY(AcadProperty::CAPTION);
    QString title = caption.isText() ? caption.text() : QString();
    // The caption stored by the latest ACADCMD helps when AutoCAD does not answer now, though the
    // title may have changed since.
    if (title.isEmpty() && gcAcadCaption && !gcAcadCaption->isEmpty()) title = *gcAcadCaption;
    // Searching for an empty title could hit an unrelated window without one.
    if (title.isEmpty()) return 0;
    return findWindowByTitle(title);
}

void AcadLink::ACADSHOW() {
    const quint64 handle = ACADHANDLE();
    if (handle == 0) return;
    if (settings_.showWindow)
        settings_.showWindow(handle);
    else
        showDesktopWindow(handle);
}

// Only modules AutoCAD lists as loaded are unloaded, so a name that is not loaded costs no failing
// call and no retry time. Without a list nothing is unloaded.
void AcadLink::ACADUNLOADARX(const QStringList& names) {
    const Variant list = ACADMETHOD(AcadOperation::LISTARX, {});
    if (!list.isArray()) return;
    QStringList loaded;
    for (const Variant& v : list.array()) loaded << v.text().toUpper();
    for (const QString& name : names) {
        const QString wanted = normalizedArxName(name);
        if (loaded.contains(wanted)) ACADMETHOD(AcadOperation::UNLOADARX, {Variant(wanted)});
    }
}

// Follows two CurVer values down the registry: if the first reads A and the second, below A, reads
// B, the product data comes from the key AutoCAD\A\B. The joining text is always there, so two
// empty values still give ", Release ".
QString AcadLink::GETACADVERSION() {
    Class_HKLM hklm;
    const QString base = QStringLiteral("Software\\Autodesk\\AutoCAD");
    const QString cur = hklm.GetString(base, QStringLiteral("CurVer"));
    const QString sub = hklm.GetString(base + QLatin1Char('\\') + cur, QStringLiteral("CurVer"));
    const QString key = base + QLatin1Char('\\') + cur + QLatin1Char('\\') + sub;
    return hklm.GetString(key, QStringLiteral("ProductName")) + QStringLiteral(", Release ") +
           hklm.GetString(key, QStringLiteral("Release"));
}

}  // namespace marovelion
