#include "topobase/wdlg_tb_export.h"

#include "app/core/cad/acad_sim_test_support.h"
#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/com/control_factory.h"
#include "platform/gui/modal_seam.h"
#include "topobase/kv_tb.h"
#include "topobase/tb_admin.h"
#include "topobase/tb_links.h"
#include "topobase/testing/store_test_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <numbers>

namespace marovelion {
namespace {

using testing::Backend;
namespace gui = platform::gui;

// The designation server as the export sees it: SEEK positions as the server's does, on the
// first code (in code order) that begins with the key trimmed and upper-cased, so that a group's
// two digits find its first code; FIELDGET reads the found designation, its CODE_NR too.
class DesignationDouble : public platform::com::AutomationObject {
public:
    DesignationDouble() {
        addMethod(
            QStringLiteral("SEEK"),
            [this](platform::com::CallContext& c) -> platform::Result<platform::com::Variant> {
                seeks << c.arg(0).text();
                const QString key = c.arg(0).text().trimmed().toUpper();
                current_.clear();
                for (auto row = rows.constBegin(); row != rows.constEnd() && !key.isEmpty(); ++row)
                    if (row.key().startsWith(key)) {
                        current_ = row.value();
                        current_.insert(QStringLiteral("CODE_NR"), row.key());
                        break;
                    }
                return platform::com::Variant(current_.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
            },
            1, 1);
        addMethod(
            QStringLiteral("FIELDGET"),
            [this](platform::com::CallContext& c) -> platform::Result<platform::com::Variant> {
                return platform::com::Variant(current_.value(c.arg(0).text().trimmed().toUpper()));
            },
            1, 1);
    }
    QMap<QString, QMap<QString, QString>> rows;
    QStringList seeks;

private:
    QMap<QString, QString> current_;
};

QJsonObject xdata(const QString& app, const QJsonArray& values) {
    // Appended, not braced: a braced array of one array is a copy of it to clang.
    QJsonArray pairs;
    pairs.append(QJsonArray{1001, app});
    for (const QJsonValue& v : values) pairs.append(QJsonArray{v.isDouble() ? 1070 : 1000, v});
    return QJsonObject{{app, pairs}};
}

QJsonObject polyline(const QString& layer, bool closed, QJsonArray coordinates, QJsonObject xd) {
    return {
        {"type", "AcDbPolyline"}, {"layer", layer}, {"closed", closed}, {"coordinates", coordinates}, {"xdata", xd}};
}
QJsonObject block(const QString& layer, const QString& name, double x, double y, double rotation, QJsonObject xd) {
    return {{"type", "AcDbBlockReference"},     {"layer", layer},       {"name", name},
            {"insertion", QJsonArray{x, y, 0}}, {"rotation", rotation}, {"xdata", xd}};
}
QJsonObject text(const QString& type, const QString& t, double x, double y, QJsonObject xd) {
    return {{"type", type}, {"layer", "TEXT"}, {"text", t}, {"insertion", QJsonArray{x, y, 0}}, {"xdata", xd}};
}

// The plan exported in the tests: every kind the export knows, hostile names and texts among
// them.
QList<QJsonObject> planEntities() {
    const QJsonArray square{0, 0, 10, 0, 10, 10, 0, 10};
    return {
        polyline("ABC-DEF", false, {0, 0, 5, 0, 5, 5}, xdata("Korvalin_NT", {"12345"})),
        polyline("FLAECHE", true, square, xdata("Korvalin_NT", {"1100"})),
        polyline("2DDACH", true, {0, 0, 4, 0, 4, 3}, xdata("Korvalin_TB", {"x", 1})),
        polyline("2DDACH", true, {0, 0, 0, 4, 3, 4}, xdata("Korvalin_TB", {"x", 1})),
        polyline("LEG_SYMBOLRAHMEN", true, square, xdata("Korvalin_LEG", {"L1"})),
        polyline("LEG_SYMBOLRAHMEN", false, {0, 0, 1, 0, 1, 1}, xdata("Korvalin_LEG", {"L2"})),
        polyline("A'B; DROP TABLE tb_topic; --", false, {0, 0, 1, 1}, xdata("Korvalin_NT", {"666"})),
        polyline("KEIN-XDATA", false, {0, 0, 1, 1}, {}),
        block("BAUM", "360firl", 100, 200, 0, xdata("Korvalin_NT", {"30040"})),
        block("BAUM", "Eiche", 110, 210, std::numbers::pi / 2, xdata("Korvalin_NT", {"a'); --"})),
        block("BAUM", "Lind\"e", 120, 220, std::numbers::pi, xdata("Korvalin_NT", {"3"})),
        text("AcDbText", "Flur 'Süd'; DROP TABLE x", 5, 6, xdata("Korvalin_TB", {"bem"})),
        text("AcDbMText", "Mehrzeilig", 7, 8, xdata("Korvalin_TB", {"LEG_1"})),
        text("AcDbText", "ohne Kategorie", 9, 9, xdata("Korvalin_TB", {"ANDERS"})),
        {{"type", "AcDbCircle"}, {"layer", "KREIS"}, {"xdata", xdata("Korvalin_NT", {"1"})}},
    };
}

class TopobaseExport : public testing::SimulatedAcad {
protected:
    void SetUp() override {
        SimulatedAcad::SetUp();
        ASSERT_TRUE(registerTopobaseControl());
        setDesignationServerSource(
            [this] { return platform::com::AutomationClient::fromVariant(platform::com::Variant(&server_)); });
        server_.rows.insert(
            QStringLiteral("1100"),
            {{"MODE", "HA FL"}, {"L_S_NAM", " FL-SW "}, {"L_F_NAM", "FL-F"}, {"HPANG", "45"}, {"HPANG_F", "90"}});
        acadLink().settings().ini = link_.settings().ini;
        workDir_ = testing_env::freshDir(QStringLiteral("work"));
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(workDir_)));
        RegistryCUWrite(kExtrasKey, QStringLiteral("TB-NAME"), QStringLiteral("anna"));
    }
    void TearDown() override {
        setDesignationServerSource({});
        acadLink().OACAD.release();
        SimulatedAcad::TearDown();
    }

