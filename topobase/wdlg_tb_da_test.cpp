/*
 * Drives the display-model dialog as its user does, finding its widgets by object name and
 * clicking them, and then compares what the run left in the Topobase store, in TBDM, in TBDSPLP
 * and in the log. The DisplayModel tests run once per store backend with the control registered
 * and read the results back through connections of their own. The DisplayModelDialog tests look at
 * the dialog itself: its defaults, its refusals, the tables it shares with other workstations, and
 * its end when its owner goes. A ModalScript has to exist before the click that raises a box,
 * because it answers the box and records it for the checks.
 */
#include "topobase/wdlg_tb_da.h"

#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/registry_functions.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/mvserver/record_walk.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "topobase/kv_tb.h"
#include "topobase/tb_display_model.h"
#include "topobase/tb_display_model_generation.h"
#include "topobase/tb_store.h"
#include "topobase/testing/store_test_fixture.h"
#include "topobase/topobasex1.h"
#include "topobase/wdlg_tb_options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace marovelion {
namespace {

namespace gui = platform::gui;

// A small catalogue: an area HA_FL with a symbol and a comma in its hatch name, a line of a
// mode without rows of its own, a point, an area whose hatch name begins with a comma.
const char kCatalogue[] = R"(TABLE KAT
FIELD CODE_NR    C 10
FIELD FLAECHE    N 1
FIELD MODE       C 6
FIELD DARST_N_SW C 1
FIELD DARST_N_F  C 1
FIELD L_G_NAM    C 32
FIELD L_G_FAR    C 3
FIELD L_G_LTP    C 32
FIELD L_S_NAM    C 32
FIELD L_S_FAR    C 3
FIELD L_S_LTP    C 32
FIELD L_F_NAM    C 32
FIELD L_F_FAR    C 3
FIELD L_F_LTP    C 32
FIELD L_N_NAM    C 32
FIELD L_N_FAR    C 3
FIELD L_N_LTP    C 32
FIELD L_G_LSTARK N 4
FIELD L_S_LSTARK N 4
FIELD L_F_LSTARK N 4
FIELD L_N_LSTARK N 4
FIELD HPNAME     C 40
FIELD HPNAME_F   C 40
FIELD HPSCALE    C 10
FIELD HPSCALE_F  C 10
FIELD RS_BLK     C 32
FIELD RS_BLK_F   C 32
FIELD RS_PW_1    C 10
FIELD RS_PW_2    C 10
FIELD SYMB       C 32
FIELD SYMB2      C 32
TAG CODE_NR UPPER(CODE_NR)
COLUMNS CODE_NR|FLAECHE|MODE|L_N_NAM|L_N_FAR|L_N_LTP|L_G_NAM|L_S_NAM|L_S_FAR|L_S_LTP|L_F_NAM|L_F_FAR|L_F_LTP|L_S_LSTARK|HPNAME|HPSCALE|SYMB
ROWS
01130|1|HA_FL|bn-wa|" 11"|continuous|bg-wa|bs-wa|" 11"|dashed|bf-wa|" 30"|continuous|35|ANSI31,_I|2.5|WA
O'1|2|MARK10|bn-lin|"  7"|continuous|bg-lin|bs-lin|"  7"|continuous|bf-lin|"  7"|continuous|0||1|
03110|3|PUNKT|bn-punkt|"  3"|continuous|||||||||||EINZEL
09100|1|HA_KO|bn-gruen|"  3"|continuous|bg-gruen|bs-gruen|"  3"|continuous|bf-gruen|"  3"|continuous|0|,KOMMA|1|
)";

using testing::Backend;

// Each test gets a data directory and a store of its own, for the backend given as the parameter.
// Tests run whole generations through generate() and look at the result with value(), rows() and
// everything().
class DisplayModel : public ::testing::TestWithParam<Backend> {
protected:
    // The order follows what a run needs: tables on disk for the dialog's constructor, a
    // registered control for CreateEmbedding(), and a store to log in to. A test on a backend that
    // is skipped ends here.
    void SetUp() override {
        ASSERT_TRUE(data_.create(QStringLiteral("PLAN"), QStringLiteral("DBK"), {QStringLiteral("SYS")}));
        ASSERT_TRUE(data_.buildTables({QString::fromUtf8(kCatalogue)}, {}));
        ASSERT_TRUE(data_.copyShippedTables({QStringLiteral("KVNT")}));
        ASSERT_TRUE(registerTopobaseControl());
        store_.make(GetParam(), QStringLiteral("dm.gpkg"));
        // An ASSERT that fails inside make() leaves only make(), so the failure or the skip has to
        // be asked for here before the store's login data are used.
        if (HasFatalFailure() || IsSkipped()) return;
        service_ = store_.service();
        user_ = store_.user();
        password_ = store_.password();
        // The dialog gets only the password from its caller. CreateTBDA() reads the user and the
        // service from the settings "TB-NAME" and "TB-Dienst", so the login has to be in the
        // preferences before the first Start.
        store_.enterInPreferences();
    }

    QString table(const char* name) const { return data_.windowsDataDir() + QString::fromLatin1(name); }

    // Generates a model as the planner does; answers the dialog's count field.
    QString generate(const QString& catalogue, const QString& name = QStringLiteral("Korvalin"),
                     const std::function<void(wdlgTBDA&)>& prepare = {}) {
        // The script is made before the dialog and so outlives it, which covers every box the
        // dialog could raise. A run that goes well raises none, as the check after the click
        // demands.
        gui::ModalScript script;
        wdlgTBDA d(nullptr, catalogue, password_);
        // The hook runs before the name is entered: it can change the scale, the description or
        // the check boxes, but a name it sets is overwritten by the parameter.
        if (prepare) prepare(d);
        d.findChild<QLineEdit*>("sleName")->setText(name);
        d.findChild<QPushButton*>("pbStart")->click();
        // CreateTBDA() disables Start, and its finish step enables only the other button again, so
        // a second generation needs a new dialog.
        EXPECT_FALSE(d.findChild<QPushButton*>("pbStart")->isEnabled()) << "one generation per opening";
        EXPECT_TRUE(d.findChild<QPushButton*>("pbCancel")->isEnabled());
        EXPECT_TRUE(script.requests(gui::ModalKind::MessageBox).empty());
        const QString shown = d.findChild<QLabel*>("ftAnzahl")->text();
        d.findChild<QPushButton*>("pbCancel")->click();
        return shown;
    }

    QStringList everything();
    void sendToStore(const QString& sql);

