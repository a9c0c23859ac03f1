// Test support: one Topobase store of either kind, made as the administration makes it.
//
// A GeoPackage is a file in the case's scratch directory, named by its Windows form as the
// preferences name it, with one user of the store. A PostgreSQL store is the database
// "topobase" of a throwaway cluster (pg_cluster.h) whose superuser is the user; where the
// server tools are missing, the case is skipped, or failed under CI (toolsRequired()).
//
// make() reports through the running case: a case that calls it ends when it failed or was
// skipped (`if (HasFatalFailure() || IsSkipped()) return;`).
#pragma once

#include "topobase/testing/pg_cluster.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace marovelion {
class TopobaseStore;
}

namespace marovelion::testing {

enum class Backend { GeoPackage, PostgreSql };

// The backends a store test runs on, and their names in the cases' names.
inline auto everyBackend() { return ::testing::Values(Backend::GeoPackage, Backend::PostgreSql); }
std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// Skips the running case, or fails it where the tools are required, when no PostgreSQL cluster
// can run here; true when the case must end.
bool withoutPostgres();

class BackendStore {
public:
    // The login of a GeoPackage's user; a PostgreSQL store logs in as the cluster's superuser.
    BackendStore(QString user, QString password) : user_(std::move(user)), password_(std::move(password)) {}

    // `fileName` is the GeoPackage's file; `textClasses` makes the text classes and their label
    // classes as tbadmin's "labelclasses" does.
    void make(Backend backend, const QString& fileName, bool textClasses = false);
    // TB-NAME and TB-Dienst of the preferences name the store and its user.
    void enterInPreferences() const;

    const QString& service() const { return service_; }
    const QString& user() const { return user_; }
    const QString& password() const { return password_; }
    // Running for a PostgreSQL store only.
    const PostgresCluster& cluster() const { return cluster_; }

private:
    PostgresCluster cluster_;
    QString service_;
    QString user_;
    QString password_;
};

}  // namespace marovelion::testing