    // `faults` go onto the simulator's command line (--crash-on MEMBER and the like).
    void startDrawing(const QList<QJsonObject>& entities, const QStringList& faults = {}) {
        const QString listing = testing_env::scratchDir() + QStringLiteral("/plan.jsonl");
        QByteArray content;
        for (const QJsonObject& e : entities) content += QJsonDocument(e).toJson(QJsonDocument::Compact) + "\n";
        ASSERT_TRUE(testing_env::writeFile(listing, content));
        attach(QStringList{QStringLiteral("--entities"), listing} + faults);
        acadLink().OACAD = link_.OACAD;
    }

    // A store of either kind for the export's user, named in the preferences; `labels` makes the
    // text classes and their label classes as the administration does.
    void useStore(Backend backend, bool labels = true) {
        store_.make(backend, QStringLiteral("topobase.gpkg"), labels);
        if (HasFatalFailure() || IsSkipped()) return;
        service_ = store_.service();
        user_ = store_.user();
        password_ = store_.password();
        store_.enterInPreferences();
    }
    void useGeoPackage(bool labels = true) { useStore(Backend::GeoPackage, labels); }

    // What ogrinfo (gdal-bin) says of the GeoPackage, `more` after the file; without the tool the
    // case is skipped (failed where the tools are required) and the answer is empty.
    QString ogrinfo(const QStringList& more = {}) {
        const QString tool = testing::gdalTool(QStringLiteral("ogrinfo"));
        if (tool.isEmpty()) {
            if (testing::toolsRequired())
                ADD_FAILURE() << "ogrinfo (gdal-bin) is not installed";
            else
                [] { GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed here"; }();
            return {};
        }
        QProcess p;
        p.start(tool,
                QStringList{QStringLiteral("-ro"), QStringLiteral("-q"), platform::fs::nativePath(service_).value()} +
                    more);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // tbadmin as the administrator runs it on the store, with the server's login in the
    // environment where the store is a server.
    int tbadmin(const QStringList& args, QString* output = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (store_.cluster().running()) {
            env.insert("PGUSER", store_.cluster().user());
            env.insert("PGPASSWORD", store_.cluster().password());
        }
        p.setProcessEnvironment(env);
        p.start(testing_env::programDir() + QStringLiteral("/tbadmin"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (output) *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    TopobaseStore& openStore(TopobaseStore& store) {
        EXPECT_TRUE(store.open(user_, password_, service_)) << store.lastError().toStdString();
        return store;
    }

    // Runs the export as the user would: Start, then the box about the label classes.
    void runExport(gui::ModalScript& script, const QString& password, std::function<void()> whileTheBoxIsUp = {}) {
        gui::ModalAnswer ok = gui::ModalAnswer::button(gui::IDOK);
        if (whileTheBoxIsUp) ok.drive = [whileTheBoxIsUp](QDialog*) { whileTheBoxIsUp(); };
        script.push(ok);
        wdlgTBExport dialog(nullptr, password, QStringLiteral("C:\\DATEN\\"));
        caption_ = dialog.windowTitle();
        entityCount_ = dialog.findChild<QLabel*>(QStringLiteral("FTANZAHL"))->text();
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("PBCANCEL"))->isEnabled());
        dialog.findChild<QPushButton*>(QStringLiteral("PBSTART"))->click();
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("PBSTART"))->isEnabled())
            << "an export runs once per dialog";
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("PBCANCEL"))->isEnabled());
        counted_ = dialog.findChild<QLabel*>(QStringLiteral("FTKV_ANZAHL"))->text();
        examined_ = dialog.findChild<QLabel*>(QStringLiteral("FTPRUEFZAHL"))->text();
    }