    // First column of the first row, read through a connection opened for this one query, so it
    // shows what the dialog's run has committed. Without a row the answer is an invalid QVariant,
    // which toInt() turns into 0.
    QVariant value(const QString& sql) {
        TopobaseStore store;
        EXPECT_TRUE(store.open(user_, password_, service_)) << store.lastError().toStdString();
        QSqlQuery q(store.database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    // One text per row, the cells joined with "|". NULL and the empty text both become an empty
    // cell, so "KV_BG_WA_L||0" has nothing in its second column. Queries that may give several
    // rows need an "order by" for a comparison that holds on every backend.
    QStringList rows(const QString& sql) {
        TopobaseStore store;
        EXPECT_TRUE(store.open(user_, password_, service_));
        QSqlQuery q(store.database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    testing::DataDirFixture data_;
    // The password contains a quote, so each login also shows that the quote does not break it.
    testing::BackendStore store_{QStringLiteral("anna"), QStringLiteral("Geheim'1")};
    QString service_;
    QString user_;
    QString password_;
};

// Generates from the shipped catalogue, checks the rows of the model, then generates again under
// the name in lower case beside a foreign model whose name differs only in case. The old model's
// rows must go from all three tables, and the foreign ones must stay.
TEST_P(DisplayModel, TheShippedCatalogueGivesAModelAndAGenerationAgainReplacesIt) {
    const QString count = generate(table("KVNT.DBF"));
    MyServer kvnt(table("KVNT.DBF"));
    EXPECT_EQ(count, QString::number(kvnt.Count()));
    const int firstId = value("select id from TB_DISPLAY_MODEL").toInt();
    const int definitions = value("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt();
    EXPECT_GT(definitions, 20 + kvnt.Count());
    EXPECT_EQ(rows("select name, scale, commentary, designer from TB_DISPLAY_MODEL"),
              QStringList{"Korvalin|1000|Korvalin|KORVALIN-AUTOMATED"});
    const QDate today = QDate::currentDate();
    // Day and month carry no leading zeros: the fifth day of the third month begins with "5.3.".
    EXPECT_EQ(value("select date_of_creation from TB_DISPLAY_MODEL").toString(),
              QStringLiteral("%1.%2.%3").arg(today.day()).arg(today.month()).arg(today.year()));
    // One priority row per class of the model, and TBDSPLP knows exactly those.
    EXPECT_EQ(value("select count(distinct f_table_name) from TB_DISPLAY_MODEL_DEFINITION").toInt(),
              value("select count(*) from TB_DISPLAY_MODEL_PRIORITY").toInt());
    // In LIKE an underscore stands for any one character, so it is escaped to mean itself; the
    // doubled backslash is one backslash in the SQL. The query counts classes with layer colour 7
    // whose name does not end in "_B", and there must be none.
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_PRIORITY where layer_color = 7 and f_table_name not like "
                    "'%\\_B' escape '\\'")
                  .toInt(),
              0);
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_PRIORITY where priority <> 1 or order_by <> ''").toInt(), 0);
    MyServer tbdsplp(table("TBDSPLP.DBF"));
    EXPECT_EQ(int(tbdsplp.Count()), value("select count(*) from TB_DISPLAY_MODEL_PRIORITY").toInt());
    // The expected drawing lies in the SYS directory beside the work directory, so its path is
    // made from WorkDir() by exchanging the directory's name.
    QString sys = WorkDir();
    sys.replace("DBK", "SYS");
    EXPECT_EQ(value("select count(distinct file_name) from TB_DISPLAY_MODEL_DEFINITION").toInt(), 1);
    EXPECT_EQ(value("select file_name from TB_DISPLAY_MODEL_DEFINITION").toString(), sys + "KVTOPOBASE.DWG");
    EXPECT_EQ(rows("select value_1, f_table_name, element_name, element_size from TB_DISPLAY_MODEL_DEFINITION "
                   "where f_table_name like 'KV_BEM_TEXT%' order by id"),
              (QStringList{"BEM|KV_BEM_TEXT_T|kvtextpunkt|1", "BEM|KV_BEM_TEXT_T_TBL|Standard|1"}));
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION where value_1 in ('KV_HAUS', 'KV_DS_1', "
                    "'KV_DS_0', 'KV_DS_ROT')")
                  .toInt(),
              4);

    // Another user's model of the same name must survive the replacement.
    {
        TopobaseStore store;
        ASSERT_TRUE(store.open(user_, password_, service_));
        ASSERT_TRUE(
            store.executeSql("insert into TB_DISPLAY_MODEL (ID, NAME, SCALE, COMMENTARY, DATE_OF_CREATION, DESIGNER) "
                             "values (9999, 'KORVALIN', 500, 'fremd', '1.1.2020', 'bert')"));
        ASSERT_TRUE(store.executeSql(
            "insert into TB_DISPLAY_MODEL_DEFINITION (ID, MODEL_ID, F_TABLE_NAME) values (99999, 9999, 'KV_X_L')"));
        // Without the commit the foreign model would not be there for the dialog, which works on a
        // connection of its own.
        ASSERT_TRUE(store.executeSql("commit"));
    }
    generate(table("KVNT.DBF"), QStringLiteral("korvalin"));
    // The foreign model's 9999 would be the highest identifier, so it is left out to find the one
    // the second run was given.
    const int secondId = value("select max(id) from TB_DISPLAY_MODEL where id <> 9999").toInt();
    EXPECT_NE(secondId, firstId);
    EXPECT_EQ(value(QStringLiteral("select count(*) from TB_DISPLAY_MODEL where id = %1").arg(firstId)).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id = %1").arg(firstId))
                  .toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_PRIORITY where model_id = %1").arg(firstId))
                  .toInt(),
              0);
    // The same catalogue and the same options must give as many definitions as the first run:
    // fewer would mean lost rows, more would mean rows left over.
    EXPECT_EQ(
        value(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id = %1").arg(secondId))
            .toInt(),
        definitions);
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id = 9999").toInt(), 1);
    EXPECT_EQ(value("select commentary from TB_DISPLAY_MODEL where id = 9999").toString(), "fremd");
    dbTBDM tbdm(WorkDir());
    // TBDM has one record although the store has two models: the foreign one was put straight into
    // the store, and the second run did not add a record beside the first.
    EXPECT_EQ(tbdm.Count(), 1u);
    ASSERT_TRUE(tbdm.seekModel(user_.toUpper(), "KORVALIN"));
    EXPECT_EQ(tbdm.FieldGet("MODEL_ID").numberValue(), secondId);
    EXPECT_EQ(tbdm.FieldGetTrim("MODEL_NAME"), "korvalin") << "the name the store's row carries";
}

// The scale is a whole number read as typed: a text that is none is refused in a box before a
// model is made, never taken for 0 or cut at its letters or its comma.
TEST_P(DisplayModel, AScaleThatIsNoWholeNumberIsRefused) {
    // Reading only the leading digits would take "1000,5" for 1000 and "1:1000" for 1. PBStart()
    // instead wants digits alone, with blanks allowed around them.
    for (const char* typed : {"abc", "1000,5", "1:1000"}) {
        SCOPED_TRACE(typed);
        gui::ModalScript script;
        wdlgTBDA d(nullptr, table("KVNT.DBF"), password_);
        d.findChild<QLineEdit*>("sleName")->setText(QStringLiteral("Korvalin"));
        d.findChild<QLineEdit*>("sleMassstab")->setText(QString::fromLatin1(typed));
        d.findChild<QPushButton*>("pbStart")->click();
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("\"%1\"").arg(typed))) << boxes[0].text.toStdString();
        // The button is disabled in a new dialog; the refusal enables it, so that the user can
        // leave without having made a model.
        EXPECT_TRUE(d.findChild<QPushButton*>("pbCancel")->isEnabled());
        d.findChild<QPushButton*>("pbCancel")->click();
    }
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL").toInt(), 0);
    // Blanks around the number are accepted and trimmed, so " 2500 " becomes the scale 2500.
    generate(table("KVNT.DBF"), QStringLiteral("Korvalin"),
             [](wdlgTBDA& d) { d.findChild<QLineEdit*>("sleMassstab")->setText(QStringLiteral(" 2500 ")); });
    EXPECT_EQ(value("select scale from TB_DISPLAY_MODEL").toInt(), 2500);
}

// Follows the four records of the small catalogue into their definition rows, with the colour
// version switched on and the scale 500, and checks names, colours, hatches, sizes and the order
// of writing.
TEST_P(DisplayModel, RowsFollowTheCatalogueInTheirOrder) {
    // A text height of 0 must not give labels of size 0: the row of KV_BEM_TEXT_T_TBL is expected
    // below with the size 1.
    RegistryCUWrite(textOptionsKey("Bemassung"), "Texthoehe", "0");
    generate(table("KAT.DBF"), QStringLiteral("O'Plan"), [](wdlgTBDA& d) {
        d.findChild<QCheckBox*>("chkFarbe")->setChecked(true);
        d.findChild<QLineEdit*>("sleMassstab")->setText("500");
    });
    EXPECT_EQ(value("select name from TB_DISPLAY_MODEL").toString(), "O'Plan");
    EXPECT_EQ(value("select scale from TB_DISPLAY_MODEL").toInt(), 500);
    const QStringList area = rows(
        "select f_table_name, element_name, element_color, hatch_pattern_name, hatch_pattern_linetype, "
        "hatch_pattern_color, value_2, layer_name from TB_DISPLAY_MODEL_DEFINITION where value_1 = '01130' order by "
        "id");
    // The order by id is the order of writing. The hatch name "ANSI31,_I" is cut at its comma, and
    // the black-and-white hatch takes line type and colour from the L_S fields, dashed and 11, the
    // colour one from the L_F fields, continuous and 30. The catalogue text gives the bg layer
    // neither line type nor colour, hence the empty name and the 0. Only the two point classes
    // carry the symbol WA in value_2.
    EXPECT_EQ(area, (QStringList{
                        "KV_BN_WA_L|continuous|11|||0||bn-wa",
                        "KV_BG_WA_L||0|||0||bg-wa",
                        "KV_BS_WA_L|dashed|11|ANSI31|dashed|11||bs-wa",
                        "KV_LEG_SYMBOLRAHMEN_SW_L|continuous|7|ANSI31|dashed|11||leg_symbolrahmen_sw",
                        "KV_BF_WA_L|continuous|30|SOLID|continuous|30||bf-wa",
                        "KV_LEG_SYMBOLRAHMEN_F_L|continuous|7|SOLID|continuous|30||leg_symbolrahmen_f",
                        "KV_BN_WA_B|WA|7|SOLID|continuous|30|WA|",
                        "KV_BN_SYMBOL_B|WA|7|SOLID|continuous|30|WA|",
                    }));
    // Sizes shrink less than the scale number does: for 500 the factor is 0.5 to the power 0.75,
    // about 0.595. The hatch spacing of 2.5 becomes about 1.487 and the symbol of size 1 about
    // 0.595.
    const double f = std::pow(0.5, 0.75);
    EXPECT_NEAR(value("select hatch_pattern_space from TB_DISPLAY_MODEL_DEFINITION where value_1 = '01130' and "
                      "f_table_name = 'KV_BS_WA_L'")
                    .toDouble(),
                2.5 * f, 1e-9);
    EXPECT_NEAR(
        value("select element_size from TB_DISPLAY_MODEL_DEFINITION where f_table_name = 'KV_BN_WA_B'").toDouble(), f,
        1e-9);
    // The line weight does not follow the scale: 35 in L_S_LSTARK gives 0.35 at 1:500, without the
    // factor.
    EXPECT_NEAR(
        value("select element_size from TB_DISPLAY_MODEL_DEFINITION where f_table_name = 'KV_BS_WA_L'").toDouble(),
        0.35, 1e-9);
    // A line of a mode without rows: the two legend frames; a code with a quote keeps it.
    EXPECT_EQ(rows("select f_table_name from TB_DISPLAY_MODEL_DEFINITION where value_1 = 'O''1' order by id"),
              (QStringList{"KV_LEG_SYMBOLRAHMEN_SW_L", "KV_LEG_SYMBOLRAHMEN_F_L"}));
    EXPECT_EQ(rows("select f_table_name, element_color, layer_name from TB_DISPLAY_MODEL_DEFINITION where value_1 = "
                   "'03110' order by id"),
              (QStringList{"KV_BN_PUNKT_B|3|bn-punkt", "KV_LEG_SYMBOLRAHMEN_SW_L|7|leg_symbolrahmen_sw",
                           "KV_LEG_SYMBOLRAHMEN_F_L|7|leg_symbolrahmen_f", "KV_BN_SYMBOL_B|7|"}));
    // A name that begins with a comma is kept whole. Cut at the comma like "ANSI31,_I" it would be
    // empty.
    EXPECT_EQ(value("select hatch_pattern_name from TB_DISPLAY_MODEL_DEFINITION where value_1 = '09100' and "
                    "f_table_name = 'KV_BS_GRUEN_L'")
                  .toString(),
              ",KOMMA");
    EXPECT_EQ(value("select element_size from TB_DISPLAY_MODEL_DEFINITION where f_table_name = 'KV_BEM_TEXT_T_TBL'")
                  .toDouble(),
              1);
    EXPECT_EQ(value("select element_size from TB_DISPLAY_MODEL_DEFINITION where f_table_name = 'KV_NUR_TEXT_T_TBL'")
                  .toDouble(),
              1.5);
    // Four records give 8, 2, 4 and 7 rows; the 4 and the 16 are rows that come whatever the
    // catalogue holds, 41 in all.
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt(), 8 + 2 + 4 + 7 + 4 + 16);
    // The log traces every row; a class met again is " schon vorhanden".
    QFile log(data_.dataDir() + "/KV2TBDM.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(" Logdatei geöffnet"));
    EXPECT_TRUE(text.contains("cSQL: Schlüsselnummer: 01130"));
    EXPECT_TRUE(text.contains("KV_LEG_SYMBOLRAHMEN_SW_L     1 schon vorhanden"));
    EXPECT_TRUE(text.contains("KV_BN_WA_L     1 nicht vorhanden"));
    EXPECT_TRUE(text.contains("KV_BN_WA_L     1 in DB aufgenommen"));
    EXPECT_TRUE(text.contains("display_model_definition - Sende: insert into TB_DISPLAY_MODEL_DEFINITION"));
    // The log is a plain file in the data directory that traces the statements sent, so the
    // password must not appear in it.
    EXPECT_FALSE(text.contains(password_));
}

// Catalogue texts that look like place markers or SQL reach their columns as they are.
const char kMarkers[] = R"(TABLE PROZ
FIELD CODE_NR    C 10
FIELD FLAECHE    N 1
FIELD MODE       C 6
FIELD L_N_NAM    C 32
FIELD L_N_FAR    C 3
FIELD L_N_LTP    C 32
FIELD L_N_LSTARK N 4
FIELD L_F_NAM    C 32
FIELD SYMB       C 32
COLUMNS CODE_NR|FLAECHE|MODE|L_N_NAM|L_N_FAR|L_N_LTP|L_N_LSTARK|L_F_NAM|SYMB
ROWS
GRZ %1|2|MARKI|bn-%2'x|"  7"|STRICH%1|25|bf-%9|%%038
)";

