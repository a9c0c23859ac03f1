// The tables of a new store: a GeoPackage file with its own tables and the store's, or the
// store's tables in a PostgreSQL database.
#include "topobase/tb_store.h"

#include "platform/base/system_detail.h"
#include "topobase/tb_store_support.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace marovelion {

using tb_store_support::sqlErrorText;

namespace {

constexpr int kGeoPackageApplicationId = 0x47504B47;  // "GPKG"
// Major times 10000 plus minor times 100 plus patch: 10200 is GeoPackage 1.2.0.
constexpr int kGeoPackageVersion = 10200;

}  // namespace

// Makes the store's six tables over the connection that run() uses, stopping at the first failure.
// IF NOT EXISTS lets it be called again: rows stay, but so does an older column layout, since
// nothing is altered. createGeoPackage() spells out the same six tables in SQLite types, so a
// column added here belongs there too. No tb_user is made here; that table is part of the
// GeoPackage file.
Status TopobaseStore::createMetadata() {
    // PostgreSQL refuses a value longer than its varchar, while the TEXT columns of the GeoPackage
    // set no limit. A changed width reaches new tables only; an existing table keeps its own.
    const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS tb_topic (name varchar(255) PRIMARY KEY)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tb_feature_class (name varchar(255) PRIMARY KEY, topic varchar(255) NOT NULL, "
            "table_type integer NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tb_label_class (name varchar(255) PRIMARY KEY, parent_class "
                       "varchar(255) NOT NULL, "
                       "label_sql text, auto_label integer NOT NULL DEFAULT 0)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tb_display_model (id integer PRIMARY KEY, name varchar(255), scale integer, "
            "commentary varchar(%1), date_of_creation varchar(20), designer varchar(100))")
            .arg(kDisplayModelCommentaryWidth),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tb_display_model_definition (id integer PRIMARY KEY, model_id integer NOT "
            "NULL, "
            "f_table_name varchar(255), file_name varchar(%1), element_name varchar(255), element_color integer, "
            "element_size double precision, hatch_pattern_name varchar(255), hatch_pattern_space double precision, "
            "hatch_pattern_linetype varchar(255), hatch_pattern_color integer, attribute_1 varchar(255), value_1 "
            "varchar(255), "
            "attribute_2 varchar(255), value_2 varchar(255), layer_name varchar(255))")
            .arg(kDisplayModelFileNameWidth),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tb_display_model_priority (id integer PRIMARY KEY, model_id integer NOT NULL, "
            "f_table_name varchar(255), priority integer, order_by varchar(255), layer_color integer)"),
    };
    for (const QString& sql : statements)
        if (auto s = run(sql); !s) return s;
    return Status();
}