    QString logText() const {
        QFile f(workDir_ + QStringLiteral("/KV2TB.LOG"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Features per class as one text "class:count" sorted, from a connection of the test.
    static QMap<QString, int> featureCounts(TopobaseStore& store) {
        QMap<QString, int> counts;
        QSqlQuery q(store.database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("select name from tb_feature_class union all select name from tb_label_class")));
        QStringList names;
        while (q.next()) names << q.value(0).toString();
        for (const QString& n : names) {
            QSqlQuery c(store.database());
            EXPECT_TRUE(c.exec(QStringLiteral("select count(*) from \"%1\"").arg(store.tableName(n))));
            c.next();
            counts.insert(n.toLower(), c.value(0).toInt());
        }
        return counts;
    }
    static QVariant value(TopobaseStore& store, const QString& sql) {
        QSqlQuery q(store.database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    // What both stores must hold after exporting the plan.
    void expectPlanExported(TopobaseStore& store) {
        const QMap<QString, int> counts = featureCounts(store);
        const QMap<QString, int> expected{
            {"kv_abc_def_l", 1},
            {"kv_flaeche_l", 1},  // own class, then the black-and-white and the colour class
            {"kv_fl_sw_l", 1},
            {"kv_fl_f_l", 1},
            {"kv_2ddach_l", 2},
            {"kv_leg_symbolrahmen_sw_l", 2},
            {"kv_leg_symbolrahmen_f_l", 1},
            {"kv_a'b; drop table tb_topic; ___l", 1},
            {"kv_baum_b", 3},
            {"kv_bem_text_t", 1},
            {"kv_leg_ueber_t", 1},
            {"kv_nur_text_t", 1},
            {"kv_leg_text_t", 0},
            {"kv_nutz_text_t", 0},
            {"kv_fs_text_t", 0},
            {"kv_flgr_text_t", 0},
            {"kv_flnum_text_t", 0},
            {"kv_bem_text_t_tbl", 1},
            {"kv_leg_ueber_t_tbl", 1},
            {"kv_nur_text_t_tbl", 1},
            {"kv_leg_text_t_tbl", 0},
            {"kv_nutz_text_t_tbl", 0},
            {"kv_fs_text_t_tbl", 0},
            {"kv_flgr_text_t_tbl", 0},
            {"kv_flnum_text_t_tbl", 0},
        };
        EXPECT_EQ(counts.keys(), expected.keys());
        EXPECT_EQ(counts, expected);
        EXPECT_EQ(value(store, "select schluesselnummer from KV_ABC_DEF_L").toString(), "12345");
        // Orientation of the designation's hatch angle, and of roofs along their first segment.
        EXPECT_DOUBLE_EQ(value(store, "select orientation from KV_FL_SW_L_GEO where seq = 0").toDouble(), 50);
        EXPECT_DOUBLE_EQ(value(store, "select orientation from KV_FL_F_L_GEO where seq = 0").toDouble(), 0);
        EXPECT_EQ(
            value(store, "select count(*) from KV_FLAECHE_L_GEO where orientation is not null and orientation <> 0")
                .toInt(),
            0);
        EXPECT_DOUBLE_EQ(value(store, "select max(orientation) from KV_2DDACH_L_GEO where seq = 0").toDouble(), 200);
        EXPECT_EQ(value(store, "select count(*) from KV_2DDACH_L where schluesselnummer = 'KV_DS_1'").toInt(), 2);
        EXPECT_EQ(value(store, "select min(orientation) from KV_2DDACH_L_GEO where seq = 0").toDouble(), 100);
        EXPECT_EQ(value(store, "select schluesselnummer from KV_BAUM_B where blockname = '360FIRL'").toString(),
                  "03500");
        EXPECT_EQ(value(store, "select schluesselnummer from KV_BAUM_B where blockname = 'EICHE'").toString(),
                  "a'); --");
        EXPECT_EQ(value(store, "select count(*) from KV_BAUM_B where blockname = 'LIND\"E'").toInt(), 1);
        EXPECT_DOUBLE_EQ(value(store,
                               "select g.orientation from KV_BAUM_B_GEO g join KV_BAUM_B b on b.fid = g.fid where "
                               "b.blockname = '360FIRL'")
                             .toDouble(),
                         100);
        EXPECT_NEAR(value(store,
                          "select g.orientation from KV_BAUM_B_GEO g join KV_BAUM_B b on b.fid = g.fid where "
                          "b.blockname = 'EICHE'")
                        .toDouble(),
                    0, 1e-9);
        EXPECT_NEAR(value(store,
                          "select g.orientation from KV_BAUM_B_GEO g join KV_BAUM_B b on b.fid = g.fid where "
                          "b.blockname = 'LIND\"E'")
                        .toDouble(),
                    -100, 1e-9);
        EXPECT_EQ(value(store, "select kv_text from KV_bem_text_T").toString(),
                  QStringLiteral("Flur 'Süd'; DROP TABLE x"));
        EXPECT_EQ(value(store, "select schluesselnummer from KV_bem_text_T").toString(), "BEM");
        EXPECT_EQ(value(store, "select blockname from KV_bem_text_T").toString(), "KVTEXTPUNKT");
        EXPECT_EQ(value(store, "select label_text from KV_bem_text_T_TBL").toString(),
                  QStringLiteral("Flur 'Süd'; DROP TABLE x"));
        EXPECT_EQ(value(store, "select schluesselnummer from KV_bem_text_T_TBL").toString(), "BEM");
        EXPECT_EQ(value(store, "select schluesselnummer from KV_nur_text_T").toString(), "NUR_TEXT");
        // The class of a hostile layer holds its feature, without the statements of it.
        EXPECT_EQ(value(store, QStringLiteral("select count(*) from \"%1\" where schluesselnummer is null")
                                   .arg(store.tableName("KV_A'B; DROP TABLE tb_topic; ___L")))
                      .toInt(),
                  1);
        EXPECT_EQ(value(store, "select count(*) from tb_topic").toInt(), 1);
    }

    DesignationDouble server_;
    testing::BackendStore store_{QStringLiteral("anna"), QStringLiteral("Kenn'wort; 1")};
    QString workDir_;
    QString service_;
    QString user_ = store_.user();
    QString password_ = store_.password();
    QString caption_, entityCount_, counted_, examined_;
};

TEST_F(TopobaseExport, ADrawingGoesIntoTheGeoPackageThatGisProgramsRead) {
    useGeoPackage();
    startDrawing(planEntities());
    gui::ModalScript script;
    runExport(script, password_);
    EXPECT_EQ(caption_, "Korvalin - Topobase - Export (Drawing1.dwg)");
    EXPECT_EQ(entityCount_, "15");
    EXPECT_EQ(examined_, "15");
    // Every line and block feature counted; texts, the circle and the entity without XDATA not.
    EXPECT_EQ(counted_, "13");  // as shown when the last entity with XDATA (the circle) was examined
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "KV-Topobase");
    EXPECT_TRUE(boxes[0].text.startsWith(
        "Ich habe die Textfeatureklassen erzeugt.\r\nErstellen Sie jetzt im TB-Administrator"));
    EXPECT_TRUE(boxes[0].text.contains("\r\nKV_NUR_TEXT_T\r\n"));
    EXPECT_TRUE(boxes[0].text.endsWith(
        "\r\n\r\nDrücken Sie erst OK, wenn Sie sicher sind, dass diese Änderungen vorgenommen wurden!"));
    EXPECT_EQ(QApplication::clipboard()->text(), "f.kv_text ");
    EXPECT_EQ(server_.seeks.count("1100"), 2) << "the closed polyline is looked up in its passes";
    EXPECT_FALSE(server_.seeks.contains("12345")) << "an open polyline is not looked up";

    TopobaseStore store;
    ASSERT_TRUE(store.open("anna", password_, service_));
    expectPlanExported(store);
    store.close();

    const QString log = logText();
    EXPECT_TRUE(log.contains("15 Elemente in der Zeichnung Drawing1.dwg gefunden"));
    EXPECT_TRUE(log.contains(" cFeatureClass: KV_ABC_DEF_L"));
    EXPECT_TRUE(log.contains("KV_ABC_DEF_L Attribute: 'Schluesselnummer' in TB_Korvalin erzeugt!"));
    EXPECT_TRUE(log.contains("(ACDBBLOCKREFERENCE in FeatureClass KV_BAUM_B eingetragen, Drehung: 90 TB-Gon: 0)"));
    EXPECT_TRUE(log.contains("(ACDBTEXT in FeatureClass KV_leg_ueber_T eingetragen)")) << "also for multiline texts";
    EXPECT_TRUE(log.contains("ExecuteSQL: update KV_BAUM_B set blockname = '360FIRL' where fid = 1"));
    EXPECT_TRUE(log.contains("update KV_bem_text_T set kv_text = 'Flur ''Süd''; DROP TABLE x' where fid = 1\r\n"));
    EXPECT_FALSE(log.contains("ExecuteSQL: update KV_bem_text_T set kv_text"));
    EXPECT_FALSE(log.contains(password_)) << "the password is never logged";

    // GIS programs see the feature classes with their geometry types and counts.
    const QString listing = ogrinfo();
    if (IsSkipped()) return;
    ASSERT_FALSE(listing.isEmpty());
    for (const char* line : {"KV_ABC_DEF_L (Line String)", "KV_FLAECHE_L (Polygon)", "KV_BAUM_B (Point)",
                             "KV_bem_text_T_TBL (Point)", "KV_NUR_TEXT_T (Point)"})
        EXPECT_TRUE(listing.contains(QString::fromUtf8(line))) << line << "\n" << listing.toStdString();
    const QString counted = ogrinfo(
        {QStringLiteral("-sql"), QStringLiteral("select count(*) as n, ST_GeometryType(geom) as t from KV_2DDACH_L")});
    EXPECT_TRUE(counted.contains("n (Integer) = 2")) << counted.toStdString();
    EXPECT_TRUE(counted.contains("t (String) = POLYGON")) << counted.toStdString();
}

TEST_F(TopobaseExport, TheDemoPlanGoesIntoTheDemoStore) {
    useGeoPackage();
    const QString listing = testing_env::sourceDir() + QStringLiteral("/topobase/demo/demo_plan.jsonl");
    attach({QStringLiteral("--entities"), listing});
    acadLink().OACAD = link_.OACAD;
    gui::ModalScript script;
    runExport(script, password_);
    EXPECT_EQ(entityCount_, "13");
    EXPECT_EQ(counted_, "11") << "the area 1100 goes on into the classes of its designation";
    TopobaseStore store;
    ASSERT_TRUE(store.open("anna", password_, service_));
    const QMap<QString, int> counts = featureCounts(store);
    EXPECT_EQ(counts.value("kv_wa_allg_l"), 1);
    EXPECT_EQ(counts.value("kv_strasse_rand_l"), 2);
    EXPECT_EQ(counts.value("kv_baum_b"), 3);
    EXPECT_EQ(counts.value("kv_nutz_text_t"), 2);
    EXPECT_EQ(counts.value("kv_bem_text_t_tbl"), 1);
    EXPECT_EQ(value(store, "select kv_text from KV_bem_text_T").toString(),
              QStringLiteral("Öffentliche Grünfläche 'Am Bach'"));
    store.close();
    const QString layers = ogrinfo();
    if (IsSkipped()) return;
    ASSERT_FALSE(layers.isEmpty());
    for (const char* line :
         {"KV_WA_ALLG_L (Polygon)", "KV_STRASSE_RAND_L (Line String)", "KV_BAUM_B (Point)", "KV_nutz_text_T (Point)"})
        EXPECT_TRUE(layers.contains(QString::fromUtf8(line))) << line << "\n" << layers.toStdString();
    EXPECT_FALSE(layers.contains("tb_user", Qt::CaseInsensitive)) << "the users' hashes are no layer\n"
                                                                  << layers.toStdString();
}

TEST_F(TopobaseExport, AServerStoreReceivesTheSameFeaturesAsTheGeoPackage) {
    ASSERT_NO_FATAL_FAILURE(useStore(Backend::PostgreSql));
    if (IsSkipped()) return;
    startDrawing(planEntities());
    gui::ModalScript script;
    runExport(script, password_);
    EXPECT_EQ(counted_, "13");

    TopobaseStore store;
    ASSERT_TRUE(store.open(user_, password_, service_));
    expectPlanExported(store);
    EXPECT_EQ(value(store, "select ST_GeometryType(geom) from kv_flaeche_l").toString(), "ST_Polygon");
    EXPECT_EQ(value(store, "select ST_AsText(geom) from kv_abc_def_l").toString(), "LINESTRING(0 0,5 0,5 5)");
    EXPECT_EQ(value(store, "select ST_AsText(geom) from kv_baum_b where blockname = '360FIRL'").toString(),
              "POINT(100 200)");
}

TEST_F(TopobaseExport, AnEmptyDrawingStillPreparesTheTextClasses) {
    ASSERT_NO_FATAL_FAILURE(useGeoPackage(false));
    startDrawing({});
    gui::ModalScript script;
    runExport(script, password_);
    EXPECT_EQ(counted_, "0");
    EXPECT_EQ(examined_, "0");
    EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u);
    TopobaseStore store;
    ASSERT_TRUE(store.open("anna", password_, service_));
    EXPECT_EQ(value(store, "select count(*) from tb_feature_class").toInt(), 8);
    EXPECT_EQ(value(store, "select name from tb_topic").toString(), "TB_Korvalin");
    QSqlQuery q(store.database());
    ASSERT_TRUE(q.exec("select name from pragma_table_info('KV_nur_text_T') order by cid"));
    QStringList columns;
    while (q.next()) columns << q.value(0).toString();
    EXPECT_EQ(columns, (QStringList{"fid", "geom", "Schluesselnummer", "blockname", "kv_text"}));
    EXPECT_TRUE(logText().contains("0 Elemente in der Zeichnung Drawing1.dwg gefunden"));
}

// The designation server's SEEK finds the first code that begins with the key (a group's two
// digits find its first code). A closed area goes into the classes of its own designation only:
// the key of a designation the profile lacks ("110", "11") is no designation whose code merely
// begins with it, and its area stays in the class of its layer alone.
TEST_F(TopobaseExport, AnAreaWhoseKeyOnlyBeginsACodeStaysInTheClassOfItsLayer) {
    ASSERT_NO_FATAL_FAILURE(useGeoPackage(false));
    const QJsonArray square{0, 0, 10, 0, 10, 10, 0, 10};
    startDrawing({polyline("FLAECHE", true, square, xdata("Korvalin_NT", {"110"})),
                  polyline("FLAECHE", true, square, xdata("Korvalin_NT", {" 1100 "})),
                  polyline("FLAECHE", true, square, xdata("Korvalin_NT", {"11"}))});
    gui::ModalScript script;
    runExport(script, password_);
    // As shown when the last area was examined: that of 110 once, that of 1100 in its three classes.
    EXPECT_EQ(counted_, "4");
    TopobaseStore store;
    ASSERT_TRUE(store.open("anna", password_, service_));
    const QMap<QString, int> counts = featureCounts(store);
    EXPECT_EQ(counts.value("kv_flaeche_l"), 3);
    EXPECT_EQ(counts.value("kv_fl_sw_l"), 1);
    EXPECT_EQ(counts.value("kv_fl_f_l"), 1);
    store.close();
}

TEST_F(TopobaseExport, AWrongPasswordOrAMissingControlEndsTheRunAndLeavesFertig) {
    useGeoPackage();
    startDrawing(planEntities());
    {
        gui::ModalScript script;
        runExport(script, QStringLiteral("falsch"));
        EXPECT_TRUE(script.requests(gui::ModalKind::MessageBox).empty()) << "a refused login ends silently";
        EXPECT_EQ(counted_, "0");
    }
    ASSERT_TRUE(platform::com::unregisterControlLibrary(QString::fromLatin1(kTopobaseLibrary)));
    {
        gui::ModalScript script;
        runExport(script, password_);
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Fehler!");
        EXPECT_EQ(boxes[0].text, "Topobase.ocx konnte nicht initialisiert werden!");
        EXPECT_EQ(boxes[0].style & gui::kIconMask, unsigned(gui::MB_ICONERROR));
    }
    TopobaseStore store;
    ASSERT_TRUE(store.open("anna", password_, service_));
    EXPECT_EQ(value(store, "select count(*) from KV_bem_text_T").toInt(), 0);
    EXPECT_FALSE(store.tableExists("KV_BAUM_B"));
}

TEST_F(TopobaseExport, TheProjectWindowsEntryGivesAModelessDialog) {
    useGeoPackage();
    startDrawing(planEntities());
    QPointer<QWidget> dialog = makeWdlgTBExport(nullptr, password_, QStringLiteral("C:\\DATEN\\"));
    ASSERT_TRUE(dialog);
    auto* d = qobject_cast<platform::gui::DialogWindow*>(dialog.data());
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->IsModalDialog());
    EXPECT_EQ(dialog->windowTitle(), "Korvalin - Topobase - Export (Drawing1.dwg)");
    dialog->show();
    dialog->findChild<QPushButton*>(QStringLiteral("PBCANCEL"))->setEnabled(true);
    dialog->findChild<QPushButton*>(QStringLiteral("PBCANCEL"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "Fertig closes and frees the dialog";
}

// The export's faults, tried on both kinds of store.
class TopobaseExportStores : public TopobaseExport, public ::testing::WithParamInterface<Backend> {};

// The text classes are there for the TB-Administrator while the box asks for the label classes:
// made then, they label the texts of this export.
TEST_P(TopobaseExportStores, LabelClassesMadeWhileTheBoxIsUpLabelTheTexts) {
    ASSERT_NO_FATAL_FAILURE(useStore(GetParam(), false));
    if (IsSkipped()) return;
    startDrawing(planEntities());
    const QString store = GetParam() == Backend::GeoPackage ? platform::fs::nativePath(service_).value() : service_;
    int admin = -1;
    QString said;
    gui::ModalScript script;
    runExport(script, password_, [&] { admin = tbadmin({QStringLiteral("labelclasses"), store}, &said); });
    EXPECT_EQ(admin, 0) << said.toStdString();
    TopobaseStore s;
    expectPlanExported(openStore(s));
}

// A CAD program that stops answering in the middle of the plan: nothing of the plan stays, the
// user is told, and the next export is the whole plan once.
TEST_P(TopobaseExportStores, ACadProgramThatStopsAnsweringLeavesNoHalfPlan) {
    ASSERT_NO_FATAL_FAILURE(useStore(GetParam()));
    if (IsSkipped()) return;
    startDrawing(planEntities(), {QStringLiteral("--crash-on"), QStringLiteral("TextString")});
    {
        gui::ModalScript script;
        runExport(script, password_);
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].caption, "Fehler!");
        EXPECT_TRUE(boxes[1].text.startsWith("AutoCAD antwortet nicht mehr!")) << boxes[1].text.toStdString();
        EXPECT_EQ(boxes[1].style & gui::kIconMask, unsigned(gui::MB_ICONERROR));
        EXPECT_EQ(examined_, "12") << "the count stops where the CAD program stopped";
    }
    {
        TopobaseStore s;
        openStore(s);
        EXPECT_FALSE(s.tableExists("KV_ABC_DEF_L")) << "the classes of the run went with it";
        EXPECT_EQ(value(s, "select count(*) from KV_bem_text_T").toInt(), 0);
    }
    EXPECT_TRUE(logText().contains("Export abgebrochen: AutoCAD antwortet nicht mehr (Element 12 von 15)"));
    startDrawing(planEntities());
    gui::ModalScript script;
    runExport(script, password_);
    EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u);
    TopobaseStore s;
    expectPlanExported(openStore(s));
}