// The texts hold "%1", "%2", "%9" and "%%", which a later QString::arg() would replace, and a
// quote, which would end an SQL literal. They must arrive unchanged in the name, line type, layer
// and symbol columns.
TEST_P(DisplayModel, CatalogueTextsReachTheirColumnsAsTheyAre) {
    ASSERT_TRUE(data_.buildTables({QString::fromUtf8(kMarkers)}, {}));
    generate(table("PROZ.DBF"), QStringLiteral("Teil %3 von 4"));
    EXPECT_EQ(value("select name from TB_DISPLAY_MODEL").toString(), "Teil %3 von 4");
    // The class name is the layer name in upper case with the dash turned into an underscore, so
    // "bn-%2'x" gives "KV_BN_%2'X_L", while layer_name keeps the text as it is. The table has no
    // line type or colour field for the bf layer; its row shows those of the bn layer.
    EXPECT_EQ(
        rows("select f_table_name, element_name, element_color, value_2, layer_name from TB_DISPLAY_MODEL_DEFINITION "
             "where value_1 = 'GRZ %1' order by id"),
        (QStringList{"KV_BN_%2'X_L|STRICH%1|7||bn-%2'x", "KV_BF_%9_L|STRICH%1|7||bf-%9",
                     "KV_LEG_SYMBOLRAHMEN_SW_L|continuous|7||leg_symbolrahmen_sw",
                     "KV_LEG_SYMBOLRAHMEN_F_L|continuous|7||leg_symbolrahmen_f", "KV_BN_SYMBOL_B|%%038|7|%%038|"}));
    // One record gives 5 rows; the same 4 and 16 as with the other catalogue come on top, 25 in
    // all.
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt(), 5 + 4 + 16);
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_PRIORITY where f_table_name = 'KV_BN_%2''X_L'").toInt(), 1);
}

