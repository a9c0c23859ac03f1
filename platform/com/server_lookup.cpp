#include "platform/com/server_lookup.h"

#include "platform/com/bus_internal.h"
#include "platform/fs/path_map.h"
#include "platform/registry/registry.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace platform::com {

namespace {

namespace reg = platform::registry;

Result<QString> registryRead(const QString& keyPath, const QString& valueName) {
    reg::QueriedValue v;
    const long rc = reg::queryValue(reg::Root::ClassesRoot, keyPath, valueName, &v);
    if (rc != reg::kSuccess)
        return Result<QString>::failure(
            QStringLiteral("HKEY_CLASSES_ROOT\\%1 hat keinen Wert „%2“ (Fehler %3).")
                .arg(keyPath, valueName.isEmpty() ? QStringLiteral("(Standard)") : valueName, QString::number(rc)));
    if (v.type != reg::kRegSz && v.type != reg::kRegExpandSz)
        return Result<QString>::failure(QStringLiteral("HKEY_CLASSES_ROOT\\%1: der Wert ist kein Text.").arg(keyPath));
    return reg::textOf(v.data);
}

Status registryWrite(const QString& keyPath, const QString& valueName, const QString& text) {
    const long rc = reg::setString(reg::Root::ClassesRoot, keyPath, valueName, text);
    if (rc != reg::kSuccess)
        return Status::failure(QStringLiteral("HKEY_CLASSES_ROOT\\%1 konnte nicht geschrieben werden (Fehler %2).")
                                   .arg(keyPath, QString::number(rc)));
    return {};
}

Status registryRemoveTree(const QString& keyPath) {
    const long rc = reg::deleteTree(reg::Root::ClassesRoot, keyPath);
    if (rc != reg::kSuccess && rc != reg::kFileNotFound)
        return Status::failure(QStringLiteral("HKEY_CLASSES_ROOT\\%1 konnte nicht gelöscht werden (Fehler %2).")
                                   .arg(keyPath, QString::number(rc)));
    return {};
}

ClassesRoot& access() {
    static ClassesRoot a{registryRead, registryWrite, registryRemoveTree};
    return a;
}

bool isVersionComponent(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!c.isDigit() || c.unicode() > 0x7f) return false;
    return true;
}

QString escapeComponent(const QString& component) {
    if (component.isEmpty()) return QStringLiteral("_");
    QString out;
    for (qsizetype i = 0; i < component.size(); ++i) {
        const char16_t c = component[i].unicode();
        const bool letter = c >= u'a' && c <= u'z';
        const bool digit = c >= u'0' && c <= u'9';
        if (letter || (digit && i > 0)) {
            out += QChar(c);
        } else if (c <= 0xff) {
            out += QStringLiteral("_%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("_u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString toNativeProgram(const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return path;
    Result<QString> native = platform::fs::nativePath(path);
    return native.ok() ? native.value() : QString();
}

bool defaultFileExists(const QString& nativePath) {
    QFileInfo fi(nativePath);
    return fi.exists() && fi.isFile();
}

QStringList splitArguments(const QString& text) {
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool have = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
            current += QLatin1Char('"');
            have = true;
            ++i;
        } else if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            have = true;
        } else if (c.isSpace() && !inQuotes) {
            if (have) args << current;
            current.clear();
            have = false;
        } else {
            current += c;
            have = true;
        }
    }
    if (have) args << current;
    return args;
}

bool processAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

}  // namespace

void setClassesRoot(ClassesRoot a) {
    ClassesRoot& current = access();
    current.read = a.read ? std::move(a.read) : registryRead;
    current.write = a.write ? std::move(a.write) : registryWrite;
    current.removeTree = a.removeTree ? std::move(a.removeTree) : registryRemoveTree;
}

const ClassesRoot& classesRoot() { return access(); }

QString versionIndependentProgId(const QString& progId) {
    QStringList parts = progId.trimmed().split(QLatin1Char('.'));
    if (parts.size() >= 3 && isVersionComponent(parts.last())) parts.removeLast();
    return parts.join(QLatin1Char('.'));
}

Result<QString> busNameForProgId(const QString& progId) {
    const QString base = versionIndependentProgId(progId);
    if (base.isEmpty()) return Result<QString>::failure(QStringLiteral("Keine ProgID angegeben."));
    QStringList out;
    for (const QString& part : base.toLower().split(QLatin1Char('.'))) out << escapeComponent(part);
    const QString name = QString::fromLatin1(kProgIdBusPrefix) + out.join(QLatin1Char('.'));
    if (name.size() > 255)
        return Result<QString>::failure(QStringLiteral("Die ProgID „%1“ ist zu lang für einen Busnamen.").arg(progId));
    return name;
}

Result<QString> classIdOfProgId(const QString& progId) {
    QString id = progId.trimmed();
    for (int depth = 0; depth < 4 && !id.isEmpty(); ++depth) {
        Result<QString> clsid = access().read(id + QStringLiteral("\\CLSID"), QString());
        if (clsid.ok() && !clsid.value().trimmed().isEmpty()) return clsid.value().trimmed();
        Result<QString> curVer = access().read(id + QStringLiteral("\\CurVer"), QString());
        if (!curVer.ok() || curVer.value().trimmed().compare(id, Qt::CaseInsensitive) == 0) break;
        id = curVer.value().trimmed();
    }
    return Result<QString>::failure(QStringLiteral("Die ProgID „%1“ ist nicht registriert.").arg(progId));
}