// A layer whose name makes no class name: one box for its class names the layer, and the other
// layers go on.
TEST_P(TopobaseExportStores, ALayerTooLongForAClassIsRefusedOnceByName) {
    ASSERT_NO_FATAL_FAILURE(useStore(GetParam()));
    if (IsSkipped()) return;
    const QString longLayer = QStringLiteral("GRUENFLAECHE-") + QString(60, QLatin1Char('X'));
    startDrawing({polyline("KURZ", false, {0, 0, 1, 1}, xdata("Korvalin_NT", {"1"})),
                  polyline(longLayer, false, {0, 0, 2, 2}, xdata("Korvalin_NT", {"2"})),
                  polyline(longLayer, true, {0, 0, 2, 0, 2, 2}, xdata("Korvalin_NT", {"3"})),
                  block(longLayer, "Eiche", 1, 1, 0, xdata("Korvalin_NT", {"4"})),
                  block(longLayer, "Eiche", 2, 2, 0, xdata("Korvalin_NT", {"5"}))});
    gui::ModalScript script;
    runExport(script, password_);
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u) << "the label box, then one box per refused class";
    const QString cls = QStringLiteral("KV_GRUENFLAECHE_") + QString(60, QLatin1Char('X'));
    EXPECT_EQ(boxes[1].caption, "Create " + cls + "_L");
    EXPECT_EQ(boxes[2].caption, "Create " + cls + "_B");
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(boxes[i].text.contains("\"" + longLayer + "\"")) << boxes[i].text.toStdString();
        EXPECT_TRUE(boxes[i].text.contains("nicht nach Topobase übertragen")) << boxes[i].text.toStdString();
    }
    EXPECT_EQ(counted_, "1");
    TopobaseStore s;
    openStore(s);
    EXPECT_EQ(value(s, "select count(*) from KV_KURZ_L").toInt(), 1);
}