// A store that other installations fill too: the identifiers come from the store, and replacing
// a model removes only rows of that model.
TEST_P(DisplayModel, AStoreSharedWithAnotherInstallationKeepsItsModels) {
    // Plays the other installation. Each call logs in anew and commits, so its row is there for
    // the dialog's connection. The lambda returns nothing because ASSERT leaves with a plain
    // return.
    auto send = [&](const QString& sql, const QVariantList& values = {}) {
        TopobaseStore store;
        ASSERT_TRUE(store.open(user_, password_, service_));
        ASSERT_TRUE(store.executeSql(sql, values)) << sql.toStdString() << ": " << store.lastError().toStdString();
        ASSERT_TRUE(store.executeSql("commit"));
    };
    // The other installation's model of the same name, its rows numbered from 1 as ours would be.
    send(
        "insert into TB_DISPLAY_MODEL (ID, NAME, COMMENTARY, DESIGNER) values (1, 'Korvalin', 'andere', "
        "'KORVALIN-AUTOMATED')");
    // Identifiers 1 to 3 are taken before our first run, the very numbers a count from 1 would
    // give out again.
    for (int id = 1; id <= 3; ++id)
        send("insert into TB_DISPLAY_MODEL_DEFINITION (ID, MODEL_ID, F_TABLE_NAME) values (?, 1, 'KV_ANDERE_L')", {id});
    send("insert into TB_DISPLAY_MODEL_PRIORITY (ID, MODEL_ID, F_TABLE_NAME) values (1, 1, 'KV_ANDERE_L')");

    generate(table("KAT.DBF"));
    // Both models have the same name and the same designer, so the test tells them apart by the
    // description, which the dialog fills with "Korvalin" by default.
    const int ours = value("select id from TB_DISPLAY_MODEL where commentary = 'Korvalin'").toInt();
    EXPECT_NE(ours, 1);
    const int definitions =
        value(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id = %1").arg(ours)).toInt();
    // Without the colour version the first and the last record give two rows fewer each than with
    // it, 6 and 5 instead of 8 and 7, which makes 37 rows.
    EXPECT_EQ(definitions, 6 + 2 + 4 + 5 + 4 + 16) << "no row of ours was lost to an identifier the other one had";
    generate(table("KAT.DBF"));
    const int again = value("select id from TB_DISPLAY_MODEL where commentary = 'Korvalin'").toInt();
    // The second run replaced our model alone; the other installation's model is still the second
    // row.
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL").toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id = %1").arg(again))
                  .toInt(),
              definitions);

    // Our model gone by another hand, its identifier given to a model of another name: the next
    // replacement leaves that model alone.
    send("delete from TB_DISPLAY_MODEL_DEFINITION where MODEL_ID = ?", {again});
    send("delete from TB_DISPLAY_MODEL_PRIORITY where MODEL_ID = ?", {again});
    send("delete from TB_DISPLAY_MODEL where ID = ?", {again});
    // TBDM still has the record of our last run with this identifier, which now belongs to a model
    // called "Anders". A replacement that went by the identifier alone would delete the foreign
    // model.
    send("insert into TB_DISPLAY_MODEL (ID, NAME, COMMENTARY) values (?, 'Anders', 'fremd')", {again});
    send("insert into TB_DISPLAY_MODEL_DEFINITION (ID, MODEL_ID, F_TABLE_NAME) values (99, ?, 'KV_FREMD_L')", {again});
    generate(table("KAT.DBF"));
    EXPECT_EQ(value(QStringLiteral("select name from TB_DISPLAY_MODEL where id = %1").arg(again)).toString(), "Anders");
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION where id = 99").toInt(), 1);

    EXPECT_EQ(rows("select commentary from TB_DISPLAY_MODEL where id = 1"), QStringList{"andere"});
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id = 1").toInt(), 3);
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_PRIORITY where model_id = 1").toInt(), 1);
    // Three definitions of the other installation, one of the model "Anders" and the 37 of our new
    // run, 41 together.
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt(), 3 + 1 + definitions);
}

// The model's name must fit TBDM whole, or the store would keep a model no row of TBDM names:
// the edit takes the field's width, and a name with a character TBDM cannot store is refused
// before anything in the store changes.
TEST_P(DisplayModel, AModelNameTBDMCannotHoldIsRefusedBeforeTheStoreChanges) {
    // A good model comes first, so that the refused run has something it could damage.
    generate(table("KVNT.DBF"));
    const int models = value("select count(*) from TB_DISPLAY_MODEL").toInt();
    const int definitions = value("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt();
    ASSERT_EQ(models, 1);
    gui::ModalScript script;
    wdlgTBDA d(nullptr, table("KVNT.DBF"), password_);
    auto* name = d.findChild<QLineEdit*>("sleName");
    EXPECT_EQ(name->maxLength(), dbTBDM::kNameWidth);
    // The name has 11 characters and so fits the field's width; it is refused for a letter TBDM
    // cannot store. The box names the first such letter and the field.
    name->setText(QString::fromUtf16(u"Modell \u0141\u00f3d\u017a"));
    d.findChild<QPushButton*>("pbStart")->click();
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fehler!");
    EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf16(u"\"\u0141\" kann im Feld MODEL_NAME (L\u00e4nge 100)")))
        << qPrintable(boxes[0].text);
    EXPECT_TRUE(d.findChild<QPushButton*>("pbCancel")->isEnabled());
    // The counts are those from before: the refusal came before the old model was removed and
    // before a new one was begun.
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL").toInt(), models);
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt(), definitions);
    dbTBDM tbdm(WorkDir());
    EXPECT_EQ(tbdm.Count(), 1u);
}

// What the store's display-model tables and TBDM hold, row by row.
QStringList DisplayModel::everything() {
    QStringList all;
    // Every column is taken, the identifiers included, so a model that was deleted and made again
    // would show as a difference even if its other contents were the same. The table's name in
    // front keeps rows of different tables apart.
    for (const char* t : {"TB_DISPLAY_MODEL", "TB_DISPLAY_MODEL_DEFINITION", "TB_DISPLAY_MODEL_PRIORITY"})
        for (const QString& row : rows(QStringLiteral("select * from %1 order by id").arg(QString::fromLatin1(t))))
            all << QString::fromLatin1(t) + u':' + row;
    dbTBDM tbdm(WorkDir());
    for (RecordWalk walk(tbdm, RecordWalk::FromTop); walk.more(); walk.next())
        all << QStringLiteral("TBDM:%1|%2|%3")
                   .arg(tbdm.FieldGetTrim("MODEL_ID"), tbdm.FieldGetTrim("MODEL_NAME"), tbdm.FieldGetTrim("TB_USER"));
    tbdm.Close();
    return all;
}

