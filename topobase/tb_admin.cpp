/*
 * Carries out one administration command per call and turns its outcome into an exit code: 0 for
 * done, 1 for a failure with its message, 2 for a call that fits no command. Registering the
 * control and writing preferences finish without opening a store, and so does creating a
 * GeoPackage file. The remaining commands share one opened store and one result at the end.
 * createTextLabelClasses does the work of `labelclasses` and builds from the topic down to the
 * label classes, since each level refers to the one before.
 */
#include "topobase/tb_admin.h"

#include "app/core/startup/settings_keys.h"
#include "platform/fs/path_map.h"
#include "platform/registry/registry.h"
#include "topobase/tb_control_registration.h"
#include "topobase/tb_export_rules.h"

#include <QSqlQuery>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>
#include <cstdio>

namespace marovelion {

Status createTextLabelClasses(TopobaseStore& store, const QString& topic) {
    QSqlQuery q(store.database());
    // Compared in lower case, so a topic that differs just in case counts as present. When the
    // query itself fails, the database is reported as not being a Topobase one.
    q.prepare(QStringLiteral("SELECT 1 FROM tb_topic WHERE lower(name) = lower(?)"));
    q.addBindValue(topic);
    if (!q.exec()) return Status::failure(QStringLiteral("Die Datenbank ist keine Topobase-Datenbank"));
    if (!q.next())
        if (auto s = store.createTopic(topic); !s) return s;
    // The category bem_text, for example, gives the class KV_bem_text_T and the label class
    // KV_bem_text_T_TBL.
    for (const QString& c : textCategories()) {
        const QString cls = QStringLiteral("KV_") + c + QStringLiteral("_T");
        const ClassCreation made = store.createFeatureClass(cls, topic, PointClass);
        if (creationFailed(made)) return Status::failure(store.lastError());
        // After the failure check the outcome is either Created or ExistsAlready. A class that was
        // there keeps its attributes untouched; a new one needs kv_text, because the label query
        // below selects it.
        if (made == ClassCreation::Created) {
            for (const auto& [name, length] :
                 {std::pair{QStringLiteral("Schluesselnummer"), 10}, std::pair{QStringLiteral("blockname"), 50},
                  std::pair{QStringLiteral("kv_text"), 500}})
                if (auto s = store.createFeatureClassAttribute(cls, name, 2, length, 0, true); !s) return s;
        }
        const QString label = cls + QStringLiteral("_TBL");
        // Checked apart from the class, so an existing text class without a label class still gets
        // one.
        if (store.tableExists(label)) continue;
        if (auto s = store.createLabelClass(
                label, cls, QStringLiteral("select f.kv_text from %1 f where f.fid = $id").arg(cls), true);
            !s)
            return s;
    }
    return Status();
}

namespace {

const char kUsage[] =
    "tbadmin: Verwaltung einer Topobase-Datenbank\n"
    "  tbadmin create DIENST                   neue GeoPackage-Datei anlegen (oder PostgreSQL-Datenbank vorbereiten)\n"
    "  tbadmin adduser DIENST BENUTZER         Benutzer anlegen oder Kennwort setzen (Kennwort von der "
    "Standardeingabe)\n"
    "  tbadmin removeuser DIENST BENUTZER      Benutzer entfernen\n"
    "  tbadmin labelclasses DIENST             Textfeatureklassen und ihre Labelfeatureklassen anlegen\n"
    "  tbadmin register                        das Topobase-Steuerelement registrieren\n"
    "  tbadmin preferences DIENST BENUTZER     Dienst und Benutzer in den Einstellungen des Benutzers eintragen\n"
    "Für PostgreSQL gelten Benutzer und Kennwort aus PGUSER/PGPASSWORD oder ~/.pgpass.\n";

// The password from standard input, without echo on a terminal; never from the command line,
// where other users of the machine could read it.
QString readPassword(QTextStream& out) {
    // With piped input there is no prompt and the terminal settings are left alone.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios old{};
    if (terminal) {
        out << "Kennwort: " << Qt::flush;
        ::tcgetattr(STDIN_FILENO, &old);
        // Works on a copy in which just the echo flag is cleared; the untouched original is put
        // back after reading.
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QTextStream in(stdin);
    // Takes the first line without its line end and keeps inner spaces: "Geheim 1\n" gives "Geheim
    // 1".
    const QString line = in.readLine();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        // The user's Enter was not echoed either, so the line break is written here.
        out << "\n" << Qt::flush;
    }
    return line;
}

}  // namespace

// Argument counts must match exactly: `register` with an extra word falls through to the usage
// text and 2. Reading with value() yields an empty command for an empty list, which ends the same
// way.
int runAdministration(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString command = args.value(0);
    auto failed = [&](const QString& message) {
        err << "tbadmin: " << message << "\n";
        return 1;
    };
    if (command == QLatin1String("register") && args.size() == 1) {
        if (auto s = registerTopobaseControl(); !s) return failed(s.message());
        out << "Das Topobase-Steuerelement ist registriert.\n";
        return 0;
    }
    const QString service = args.value(1);
    if (command == QLatin1String("preferences") && args.size() == 3) {
        auto location = parseService(service);
        if (!location) return failed(location.message());
        // A GeoPackage path is stored in its Windows form, a PostgreSQL service as it was typed.
        const QString shown =
            location->kind == StoreLocation::Kind::GeoPackage ? platform::fs::windowsPath(location->file) : service;
        namespace reg = platform::registry;
        const QString& key = kExtrasKey;
        // The dialogs read a setting back only up to the registry's longest text: a longer entry
        // would reach them as an empty one, and a cut one would name another store or user.
        for (const auto& [name, value] :
             {std::pair{QStringLiteral("TB-Dienst"), shown}, std::pair{QStringLiteral("TB-NAME"), args[2]}})
            if (value.size() > reg::kLongestText)
                return failed(
                    QStringLiteral("Der Eintrag „%1“ ist %2 Zeichen lang; die Einstellungen nehmen höchstens %3 "
                                   "Zeichen auf.")
                        .arg(name, QString::number(value.size()), QString::number(reg::kLongestText)));
        // Both lengths were checked before this point, so an entry that is too long changes
        // neither setting. If the first write fails, the second is not tried.
        if (reg::setString(reg::Root::CurrentUser, key, QStringLiteral("TB-Dienst"), shown) != reg::kSuccess ||
            reg::setString(reg::Root::CurrentUser, key, QStringLiteral("TB-NAME"), args[2]) != reg::kSuccess)
            return failed(QStringLiteral("Die Einstellungen können nicht geschrieben werden"));
        out << "TB-Dienst = " << shown << ", TB-NAME = " << args[2] << "\n";
        return 0;
    }
    // Settled before the service is parsed or a store opened, so a wrong call touches no data.
    const bool known =
        (command == QLatin1String("create") && args.size() == 2) ||
        (command == QLatin1String("labelclasses") && args.size() == 2) ||
        ((command == QLatin1String("adduser") || command == QLatin1String("removeuser")) && args.size() == 3);
    if (!known) {
        err << kUsage;
        return 2;
    }
    auto location = parseService(service);
    if (!location) return failed(location.message());
    const bool server = location->kind == StoreLocation::Kind::PostgreSql;
    // A GeoPackage file is made here and the command ends, as there is no file to open yet. For
    // PostgreSQL, `create` goes on and prepares the database through the opened store.
    if (command == QLatin1String("create") && !server) {
        if (auto s = TopobaseStore::createGeoPackage(service); !s) return failed(s.message());
        out << "Die Topobase-Datei " << location->file << " ist angelegt.\n";
        return 0;
    }
    TopobaseStore store;
    // Opened before the password is read, so nobody is asked for one when the store cannot be
    // reached.
    if (auto s = store.openForAdministration(service); !s) return failed(s.message());
    Status result;
    // The last branch can be nothing but `labelclasses`, because the check above let just four
    // commands through. A command added there needs its own branch here.
    if (command == QLatin1String("create"))
        result = store.prepareServerStore();
    else if (command == QLatin1String("adduser"))
        result = store.addUser(args[2], readPassword(out));
    else if (command == QLatin1String("removeuser"))
        result = store.removeUser(args[2]);
    else
        result = createTextLabelClasses(store);
    if (!result) return failed(result.message());
    out << "Erledigt.\n";
    return 0;
}

}  // namespace marovelion