// The store does not take the run's last commit (another program reads the GeoPackage in a
// transaction of its own and keeps the file locked): the user hears that the plan is not in
// Topobase instead of a run that ends as if it were.
TEST_F(TopobaseExport, AFinalCommitTheStoreRefusesIsTold) {
    useGeoPackage();
    startDrawing({polyline("KURZ", false, {0, 0, 1, 1}, xdata("Korvalin_NT", {"1"}))});
    QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
    reader.setDatabaseName(platform::fs::nativePath(service_).value());
    {
        gui::ModalScript script;
        runExport(script, password_, [&] {
            ASSERT_TRUE(reader.open());
            QSqlQuery q(reader);
            ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
            ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from tb_topic")));
            q.next();
        });
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 2u) << "the label box, then the refused commit";
        EXPECT_EQ(boxes[1].caption, "Fehler!");
        EXPECT_TRUE(boxes[1].text.startsWith("Topobase hat den Export nicht übernommen"))
            << boxes[1].text.toStdString();
    }
    {
        QSqlQuery q(reader);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    reader.close();
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    TopobaseStore s;
    openStore(s);
    EXPECT_FALSE(s.tableExists("KV_KURZ_L"));
    EXPECT_TRUE(logText().contains("Export nicht übernommen")) << logText().toStdString();
}