// Sends a statement through a plain query on a connection of its own and commits it, so that the
// dialog's connection meets the planted trigger. An ASSERT that fails here ends only this helper;
// the calling test goes on.
void DisplayModel::sendToStore(const QString& sql) {
    TopobaseStore store;
    ASSERT_TRUE(store.open(user_, password_, service_)) << store.lastError().toStdString();
    QSqlQuery q(store.database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    ASSERT_TRUE(store.executeSql("commit"));
}

// A statement the store refuses anywhere in a run (a trigger planted on one of its tables): the
// run ends there, and the store and TBDM hold exactly what they held before, the old model too.
TEST_P(DisplayModel, AStatementTheStoreRefusesLeavesTheStoreAndTBDMAsTheyWere) {
    // The model that the failing runs try to replace. The comparison at the end of each round is
    // made against this state.
    generate(table("KAT.DBF"), QStringLiteral("Korvalin"));
    const QStringList before = everything();
    // Guards the comparison: two empty snapshots would be equal as well and would prove nothing.
    ASSERT_GT(before.size(), 30);
    struct Planted {
        const char* what;
        const char* event;  // INSERT or DELETE
        const char* table;
        const char* when;  // on NEW or OLD
    };
    // The refusals are spread over a run: while the old model's rows are removed, at the new
    // model's own row, among its definitions and at a priority row. At each of them both the
    // deletions and the insertions made so far have to be undone.
    const Planted planted[] = {
        {"a definition of the old model", "DELETE", "tb_display_model_definition", "OLD.id > 0"},
        {"the old model's row", "DELETE", "tb_display_model", "OLD.id > 0"},
        {"the new model's row", "INSERT", "tb_display_model", "NEW.id > 0"},
        {"a definition in the middle", "INSERT", "tb_display_model_definition", "NEW.f_table_name = 'KV_2DDACH_L'"},
        {"the priority of the last class", "INSERT", "tb_display_model_priority",
         "NEW.f_table_name = 'KV_NUR_TEXT_T_TBL'"},
    };
    // PostgreSQL triggers call a function, which is made once here and used by each round. The
    // other branch writes the body into the trigger itself and stops the statement with
    // raise(abort).
    const bool server = GetParam() == Backend::PostgreSql;
    if (server)
        sendToStore(
            "create function kv_planted() returns trigger language plpgsql as "
            "$$ begin raise exception 'geplanter Fehler'; end $$");
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.what);
        const QString plant =
            server ? QStringLiteral(
                         "create trigger kv_planted before %1 on %2 for each row when (%3) execute function "
                         "kv_planted()")
                         .arg(QString::fromLatin1(p.event), QString::fromLatin1(p.table), QString::fromLatin1(p.when))
                   : QStringLiteral(
                         "create trigger kv_planted before %1 on %2 for each row when %3 begin select "
                         "raise(abort, 'geplanter Fehler'); end")
                         .arg(QString::fromLatin1(p.event), QString::fromLatin1(p.table), QString::fromLatin1(p.when));
        sendToStore(plant);
        {
            // The inner block ends the dialog before the snapshot is taken, so the comparison does
            // not meet tables it still holds open.
            gui::ModalScript script;
            wdlgTBDA d(nullptr, table("KAT.DBF"), password_);
            // The name in lower case means the same model, so the run sets out to replace
            // "Korvalin". The snapshot shows too that TBDM kept the old spelling.
            d.findChild<QLineEdit*>("sleName")->setText("korvalin");
            d.findChild<QPushButton*>("pbStart")->click();
            const auto boxes = script.requests(gui::ModalKind::MessageBox);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Fehler!");
            EXPECT_TRUE(boxes[0].text.contains("geplanter Fehler")) << qPrintable(boxes[0].text);
            EXPECT_TRUE(boxes[0].text.startsWith("Das Darstellungsmodell konnte nicht in Topobase gespeichert werden"))
                << qPrintable(boxes[0].text);
            EXPECT_TRUE(d.findChild<QPushButton*>("pbCancel")->isEnabled());
            d.findChild<QPushButton*>("pbCancel")->click();
        }
        EXPECT_EQ(everything(), before);
        // PostgreSQL wants the table's name to drop a trigger; in SQLite the trigger's name is
        // enough. It must go before the next round, which plants one of the same name.
        sendToStore(server ? QStringLiteral("drop trigger kv_planted on %1").arg(QString::fromLatin1(p.table))
                           : QStringLiteral("drop trigger kv_planted"));
    }
    QFile log(data_.dataDir() + "/KV2TBDM.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The box gives the user the reason; the log must also name the statement that was refused.
    EXPECT_TRUE(text.contains("Anweisung nicht ausgeführt: insert into TB_DISPLAY_MODEL_DEFINITION"))
        << "the statement";
    EXPECT_TRUE(text.contains("geplanter Fehler")) << "and the store's reason";

    // Nothing of the failed runs stands in the way of the next one.
    generate(table("KAT.DBF"), QStringLiteral("korvalin"));
    // The run after the failures replaces the old model as usual: one model is left, now under the
    // new spelling.
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL").toInt(), 1);
    EXPECT_EQ(value("select name from TB_DISPLAY_MODEL").toString(), "korvalin");
}

// The description edit takes what the store's column holds; a longer description or prototype
// drawing (from the preferences, or a caller without the edit) is refused before the run.
TEST_P(DisplayModel, TheDescriptionAndThePrototypeMustFitTheStoresColumns) {
    // The limit counts characters, not bytes: "ü" takes two bytes in UTF-8, and a full width of
    // them must still be stored whole.
    const QString widest(kDisplayModelCommentaryWidth, QChar(u'ü'));
    generate(table("KAT.DBF"), QStringLiteral("Korvalin"), [&](wdlgTBDA& d) {
        auto* description = d.findChild<QLineEdit*>("sleBeschreibung");
        EXPECT_EQ(description->maxLength(), kDisplayModelCommentaryWidth);
        description->setText(widest);
    });
    EXPECT_EQ(value("select commentary from TB_DISPLAY_MODEL").toString(), widest);
    const QStringList before = everything();

    // The path is the full width of the column plus the 3 characters in front and the 4 of the
    // extension. The box reports 1007 characters, so the column takes 1000.
    RegistryCUWrite(kExtrasKey, "TB-PROTOTYP", "Z:\\" + QString(kDisplayModelFileNameWidth, u'P') + ".DWG");
    {
        gui::ModalScript script;
        wdlgTBDA d(nullptr, table("KAT.DBF"), password_);
        d.findChild<QPushButton*>("pbStart")->click();
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Fehler!");
        EXPECT_TRUE(boxes[0].text.contains("TB-PROTOTYP")) << qPrintable(boxes[0].text);
        EXPECT_TRUE(boxes[0].text.contains("1007 Zeichen")) << qPrintable(boxes[0].text);
        d.findChild<QPushButton*>("pbCancel")->click();
    }
    EXPECT_EQ(everything(), before);
    RegistryCUWrite(kExtrasKey, "TB-PROTOTYP", "");

    // A description of 2,500 characters, handed to the generation as it is.
    {
        // The edit would stop the text at 2000 characters, so this part goes around the dialog and
        // takes the steps of CreateTBDA() itself: embed, log in, make the writer, generate, close.
        Topobasex1 control;
        QWidget container;
        ASSERT_TRUE(control.CreateEmbedding(&container));
        control.OpenWithoutDialog(user_, password_, service_);
        ASSERT_GT(control.IsOpen(), 0) << control.LastError().toStdString();
        DisplayModelWriter writer(control, WorkDir(), QStringLiteral("Z:\\SYS\\KVTOPOBASE.DWG"));
        MyServer catalogue(table("KAT.DBF"), true, false);
        DisplayModelRequest request;
        request.name = QStringLiteral("Korvalin");
        request.description = QString(2500, u'b');
        request.scale = 1000;
        request.user = user_;
        const DisplayModelOutcome outcome = generateDisplayModel(control, writer, catalogue, request);
        // The writer's scratch table, the catalogue and the control are closed here by hand, as no
        // dialog does it, before the state is compared.
        writer.closeTable();
        catalogue.Close();
        control.Close();
        // A refused request gives the model identifier 0 and the reason as text. The generation
        // shows no box itself; the dialog does that with the message.
        EXPECT_EQ(outcome.modelId, 0);
        EXPECT_EQ(outcome.message,
                  QStringLiteral("Die Beschreibung ist 2500 Zeichen lang; Topobase nimmt höchstens 2000 Zeichen auf."));
    }
    EXPECT_EQ(everything(), before);
}

