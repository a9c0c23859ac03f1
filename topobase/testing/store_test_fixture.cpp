/*
 * Builds a store on either backend and leaves the login and service text that a test needs to open
 * it. For a GeoPackage, make() creates the file and adds the given user; for PostgreSQL it starts
 * the cluster, creates the database and prepares it as the superuser. enterInPreferences() then
 * writes what make() settled, so it belongs after it.
 */
#include "topobase/testing/store_test_fixture.h"

#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "topobase/tb_admin.h"
#include "topobase/tb_store.h"

namespace marovelion::testing {

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::GeoPackage ? "GeoPackage" : "PostgreSql";
}

bool withoutPostgres() {
    const QString missing = PostgresCluster::missingTool();
    if (missing.isEmpty()) return false;
    if (toolsRequired())
        ADD_FAILURE() << "not installed: " << missing.toStdString();
    else
        [&] { GTEST_SKIP() << "not installed here: " << missing.toStdString(); }();
    // GTEST_SKIP() contains a return without a value, which does not fit a function returning
    // bool. The lambda takes that return, and the true below tells the caller to end.
    return true;
}

void BackendStore::make(Backend backend, const QString& fileName, bool textClasses) {
    TopobaseStore admin;
    if (backend == Backend::GeoPackage) {
        service_ = platform::fs::windowsPath(testing_env::scratchDir() + QLatin1Char('/') + fileName);
        ASSERT_TRUE(TopobaseStore::createGeoPackage(service_));
        ASSERT_TRUE(admin.openForAdministration(service_)) << admin.lastError().toStdString();
        ASSERT_TRUE(admin.addUser(user_, password_)) << admin.lastError().toStdString();
    } else {
        // The skip or failure is already recorded, so a plain return is enough; service_ stays
        // empty.
        if (withoutPostgres()) return;
        ASSERT_TRUE(cluster_.start()) << cluster_.error().toStdString();
        ASSERT_TRUE(cluster_.createDatabase(QStringLiteral("topobase")));
        service_ = cluster_.service(QStringLiteral("topobase"));
        // Replaces the login given to the constructor, so user() and password() name the superuser
        // from here on. fileName plays no part in this branch.
        user_ = cluster_.user();
        password_ = cluster_.password();
        ASSERT_TRUE(admin.openForAdministration(service_, user_, password_)) << admin.lastError().toStdString();
        ASSERT_TRUE(admin.prepareServerStore()) << admin.lastError().toStdString();
    }
    if (textClasses) ASSERT_TRUE(createTextLabelClasses(admin)) << admin.lastError().toStdString();
}

void BackendStore::enterInPreferences() const {
    // Before make(), service_ is still empty and user_ may not yet be the final name.
    RegistryCUWrite(kExtrasKey, QStringLiteral("TB-NAME"), user_);
    RegistryCUWrite(kExtrasKey, QStringLiteral("TB-Dienst"), service_);
}

}  // namespace marovelion::testing