// A value the store's column cannot hold (a text of more than 500 characters, a key of more
// than ten): the store refuses its statement, and the run says so instead of leaving a feature
// without its text or key; nothing of the plan stays half.
TEST_P(TopobaseExportStores, AValueTheStoreRefusesEndsTheRunAloudWithNoHalfPlan) {
    ASSERT_NO_FATAL_FAILURE(useStore(GetParam()));
    if (IsSkipped()) return;
    const QString longText = QString(501, QChar(u'ä'));
    startDrawing({polyline("KURZ", false, {0, 0, 1, 1}, xdata("Korvalin_NT", {"1"})),
                  text("AcDbMText", longText, 7, 8, xdata("Korvalin_TB", {"bem"})),
                  polyline("LANG", false, {0, 0, 1, 1}, xdata("Korvalin_NT", {"12345678901"}))});
    gui::ModalScript script;
    runExport(script, password_);
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u) << "the label box, then the refusal";
    EXPECT_EQ(boxes[1].caption, "Fehler!");
    EXPECT_TRUE(boxes[1].text.startsWith("Topobase hat eine Anweisung nicht ausgeführt"))
        << boxes[1].text.toStdString();
    EXPECT_TRUE(boxes[1].text.contains("Element 2 von 3")) << boxes[1].text.toStdString();
    TopobaseStore s;
    openStore(s);
    EXPECT_EQ(value(s, "select count(*) from KV_bem_text_T").toInt(), 0);
    EXPECT_FALSE(s.tableExists("KV_KURZ_L")) << "what the run wrote went with it";
    EXPECT_TRUE(logText().contains("Anweisung nicht ausgeführt")) << logText().toStdString();
}

