/*
 * Runs one database connection, to PostgreSQL or to a GeoPackage file through SQLite, and gives
 * both the same operations. A caller opens the store, makes classes and features and sends
 * "commit" through executeSql(); close() rolls back what was not committed. The operations build
 * on run() for a statement and on inSavepoint() for a group of changes that must succeed or fail
 * together. A feature is stored twice: as a 2D geometry in its class table, and vertex by vertex
 * in the _GEO table beside it. The text of the last failure stays in lastError_.
 */
#include "topobase/tb_store.h"

#include "platform/base/system_detail.h"
#include "topobase/tb_store_support.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace marovelion {

using tb_store_support::asciiLower;
using tb_store_support::sqlErrorText;
using tb_store_support::usableName;

namespace {

// What the database says goes to the user after the German reason.
QString refused(const QSqlError& error) {
    return QStringLiteral("Die Topobase-Datenbank hat die Anweisung nicht ausgeführt") +
           platform::systemDetail(sqlErrorText(error));
}

QString geometryTypeName(int tableType) {
    switch (tableType) {
    case PointClass: return QStringLiteral("POINT");
    case PolygonClass: return QStringLiteral("POLYGON");
    case LineClass: return QStringLiteral("LINESTRING");
    }
    return {};
}

bool isControlStatement(const QString& statement, const char* word) {
    QString s = statement.trimmed();
    while (s.endsWith(QLatin1Char(';'))) s.chop(1);
    return s.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

}  // namespace

TopobaseStore::TopobaseStore() {
    // Qt keeps connections by name in one program-wide list, and adding a name again replaces the
    // earlier connection. The counter gives each store a name of its own.
    static std::atomic<int> counter{0};
    connection_ = QStringLiteral("kv_tb_store_%1").arg(++counter);
}

TopobaseStore::~TopobaseStore() { close(); }

QSqlDatabase TopobaseStore::database() const { return QSqlDatabase::database(connection_, false); }

// Both halves are needed: the connection is already open while open() still checks login and
// tables, and open_ is set only after that.
bool TopobaseStore::isOpen() const { return open_ && database().isOpen(); }

ClassCreation TopobaseStore::failCreation(const QString& message, ClassCreation outcome) {
    lastError_ = message;
    return outcome;
}

platform::Failure TopobaseStore::fail(const QString& message) {
    lastError_ = message;
    return Status::failure(message);
}

// ident() puts names in quotes, and PostgreSQL keeps the case of quoted names. Folding them here
// makes KV_Rahmen and kv_rahmen one table, as they are in SQLite anyway.
QString TopobaseStore::tableName(const QString& name) const { return isPostgres() ? asciiLower(name) : name; }

// Names cannot be bound as values, so they go into the SQL text quoted; a quote inside a name is
// doubled so that it does not end the name early.
QString TopobaseStore::ident(const QString& name) const {
    QString n = tableName(name);
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Only makes the connection; open_ and the transaction are left to the two callers. A store
// already open is closed first, and its uncommitted changes are lost.
Status TopobaseStore::connect(const QString& service, const QString& user, const QString& password) {
    close();
    lastError_.clear();
    auto loc = parseService(service);
    if (!loc) return fail(loc.message());
    location_ = *loc;
    QSqlDatabase db;
    if (isPostgres()) {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return fail(QStringLiteral("Der PostgreSQL-Treiber (QPSQL) ist nicht installiert"));
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
        // What the service text leaves out is not set, so libpq fills it in from the named service
        // or its defaults.
        if (!location_.host.isEmpty()) db.setHostName(location_.host);
        if (location_.port > 0) db.setPort(location_.port);
        if (!location_.database.isEmpty()) db.setDatabaseName(location_.database);
        if (!location_.service.isEmpty()) db.setConnectOptions(QStringLiteral("service=") + location_.service);
        if (!user.isEmpty()) db.setUserName(user);
        if (!password.isEmpty()) db.setPassword(password);
    } else {
        // SQLite would create a missing file as an empty database, so a mistyped path has to be
        // caught here.
        if (!QFileInfo(location_.file).isFile())
            return fail(QStringLiteral("Die Topobase-Datei %1 ist nicht vorhanden").arg(location_.file));
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            return fail(QStringLiteral("Der SQLite-Treiber (QSQLITE) ist nicht installiert"));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(location_.file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        // The order matters: the error is read while the handle still exists, then the handle is
        // let go, because Qt wants no QSqlDatabase left referring to a connection that is removed.
        const QString why = sqlErrorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        return fail(QStringLiteral("Anmeldung an Topobase fehlgeschlagen") + platform::systemDetail(why));
    }
    // A password handed to the driver is not kept in the connection's settings.
    db.setPassword(QString());
    return Status();
}

// The service comes last here but first in connect() and openForAdministration(); all three are
// texts, so the compiler does not notice a swap. PostgreSQL checks the login while connecting, a
// GeoPackage goes through checkLogin().
Status TopobaseStore::open(const QString& user, const QString& password, const QString& service) {
    if (auto s = connect(service, user, password); !s) return s;
    if (!isPostgres()) {
        if (auto s = checkLogin(user, password); !s) {
            const QString why = lastError_;
            close();
            return fail(why);
        }
    }
    // Works before open_ is set, because tableExists() asks the connection itself.
    if (!tableExists(QStringLiteral("tb_feature_class"))) {
        close();
        return fail(QStringLiteral("Die Datenbank ist keine Topobase-Datenbank"));
    }
    open_ = true;
    // Changes now collect in one transaction until a commit. If it cannot be begun, transaction_
    // stays false and inSavepoint() commits each change by itself.
    transaction_ = database().transaction();
    return Status();
}

// Leaves out checkLogin(), the test for tb_feature_class and the long transaction. With
// transaction_ false, "commit" and "rollback" sent to executeSql() succeed without doing anything.
Status TopobaseStore::openForAdministration(const QString& service, const QString& user, const QString& password) {
    if (auto s = connect(service, user, password); !s) return s;
    open_ = true;
    return Status();
}

void TopobaseStore::close() {
    // Handles of the old session become unknown. nextPolyline_ goes on counting, so an old handle
    // cannot hit a polyline made later.
    polylines_.clear();
    lastIds_.clear();
    if (QSqlDatabase::contains(connection_)) {
        {
            // The inner block ends this handle's life before removeDatabase() runs.
            QSqlDatabase db = database();
            if (db.isOpen()) {
                if (transaction_) db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    open_ = false;
    transaction_ = false;
    holdCommits_ = false;
}

// While held, a commit sent to executeSql() reports success and does nothing; a rollback still
// works. Ending the hold commits nothing by itself, so the caller has to send the commit that
// closes the run.
void TopobaseStore::holdCommits(bool hold) { holdCommits_ = hold; }

// The contents row goes first because the geometry row refers to it. The -1 matches the srs_id
// that geoPackageGeometry() writes into each geometry. Callers run this in the savepoint that
// creates the table, so neither stays without the other.
Status TopobaseStore::registerGeoPackageFeatures(const QString& table, const QString& description,
                                                 const QString& geometryType) {
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    if (auto s = run(QStringLiteral("INSERT INTO gpkg_contents (table_name, data_type, identifier, description, "
                                    "last_change, srs_id) VALUES (?, 'features', ?, ?, ?, -1)"),
                     {table, table, description, now});
        !s)
        return s;
    return run(QStringLiteral("INSERT INTO gpkg_geometry_columns (table_name, column_name, geometry_type_name, "
                              "srs_id, z, m) VALUES (?, 'geom', ?, -1, 0, 0)"),
               {table, geometryType});
}

Status TopobaseStore::run(const QString& sql, const QVariantList& values, QVariantList* firstRow, bool prepared) {
    QSqlDatabase db = database();
    if (!db.isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The store's own statements without values (its tables) run as they are; PostgreSQL
    // prepares only queries and changes of rows.
    if (values.isEmpty() && !prepared) {
        if (!q.exec(sql)) return fail(refused(q.lastError()));
    } else {
        if (!q.prepare(sql)) return fail(refused(q.lastError()));
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec()) return fail(refused(q.lastError()));
    }
    if (firstRow) {
        // Cleared first, so a list reused from an earlier query comes back empty when there is no
        // row; callers read that as "not found".
        firstRow->clear();
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i) *firstRow << q.value(i);
    }
    return Status();
}

// Runs work() as all or nothing: in a savepoint within the login's transaction, or else in a
// transaction of its own. work() must not commit or roll back itself, as that would end the frame
// around it.
Status TopobaseStore::inSavepoint(const std::function<Status()>& work) {
    QSqlDatabase db = database();
    if (!db.isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    if (!transaction_) {
        // The administration's way in works without the login's transaction: each change is
        // a transaction of its own.
        if (!db.transaction()) return fail(refused(db.lastError()));
        Status s = work();
        // A failed commit turns the result into a failure, so the next line rolls back then too.
        if (s && !db.commit()) s = fail(refused(db.lastError()));
        if (!s) db.rollback();
        return s;
    }
    QSqlQuery q(db);
    // After an error PostgreSQL refuses further statements until a rollback. The savepoint limits
    // that rollback to this operation and keeps what the transaction held before.
    if (!q.exec(QStringLiteral("SAVEPOINT kv_tb_statement"))) return fail(refused(q.lastError()));
    Status s = work();
    if (s) {
        if (!q.exec(QStringLiteral("RELEASE SAVEPOINT kv_tb_statement"))) return fail(refused(q.lastError()));
        return s;
    }
    const QString why = lastError_.isEmpty() ? s.message() : lastError_;
    q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT kv_tb_statement"));
    // ROLLBACK TO undoes the work but leaves the savepoint standing; without the release they
    // would pile up under the same name.
    q.exec(QStringLiteral("RELEASE SAVEPOINT kv_tb_statement"));
    return fail(why);
}

Status TopobaseStore::executeSql(const QString& statement, const QVariantList& values) {
    if (!isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    QSqlDatabase db = database();
    if (isControlStatement(statement, "commit")) {
        if (!transaction_ || holdCommits_) return Status();
        if (!db.commit()) return fail(refused(db.lastError()));
        // The ids given out are stored or given up by now, and the lock newId() took has ended
        // with the transaction, so the next newId() starts from the table again.
        lastIds_.clear();
        transaction_ = db.transaction();
        return Status();
    }
    if (isControlStatement(statement, "rollback")) {
        if (!transaction_) return Status();
        db.rollback();
        lastIds_.clear();
        transaction_ = db.transaction();
        return Status();
    }
    // One query or change of rows, prepared: a second statement in the text is refused by both
    // databases, and so are changes of the tables' structure, which go through the operations.
    static const QRegularExpression allowed(QStringLiteral(R"(^\s*(select|insert|update|delete|with|values)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!allowed.match(statement).hasMatch() || !isSingleStatement(statement))
        return fail(QStringLiteral("Nur Abfragen und Änderungen von Zeilen sind erlaubt: %1").arg(statement.left(60)));
    return inSavepoint([&] { return run(statement, values, nullptr, true); });
}

// Gives the smallest free id above 0, then counts on from it. With ids 1, 2 and 4 in the table the
// candidates are 1, 2, 3 and 5, and 3 is the smallest one free. The next call starts at 4, finds
// it taken and gives 5. An empty table gives 1.
Result<qint64> TopobaseStore::newId(const QString& table) {
    if (!isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    if (!tableExists(table)) return fail(QStringLiteral("Die Tabelle %1 existiert nicht").arg(table));
    const QString key = asciiLower(table);
    QVariantList row;
    qint64 id = 0;
    if (auto last = lastIds_.constFind(key); last != lastIds_.constEnd()) {
        // An id given out need not be a row yet, so the table alone could offer the same one
        // again.
        id = *last + 1;
    } else {
        // Keeps two sessions from getting the same id. PostgreSQL holds the advisory lock, keyed
        // by the table's name, until the transaction ends; in SQLite an update that matches no row
        // is enough to take the file's write lock.
        const Status locked = isPostgres() ? run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"),
                                                 {QStringLiteral("kv_tb_id:") + key}, &row)
                                           : run(QStringLiteral("UPDATE %1 SET id = id WHERE 0 = 1").arg(ident(table)));
        if (auto failed = locked.failure()) return *failed;
        if (auto s = run(
                QStringLiteral("SELECT min(c) FROM (SELECT 1 AS c UNION ALL SELECT id + 1 FROM %1 WHERE id > 0) gap "
                               "WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE id = gap.c)")
                    .arg(ident(table)),
                {}, &row);
            !s)
            return *s.failure();
        id = row.value(0).toLongLong();
    }
    for (;; ++id) {
        if (auto failed = run(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(ident(table)), {id}, &row).failure())
            return *failed;
        if (row.isEmpty()) break;
    }
    lastIds_.insert(key, id);
    return id;
}

// False can also mean that the name is unusable or that the query failed. SQLite compares without
// regard to case; for PostgreSQL tableName() has folded the name.
bool TopobaseStore::tableExists(const QString& name) {
    if (!database().isOpen() || !usableName(name)) return false;
    QVariantList row;
    const QString sql =
        isPostgres()
            ? QStringLiteral(
                  "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() AND table_name = ?")
            : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = lower(?)");
    return run(sql, {tableName(name)}, &row) && !row.isEmpty();
}

Status TopobaseStore::createTopic(const QString& topic) {
    if (!isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    if (!usableName(topic)) return fail(QStringLiteral("Ungültiger Themenname"));
    return inSavepoint([&]() -> Status {
        QVariantList row;
        if (auto s = run(QStringLiteral("SELECT 1 FROM tb_topic WHERE lower(name) = lower(?)"), {topic}, &row); !s)
            return s;
        if (!row.isEmpty()) return fail(QStringLiteral("Das Thema %1 existiert bereits").arg(topic));
        return run(QStringLiteral("INSERT INTO tb_topic (name) VALUES (?)"), {topic});
    });
}

// Looks among the feature classes first, then among the label classes, which come back as point
// classes with the label mark set. The name returned is the stored spelling, which the callers use
// from there on.
Result<TopobaseStore::ClassInfo> TopobaseStore::findClass(const QString& name) {
    QVariantList row;
    if (auto s = run(QStringLiteral("SELECT name, table_type FROM tb_feature_class WHERE lower(name) = lower(?)"),
                     {name}, &row);
        !s)
        return *s.failure();
    if (!row.isEmpty()) return ClassInfo{row[0].toString(), row[1].toInt(), false};
    if (auto failed =
            run(QStringLiteral("SELECT name FROM tb_label_class WHERE lower(name) = lower(?)"), {name}, &row).failure())
        return *failed;
    if (!row.isEmpty()) return ClassInfo{row[0].toString(), PointClass, true};
    return Result<ClassInfo>::failure(QStringLiteral("Die Featureklasse %1 existiert nicht").arg(name));
}

// Belongs with geometryExpression(): PostgreSQL gets plain WKB and converts it in the statement, a
// GeoPackage gets the finished blob. The two have to change together.
QByteArray TopobaseStore::geometryValue(const QByteArray& wkb) const {
    return isPostgres() ? wkb : geoPackageGeometry(wkb);
}

QString TopobaseStore::geometryExpression() const {
    return isPostgres() ? QStringLiteral("ST_GeomFromWKB(?, 0)") : QStringLiteral("?");
}

// An existing table is reported before the topic is looked at and without comparing geometry
// types, so ExistsAlready does not promise a class of the type asked for.
ClassCreation TopobaseStore::createFeatureClass(const QString& name, const QString& topic, int tableType) {
    if (!isOpen()) return failCreation(QStringLiteral("Keine Verbindung zu Topobase"), ClassCreation::DatabaseFailed);
    // The vertex table takes the same name with _GEO behind it, so the longer name has to be
    // usable too.
    if (!usableName(name) || !usableName(name + QStringLiteral("_GEO")))
        return failCreation(QStringLiteral("Ungültiger Name einer Featureklasse: %1").arg(name),
                            ClassCreation::Refused);
    const QString type = geometryTypeName(tableType);
    if (type.isEmpty())
        return failCreation(QStringLiteral("Unbekannter Tabellentyp %1").arg(tableType), ClassCreation::Refused);
    if (tableExists(name)) return ClassCreation::ExistsAlready;
    // Holds the topic's stored spelling. The lambda below reads row[0] more than once, so nothing
    // may refill this list before it ends.
    QVariantList row;
    if (!run(QStringLiteral("SELECT name FROM tb_topic WHERE lower(name) = lower(?)"), {topic}, &row))
        return ClassCreation::DatabaseFailed;
    if (row.isEmpty())
        return failCreation(QStringLiteral("Das Thema %1 existiert nicht").arg(topic), ClassCreation::Refused);
    const QString geo = name + QStringLiteral("_GEO");
    // The class table, its _GEO table and their register rows come into being together or not at
    // all; a table without its tb_feature_class row would be unknown to findClass().
    const Status s = inSavepoint([&]() -> Status {
        if (isPostgres()) {
            if (auto s = run(QStringLiteral("CREATE TABLE %1 (fid bigserial PRIMARY KEY, geom geometry(%2, 0))")
                                 .arg(ident(name), type));
                !s)
                return *s.failure();
        } else {
            if (auto s = run(QStringLiteral("CREATE TABLE %1 (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, geom %2)")
                                 .arg(ident(name), type));
                !s)
                return *s.failure();
            if (auto s = registerGeoPackageFeatures(tableName(name), row[0].toString(), type); !s) return *s.failure();
        }
        // GeoPackage readers know SQLite's own type names only.
        const QString real = isPostgres() ? QStringLiteral("double precision") : QStringLiteral("REAL");
        const QString whole = isPostgres() ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
        if (auto s =
                run(QStringLiteral("CREATE TABLE %1 (fid %3 NOT NULL, seq %3 NOT NULL, y %2, x %2, z %2, bulge %2, "
                                   "orientation %2, PRIMARY KEY (fid, seq))")
                        .arg(ident(geo), real, whole));
            !s)
            return *s.failure();
        // GIS programs list the tables a GeoPackage's contents name (see createGeoPackage).
        if (!isPostgres())
            if (auto s =
                    run(QStringLiteral("INSERT INTO gpkg_contents (table_name, data_type, identifier, description, "
                                       "last_change) VALUES (?, 'attributes', ?, ?, ?)"),
                        {tableName(geo), tableName(geo), row[0].toString(),
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))});
                !s)
                return *s.failure();
        return run(QStringLiteral("INSERT INTO tb_feature_class (name, topic, table_type) VALUES (?, ?, ?)"),
                   {tableName(name), row[0].toString(), tableType});
    });
    return s ? ClassCreation::Created : ClassCreation::DatabaseFailed;
}

Status TopobaseStore::createFeatureClassAttribute(const QString& className, const QString& attribute, int dataType,
                                                  int length, int precision, bool /*optional*/) {
    if (!isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    if (!usableName(attribute)) return fail(QStringLiteral("Ungültiger Attributname"));
    auto cls = findClass(className);
    if (!cls) return fail(cls.message());
    QString type;
    switch (dataType) {
    case 1: type = isPostgres() ? QStringLiteral("bigint") : QStringLiteral("INTEGER"); break;
    case 2:
        // SQLite does not enforce a length given in the type, so a CHECK does: length 10 gives
        // TEXT(10) with length(...) <= 10, and a longer value is refused as varchar(10) refuses it
        // in PostgreSQL. Length 0 or less sets no limit.
        if (length > 0)
            type = isPostgres() ? QStringLiteral("varchar(%1)").arg(length)
                                : QStringLiteral("TEXT(%1) CHECK (length(%2) <= %1)")
                                      .arg(QString::number(length), ident(attribute));
        else
            type = QStringLiteral("TEXT");
        break;
    case 3:
        // Length and precision count for PostgreSQL only: 8 and 2 give numeric(8, 2), and a
        // negative precision becomes 0. A GeoPackage gets REAL whatever is chosen here.
        type = length > 0 ? QStringLiteral("numeric(%1, %2)").arg(length).arg(qMax(0, precision))
                          : (isPostgres() ? QStringLiteral("double precision") : QStringLiteral("REAL"));
        if (!isPostgres()) type = QStringLiteral("REAL");
        break;
    case 4: type = isPostgres() ? QStringLiteral("date") : QStringLiteral("DATE"); break;
    default: return fail(QStringLiteral("Unbekannter Datentyp %1").arg(dataType));
    }
    return inSavepoint([&]() -> Status {
        QVariantList row;
        const QString sql = isPostgres()
                                ? QStringLiteral(
                                      "SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                                      "AND table_name = ? AND column_name = ?")
                                : QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = lower(?)");
        if (auto s = run(sql, {tableName(cls->name), tableName(attribute)}, &row); !s) return s;
        if (!row.isEmpty())
            return fail(QStringLiteral("Die Featureklasse %1 hat das Attribut %2 bereits").arg(cls->name, attribute));
        return run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(ident(cls->name), ident(attribute), type));
    });
}

// Numbers the vertices from 0 in the order given. The orientation belongs to the whole feature and
// is written once, in the row with seq 0; later rows hold NULL. An empty list writes nothing and
// succeeds.
Status TopobaseStore::insertGeoRows(const QString& className, qint64 fid, const QList<Vertex>& vertices,
                                    double orientation) {
    const QString sql =
        QStringLiteral("INSERT INTO %1 (fid, seq, y, x, z, bulge, orientation) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(ident(className + QStringLiteral("_GEO")));
    for (int i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        if (auto s = run(sql, {fid, i, v.y, v.x, v.z, v.bulge, i == 0 ? QVariant(orientation) : QVariant()}); !s)
            return s;
    }
    return Status();
}

// y comes before x in the parameters and in the geometry too: y = 100, x = 200 is stored as the
// point (100, 200). The geometry is 2D, so z and the orientation are kept in the _GEO row only.
Result<qint64> TopobaseStore::insertPointFeature(const QString& className, double y, double x, double z,
                                                 double orientation) {
    if (!isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    auto cls = findClass(className);
    if (!cls) return fail(cls.message());
    // A label class also has the point type but is made without a _GEO table, so the label mark is
    // tested besides the type.
    if (cls->tableType != PointClass || cls->label)
        return fail(QStringLiteral("Die Featureklasse %1 nimmt keine Punkte auf").arg(cls->name));
    qint64 fid = 0;
    const Status s = inSavepoint([&]() -> Status {
        QVariantList row;
        const QByteArray geom = geometryValue(wkbPoint(y, x));
        if (isPostgres()) {
            if (auto s = run(QStringLiteral("INSERT INTO %1 (geom) VALUES (%2) RETURNING fid")
                                 .arg(ident(cls->name), geometryExpression()),
                             {geom}, &row);
                !s)
                return *s.failure();
            fid = row.value(0).toLongLong();
        } else {
            if (auto s = run(QStringLiteral("INSERT INTO %1 (geom) VALUES (?)").arg(ident(cls->name)), {geom}); !s)
                return s;
            // Has to follow the insert directly: last_insert_rowid() answers for the connection's
            // latest insert, and the _GEO rows would change it.
            if (auto s = run(QStringLiteral("SELECT last_insert_rowid()"), {}, &row); !s) return s;
            fid = row.value(0).toLongLong();
        }
        return insertGeoRows(cls->name, fid, {Vertex{y, x, z, 0}}, orientation);
    });
    if (auto failed = s.failure()) return *failed;
    return fid;
}

int TopobaseStore::newPolyline() {
    const int handle = nextPolyline_++;
    polylines_.insert(handle, {});
    return handle;
}

Status TopobaseStore::addPointToPolyline(int handle, double y, double x, double z, double bulge) {
    auto it = polylines_.find(handle);
    if (it == polylines_.end()) return fail(QStringLiteral("Unbekannte Polylinie %1").arg(handle));
    it->append(Vertex{y, x, z, bulge});
    return Status();
}

Result<qint64> TopobaseStore::insertLineFeature(const QString& className, int handle) {
    if (!isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    auto it = polylines_.find(handle);
    if (it == polylines_.end()) return fail(QStringLiteral("Unbekannte Polylinie %1").arg(handle));
    // Taken out of the list here, so the handle is used up even when a later check or the insert
    // fails. A second try needs a new polyline.
    const QList<Vertex> vertices = polylines_.take(handle);
    auto cls = findClass(className);
    if (!cls) return fail(cls.message());
    QList<QPointF> points;
    for (const Vertex& v : vertices) points << QPointF(v.y, v.x);
    QByteArray wkb;
    if (cls->tableType == LineClass && !cls->label) {
        if (points.size() < 2) return fail(QStringLiteral("Eine Linie braucht mindestens zwei Punkte"));
        wkb = wkbLineString(points);
    } else if (cls->tableType == PolygonClass && !cls->label) {
        // A, B, C becomes A, B, C, A; a ring handed in closed stays as it is. Three corners and
        // the closing point make up the four points required next.
        if (!points.isEmpty() && points.first() != points.last()) points << points.first();
        if (points.size() < 4) return fail(QStringLiteral("Eine Fläche braucht mindestens drei Punkte"));
        wkb = wkbPolygon(points);
    } else {
        return fail(QStringLiteral("Die Featureklasse %1 nimmt keine Linien auf").arg(cls->name));
    }
    qint64 fid = 0;
    const Status s = inSavepoint([&]() -> Status {
        QVariantList row;
        const QByteArray geom = geometryValue(wkb);
        if (isPostgres()) {
            if (auto s = run(QStringLiteral("INSERT INTO %1 (geom) VALUES (%2) RETURNING fid")
                                 .arg(ident(cls->name), geometryExpression()),
                             {geom}, &row);
                !s)
                return *s.failure();
        } else {
            if (auto s = run(QStringLiteral("INSERT INTO %1 (geom) VALUES (?)").arg(ident(cls->name)), {geom}); !s)
                return s;
            if (auto s = run(QStringLiteral("SELECT last_insert_rowid()"), {}, &row); !s) return s;
        }
        fid = row.value(0).toLongLong();
        // Stores the vertices as handed in, with z and bulge and without a closing point added
        // above.
        return insertGeoRows(cls->name, fid, vertices, 0);
    });
    if (auto failed = s.failure()) return *failed;
    return fid;
}

// Makes a label in each label class of the parent that is marked auto_label. The first failure
// ends the loop; labels made before it stay, as each has its own savepoint.
Status TopobaseStore::insertAutoLabels(const QString& parentClass, qint64 fid) {
    if (!isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    auto parent = findClass(parentClass);
    if (!parent) return fail(parent.message());
    QSqlQuery q(database());
    q.prepare(QStringLiteral(
        "SELECT name, label_sql FROM tb_label_class WHERE lower(parent_class) = lower(?) AND auto_label = 1"));
    q.addBindValue(tableName(parent->name));
    if (!q.exec()) return fail(refused(q.lastError()));
    // Read to the end before the first label is made, because the loop below runs savepoints and
    // inserts on the same connection.
    QList<QPair<QString, QString>> labels;
    while (q.next()) labels << qMakePair(q.value(0).toString(), q.value(1).toString());
    for (const auto& label : labels) {
        // Named copies: the lambda below may not capture structured bindings on every compiler.
        const QString& labelClass = label.first;
        const QString& select = label.second;
        const Status s = inSavepoint([&]() -> Status {
            QVariant text;
            if (!select.trimmed().isEmpty()) {
                if (!select.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
                    return fail(QStringLiteral("Die Beschriftung von %1 ist keine Abfrage").arg(labelClass));
                QString sql = select;
                // Each $id becomes a bound value: "WHERE fid = $id" for feature 7 runs as "WHERE
                // fid = ?" with 7. The count below must ignore case as this replacement does, or
                // values and marks would not match in number.
                sql.replace(QStringLiteral("$id"), QStringLiteral("?"), Qt::CaseInsensitive);
                QVariantList row;
                QVariantList values;
                for (int i = 0; i < select.count(QStringLiteral("$id"), Qt::CaseInsensitive); ++i) values << fid;
                if (auto s = run(sql, values, &row, true); !s) return s;
                // First column of the first row; without a row the label gets no text but is still
                // made.
                text = row.value(0);
            }
            // Copies the parent's geometry and fid inside the database. If no row has this fid,
            // nothing is inserted and the answer is still success.
            return run(QStringLiteral(
                           "INSERT INTO %1 (geom, fid_parent, label_text) SELECT geom, fid, ? FROM %2 WHERE fid = ?")
                           .arg(ident(labelClass), ident(parent->name)),
                       {text.isValid() ? text.toString() : QString(), fid});
        });
        if (!s) return s;
    }
    return Status();
}

// The query is stored as text and looked at only when insertAutoLabels() runs it; autoLabel false
// keeps the class out of that method's list.
Status TopobaseStore::createLabelClass(const QString& labelClass, const QString& parentClass,
                                       const QString& selectStatement, bool autoLabel) {
    if (!database().isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    if (!usableName(labelClass)) return fail(QStringLiteral("Ungültiger Name einer Labelklasse"));
    auto parent = findClass(parentClass);
    if (!parent) return fail(parent.message());
    if (tableExists(labelClass)) return fail(QStringLiteral("Die Tabelle %1 existiert bereits").arg(labelClass));
    auto work = [&]() -> Status {
        if (isPostgres()) {
            if (auto s = run(QStringLiteral("CREATE TABLE %1 (fid bigserial PRIMARY KEY, geom geometry(POINT, 0), "
                                            "fid_parent bigint, label_text text)")
                                 .arg(ident(labelClass)));
                !s)
                return *s.failure();
        } else {
            if (auto s = run(QStringLiteral("CREATE TABLE %1 (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, geom "
                                            "POINT, fid_parent INTEGER, "
                                            "label_text TEXT)")
                                 .arg(ident(labelClass)));
                !s)
                return *s.failure();
            if (auto s = registerGeoPackageFeatures(tableName(labelClass), parent->name, QStringLiteral("POINT")); !s)
                return *s.failure();
        }
        return run(QStringLiteral(
                       "INSERT INTO tb_label_class (name, parent_class, label_sql, auto_label) VALUES (?, ?, ?, ?)"),
                   {tableName(labelClass), parent->name, selectStatement, autoLabel ? 1 : 0});
    };
    return inSavepoint(work);
}

}  // namespace marovelion
