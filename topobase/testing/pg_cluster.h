// Test support: a throwaway PostgreSQL cluster with PostGIS, started by the test itself.
//
// The cluster lives in a directory of its own below /tmp (short enough for its Unix socket),
// listens on that socket only and is stopped and removed with the object. Its superuser has a
// password and logs in with SCRAM, so the store's login is exercised as on a server. A test
// process running as root (CI containers) cannot run initdb itself; it runs the server tools
// as the "postgres" user instead.
//
// Where the server tools or PostGIS are not installed, missingTool() says what is missing:
// a test skips then on a developer machine and fails under CI (KORVALIN_REQUIRE_SPATIAL=1,
// set by .ci/run, or CI set).
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace marovelion::testing {

// Whether missing tools must fail the test rather than skip it.
bool toolsRequired();
// The path of a program of gdal-bin ("ogrinfo"), empty when it is not installed.
QString gdalTool(const QString& name);

class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();

    // Empty when everything is there; else what is missing, for the skip message.
    static QString missingTool();

    // initdb and start; false with the reason in error().
    bool start();
    void stop();

    const QString& error() const { return error_; }
    bool running() const { return running_; }
    QString user() const { return QStringLiteral("tbtest"); }
    QString password() const { return QStringLiteral("Geheim-42'x"); }
    QString socketDir() const;
    // A new database of the cluster (owned by the superuser).
    bool createDatabase(const QString& name);
    // The service text of one of its databases.
    QString service(const QString& database) const;
    // Runs psql on a database; answers its output (unaligned, tuples only).
    QString psql(const QString& database, const QString& sql, bool* ok = nullptr) const;

private:
    bool runTool(const QString& tool, const QStringList& args, QString* output = nullptr) const;
    std::unique_ptr<QTemporaryDir> dir_;
    QString binDir_;
    QString error_;
    bool running_ = false;
};

}  // namespace marovelion::testing