// Label classes are the user's to make: a store without them takes the texts, unlabelled.
TEST_P(TopobaseExportStores, TextsWithoutTheirLabelClassesAreExportedUnlabelled) {
    ASSERT_NO_FATAL_FAILURE(useStore(GetParam(), false));
    if (IsSkipped()) return;
    startDrawing({text("AcDbText", "Flur 'Süd'", 5, 6, xdata("Korvalin_TB", {"bem"}))});
    gui::ModalScript script;
    runExport(script, password_);
    EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u) << "the label box only";
    TopobaseStore s;
    openStore(s);
    EXPECT_EQ(value(s, "select kv_text from KV_bem_text_T").toString(), QStringLiteral("Flur 'Süd'"));
    EXPECT_EQ(value(s, "select schluesselnummer from KV_bem_text_T").toString(), "BEM");
    EXPECT_TRUE(logText().contains("Labelklasse KV_bem_text_T_TBL fehlt")) << logText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stores, TopobaseExportStores, testing::everyBackend(), testing::backendName);

// The project window closed from inside a step of the export that lets other calls in (a
// client's CLOSEPROJEKT): the box about the label classes, the entity loop's event pumping and
// its calls to the CAD program, the box of a class the store refuses, the box of a CAD program
// that stops answering. The run stops after the step and the dialog closes, nothing of the
// dialog, its control or its writer freed while the run still uses it (AddressSanitizer finds
// that; CI runs these cases in its sanitizer build), and the store keeps no half plan.
struct ClosingStep {
    const char* name;
    std::function<QList<QJsonObject>()> entities;
    QStringList faults;
    int box;  // the message box during which the window goes; -1: the entity loop's events
};

