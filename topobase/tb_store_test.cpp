/*
 * Exercises the store through its public calls and checks the outcome in the database itself. The
 * parameterized tests run once for each backend on a fixture that makes a store, logs in and
 * creates the topic TB_Korvalin. They change data through one TopobaseStore and read it back
 * through scalar(), which opens a second connection, so work has to be committed before it can be
 * seen there. The plain tests further down cover the parsing of service names, the check for a
 * single statement, and GeoPackage files made in a scratch folder: creation, users, and what a GIS
 * program lists.
 */
#include "topobase/tb_store.h"

#include "platform/testing/test_env.h"
#include "topobase/tb_export_rules.h"
#include "topobase/testing/store_test_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>

#include <thread>

namespace marovelion {
namespace {

using testing::Backend;

// One store of either kind, made as the administration makes it, with the user "anna".
class TopobaseStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    // GoogleTest builds a new fixture for each test, so each begins with its own store_ and the
    // login data read back from it.
    void SetUp() override {
        store_.make(GetParam(), QStringLiteral("store.gpkg"));
        // A fatal failure or a skip inside make() ends just that helper, not this method. Without
        // the check the login data would be read from a store that was not made.
        if (HasFatalFailure() || IsSkipped()) return;
        service_ = store_.service();
        user_ = store_.user();
        password_ = store_.password();
    }

