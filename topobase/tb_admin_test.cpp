/*
 * Runs the built tbadmin program as a child process and then checks from inside the test what it
 * left behind in the store, the user's settings and the class registry. The checks therefore cover
 * argument handling, exit codes and messages together with the stored result. This works because
 * parent and child see the same scratch directory and registry. Within a test the calls build on
 * one another, so their order matters.
 */
#include "topobase/tb_admin.h"

#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/com/control_factory.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/path_map.h"
#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"
#include "topobase/topobasex1.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>

namespace marovelion {
namespace {

struct AdminRun {
    int code;
    QString out, err;
};

// Closing the write channel gives the child an end of input, so a password read cannot wait
// forever. Output is collected after the program has ended and decoded as UTF-8, since the
// messages contain umlauts.
AdminRun tbadmin(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(testing_env::programDir() + QStringLiteral("/tbadmin"), args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(TopobaseAdministration, MakesAStoreItsUsersAndTheLabelClasses) {
    const QString file = testing_env::scratchDir() + QStringLiteral("/amt.gpkg");
    EXPECT_EQ(tbadmin({"create", file}).code, 0);
    EXPECT_EQ(tbadmin({"create", file}).code, 1) << "an existing file is never overwritten";
    EXPECT_EQ(tbadmin({"adduser", file, "anna"}, "Geheim 1\n").code, 0);
    // A second user, so that removing one can be shown to leave the other able to log in.
    EXPECT_EQ(tbadmin({"adduser", file, "bert"}, "Anders\n").code, 0);
    const AdminRun labels = tbadmin({"labelclasses", file});
    EXPECT_EQ(labels.code, 0) << labels.err.toStdString();
    EXPECT_EQ(tbadmin({"labelclasses", file}).code, 0) << "a second run leaves what exists";
    // Added as "bert" and removed as "BERT": the name is matched without regard to case. The next
    // removal must then fail, as the user is gone.
    EXPECT_EQ(tbadmin({"removeuser", file, "BERT"}).code, 0);
    const AdminRun unknown = tbadmin({"removeuser", file, "bert"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_TRUE(unknown.err.contains("bert"));
    // A missing argument is a usage error, 2, unlike the 1 of a command that was understood but
    // failed.
    EXPECT_EQ(tbadmin({"adduser", file}).code, 2);
    const AdminRun empty = tbadmin({"adduser", file, "carl"}, "\n");
    EXPECT_EQ(empty.code, 1) << "an empty password is refused";
    EXPECT_TRUE(empty.err.contains("Das Kennwort darf nicht leer sein")) << empty.err.toStdString();
    // The refused call must not have left a user behind who gets in with an empty password.
    EXPECT_FALSE(TopobaseStore().open("carl", "", file));
    EXPECT_EQ(tbadmin({"frobnicate"}).code, 2);

    TopobaseStore store;
    ASSERT_TRUE(store.open("anna", "Geheim 1", file)) << store.lastError().toStdString();
    EXPECT_FALSE(TopobaseStore().open("bert", "Anders", file));
    QSqlQuery q(store.database());
    // One row answers both questions: max() skips the nulls that the case yields for other names,
    // so the second column is the query of that single label class.
    ASSERT_TRUE(
        q.exec("select count(*), max(case when name = 'KV_bem_text_T_TBL' then label_sql end) from tb_label_class "
               "where auto_label = 1"));
    ASSERT_TRUE(q.next());
    // Still eight after two runs, so the second one added no duplicates.
    EXPECT_EQ(q.value(0).toInt(), 8);
    EXPECT_EQ(q.value(1).toString(), "select f.kv_text from KV_bem_text_T f where f.fid = $id");
    // Creation serves as a probe here: ExistsAlready shows that `labelclasses` made this class.
    EXPECT_EQ(store.createFeatureClass("KV_NUR_TEXT_T", "TB_Korvalin", PointClass), ClassCreation::ExistsAlready);
}

// No `create` comes first, because `preferences` records the service and user without opening the
// store.
TEST(TopobaseAdministration, NamesTheStoreInTheUsersPreferences) {
    const QString file = testing_env::scratchDir() + QStringLiteral("/amt.gpkg");
    EXPECT_EQ(tbadmin({"preferences", file, "anna"}).code, 0);
    const QString& key = kExtrasKey;
    EXPECT_EQ(RegistryReadString("CU", key, "TB-Dienst"), platform::fs::windowsPath(file));
    EXPECT_EQ(RegistryReadString("CU", key, "TB-NAME"), "anna");
}

// A setting longer than the program reads back would reach the dialogs empty; one cut would
// name another store or user.
TEST(TopobaseAdministration, RefusesPreferencesTheProgramCouldNotReadBack) {
    const QString file = testing_env::scratchDir() + QStringLiteral("/amt.gpkg");
    ASSERT_EQ(tbadmin({"preferences", file, "anna"}).code, 0);
    // The longest text accepted: 2046 characters pass, and the 2047 of the second case are
    // refused. The directory name of 2100 characters puts the service over the limit in the third.
    const QString longest(2046, u'n');
    const QString longDir = testing_env::scratchDir() + u'/' + QString(2100, u'd') + QStringLiteral("/amt.gpkg");
    const struct {
        QString service, user;
        int code;
        const char* entry;
    } cases[] = {{file, longest, 0, nullptr},
                 {file, longest + u'n', 1, "TB-NAME"},
                 {longDir, QStringLiteral("anna"), 1, "TB-Dienst"}};
    // The order of the cases counts: the first one stores the long user name, and the two refused
    // ones must leave it in place, so the same expectation holds after each.
    for (const auto& c : cases) {
        const AdminRun run = tbadmin({"preferences", c.service, c.user});
        EXPECT_EQ(run.code, c.code) << c.user.size() << " " << run.err.toStdString();
        if (c.entry) EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.entry))) << run.err.toStdString();
        // A refused call leaves the entries the first call wrote.
        const QString service = RegistryReadString("CU", kExtrasKey, "TB-Dienst");
        const QString user = RegistryReadString("CU", kExtrasKey, "TB-NAME");
        // Compared inside EXPECT_TRUE so that a failure prints the length instead of thousands of
        // characters.
        EXPECT_TRUE(service == platform::fs::windowsPath(file)) << service.size() << " characters";
        EXPECT_TRUE(user == longest) << user.size() << " characters";
    }
}

// What tbadmin writes is what registering the control's library in the program writes, value
// for value, so that either makes the control embeddable.
TEST(TopobaseAdministration, RegistersTheControlAsItsLibraryDid) {
    namespace reg = platform::registry;
    const QString progId = QString::fromLatin1(kTopobaseProgId);
    // The control must be unregistered at the start, or the values read later could not be
    // credited to tbadmin.
    EXPECT_FALSE(platform::com::classIdOfProgId(progId));
    // Finds the class id through the ProgID, then lists the default value of five keys as
    // "key=value", with "<fehlt>" for one that cannot be read. Without a class id the list is
    // empty, which the size check below catches.
    auto registration = [&] {
        QStringList values;
        auto classId = platform::com::classIdOfProgId(progId);
        if (!classId) return values;
        const QString clsidKey = QStringLiteral("CLSID\\") + *classId;
        for (const QString& key :
             {progId, progId + QStringLiteral("\\CLSID"), clsidKey, clsidKey + QStringLiteral("\\ProgID"),
              clsidKey + QStringLiteral("\\InprocServer32")}) {
            reg::QueriedValue v;
            const long rc = reg::queryValue(reg::Root::ClassesRoot, key, QString(), &v);
            values << key + u'=' + (rc == reg::kSuccess ? reg::textOf(v.data) : QStringLiteral("<fehlt>"));
        }
        return values;
    };
    const AdminRun run = tbadmin({"register"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList written = registration();
    ASSERT_EQ(written.size(), 5);
    EXPECT_FALSE(written.join(u'\n').contains(QStringLiteral("<fehlt>"))) << written.join(u'\n').toStdString();

    // Both trees go before the second registration; otherwise the final comparison could pass on
    // values tbadmin had left.
    ASSERT_EQ(reg::deleteTree(reg::Root::ClassesRoot, progId), reg::kSuccess);
    ASSERT_EQ(reg::deleteTree(reg::Root::ClassesRoot, QStringLiteral("CLSID")), reg::kSuccess);
    ASSERT_FALSE(platform::com::classIdOfProgId(progId));
    ASSERT_TRUE(platform::com::registerControlLibrary(QString::fromLatin1(kTopobaseLibrary)));
    EXPECT_EQ(registration(), written);
}

}  // namespace
}  // namespace marovelion