// TBDM matches names through the engine's upper case, which knows the umlauts: a model made
// again under a name that differs in the case of an umlaut replaces the old one, and TBDM gets
// the new name.
TEST_P(DisplayModel, AModelMadeAgainUnderTheNameInAnotherCaseReplacesTheOldOne) {
    // SQLite's own upper() changes only ASCII letters, so a comparison left to it would take
    // "Ärger" and "ärger" for two names and keep both models.
    generate(table("KAT.DBF"), QStringLiteral("Ärger"));
    const int firstId = value("select id from TB_DISPLAY_MODEL").toInt();
    const int definitions = value("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt();
    const int priorities = value("select count(*) from TB_DISPLAY_MODEL_PRIORITY").toInt();
    generate(table("KAT.DBF"), QStringLiteral("ärger"));
    EXPECT_EQ(rows("select name from TB_DISPLAY_MODEL"), QStringList{"ärger"});
    const int secondId = value("select id from TB_DISPLAY_MODEL").toInt();
    EXPECT_NE(secondId, firstId);
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_DEFINITION").toInt(), definitions);
    EXPECT_EQ(value("select count(*) from TB_DISPLAY_MODEL_PRIORITY").toInt(), priorities);
    // No definition may belong to another model than the new one; the equal totals above alone
    // would not show to which model the rows belong.
    EXPECT_EQ(
        value(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id <> %1").arg(secondId))
            .toInt(),
        0);
    dbTBDM tbdm(WorkDir());
    ASSERT_EQ(tbdm.Count(), 1u);
    tbdm.GoTop();
    EXPECT_EQ(tbdm.FieldGetTrim("MODEL_NAME"), "ärger");
    EXPECT_EQ(int(tbdm.FieldGet("MODEL_ID").numberValue()), secondId);
}

// Runs every DisplayModel test once per backend; GetParam() in SetUp() then decides which store is
// made.
INSTANTIATE_TEST_SUITE_P(Stores, DisplayModel, testing::everyBackend(), testing::backendName);

// The control is not registered here, so a Start that passes all checks ends at the box about
// Topobase.ocx. Tests use that box as the sign that a run began. The shipped catalogue is needed
// because the dialog's constructor opens it.
class DisplayModelDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create(QStringLiteral("PLAN"), QStringLiteral("DBK"), {QStringLiteral("SYS")}));
        ASSERT_TRUE(data_.copyShippedTables({QStringLiteral("KVNT")}));
    }
    testing::DataDirFixture data_;
};