class TopobaseExportClosed : public TopobaseExport, public ::testing::WithParamInterface<ClosingStep> {};

TEST_P(TopobaseExportClosed, TheRunStopsWhenItsWindowGoesFromInsideAStep) {
    const ClosingStep& step = GetParam();
    ASSERT_NO_FATAL_FAILURE(useGeoPackage());
    startDrawing(step.entities(), step.faults);
    QPointer<QWidget> projectWindow(new QWidget);
    QPointer<QWidget> dialog(makeWdlgTBExport(projectWindow, password_, QStringLiteral("C:\\DATEN\\")));
    bool closed = false;
    auto closeTheWindow = [&] {
        delete projectWindow.data();
        closed = true;
    };
    gui::ModalScript script;
    for (int i = 0; i < step.box; ++i) script.pushButton(gui::IDOK);
    if (step.box >= 0)
        script.push(gui::ModalAnswer::button(gui::IDOK, closeTheWindow));
    else
        QTimer::singleShot(0, closeTheWindow);
    for (int i = 0; i < 4; ++i) script.pushButton(gui::IDOK);
    dialog->findChild<QPushButton*>(QStringLiteral("PBSTART"))->click();
    EXPECT_TRUE(closed) << "the step let nothing in";
    // The dialog closed itself once the run had stopped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // No box after the window went (the CAD program's calls let the closing in even before the
    // label box).
    EXPECT_LE(script.requests(gui::ModalKind::MessageBox).size(), static_cast<size_t>(std::max(step.box + 1, 1)));
    EXPECT_TRUE(logText().contains(QStringLiteral("Export abgebrochen"))) << logText().toStdString();
    TopobaseStore s;
    openStore(s);
    EXPECT_FALSE(s.tableExists("KV_ABC_DEF_L")) << "a half plan in the store";
    EXPECT_EQ(value(s, "select count(*) from KV_bem_text_T").toInt(), 0);
}

QList<QJsonObject> manyPolylines() {
    QList<QJsonObject> list = planEntities();
    for (int i = 0; i < 130; ++i)
        list << polyline("MENGE", false, {0, 0, double(i), 1}, xdata("Korvalin_NT", {QString::number(i)}));
    return list;
}

QList<QJsonObject> refusedFirst() {
    QList<QJsonObject> list{polyline(QStringLiteral("GRUENFLAECHE-") + QString(60, QLatin1Char('X')), false,
                                     {0, 0, 2, 2}, xdata("Korvalin_NT", {"2"}))};
    return list + planEntities();
}

INSTANTIATE_TEST_SUITE_P(EveryStep, TopobaseExportClosed,
                         ::testing::Values(ClosingStep{"label_class_box", planEntities, {}, 0},
                                           ClosingStep{"entity_loop_events", manyPolylines, {}, -1},
                                           ClosingStep{"refused_class_box", refusedFirst, {}, 1},
                                           ClosingStep{"cad_stops_answering_box",
                                                       planEntities,
                                                       {QStringLiteral("--crash-on"), QStringLiteral("TextString")},
                                                       1}),
                         [](const ::testing::TestParamInfo<ClosingStep>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace marovelion