    // Uses ASSERT_TRUE and therefore has to return void. The topic is made here because
    // createFeatureClass() refuses a class whose topic is unknown.
    void login(TopobaseStore& store) {
        ASSERT_TRUE(store.open(user_, password_, service_)) << store.lastError().toStdString();
        ASSERT_TRUE(store.createTopic(QStringLiteral("TB_Korvalin")));
    }
    // One value of a query on a connection of its own (what another client sees).
    QVariant scalar(const QString& sql) {
        // A new login for each value keeps the reader outside the transaction of the store under
        // test. q is declared after other and so is destroyed before it.
        TopobaseStore other;
        EXPECT_TRUE(other.open(user_, password_, service_));
        QSqlQuery q(other.database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        // A query without rows gives an invalid QVariant, which reads as an empty text or as 0.
        return q.next() ? q.value(0) : QVariant();
    }

    // The password holds a space and a "!", so it has to reach both backends unchanged. Tests take
    // the name from user_, which SetUp() fills from store_, not from this literal.
    testing::BackendStore store_{QStringLiteral("anna"), QStringLiteral("Sommer 2026!")};
    QString service_;
    QString user_;
    QString password_;
};

// The same object goes through two refusals and then a good login, so a refused open() has to
// leave it closed and still usable. Name and password are each wrong once while the other is
// right.
TEST_P(TopobaseStoreTest, LogsInOnlyWithTheRightPassword) {
    TopobaseStore store;
    EXPECT_FALSE(store.open(user_, password_ + QStringLiteral("x"), service_));
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.open(user_ + QStringLiteral("x"), password_, service_));
    EXPECT_FALSE(store.isOpen());
    // A GeoPackage's users match without regard to case; a server applies its own rules.
    const QString asTyped = GetParam() == Backend::GeoPackage ? user_.toUpper() : user_;
    // For "anna" this logs in as "ANNA" on a GeoPackage, where the name column of tb_user is
    // COLLATE NOCASE.
    EXPECT_TRUE(store.open(asTyped, password_, service_)) << store.lastError().toStdString();
    EXPECT_TRUE(store.isOpen());
    store.close();
    EXPECT_FALSE(store.isOpen());
}

// The first half creates a class in one spelling and uses it in others; the second half gives
// names that would break out of an SQL identifier if they were not quoted.
TEST_P(TopobaseStoreTest, ClassesMatchWithoutRegardToCaseAndHostileNamesStayNames) {
    TopobaseStore store;
    login(store);
    EXPECT_EQ(store.createFeatureClass(QStringLiteral("KV_NUR_TEXT_T"), QStringLiteral("TB_Korvalin"), PointClass),
              ClassCreation::Created);
    // Class and topic both differ from the first call in case alone. The answer has to be
    // ExistsAlready, which callers can tell apart from Refused.
    EXPECT_EQ(store.createFeatureClass(QStringLiteral("KV_nur_text_T"), QStringLiteral("tb_korvalin"), PointClass),
              ClassCreation::ExistsAlready);
    EXPECT_TRUE(store.tableExists(QStringLiteral("kv_nur_text_t")));
    // The 2 makes a text column here and the 10 is its length; another test shows that eleven
    // characters are refused.
    EXPECT_TRUE(store.createFeatureClassAttribute(QStringLiteral("KV_NUR_TEXT_T"), QStringLiteral("Schluesselnummer"),
                                                  2, 10, 0, true));
    // Both spellings fold to the same column, so the second attempt has to fail without harming
    // the transaction that the insert below needs.
    EXPECT_FALSE(store.createFeatureClassAttribute(QStringLiteral("kv_nur_text_t"), QStringLiteral("SCHLUESSELNUMMER"),
                                                   2, 10, 0, true));
    auto fid = store.insertPointFeature(QStringLiteral("KV_nur_text_T"), 10, 20, 0, 100);
    ASSERT_TRUE(fid) << fid.message().toStdString();
    EXPECT_TRUE(store.executeSql(
        QStringLiteral("update KV_nur_text_T set schluesselnummer = 'NUR_TEXT' where fid = %1").arg(*fid)));

    // The double quote would end a quoted identifier and let the DROP run as a statement of its
    // own. The name has 33 bytes, well within kMaxNameBytes, so its length is no reason to refuse
    // it.
    const QString hostile = QStringLiteral("KV_x\"; DROP TABLE tb_topic; --'_L");
    EXPECT_EQ(store.createFeatureClass(hostile, QStringLiteral("TB_Korvalin"), LineClass), ClassCreation::Created)
        << store.lastError().toStdString();
    EXPECT_TRUE(store.tableExists(hostile));
    EXPECT_TRUE(store.createFeatureClassAttribute(hostile, QStringLiteral("a\"b'c"), 2, 5, 0, true));
    // A line is built in steps: newPolyline() gives a handle, points are added to it, and
    // insertLineFeature() stores them under the class.
    const int h = store.newPolyline();
    EXPECT_TRUE(store.addPointToPolyline(h, 0, 0, 0, 0));
    EXPECT_TRUE(store.addPointToPolyline(h, 5, 5, 0, 0));
    EXPECT_TRUE(store.insertLineFeature(hostile, h));
    EXPECT_TRUE(store.tableExists(QStringLiteral("tb_topic")));

    struct Bad {
        QString name;
        int type;
        QString topic;
    };
    // Each entry breaks one rule: an empty name, an unknown table type, an unknown topic, and a
    // name of 70 bytes where 63 are allowed. KV_A_L comes twice so that one look for that table
    // afterwards covers two refusals.
    const Bad refused[] = {{QString(), PointClass, QStringLiteral("TB_Korvalin")},
                           {QStringLiteral("KV_A_L"), 7, QStringLiteral("TB_Korvalin")},
                           {QStringLiteral("KV_A_L"), LineClass, QStringLiteral("Unbekannt")},
                           {QString(70, QLatin1Char('A')), LineClass, QStringLiteral("TB_Korvalin")}};
    for (const Bad& b : refused)
        EXPECT_EQ(store.createFeatureClass(b.name, b.topic, b.type), ClassCreation::Refused) << b.name.toStdString();
    EXPECT_FALSE(store.tableExists(QStringLiteral("KV_A_L")));
    // Needed before scalar() can see the rows. On PostgreSQL an error spoils the whole transaction
    // unless the store contains it, so this also shows that the refusals above did no damage.
    ASSERT_TRUE(store.executeSql(QStringLiteral("commit")));
    EXPECT_EQ(scalar(QStringLiteral("select schluesselnummer from kv_nur_text_t")).toString(), "NUR_TEXT");
}

// Checks each geometry twice: in the class's own geom column and in its _GEO table, which holds
// one row per point with seq, z and orientation.
TEST_P(TopobaseStoreTest, GeometriesFollowTheTableTypeAndTheGeometryTable) {
    TopobaseStore store;
    login(store);
    ASSERT_EQ(store.createFeatureClass(QStringLiteral("KV_P_B"), QStringLiteral("TB_Korvalin"), PointClass),
              ClassCreation::Created);
    ASSERT_EQ(store.createFeatureClass(QStringLiteral("KV_F_L"), QStringLiteral("TB_Korvalin"), PolygonClass),
              ClassCreation::Created);
    ASSERT_EQ(store.createFeatureClass(QStringLiteral("KV_O_L"), QStringLiteral("TB_Korvalin"), LineClass),
              ClassCreation::Created);
    // The arguments are x, y, z and orientation, as the queries below show. The fractions .5 and
    // .25 are exact in binary, so the coordinates can be compared as text.
    auto point = store.insertPointFeature(QStringLiteral("KV_P_B"), 3500000.5, 5600000.25, 12, 50);
    ASSERT_TRUE(point);
    // Each call takes a new handle, so a refused line leaves no points behind for the next one.
    // The result of insertLineFeature() is returned unchecked because some callers expect a
    // refusal.
    auto line = [&](const QString& cls, QList<QPointF> pts) {
        const int h = store.newPolyline();
        for (const QPointF& p : pts) EXPECT_TRUE(store.addPointToPolyline(h, p.x(), p.y(), 0, 0));
        return store.insertLineFeature(cls, h);
    };
    // An open ring in a polygon class is closed; too few points are refused in both kinds.
    auto polygon = line(QStringLiteral("KV_F_L"), {{0, 0}, {10, 0}, {10, 10}});
    ASSERT_TRUE(polygon) << polygon.message().toStdString();
    EXPECT_FALSE(line(QStringLiteral("KV_F_L"), {{0, 0}, {1, 1}}));
    auto open = line(QStringLiteral("KV_O_L"), {{0, 0}, {4, 0}, {4, 3}});
    ASSERT_TRUE(open);
    EXPECT_FALSE(line(QStringLiteral("KV_O_L"), {{0, 0}}));
    // The next three fail for other reasons than the number of points: a line for a point class, a
    // point for a line class, and a handle that did not come from newPolyline().
    EXPECT_FALSE(line(QStringLiteral("KV_P_B"), {{0, 0}, {1, 1}}));
    EXPECT_FALSE(store.insertPointFeature(QStringLiteral("KV_O_L"), 1, 1, 0, 0));
    EXPECT_FALSE(store.insertLineFeature(QStringLiteral("KV_O_L"), 999));
    ASSERT_TRUE(store.executeSql(QStringLiteral("commit")));

    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select orientation from KV_P_B_GEO where fid = %1 and seq = 0").arg(*point)).toDouble(),
        50);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select z from KV_P_B_GEO where fid = %1").arg(*point)).toDouble(), 12);
    // Three, not four: the _GEO table keeps the points as they were given, while the closing point
    // appears only in the polygon's geometry, as the text "0 0,10 0,10 10,0 0" below shows.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_F_L_GEO where fid = %1").arg(*polygon)).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_O_L_GEO")).toInt(), 3);
    if (GetParam() == Backend::PostgreSql) {
        EXPECT_EQ(scalar(QStringLiteral("select ST_AsText(geom) from kv_p_b")).toString(),
                  "POINT(3500000.5 5600000.25)");
        EXPECT_EQ(scalar(QStringLiteral("select ST_AsText(geom) from kv_f_l")).toString(),
                  "POLYGON((0 0,10 0,10 10,0 0))");
        EXPECT_EQ(scalar(QStringLiteral("select ST_AsText(geom) from kv_o_l")).toString(), "LINESTRING(0 0,4 0,4 3)");
    } else {
        // The comparison with 'KV_F_L' regards case in SQLite, so the class has to be registered
        // in the spelling it was created with.
        EXPECT_EQ(
            scalar(QStringLiteral("select geometry_type_name from gpkg_geometry_columns where table_name = 'KV_F_L'"))
                .toString(),
            "POLYGON");
        // SQLite's hex() writes capital letters and toHex() small ones, hence toUpper(). The
        // stored value is compared byte for byte with what geoPackageGeometry() makes of the same
        // point.
        EXPECT_EQ(scalar(QStringLiteral("select hex(geom) from KV_P_B")).toString(),
                  QString::fromLatin1(geoPackageGeometry(wkbPoint(3500000.5, 5600000.25)).toHex().toUpper()));
    }
}