TEST_F(DisplayModelDialog, OpensWithItsDefaultsAndClosingLeavesNoTableOpen) {
    // The second opening shows that the first left no table held, and that the dialog makes its
    // scratch table again after it was deleted.
    for (int opening = 0; opening < 2; ++opening) {
        wdlgTBDA d(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x");
        EXPECT_EQ(d.windowTitle(), "TB-Darstellungsmodell");
        EXPECT_EQ(d.findChild<QLineEdit*>("sleName")->text(), "Korvalin");
        EXPECT_EQ(d.findChild<QLineEdit*>("sleBeschreibung")->text(), "Korvalin");
        EXPECT_EQ(d.findChild<QLineEdit*>("sleMassstab")->text(), "1000");
        EXPECT_TRUE(d.findChild<QCheckBox*>("chkNeutral")->isChecked());
        EXPECT_TRUE(d.findChild<QCheckBox*>("chkGrenzen")->isChecked());
        EXPECT_TRUE(d.findChild<QCheckBox*>("chkSW")->isChecked());
        EXPECT_FALSE(d.findChild<QCheckBox*>("chkFarbe")->isChecked());
        // Nothing can be finished yet: the button is enabled by a refused scale or by the end of a
        // run.
        EXPECT_FALSE(d.findChild<QPushButton*>("pbCancel")->isEnabled());
        // The table and its index exist as soon as the dialog is made, before any Start, because
        // the constructor already creates the model writer.
        EXPECT_TRUE(QFile::exists(data_.dataDir() + "/TBDSPLP.DBF"));
        EXPECT_TRUE(QFile::exists(data_.dataDir() + "/TBDSPLP.CDX"));
        // Closes the catalogue and the writer's table through closeTables(), the same way the
        // destructor goes later; closing twice does no harm, since the catalogue is asked first
        // whether it is still open.
        EXPECT_TRUE(d.QueryClose());
        // Nothing of the dialog holds the scratch table any more: it can go.
        EXPECT_TRUE(platform::fs::deleteFile(data_.windowsDataDir() + "TBDSPLP.DBF"));
    }
}

// A dialog normally begins with a fresh TBDSPLP. If another one holds the table, erasing it would
// leave the holder writing into a file that nobody else opens, so the second row is written only
// after the dialog has come and gone.
TEST_F(DisplayModelDialog, ATBDSPLPAnotherWorkstationHoldsIsNotErasedUnderIt) {
    // The other workstation's dialog has the table open, with the row of its class.
    {
        // Makes the table with its structure and index, then lets go of it, so that the next lines
        // can open it as another workstation would.
        auto made = recreateTBDSPLP(data_.windowsDataDir());
        ASSERT_TRUE(made->Used());
        made->Close();
    }
    MyServer held(data_.windowsDataDir() + "TBDSPLP.DBF");
    ASSERT_TRUE(held.Used()) << held.ErrorText().toStdString();
    ASSERT_TRUE(held.Append() && held.FieldPut("MODEL_ID", platform::xbase::Value(qint64(7))) &&
                held.FieldPut("FEATURECLS", platform::xbase::Value(QStringLiteral("KV_A_L"))) && held.Commit());
    {
        wdlgTBDA d(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x");
        EXPECT_TRUE(d.QueryClose());
    }
    // What the other one wrote is in the file the others open.
    ASSERT_TRUE(held.Append() && held.FieldPut("MODEL_ID", platform::xbase::Value(qint64(7))) &&
                held.FieldPut("FEATURECLS", platform::xbase::Value(QStringLiteral("KV_B_L"))) && held.Commit());
    MyServer reader(data_.windowsDataDir() + "TBDSPLP.DBF");
    ASSERT_TRUE(reader.Used());
    // Both rows must be there: the first shows that the table was not emptied, the second that the
    // holder's file is still the one found under this name.
    EXPECT_EQ(reader.Count(), 2u);
    // The row is also found through the index, so the index file was left in step with the table.
    EXPECT_TRUE(reader.SeekExact(platform::xbase::Value(tbdsplpKey(7, "KV_B_L"))));
    held.Close();
    reader.Close();
    // Held by none, the next dialog makes it anew.
    {
        wdlgTBDA d(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x");
        EXPECT_TRUE(d.QueryClose());
    }
    MyServer after(data_.windowsDataDir() + "TBDSPLP.DBF");
    // With no holder left the table starts empty again, and the two old rows are gone.
    EXPECT_EQ(after.Count(), 0u);
}

// Another workstation's display-model dialog, in a process of its own: it holds TBDSPLP with
// the row of its class, says so, and writes a second row once it is told.
KV_TEST_CHILD_ENTRY(TbdsplpHolder) {
    // The parent hands over the directory in the environment, so the child works on the same table
    // as the dialog in the other process.
    const QString dir = qEnvironmentVariable("KV_TBDSPLP_DIR");
    MyServer held(dir + QStringLiteral("TBDSPLP.DBF"));
    auto row = [&](const char* cls) {
        return held.Append() && held.FieldPut("MODEL_ID", platform::xbase::Value(qint64(7))) &&
               held.FieldPut("FEATURECLS", platform::xbase::Value(QString::fromLatin1(cls))) && held.Commit();
    };
    // Each exit code names the step that failed: 2 for the table or the first row, 3 for a signal
    // that did not come, 4 for the second row. The parent expects 0.
    if (!held.Used() || !row("KV_A_L")) return 2;
    printf("held\n");
    // The output goes into a pipe and is buffered there; without the flush the parent would wait
    // for a line that is still in this process.
    fflush(stdout);
    const QString go = platform::fs::nativePath(dir + QStringLiteral("GO")).value();
    // The parent creates the file GO once its dialog is closed, so the second row falls after
    // everything the dialog does to the table.
    if (!testing_env::waitFor([&] { return QFile::exists(go); })) return 3;
    return row("KV_B_L") ? 0 : 4;
}

// The same case as before with a real second process, where locks between processes count and not
// only those known inside one program.
TEST_F(DisplayModelDialog, ATBDSPLPAnotherProcessHoldsIsNotErasedUnderIt) {
    {
        auto made = recreateTBDSPLP(data_.windowsDataDir());
        ASSERT_TRUE(made->Used());
        made->Close();
    }
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_TBDSPLP_DIR", data_.windowsDataDir());
    other.setProcessEnvironment(env);
    // Starts this test program a second time with the arguments that lead it into the child entry
    // above.
    other.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("TbdsplpHolder"));
    // Ends as well when the child has stopped, so a child that failed early does not cost the
    // whole waiting time. Peeking leaves the line in the buffer for the check that follows.
    ASSERT_TRUE(testing_env::waitFor([&] {
        other.waitForReadyRead(50);
        return other.peek(5) == "held\n" || other.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(other.readLine(), QByteArray("held\n"));
    {
        // Opens and closes a dialog while the child holds the table, which is the moment at which
        // the table could be lost.
        wdlgTBDA d(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x");
        EXPECT_TRUE(d.QueryClose());
    }
    ASSERT_TRUE(testing_env::writeFile(platform::fs::nativePath(data_.windowsDataDir() + "GO").value(), "go"));
    // Waits up to 120000 ms, two minutes, for the child to write its second row and end; only then
    // are the rows counted.
    ASSERT_TRUE(other.waitForFinished(120000));
    EXPECT_EQ(other.exitCode(), 0);
    // Both rows of the other workstation are in the file every dialog opens.
    MyServer reader(data_.windowsDataDir() + "TBDSPLP.DBF");
    ASSERT_TRUE(reader.Used());
    EXPECT_EQ(reader.Count(), 2u);
    EXPECT_TRUE(reader.SeekExact(platform::xbase::Value(tbdsplpKey(7, "KV_A_L"))));
    EXPECT_TRUE(reader.SeekExact(platform::xbase::Value(tbdsplpKey(7, "KV_B_L"))));
}

TEST_F(DisplayModelDialog, ACatalogueThatCannotBeOpenedIsToldAndNoModelIsGenerated) {
    // Another workstation rebuilds the catalogue and holds it alone: a run now would replace
    // the model of this name with one without any designation.
    auto held = std::make_unique<MyServer>(data_.windowsDataDir() + "KVNT.DBF", false, false);
    // The second argument is false here where the dialog passes true for shared use: the catalogue
    // is held alone, and the dialog's constructor cannot open it.
    ASSERT_TRUE(held->Used()) << held->ErrorText().toStdString();
    gui::ModalScript script;
    wdlgTBDA d(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x");
    // The constructor says nothing about the failure. Start tries the table once more and raises
    // the box only when that fails too.
    d.findChild<QPushButton*>("pbStart")->click();
    auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "TB-Darstellungsmodell");
    EXPECT_TRUE(boxes[0].text.startsWith("Der Objektkatalog " + data_.windowsDataDir() +
                                         "KVNT.DBF kann nicht "
                                         "geöffnet werden"))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(d.findChild<QPushButton*>("pbStart")->isEnabled()) << "no run took place";
    // Once the other lets go, Start opens it and runs (here up to the missing control).
    held.reset();
    d.findChild<QPushButton*>("pbStart")->click();
    boxes = script.requests(gui::ModalKind::MessageBox);
    // The script keeps its earlier requests, so the second Start brings the list to two, and the
    // new box is the one at index 1.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Topobase.ocx konnte nicht initialisiert werden!");
    // The number of records is shown before the control is embedded, so it tells that the
    // catalogue was opened although the run then stopped.
    EXPECT_NE(d.findChild<QLabel*>("ftAnzahl")->text(), "0");
    EXPECT_TRUE(d.QueryClose());
}

TEST_F(DisplayModelDialog, TheCatalogueWindowsEntryGivesTheModalDialog) {
    // The factory gives back only the base class, so the test checks what a caller relies on, a
    // modal window, and then that the object behind it is this dialog.
    std::unique_ptr<platform::gui::DialogWindow> d(makeWdlgTBDA(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->IsModalDialog());
    EXPECT_EQ(d->windowTitle(), "TB-Darstellungsmodell");
    EXPECT_TRUE(qobject_cast<wdlgTBDA*>(d.get()));
}

TEST_F(DisplayModelDialog, AScaleThatIsNoWholeNumberAboveZeroIsRefusedBeforeTheRun) {
    // Without the control registered a run that starts ends at its first box: a scale that
    // passes reaches it, a refused one is told before anything runs.
    struct Case {
        const char* scale;
        bool runs;
    };
    // "0" consists of digits but is not above 0; "1.000" is refused because the point is no digit,
    // and is not read as a thousand or as 1. Of the two that pass, " 2500 " shows that blanks do
    // not count.
    const Case cases[] = {{"abc", false},   {"", false},      {"0", false},     {"-500", false}, {"1.000", false},
                          {"500,5", false}, {"1000x", false}, {" 2500 ", true}, {"500", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        gui::ModalScript script;
        wdlgTBDA d(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x");
        d.findChild<QLineEdit*>("sleMassstab")->setText(QString::fromUtf8(c.scale));
        d.findChild<QPushButton*>("pbStart")->click();
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        if (c.runs) {
            EXPECT_EQ(boxes[0].text, "Topobase.ocx konnte nicht initialisiert werden!");
            // Start stays disabled once a run has begun, even when it ends at the missing control;
            // after a refused scale it remains enabled for another try.
            EXPECT_FALSE(d.findChild<QPushButton*>("pbStart")->isEnabled());
        } else {
            EXPECT_EQ(boxes[0].caption, "TB-Darstellungsmodell");
            EXPECT_EQ(boxes[0].text, QStringLiteral("Der Maßstab \"%1\" ist keine ganze Zahl größer als 0.\r\n"
                                                    "Bitte geben Sie die Maßstabszahl ein, zum Beispiel 1000.")
                                         .arg(QString::fromUtf8(c.scale)));
            EXPECT_TRUE(d.findChild<QPushButton*>("pbStart")->isEnabled()) << "no run took place";
            // The refused text stays in the edit, so the user can correct it instead of typing it
            // again.
            EXPECT_EQ(d.findChild<QLineEdit*>("sleMassstab")->text(), QString::fromUtf8(c.scale));
        }
        EXPECT_TRUE(d.QueryClose());
    }
    dbTBDM tbdm(WorkDir());
    EXPECT_EQ(tbdm.Count(), 0u);
}

// The catalogue window, the dialog's one owner, closed from inside a box or the options dialog
// of the display-model dialog (a client's request, another window): the window takes the dialog
// with it, and nothing of the dialog is used after the box (a use of the freed dialog ends this
// program). No model is written.
TEST_F(DisplayModelDialog, TheDialogStopsWhenItsOwnerGoesFromInsideABoxOrTheOptions) {
    // One way for the owner to vanish: during the box about the scale, during the box about the
    // control, or while the options dialog is open.
    struct Step {
        const char* name;
        const char* scale;
        bool options;  // the owner goes while the options dialog is open; else from the run's first box
    };
    struct OptionsStep {
        const char* name;
        std::function<void(QDialog*)> inOptions;  // what the user does in the options dialog
    };
    // Enters a height that is no number and then does what the caller gives, so that the options
    // dialog raises its own box. The owner is deleted from inside that box, two modal levels deep.
    auto heightThen = [](std::function<void(QDialog*)> then) {
        return [then](QDialog* options) {
            options->findChild<QLineEdit*>("SLETEXTHOEHE")->setText(QStringLiteral("abc"));
            then(options);
        };
    };
    const OptionsStep optionsSteps[] = {
        {"options", {}},
        {"options' height box on OK", heightThen([](QDialog* o) { o->findChild<QPushButton*>("PBOK")->click(); })},
        // The combo box runs code of its own after its signal: freed with the dialog from inside
        // the handler's box, it must outlive the signal.
        {"options' height box on a category switch", heightThen([](QDialog* o) {
             // Chosen by its key, as the user does: Qt's code of the combo box runs after the signal.
             QTest::keyClick(o->findChild<QComboBox*>("CMBTEXTCLASS"), Qt::Key_Down);
         })},
    };
    std::vector<Step> steps = {{"scale box", "abc", false}, {"control box", "1000", false}};
    // The options steps follow the two box steps, so the step n belongs to optionsSteps[n - 2]; a
    // further step put in front would shift that index and the test for n == 2 below.
    for (const OptionsStep& o : optionsSteps) steps.push_back({o.name, "1000", true});
    for (size_t n = 0; n < steps.size(); ++n) {
        const Step& step = steps[n];
        SCOPED_TRACE(step.name);
        // Made with new because the script deletes it in the middle of the click. The QPointer
        // tells afterwards whether that happened.
        auto* owner = new QWidget;
        const QPointer<QWidget> ownerAlive(owner);
        gui::ModalScript script;
        // The plain options step has no action of its own: the owner goes while the options dialog
        // itself is open. In the other options steps the dialog's script first raises the height
        // box, and answering that box deletes the owner.
        if (step.options && n == 2)
            script.pushDialog([owner](QDialog*) { delete owner; });
        else if (step.options) {
            script.pushDialog(optionsSteps[n - 2].inOptions);
            script.push(gui::ModalAnswer::button(gui::IDOK, [owner] { delete owner; }));
        } else
            script.push(gui::ModalAnswer::button(gui::IDOK, [owner] { delete owner; }));
        // The dialog belongs to the owner and is freed with it, so it is watched through a
        // QPointer and not deleted here.
        const QPointer<gui::DialogWindow> dialog(
            makeWdlgTBDA(owner, data_.windowsDataDir() + "KVNT.DBF", QStringLiteral("x")));
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>("sleMassstab")->setText(QString::fromLatin1(step.scale));
        if (step.options)
            dialog->findChild<QPushButton*>("pbOptions")->click();
        else
            dialog->findChild<QPushButton*>("pbStart")->click();
        EXPECT_FALSE(ownerAlive);
        EXPECT_FALSE(dialog);
        // Does nothing when the owner is gone as expected, because the QPointer is null then;
        // otherwise it frees what the failed step left.
        delete ownerAlive.data();
        // What the box's loop left to go later goes, and nothing of the dialog stays behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The combo box has to outlive its own signal, but only until the deferred deletions have
        // run; one that is still among the top-level windows would have been left without an
        // owner.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_NE(w->objectName(), "CMBTEXTCLASS") << "the category combo box outlived its dialog";
    }
    dbTBDM tbdm(WorkDir());
    EXPECT_EQ(tbdm.Count(), 0u);
}

TEST_F(DisplayModelDialog, WithoutTheControlOrTheLoginNothingIsWritten) {
    // The service names a store file that does not exist. The first dialog does not get as far as
    // the login, the second one fails there.
    RegistryCUWrite(kExtrasKey, QStringLiteral("TB-Dienst"), testing_env::scratchDir() + "/fehlt.gpkg");
    {
        gui::ModalScript script;
        wdlgTBDA d(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x");
        d.PBStart();
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Fehler!");
        EXPECT_EQ(boxes[0].text, "Topobase.ocx konnte nicht initialisiert werden!");
        EXPECT_EQ(boxes[0].style, unsigned(gui::MB_OK | gui::MB_ICONSTOP));
        EXPECT_TRUE(d.findChild<QPushButton*>("pbCancel")->isEnabled());
        // A run that could not embed the control still counts as the one run of this dialog: Start
        // stays off, and only leaving is possible.
        EXPECT_FALSE(d.findChild<QPushButton*>("pbStart")->isEnabled());
    }
    // From here on the embedding succeeds, so the next dialog reaches the login and is turned away
    // there.
    ASSERT_TRUE(registerTopobaseControl());
    {
        gui::ModalScript script;
        wdlgTBDA d(nullptr, data_.windowsDataDir() + "KVNT.DBF", "x");
        d.PBStart();
        // After a login that fails, CreateTBDA() closes the control and enables the button for
        // leaving without raising a box.
        EXPECT_TRUE(script.requests(gui::ModalKind::MessageBox).empty()) << "a refused login ends silently";
        EXPECT_TRUE(d.findChild<QPushButton*>("pbCancel")->isEnabled());
    }
    // SQLite by default creates a database file that is missing when it is opened, so a mistyped
    // service must not leave a new empty store behind.
    EXPECT_FALSE(QFile::exists(testing_env::scratchDir() + "/fehlt.gpkg"));
    dbTBDM tbdm(WorkDir());
    EXPECT_EQ(tbdm.Count(), 0u);
}

}  // namespace
}  // namespace marovelion