Result<QString> localServerCommand(const QString& progId) {
    Result<QString> clsid = classIdOfProgId(progId);
    if (!clsid) return clsid;
    Result<QString> cmd = access().read(QStringLiteral("CLSID\\%1\\LocalServer32").arg(clsid.value()), QString());
    if (!cmd.ok() || cmd.value().trimmed().isEmpty())
        return Result<QString>::failure(
            QStringLiteral("Für „%1“ (%2) ist kein Serverprogramm registriert.").arg(progId, clsid.value()));
    return cmd.value().trimmed();
}

Result<CommandLine> splitCommandLine(const QString& commandLine,
                                     const std::function<bool(const QString&)>& fileExists) {
    const QString line = commandLine.trimmed();
    const auto exists = fileExists ? fileExists : std::function<bool(const QString&)>(defaultFileExists);
    QString programText;
    QString rest;
    if (line.startsWith(QLatin1Char('"'))) {
        const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
        if (close < 0)
            return Result<CommandLine>::failure(
                QStringLiteral("Die Befehlszeile „%1“ hat kein schließendes Anführungszeichen.").arg(commandLine));
        programText = line.mid(1, close - 1);
        rest = line.mid(close + 1);
    } else {
        // An unquoted path with blanks: as Windows does, try "C:\Program", then
        // "C:\Program Files\...", and take the first that names a file.
        static const QRegularExpression blank(QStringLiteral("\\s+"));
        qsizetype end = 0;
        QList<qsizetype> ends;
        for (QRegularExpressionMatchIterator it = blank.globalMatch(line); it.hasNext();)
            ends << it.next().capturedStart();
        ends << line.size();
        end = ends.first();
        for (qsizetype e : ends) {
            const QString candidate = toNativeProgram(line.left(e));
            if (!candidate.isEmpty() && exists(candidate)) {
                end = e;
                break;
            }
        }
        programText = line.left(end);
        rest = line.mid(end);
    }
    if (programText.trimmed().isEmpty())
        return Result<CommandLine>::failure(
            QStringLiteral("Die Befehlszeile „%1“ nennt kein Programm.").arg(commandLine));
    CommandLine out;
    out.program = toNativeProgram(programText);
    if (out.program.isEmpty())
        return Result<CommandLine>::failure(QStringLiteral("Der Programmpfad „%1“ ist ungültig.").arg(programText));
    out.arguments = splitArguments(rest);
    return out;
}

Result<AutomationClient> bindRunning(const QString& progId) {
    Result<QString> name = busNameForProgId(progId);
    if (auto failed = name.failure()) return *failed;
    internal::Bus& bus = internal::Bus::instance();
    if (!bus.isConnected()) return Status::failure(QStringLiteral("Keine Verbindung zum D-Bus-Sitzungsbus."));
    QDBusReply<QString> owner = bus.connection().interface()->serviceOwner(name.value());
    if (!owner.isValid() || owner.value().isEmpty())
        return Result<AutomationClient>::failure(
            QStringLiteral("Der Automatisierungsserver „%1“ läuft nicht.").arg(progId));
    return AutomationClient::at(owner.value(), QStringLiteral("/"));
}

Result<AutomationClient> createInstance(const QString& progId, int startTimeoutMs) {
    Result<QString> name = busNameForProgId(progId);
    if (auto failed = name.failure()) return *failed;
    internal::Bus& bus = internal::Bus::instance();
    if (!bus.isConnected()) return Status::failure(QStringLiteral("Keine Verbindung zum D-Bus-Sitzungsbus."));
    QDBusConnectionInterface* iface = bus.connection().interface();
    auto running = [&] {
        QDBusReply<bool> r = iface->isServiceRegistered(name.value());
        return r.isValid() && r.value();
    };
    if (running()) return bindRunning(progId);

    Result<QString> command = localServerCommand(progId);
    if (auto failed = command.failure()) return *failed;
    Result<CommandLine> cmd = splitCommandLine(command.value());
    if (auto failed = cmd.failure()) return *failed;

    qint64 pid = 0;
    if (!QProcess::startDetached(cmd->program, cmd->arguments, QString(), &pid))
        return Result<AutomationClient>::failure(
            QStringLiteral("Das Serverprogramm „%1“ von „%2“ konnte nicht gestartet werden.")
                .arg(cmd->program, progId));

    QElapsedTimer clock;
    clock.start();
    while (!running()) {
        if (!processAlive(pid) && !running())
            return Result<AutomationClient>::failure(
                QStringLiteral("Das Serverprogramm „%1“ wurde beendet, bevor es „%2“ anmeldete.")
                    .arg(cmd->program, progId));
        if (clock.elapsed() > startTimeoutMs)
            return Result<AutomationClient>::failure(
                QStringLiteral("Das Serverprogramm „%1“ hat „%2“ nicht rechtzeitig angemeldet.")
                    .arg(cmd->program, progId));
        // Keep serving our own objects while the server starts up.
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return bindRunning(progId);
}

}  // namespace platform::com