// Mixes good statements with ones that must fail in one transaction, then leaves a point
// uncommitted. The queries after the block show what stayed.
TEST_P(TopobaseStoreTest, OnlyCommittedWorkStaysAndAFailedStatementSpoilsNothingElse) {
    {
        TopobaseStore store;
        login(store);
        ASSERT_EQ(store.createFeatureClass(QStringLiteral("KV_A_B"), QStringLiteral("TB_Korvalin"), PointClass),
                  ClassCreation::Created);
        ASSERT_TRUE(store.createFeatureClassAttribute(QStringLiteral("KV_A_B"), QStringLiteral("Schluesselnummer"), 2,
                                                      10, 0, true));
        // Capitals and a closing semicolon have to work as a commit too. The class and its
        // attribute are now fixed, so whatever is lost later can only be rows.
        ASSERT_TRUE(store.executeSql(QStringLiteral("COMMIT;")));
        auto a = store.insertPointFeature(QStringLiteral("KV_A_B"), 1, 1, 0, 0);
        ASSERT_TRUE(a);
        // On PostgreSQL an error makes the server reject what follows until a rollback, and a full
        // rollback would take point a with it. The store has to undo just the failed statement;
        // the count of 1 at the end proves it.
        EXPECT_FALSE(store.executeSql(QStringLiteral("update KV_A_B set nosuchcolumn = 1 where fid = %1").arg(*a)));
        // Longer than the attribute allows: refused alike by both databases.
        EXPECT_FALSE(store.executeSql(
            QStringLiteral("update KV_A_B set schluesselnummer = '12345678901' where fid = %1").arg(*a)));
        // Two statements in one text are refused as a whole, so not even the first may run. The
        // next call hides the second one behind a "--" comment that PostgreSQL ends at the
        // carriage return.
        EXPECT_FALSE(store.executeSql(QStringLiteral("update KV_A_B set schluesselnummer = 'x'; delete from KV_A_B")));
        EXPECT_FALSE(store.executeSql(
            QStringLiteral("update KV_A_B set schluesselnummer = 'x' -- Notiz\r; delete from KV_A_B")));
        EXPECT_TRUE(
            store.executeSql(QStringLiteral("update KV_A_B set schluesselnummer = 'ERSTER' where fid = %1").arg(*a)));
        ASSERT_TRUE(store.executeSql(QStringLiteral("commit")));
        ASSERT_TRUE(store.insertPointFeature(QStringLiteral("KV_A_B"), 2, 2, 0, 0));
        store.close();  // the second point was never committed
    }
    // Two points were inserted and one committed. A count of 2 would mean that close() commits, 0
    // that a failed statement undid the first point.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_A_B")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select schluesselnummer from KV_A_B")).toString(), "ERSTER");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tb_topic")).toInt(), 1);
}