// Works in three steps: claim the file name, fill the file over a temporary connection, and on
// failure remove it again. It uses no connection of a store. The new tb_user is empty, so a user
// has to be added before anyone can log in.
Status TopobaseStore::createGeoPackage(const QString& service) {
    auto loc = parseService(service);
    if (!loc) return loc.status();
    if (loc->kind != StoreLocation::Kind::GeoPackage)
        return Status::failure(QStringLiteral("%1 ist keine GeoPackage-Datei").arg(service));
    // The file is claimed before it is opened: of two workstations making the same store at one
    // moment one is told that the file exists, and a failure below removes only a file made here.
    {
        // QFile closes the file at the end of this block, before SQLite opens it. What is left has
        // zero bytes, which SQLite takes as an empty database.
        QFile claim(loc->file);
        // NewOnly makes the check and the creation one step: open() fails if the file is there. A
        // separate exists() test before it would let two callers both pass.
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The decision has already fallen; this look at the file just chooses the message. If
            // there is no file, the cause is another, such as a missing folder, and the system's
            // text is added.
            if (QFileInfo::exists(loc->file))
                return Status::failure(QStringLiteral("Die Datei %1 existiert bereits").arg(loc->file));
            return Status::failure(QStringLiteral("Die Datei %1 kann nicht angelegt werden").arg(loc->file) +
                                   platform::systemDetail(claim.errorString()));
        }
    }
    // Qt keeps connection names for the whole process, and addDatabase() replaces a connection
    // whose name is in use. The address of a local variable differs between calls running at the
    // same time, so their names differ too.
    const QString name = QStringLiteral("kv_tb_create_%1").arg(quintptr(&loc));
    Status result;
    {
        // db and q must be gone before removeDatabase() below, as Qt warns about a connection
        // removed while handles to it remain. That is why result stands outside this block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(loc->file);
        if (!db.open()) {
            result = Status::failure(QStringLiteral("Die Datei %1 kann nicht angelegt werden").arg(loc->file) +
                                     platform::systemDetail(sqlErrorText(db.lastError())));
        } else {
            QSqlQuery q(db);
            const QStringList statements = {
                QStringLiteral("PRAGMA application_id = %1").arg(kGeoPackageApplicationId),
                QStringLiteral("PRAGMA user_version = %1").arg(kGeoPackageVersion),
                QStringLiteral("BEGIN"),
                QStringLiteral(
                    "CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER PRIMARY KEY, "
                    "organization TEXT NOT NULL, "
                    "organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT)"),
                QStringLiteral(
                    "INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', "
                    "'undefined cartesian coordinate reference system')"),
                QStringLiteral(
                    "INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', "
                    "'undefined geographic coordinate reference system')"),
                QStringLiteral("INSERT INTO gpkg_spatial_ref_sys VALUES ('WGS 84 geodetic', 4326, 'EPSG', 4326, "
                               "'GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\","
                               "SPHEROID[\"WGS "
                               "84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],"
                               "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0."
                               "0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
                               "AUTHORITY[\"EPSG\",\"4326\"]]', 'longitude/latitude coordinates in decimal degrees on "
                               "the WGS 84 spheroid')"),
                QStringLiteral(
                    "CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, "
                    "identifier TEXT UNIQUE, "
                    "description TEXT DEFAULT '', last_change DATETIME NOT NULL DEFAULT "
                    "(strftime('%Y-%m-%dT%H:%M:%fZ','now')), "
                    "min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER, "
                    "CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id))"),
                QStringLiteral(
                    "CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL, column_name TEXT NOT NULL, "
                    "geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT "
                    "NULL, "
                    "CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name), "
                    "CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name), "
                    "CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id))"),
                QStringLiteral(
                    "CREATE TABLE tb_user (name TEXT PRIMARY KEY COLLATE NOCASE, password_hash TEXT NOT NULL)"),
                QStringLiteral("CREATE TABLE tb_topic (name TEXT PRIMARY KEY)"),
                QStringLiteral("CREATE TABLE tb_feature_class (name TEXT PRIMARY KEY, topic TEXT NOT NULL, table_type "
                               "INTEGER NOT NULL)"),
                QStringLiteral(
                    "CREATE TABLE tb_label_class (name TEXT PRIMARY KEY, parent_class TEXT NOT NULL, label_sql TEXT, "
                    "auto_label INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral(
                    "CREATE TABLE tb_display_model (id INTEGER PRIMARY KEY, name TEXT, scale INTEGER, commentary TEXT, "
                    "date_of_creation TEXT, designer TEXT)"),
                QStringLiteral("CREATE TABLE tb_display_model_definition (id INTEGER PRIMARY KEY, model_id INTEGER NOT "
                               "NULL, f_table_name TEXT, "
                               "file_name TEXT, element_name TEXT, element_color INTEGER, element_size REAL, "
                               "hatch_pattern_name TEXT, "
                               "hatch_pattern_space REAL, hatch_pattern_linetype TEXT, hatch_pattern_color INTEGER, "
                               "attribute_1 TEXT, "
                               "value_1 TEXT, attribute_2 TEXT, value_2 TEXT, layer_name TEXT)"),
                QStringLiteral("CREATE TABLE tb_display_model_priority (id INTEGER PRIMARY KEY, model_id INTEGER NOT "
                               "NULL, f_table_name TEXT, "
                               "priority INTEGER, order_by TEXT, layer_color INTEGER)"),
                // GIS programs list every table of a GeoPackage as a layer unless its contents
                // name tables without geometry: the store's own are named there, and tb_user,
                // with its password hashes, is not, so that they do not show it.
                QStringLiteral("INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES "
                               "('tb_topic', 'attributes', 'tb_topic'), "
                               "('tb_feature_class', 'attributes', 'tb_feature_class'), "
                               "('tb_label_class', 'attributes', 'tb_label_class'), "
                               "('tb_display_model', 'attributes', 'tb_display_model'), "
                               "('tb_display_model_definition', 'attributes', 'tb_display_model_definition'), "
                               "('tb_display_model_priority', 'attributes', 'tb_display_model_priority')"),
                QStringLiteral("COMMIT"),
            };
            for (const QString& sql : statements)
                if (!q.exec(sql)) {
                    result = Status::failure(QStringLiteral("Die Datei %1 kann nicht angelegt werden").arg(loc->file) +
                                             platform::systemDetail(sqlErrorText(q.lastError())));
                    // The remaining statements are left out, COMMIT among them, so closing the
                    // connection rolls back a transaction that is still open.
                    break;
                }
            db.close();
        }
    }
    // Needed even if open() failed, because addDatabase() has registered the name by then. It
    // comes before the file is removed, since Windows does not delete a file that SQLite still
    // holds open.
    QSqlDatabase::removeDatabase(name);
    // Reached only after the claim succeeded, so the file is this call's own. A caller that found
    // the name taken has returned earlier.
    if (!result) QFile::remove(loc->file);
    return result;
}

// Readies an existing PostgreSQL database over the store's open connection: first PostGIS, then
// the tables. It can be repeated, as both steps pass over what is there.
Status TopobaseStore::prepareServerStore() {
    if (!isPostgres() || !database().isOpen())
        return fail(QStringLiteral("Keine Verbindung zu einer PostgreSQL-Datenbank"));
    QVariantList row;
    // An installed extension gives one row, a missing one leaves row empty. Asking first matters
    // because CREATE EXTENSION fails if the extension exists, and it may need rights that the user
    // lacks.
    if (auto s = run(QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'postgis'"), {}, &row); !s) return s;
    if (row.isEmpty())
        if (auto s = run(QStringLiteral("CREATE EXTENSION postgis")); !s) return s;
    return createMetadata();
}

}  // namespace marovelion
