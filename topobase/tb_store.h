// The Topobase store: the spatial database behind the Topobase control.
//
// A store is either an OGC GeoPackage file (SQLite; GIS programs open it as it is) or a
// PostgreSQL database with PostGIS; the service text decides (tb_service.h). tb_store.cpp holds
// the connection, the transactions and the feature classes, tb_store_users.cpp the users and
// their hashes, tb_store_schema.cpp the tables of a new store; tb_geometry.h the encodings.
//
// Login. A GeoPackage keeps its users in the table tb_user with salted password hashes
// (libsodium's Argon2id string form); PostgreSQL applies the server's own login and rights.
// The password is handed on to the database and kept nowhere else. tb_user is not in the
// GeoPackage's contents, which name the store's other tables, so that GIS programs opening the
// file list its classes and tables but not the users.
//
// Feature classes are tables with an integer key "fid" and a geometry column "geom" (table
// type 1 points, 2 polygons, 3 lines), attributes added as columns, and a geometry table
// class + "_GEO" (fid, seq, y, x, z, bulge, orientation: one row a vertex, the point or the
// first vertex at seq 0). Label classes (class + "_TBL") are point tables whose rows carry the
// fid of the feature they label in fid_parent. Topics, classes and label classes are listed in
// tb_topic, tb_feature_class and tb_label_class. A new store also holds the display-model tables
// tb_display_model, tb_display_model_definition and tb_display_model_priority.
//
// Names of classes, attributes and tables match without regard to the case of A-Z, in both
// databases: on PostgreSQL the store creates them with A-Z lowered, which is what an unquoted
// name in a statement folds to. Every name the store puts into SQL is a quoted identifier;
// every value a bound parameter.
//
// Transactions. From login on, the work runs in one transaction; the statement "commit"
// commits it and begins the next, "rollback" drops it. Each statement runs inside a savepoint,
// so a failing one is undone alone and the work of the others stays. Closing drops what was
// not committed.
#pragma once

#include "platform/base/result.h"
#include "topobase/tb_class_creation.h"
#include "topobase/tb_geometry.h"
#include "topobase/tb_service.h"
#include "topobase/tb_sql_text.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

namespace marovelion {

using platform::Result;
using platform::Status;

// The widths of the display-model columns that take a user's text (characters): the model's
// description and the prototype drawing of its definitions. A GeoPackage does not enforce them;
// the display-model generation refuses a longer value on both kinds of store alike.
inline constexpr int kDisplayModelCommentaryWidth = 2000;
inline constexpr int kDisplayModelFileNameWidth = 1000;

// Table types of feature classes.
enum TableType : int { PointClass = 1, PolygonClass = 2, LineClass = 3 };

class TopobaseStore {
public:
    TopobaseStore();
    ~TopobaseStore();
    TopobaseStore(const TopobaseStore&) = delete;
    TopobaseStore& operator=(const TopobaseStore&) = delete;

    // Logs in (see the file comment); a store already open is closed first.
    Status open(const QString& user, const QString& password, const QString& service);
    // Opens without the user check of a GeoPackage (the administration's way in); a
    // PostgreSQL connection still logs in with user and password ("" leaves them to libpq).
    Status openForAdministration(const QString& service, const QString& user = {}, const QString& password = {});
    bool isOpen() const;
    bool isPostgres() const { return location_.kind == StoreLocation::Kind::PostgreSql; }
    void close();

    // One statement as given ("commit", "rollback" see above), with `values` bound to its "?"
    // places in order. More than one statement in the text is refused.
    Status executeSql(const QString& statement, const QVariantList& values = {});
    bool tableExists(const QString& name);
    // A free value of the integer key "id" of a table that other installations fill too: the
    // smallest one no row has, then the next free ones above it. The first of a transaction
    // waits until the transactions of others taking ids of the table have ended (PostgreSQL) or
    // takes the database's write lock (GeoPackage), so that no two get the same.
    Result<qint64> newId(const QString& table);
    // While held, "commit" commits nothing: work that must stand or fall as one (a display
    // model) stays in one transaction; releasing the hold lets the next "commit" through.
    void holdCommits(bool hold);

    Status createTopic(const QString& topic);
    // Refused for a bad name, an unknown topic or table type; the text of a failure in lastError().
    ClassCreation createFeatureClass(const QString& name, const QString& topic, int tableType);
    // Data types: 1 integer, 2 text (length = the most characters, 0 unbounded), 3 number
    // (length, precision), 4 date. Fails for an unknown class or an attribute it has already.
    Status createFeatureClassAttribute(const QString& className, const QString& attribute, int dataType, int length,
                                       int precision, bool optional);
    // Y is the easting (the GIS x), X the northing.
    Result<qint64> insertPointFeature(const QString& className, double y, double x, double z, double orientation);
    int newPolyline();
    Status addPointToPolyline(int handle, double y, double x, double z, double bulge);
    // A polygon class closes the ring when the last vertex is not the first.
    Result<qint64> insertLineFeature(const QString& className, int handle);
    // Fills every automatic label class of the parent class with a label of the feature.
    Status insertAutoLabels(const QString& parentClass, qint64 fid);

    // Administration.
    // A new GeoPackage file with the store's tables and no user; an existing file is refused.
    static Status createGeoPackage(const QString& service);
    // The store's tables in the open PostgreSQL database (and PostGIS when it lacks it).
    Status prepareServerStore();
    // Adds the user or sets the password of one there is; an empty password is refused.
    Status addUser(const QString& user, const QString& password);
    Status removeUser(const QString& user);
    // A label class: a point table labelling the features of the parent class with the text
    // the select statement gives ("$id" stands for the feature's fid).
    Status createLabelClass(const QString& labelClass, const QString& parentClass, const QString& selectStatement,
                            bool autoLabel);

    // The German text of the last failure.
    const QString& lastError() const { return lastError_; }
    QSqlDatabase database() const;
    // The real name of a table in the database (the name of a class as created).
    QString tableName(const QString& name) const;

private:
    struct Vertex {
        double y, x, z, bulge;
    };
    struct ClassInfo {
        QString name;  // as stored
        int tableType = 0;
        bool label = false;
    };
    Status connect(const QString& service, const QString& user, const QString& password);
    Status checkLogin(const QString& user, const QString& password);
    Status createMetadata();
    Status run(const QString& sql, const QVariantList& values = {}, QVariantList* firstRow = nullptr,
               bool prepared = false);
    Status inSavepoint(const std::function<Status()>& work);
    // Enters a feature table of the GeoPackage in its contents and geometry columns, as GIS
    // programs look for it there (a PostgreSQL store needs neither).
    Status registerGeoPackageFeatures(const QString& table, const QString& description, const QString& geometryType);
    Result<ClassInfo> findClass(const QString& name);
    QString ident(const QString& name) const;
    QByteArray geometryValue(const QByteArray& wkb) const;
    QString geometryExpression() const;
    Status insertGeoRows(const QString& className, qint64 fid, const QList<Vertex>& vertices, double orientation);
    platform::Failure fail(const QString& message);
    ClassCreation failCreation(const QString& message, ClassCreation outcome);

    StoreLocation location_;
    QString connection_;
    bool open_ = false;
    bool transaction_ = false;  // the login's transaction is running
    bool holdCommits_ = false;
    QMap<int, QList<Vertex>> polylines_;
    QMap<QString, qint64> lastIds_;  // per table, the id newId() gave last in this transaction
    int nextPolyline_ = 1;
    QString lastError_;
};

}  // namespace marovelion