// The order matters: the class and its text column, then the label class, then a feature with its
// text, and the labels last, because the label query reads the text from the feature's row.
TEST_P(TopobaseStoreTest, AutomaticLabelsCarryTheTextOfTheirFeature) {
    TopobaseStore store;
    login(store);
    ASSERT_EQ(store.createFeatureClass(QStringLiteral("KV_bem_text_T"), QStringLiteral("TB_Korvalin"), PointClass),
              ClassCreation::Created);
    ASSERT_TRUE(
        store.createFeatureClassAttribute(QStringLiteral("KV_bem_text_T"), QStringLiteral("kv_text"), 2, 500, 0, true));
    // The parent is named in another spelling and must still be found. $id in the query is the
    // place of the feature's fid, and the last argument turns automatic labels on.
    ASSERT_TRUE(store.createLabelClass(QStringLiteral("KV_bem_text_T_TBL"), QStringLiteral("kv_BEM_text_t"),
                                       QStringLiteral("select f.kv_text from KV_bem_text_T f where f.fid = $id"), true))
        << store.lastError().toStdString();
    // A label class takes attributes of its own through the same call as a feature class.
    ASSERT_TRUE(store.createFeatureClassAttribute(QStringLiteral("KV_bem_text_T_TBL"),
                                                  QStringLiteral("schluesselnummer"), 2, 10, 0, true));
    auto fid = store.insertPointFeature(QStringLiteral("KV_bem_text_T"), 7, 8, 0, 0);
    ASSERT_TRUE(fid);
    // Doubled quotes are SQL's way to write one inside a text: 'Flur ''3''' is stored as Flur '3',
    // and the label has to carry exactly that.
    ASSERT_TRUE(
        store.executeSql(QStringLiteral("update KV_bem_text_T set kv_text = 'Flur ''3''' where fid = %1").arg(*fid)));
    ASSERT_TRUE(store.insertAutoLabels(QStringLiteral("KV_BEM_TEXT_T"), *fid)) << store.lastError().toStdString();
    // Finds the label through fid_parent, the column that ties it to its feature.
    ASSERT_TRUE(store.executeSql(
        QStringLiteral("update KV_bem_text_T_TBL set schluesselnummer = 'BEM' where fid_parent = %1").arg(*fid)));
    ASSERT_TRUE(store.executeSql(QStringLiteral("commit")));
    EXPECT_EQ(
        scalar(QStringLiteral("select label_text from KV_bem_text_T_TBL where fid_parent = %1").arg(*fid)).toString(),
        "Flur '3'");
    EXPECT_EQ(scalar(QStringLiteral("select schluesselnummer from KV_bem_text_T_TBL")).toString(), "BEM");
}

// A replacement deletes old rows and writes new ones, with commits in between. The test runs it
// once with the hold still on at the end, and once with the hold released.
TEST_P(TopobaseStoreTest, HeldCommitsKeepAReplacementInOneTransaction) {
    {
        TopobaseStore store;
        login(store);
        // Committed before the hold begins, so that model 1 and its definition are what a rollback
        // has to bring back.
        ASSERT_TRUE(store.executeSql("insert into TB_DISPLAY_MODEL (ID, NAME) values (1, 'Alt')"));
        ASSERT_TRUE(store.executeSql("insert into TB_DISPLAY_MODEL_DEFINITION (ID, MODEL_ID) values (1, 1)"));
        ASSERT_TRUE(store.executeSql("commit"));
        // A replacement that ends before its hold is released: its commits committed nothing.
        store.holdCommits(true);
        ASSERT_TRUE(store.executeSql("delete from TB_DISPLAY_MODEL where ID = 1"));
        ASSERT_TRUE(store.executeSql("delete from TB_DISPLAY_MODEL_DEFINITION where MODEL_ID = 1"));
        ASSERT_TRUE(store.executeSql("commit"));
        ASSERT_TRUE(store.executeSql("insert into TB_DISPLAY_MODEL (ID, NAME) values (2, 'Alt')"));
        ASSERT_TRUE(store.executeSql("commit"));
        // Closing with the hold still on rolls back everything since holdCommits(true), although
        // both commits reported success.
        store.close();
    }
    // The three counts belong together: had one of the held commits gone through, model 1 or its
    // definition would be missing or model 2 would be there.
    EXPECT_EQ(scalar("select count(*) from TB_DISPLAY_MODEL where ID = 1").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from TB_DISPLAY_MODEL where ID = 2").toInt(), 0);
    {
        TopobaseStore store;
        // Opens directly instead of through login(), as the topic was made and committed in the
        // first block.
        ASSERT_TRUE(store.open(user_, password_, service_));
        store.holdCommits(true);
        ASSERT_TRUE(store.executeSql("delete from TB_DISPLAY_MODEL where ID = 1"));
        ASSERT_TRUE(store.executeSql("commit"));
        // The hold has to go before the last commit, which then makes the deletion last: the count
        // falls from 1 to 0.
        store.holdCommits(false);
        ASSERT_TRUE(store.executeSql("commit"));
    }
    EXPECT_EQ(scalar("select count(*) from TB_DISPLAY_MODEL").toInt(), 0);
}

// A value bound to a statement is stored as it is: "%" signs, quotes, a "?" or a text that looks
// like SQL change neither the statement nor another value.
TEST_P(TopobaseStoreTest, BoundValuesAreStoredAsTheyAre) {
    TopobaseStore store;
    login(store);
    ASSERT_EQ(store.createFeatureClass(QStringLiteral("KV_bem_text_T"), QStringLiteral("TB_Korvalin"), PointClass),
              ClassCreation::Created);
    ASSERT_TRUE(store.createFeatureClassAttribute(QStringLiteral("KV_bem_text_T"), QStringLiteral("Schluesselnummer"),
                                                  2, 10, 0, true));
    ASSERT_TRUE(
        store.createFeatureClassAttribute(QStringLiteral("KV_bem_text_T"), QStringLiteral("kv_text"), 2, 500, 0, true));
    // Each text is a trap of its own: "%3" and "%1" would be filled by QString::arg(), "?" looks
    // like a bound place, the quotes and the delete would alter pasted SQL, and the last has an
    // umlaut and a line break.
    const QString texts[] = {QStringLiteral("Teil %3 von 4"),
                             QStringLiteral("GRZ 0,4 %1"),
                             QStringLiteral("%%038"),
                             QStringLiteral("wo? 'hier'"),
                             QStringLiteral("x'); delete from tb_topic; --"),
                             QStringLiteral("Süd\r\nNord")};
    QList<qint64> fids;
    for (const QString& t : texts) {
        auto fid = store.insertPointFeature(QStringLiteral("KV_bem_text_T"), 1, 2, 0, 0);
        ASSERT_TRUE(fid);
        fids << *fid;
        const Statement text = textStatement(QStringLiteral("KV_bem_text_T"), *fid, t);
        EXPECT_TRUE(store.executeSql(text.sql, text.values)) << store.lastError().toStdString();
        // The column takes ten characters, so the text is cut first: "Teil %3 von 4" becomes "Teil
        // %3 vo".
        const Statement key = keyStatement(QStringLiteral("KV_bem_text_T"), *fid, t.left(10));
        EXPECT_TRUE(store.executeSql(key.sql, key.values)) << store.lastError().toStdString();
    }
    // Values that do not match the statement's places are refused, not guessed at.
    EXPECT_FALSE(
        store.executeSql(QStringLiteral("update KV_bem_text_T set kv_text = ? where fid = ?"), {QStringLiteral("x")}));
    ASSERT_TRUE(store.executeSql(QStringLiteral("commit")));
    // fids[i] belongs to texts[i]: the loop above added one fid per text and stops the test if an
    // insert fails.
    for (int i = 0; i < fids.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(scalar(QStringLiteral("select kv_text from KV_bem_text_T where fid = %1").arg(fids[i])).toString(),
                  texts[i]);
        EXPECT_EQ(
            scalar(QStringLiteral("select schluesselnummer from KV_bem_text_T where fid = %1").arg(fids[i])).toString(),
            texts[i].left(10));
    }
    // 'x' is the value of the refused statement, which had two places and one value. The topic
    // count then shows that the delete inside a text stayed text.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_bem_text_T where kv_text = 'x'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tb_topic")).toInt(), 1);
}

// Applies to the TEST_P cases; each is run once per backend and carries the backend's name. The
// TEST cases below run once.
INSTANTIATE_TEST_SUITE_P(Stores, TopobaseStoreTest, testing::everyBackend(), testing::backendName);

TEST(TopobaseService, TheServiceNamesTheKindOfStore) {
    struct Case {
        QString service;
        bool ok;
        StoreLocation::Kind kind;
        QString host, database, serviceName;
        int port;
    };
    using K = StoreLocation::Kind;
    // A host in the query wins over the one before the port, with its escapes resolved: "h" gives
    // way to "/tmp/s". An option such as sslmode is refused, a bare word is taken as a service
    // name, the ending .GPKG counts in capitals too, and port -1 means that none was given.
    const Case cases[] = {
        {"postgresql://db.example/topo", true, K::PostgreSql, "db.example", "topo", "", -1},
        {"postgres://h:5433/t?host=%2Ftmp%2Fs", true, K::PostgreSql, "/tmp/s", "t", "", 5433},
        {"postgresql:///t?sslmode=require", false, K::PostgreSql, "", "", "", -1},
        {"service=amt_topobase", true, K::PostgreSql, "", "", "amt_topobase", -1},
        {"TOPOBASE", true, K::PostgreSql, "", "", "TOPOBASE", -1},
        {"service=a b", false, K::PostgreSql, "", "", "", -1},
        {"Z:\\DATEN\\TOPO.GPKG", true, K::GeoPackage, "", "", "", -1},
        {"/srv/topo.gpkg", true, K::GeoPackage, "", "", "", -1},
        {"", false, K::GeoPackage, "", "", "", -1},
    };
    for (const Case& c : cases) {
        auto loc = parseService(c.service);
        // Has to be an ASSERT, since loc-> below needs a value. For refused services the other
        // columns of the table are not compared.
        ASSERT_EQ(loc.ok(), c.ok) << c.service.toStdString();
        if (!c.ok) continue;
        EXPECT_EQ(loc->kind, c.kind) << c.service.toStdString();
        EXPECT_EQ(loc->host, c.host) << c.service.toStdString();
        EXPECT_EQ(loc->database, c.database) << c.service.toStdString();
        EXPECT_EQ(loc->service, c.serviceName) << c.service.toStdString();
        EXPECT_EQ(loc->port, c.port) << c.service.toStdString();
    }
    EXPECT_EQ(parseService("/srv/topo.gpkg")->file, "/srv/topo.gpkg");
}

TEST(TopobaseService, OnlyOneStatementPassesAtATime) {
    struct Case {
        const char* sql;
        bool single;
    };
    // A text passes if both databases read it as one statement; where they could differ, it is
    // refused. In 'x''; delete from t the doubled quote keeps the string open to the end, so it
    // fails. In E'\' PostgreSQL takes the backslash as an escape and SQLite does not. After the
    // last semicolon, blanks and line ends may follow, but not a vertical tab.
    const Case cases[] = {
        {"update t set a = 'x' where fid = 1", true},
        {"update t set a = 'x;y' where fid = 1;", true},
        {"update t set a = 'it''s; fine' where fid = 1", true},
        {"update \"a;b\" set a = 1 -- trailing; comment", true},
        {"update t set a = /* ; */ 1", true},
        {"update t set a = 'x'; delete from t", false},
        {"update t set a = 'x' ;; delete from t", false},
        {"update t set a = 'x''; delete from t", false},
        {"update t set a = E'\\'; delete from t; --'", false},
        {"update t set a = $$x$$", false},
        {"update t set a = /* unterminated ; ", false},
        {"update t set a = 1 /* /* */ ; delete from t */", false},
        // "/*/" closes the comment for SQLite and opens a nested one for PostgreSQL.
        {"update t set a = 1 /* a/*/ ' */ */ ; delete from t; -- '", false},
        {"update t set a = /*/ 1 */ 2", true},
        {"update t set a = 2;\v", false},
        {"update t set a = 2 ;\r\n", true},
        // PostgreSQL ends a "--" comment at a carriage return too, SQLite only at a line feed.
        {"update t set a = 1 -- note\r; delete from t", false},
        {"select 1 -- a\r'\n; delete from t; --'", false},
        {"update t set a = 1 -- note\r\n", true},
        {"update t set a = 1 -- note\r", true},
        {"update t set a = 1 --\r \t\r\n where fid = 2", true},
        {"update t set a = 1 -- note\r\n; delete from t", false},
        {"update t set a = 1 -- note\n\r; delete from t", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSingleStatement(QString::fromUtf8(c.sql)), c.single) << c.sql;
}

TEST(TopobaseService, AGeoPackageThatIsNoStoreOrIsMissingRefusesTheLogin) {
    TopobaseStore store;
    const QString missing = testing_env::scratchDir() + QStringLiteral("/nothing.gpkg");
    EXPECT_FALSE(store.open("anna", "x", missing));
    // SQLite creates a missing file when it opens one for writing, so the login has to prevent
    // that.
    EXPECT_FALSE(QFile::exists(missing)) << "a login must not create a file";
    // A file with the right ending but no database in it has to fail both ways: as a store to log
    // in to, and as a name for a new one.
    const QString junk = testing_env::scratchDir() + QStringLiteral("/junk.gpkg");
    ASSERT_TRUE(testing_env::writeFile(junk, "no database"));
    EXPECT_FALSE(store.open("anna", "x", junk));
    EXPECT_FALSE(TopobaseStore::createGeoPackage(junk)) << "an existing file is never overwritten";
}

// Two workstations making the same store at one moment: one makes it, the other is told that it
// exists, and the store that was made stays whole (the refused one never removes it).
TEST(TopobaseService, OfTwoMakingTheSameStoreAtOnceOneMakesItAndTheOtherLeavesItWhole) {
    // Whether the two calls really overlap depends on timing, hence twenty rounds, each with a
    // file name of its own.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QString file = testing_env::scratchDir() + QStringLiteral("/race%1.gpkg").arg(round);
        // Each thread writes its own element, and both are read after join(), so no lock is
        // needed.
        Status results[2];
        std::thread other([&] { results[1] = TopobaseStore::createGeoPackage(file); });
        results[0] = TopobaseStore::createGeoPackage(file);
        other.join();
        ASSERT_EQ(int(results[0].ok()) + int(results[1].ok()), 1)
            << results[0].message().toStdString() << " / " << results[1].message().toStdString();
        const Status& refused = results[0].ok() ? results[1] : results[0];
        // The loser has to fail at the claim with this message. Another error would mean that it
        // got as far as working on the winner's file.
        EXPECT_TRUE(refused.message().contains(QStringLiteral("existiert bereits"))) << refused.message().toStdString();
        TopobaseStore admin;
        // Opening the store and adding a user needs the tables to be there, which an emptied or
        // removed file could not offer.
        ASSERT_TRUE(admin.openForAdministration(file)) << admin.lastError().toStdString();
        EXPECT_TRUE(admin.addUser("anna", "Geheim1")) << admin.lastError().toStdString();
    }
}

TEST(TopobaseService, PasswordsAreStoredOnlyAsSaltedHashes) {
    const QString file = testing_env::scratchDir() + QStringLiteral("/users.gpkg");
    ASSERT_TRUE(TopobaseStore::createGeoPackage(file));
    TopobaseStore admin;
    ASSERT_TRUE(admin.openForAdministration(file));
    ASSERT_TRUE(admin.addUser("anna", "Geheim1"));
    ASSERT_TRUE(admin.addUser("bert", "Geheim1"));
    // Reads over the administration's own connection, so it sees the users whether or not they are
    // committed yet.
    QSqlQuery q(admin.database());
    ASSERT_TRUE(q.exec("select password_hash from tb_user order by name"));
    QStringList hashes;
    while (q.next()) hashes << q.value(0).toString();
    ASSERT_EQ(hashes.size(), 2);
    // Both users have the same password; different salts have to give different hashes. The prefix
    // checked below is the one of Argon2id in its usual text form.
    EXPECT_NE(hashes[0], hashes[1]);
    for (const QString& h : hashes) {
        EXPECT_TRUE(h.startsWith("$argon2id$")) << h.toStdString();
        EXPECT_FALSE(h.contains("Geheim1"));
    }
    // Removal disregards case as the login does, and the second call reports that nobody of that
    // name is left.
    ASSERT_TRUE(admin.removeUser("ANNA"));
    EXPECT_FALSE(admin.removeUser("anna"));
    admin.close();
    TopobaseStore store;
    EXPECT_FALSE(store.open("anna", "Geheim1", file));
    EXPECT_TRUE(store.open("bert", "Geheim1", file)) << store.lastError().toStdString();
    // Searches the raw bytes of the whole file, so a password left anywhere in it would be found,
    // not just one in the table.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("Geheim1"));
}

// A GIS program that opens the store lists its classes and tables, but not the table of its
// users with their password hashes; the store's own login still reads it.
TEST(TopobaseService, GisProgramsListTheStoreButNotItsUsers) {
    const QString tool = testing::gdalTool(QStringLiteral("ogrinfo"));
    // Without the tool the test is skipped on an ordinary machine, but fails where toolsRequired()
    // says that it must be there, so that it cannot drop out unnoticed.
    if (tool.isEmpty()) {
        if (testing::toolsRequired()) FAIL() << "ogrinfo (gdal-bin) is not installed";
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed here";
    }
    const QString file = testing_env::scratchDir() + QStringLiteral("/gis.gpkg");
    ASSERT_TRUE(TopobaseStore::createGeoPackage(file));
    {
        // The block closes the store before ogrinfo opens the file. No commit is sent here, yet
        // the listing below expects the new class.
        TopobaseStore admin;
        ASSERT_TRUE(admin.openForAdministration(file));
        ASSERT_TRUE(admin.addUser("anna", "Geheim1"));
        ASSERT_TRUE(admin.createTopic("TB_Korvalin"));
        ASSERT_EQ(admin.createFeatureClass("KV_WA_L", "TB_Korvalin", PolygonClass), ClassCreation::Created)
            << admin.lastError().toStdString();
    }
    QProcess p;
    // Opens read-only, so the listing itself cannot change the store; -q reduces the output to the
    // list of layers.
    p.start(tool, {QStringLiteral("-ro"), QStringLiteral("-q"), file});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString listing = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(listing.contains("tb_user", Qt::CaseInsensitive)) << listing.toStdString();
    // Covers each kind of entry: a class with its geometry type, the _GEO table that comes with
    // it, and two of the store's own tables listed as attributes.
    for (const char* layer : {"KV_WA_L (Polygon)", "KV_WA_L_GEO", "tb_feature_class", "tb_display_model_definition"})
        EXPECT_TRUE(listing.contains(QString::fromLatin1(layer))) << layer << "\n" << listing.toStdString();
    TopobaseStore store;
    // Leaving tb_user out of the contents must not disturb the login: a wrong password still
    // fails, and the right one works with the name in capitals.
    EXPECT_FALSE(store.open("anna", "Geheim2", file));
    EXPECT_TRUE(store.open("ANNA", "Geheim1", file)) << store.lastError().toStdString();
}

}  // namespace
}  // namespace marovelion
