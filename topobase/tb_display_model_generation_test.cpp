/*
 * Runs the generation against a GeoPackage store and DBF tables built for the test, then compares
 * what the store and TBDM hold with the rows expected from a small catalogue. The fixture builds
 * tables and store, generate() plays the dialog's part and closes what it opened, and count() and
 * a fresh dbTBDM read the result back through connections of their own. Another workstation is
 * played from the progress callback, which runs inside the generation while TBDM is locked. One
 * test leaves the generation out and drives DisplayModelWriter directly.
 */
#include "topobase/tb_display_model_generation.h"

#include "app/core/testing/data_dir_fixture.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/value.h"
#include "topobase/tb_display_model.h"
#include "topobase/tb_display_model_writer.h"
#include "topobase/tb_store.h"
#include "topobase/testing/store_test_fixture.h"
#include "topobase/topobasex1.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

namespace marovelion {
namespace {

// Two designations: a point and a line of a mode that has legend frames only.
const char kCatalogue[] = R"(TABLE GEN
FIELD CODE_NR    C 10
FIELD SYMB       C 32
FIELD FLAECHE    N 1
FIELD MODE       C 6
FIELD L_N_NAM    C 32
FIELD L_N_FAR    C 3
FIELD L_N_LTP    C 32
COLUMNS CODE_NR|SYMB|FLAECHE|MODE|L_N_NAM|L_N_FAR|L_N_LTP
ROWS
03110|EINZEL|3|PUNKT|bn-punkt|"  3"|continuous
04100||2|MARK10|bn-lin|"  7"|continuous
)";

// One area hatched in black and white, its hatch's scale in its character field as a German
// user types it.
const char kAreaCatalogue[] = R"(TABLE GEN
FIELD CODE_NR    C 10
FIELD SYMB       C 32
FIELD FLAECHE    N 1
FIELD MODE       C 6
FIELD L_N_NAM    C 32
FIELD L_N_FAR    C 3
FIELD L_S_NAM    C 32
FIELD L_S_FAR    C 3
FIELD L_S_LTP    C 32
FIELD HPNAME     C 32
FIELD HPSCALE    C 10
COLUMNS CODE_NR|SYMB|FLAECHE|MODE|L_N_NAM|L_N_FAR|L_S_NAM|L_S_FAR|L_S_LTP|HPNAME|HPSCALE
ROWS
01100|WA|1|HA FL|bn-fl|"  7"|bn-fl-sw|" 12"|continuous|ANSI31|2,5
)";

// The generation on a store the control holds open, as the dialog runs it, with no dialog: the
// control sits in a container that is never shown.
class DisplayModelGeneration : public ::testing::Test {
protected:
    // The text in catalogue_ becomes GEN.DBF here, so a derived fixture must have chosen its
    // catalogue in its constructor. The control is registered before generate() embeds one.
    void SetUp() override {
        ASSERT_TRUE(data_.create(QStringLiteral("PLAN"), QStringLiteral("DBK"), {QStringLiteral("SYS")}));
        ASSERT_TRUE(data_.buildTables({QString::fromUtf8(catalogue_)}, {}));
        ASSERT_TRUE(registerTopobaseControl());
        store_.make(testing::Backend::GeoPackage, QStringLiteral("gen.gpkg"));
    }

    // Does one complete run and returns its outcome, successful or refused, so a test can call it
    // twice to replace a model. `progress` collects the record numbers reported; `during` is
    // called at each record, with the run's transaction still uncommitted.
    DisplayModelOutcome generate(const QString& name, std::vector<std::uint32_t>* progress = nullptr,
                                 const std::function<void(std::uint32_t)>& during = {}) {
        Topobasex1 control;
        QWidget container;
        // EXPECT and not ASSERT, because a fatal assertion can only return from a void function;
        // after a failure here the run goes on and the outcome shows it as well.
        EXPECT_TRUE(control.CreateEmbedding(&container));
        control.OpenWithoutDialog(store_.user(), store_.password(), store_.service());
        EXPECT_GT(control.IsOpen(), 0) << control.LastError().toStdString();
        DisplayModelWriter writer(control, data_.windowsDataDir(), QStringLiteral("Z:\\SYS\\KVTOPOBASE.DWG"));
        // The second argument lets others share the table; a test that holds GEN.DBF with false
        // there makes this open fail, and the run then meets a catalogue that is not Used().
        MyServer catalogue(data_.windowsDataDir() + QStringLiteral("GEN.DBF"), true, false);
        DisplayModelRequest request;
        request.name = name;
        request.description = QStringLiteral("Probe");
        // At 1000 the size factor is (1000 / 1000)^0.75 = 1, so a hatch scale reaches the store as
        // the catalogue has it. Another scale here would change the spacing the area test expects.
        request.scale = 1000;
        request.user = store_.user();
        const DisplayModelOutcome outcome =
            generateDisplayModel(control, writer, catalogue, request, [&](std::uint32_t done, std::uint32_t) {
                // Both are optional: a null `progress` and an empty `during` are skipped. `during`
                // comes after TBDM has been locked and the old model's rows deleted, but before
                // the commit.
                if (progress) progress->push_back(done);
                if (during) during(done);
            });
        // The writer works through the control, so its table is closed while the control still
        // exists and is open; generateDisplayModel() leaves closing the session to its caller.
        writer.closeTable();
        catalogue.Close();
        control.Close();
        return outcome;
    }

    // Opens the store anew for each query, so it sees committed rows only. It returns the first
    // column of the first row, which also serves to read a single identifier, and -1 when there is
    // no row, which no count(*) can give.
    int count(const QString& sql) {
        TopobaseStore store;
        EXPECT_TRUE(store.open(store_.user(), store_.password(), store_.service())) << store.lastError().toStdString();
        QSqlQuery q(store.database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Read in SetUp(), which GoogleTest calls after the constructors, so a derived constructor's
    // choice replaces this one in time.
    const char* catalogue_ = kCatalogue;
    testing::DataDirFixture data_;
    testing::BackendStore store_{QStringLiteral("anna"), QStringLiteral("Geheim'1")};
};

class DisplayModelGenerationOfAnArea : public DisplayModelGeneration {
protected:
    DisplayModelGenerationOfAnArea() { catalogue_ = kAreaCatalogue; }
};

// "2,5" is the hatch's spacing of 2.5 at 1:1000 and its colour the number of its field, not the
// 2 that xBase's Val() reads up to the comma.
TEST_F(DisplayModelGenerationOfAnArea, AHatchScaleWithADecimalCommaIsReadAsTheNumberItIs) {
    if (HasFatalFailure()) return;
    // MODE "HA FL" splits into HA for black and white and FL for colour. HA writes the rendering's
    // row, and the legend frame after it changes layer, colour and size but keeps the hatch, hence
    // two ANSI31 rows. FL sets the pattern SOLID, so its row is not counted.
    const DisplayModelOutcome outcome = generate(QStringLiteral("Flaeche"));
    ASSERT_GT(outcome.modelId, 0) << outcome.message.toStdString();
    // The rendering's row and its legend frame's.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where HATCH_PATTERN_NAME = "
                                   "'ANSI31' and cast(round(HATCH_PATTERN_SPACE * 10) as integer) = 25")),
              2);
    // The colour comes from L_S_FAR, where " 12" is trimmed and read as 12; the frame's own colour
    // of 7 goes to the line and leaves the hatch colour alone.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where HATCH_PATTERN_NAME = "
                                   "'ANSI31' and HATCH_PATTERN_COLOR = 12")),
              2);
}

TEST_F(DisplayModelGeneration, AGenerationAgainReplacesTheModelItsUserMadeUnderTheName) {
    if (HasFatalFailure()) return;
    std::vector<std::uint32_t> progress;
    const DisplayModelOutcome first = generate(QStringLiteral("Probe"), &progress);
    ASSERT_GT(first.modelId, 0) << first.message.toStdString();
    EXPECT_TRUE(first.message.isEmpty()) << first.message.toStdString();
    EXPECT_EQ(progress, (std::vector<std::uint32_t>{1, 2})) << "once a catalogue record";
    // 26 rows: the point gives 1 block, 2 frames and 1 symbol row; MARK10 matches no line mode and
    // its SYMB is empty, so the line gives its 2 frames; then 4 building rows, and 8 text classes
    // with 2 rows each.
    const int definitions = count(
        QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id = %1").arg(first.modelId));
    // The point's block, legend frames and symbol; the line's frames; buildings and text classes.
    EXPECT_EQ(definitions, 4 + 2 + 4 + 16);

    // Only the case differs: TBDM's key is folded to upper case, so the row of "Probe" is found
    // and the old model is deleted by the identifier in it.
    const DisplayModelOutcome second = generate(QStringLiteral("probe"));
    ASSERT_GT(second.modelId, 0) << second.message.toStdString();
    EXPECT_NE(second.modelId, first.modelId);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION")), definitions);
    EXPECT_EQ(
        count(
            QStringLiteral("select count(*) from TB_DISPLAY_MODEL_PRIORITY where model_id <> %1").arg(second.modelId)),
        0);
    // The run reuses the row it found instead of appending one, so one row remains and carries the
    // new identifier.
    dbTBDM tbdm(data_.windowsDataDir());
    ASSERT_EQ(tbdm.Count(), 1u);
    ASSERT_TRUE(tbdm.seekModel(store_.user(), QStringLiteral("PROBE")));
    EXPECT_EQ(qint64(tbdm.FieldGet("MODEL_ID").numberValue()), second.modelId);
}

TEST_F(DisplayModelGeneration, AnotherWorkstationCannotRecordTheSameNameInTBDMWhileARunHasLookedItUp) {
    if (HasFatalFailure()) return;
    // The other workstation's run of the same user and name ends while this one writes its
    // rows: the check whether TBDM has the name and the row written at the end are one step
    // under TBDM's lock, so that the name has one row.
    bool otherRecorded = false;
    const DisplayModelOutcome outcome = generate(QStringLiteral("Probe"), nullptr, [&](std::uint32_t done) {
        // At the first record the run has looked the name up and holds the file lock, but has not
        // yet written its row; later records would only repeat the attempt.
        if (done != 1) return;
        dbTBDM other(data_.windowsDataDir());
        ASSERT_TRUE(other.Used());
        // The chain stops at the first call that fails, so otherRecorded becomes true only if the
        // whole row was stored and committed.
        otherRecorded = other.Append() && other.FieldPut("MODEL_ID", platform::xbase::Value(qint64(77))) &&
                        other.FieldPut("MODEL_NAME", platform::xbase::Value(QStringLiteral("PROBE"))) &&
                        other.FieldPut("TB_USER", platform::xbase::Value(store_.user())) && other.Commit();
        other.Close();
    });
    ASSERT_GT(outcome.modelId, 0) << outcome.message.toStdString();
    EXPECT_FALSE(otherRecorded) << "TBDM was held by the run";
    dbTBDM tbdm(data_.windowsDataDir());
    EXPECT_EQ(tbdm.Count(), 1u);
    ASSERT_TRUE(tbdm.seekModel(store_.user(), QStringLiteral("probe")));
    EXPECT_EQ(qint64(tbdm.FieldGet("MODEL_ID").numberValue()), outcome.modelId);
}

TEST_F(DisplayModelGeneration, ARowTBDMLostDuringTheRunIsWrittenAgainNotDroppedSilently) {
    if (HasFatalFailure()) return;
    const DisplayModelOutcome first = generate(QStringLiteral("Probe"));
    ASSERT_GT(first.modelId, 0) << first.message.toStdString();
    // The run has found the old row; meanwhile it goes (a repaired or replaced TBDM).
    bool otherDeleted = false;
    const DisplayModelOutcome second = generate(QStringLiteral("Probe"), nullptr, [&](std::uint32_t done) {
        if (done != 1) return;
        dbTBDM other(data_.windowsDataDir());
        // The old row is still there to be found, since the run changes TBDM only after the
        // store's commit; the deletion has to fail on the run's lock.
        otherDeleted = other.seekModel(store_.user(), QStringLiteral("Probe")) && other.Delete() && other.Commit();
        other.Close();
    });
    ASSERT_GT(second.modelId, 0) << second.message.toStdString();
    EXPECT_FALSE(otherDeleted) << "TBDM was held by the run";
    dbTBDM tbdm(data_.windowsDataDir());
    ASSERT_TRUE(tbdm.seekModel(store_.user(), QStringLiteral("Probe")));
    EXPECT_EQ(qint64(tbdm.FieldGet("MODEL_ID").numberValue()), second.modelId);
}

TEST_F(DisplayModelGeneration, AClassWhoseNameBeginsAnotherClassOfTheModelGetsItsOwnPriorityRow) {
    if (HasFatalFailure()) return;
    Topobasex1 control;
    QWidget container;
    ASSERT_TRUE(control.CreateEmbedding(&container));
    control.OpenWithoutDialog(store_.user(), store_.password(), store_.service());
    ASSERT_GT(control.IsOpen(), 0) << control.LastError().toStdString();
    {
        // The inner scope ends the writer before the control it refers to is closed.
        DisplayModelWriter writer(control, data_.windowsDataDir(), QStringLiteral("Z:\\SYS\\KVTOPOBASE.DWG"));
        DisplayModelDefinition row;
        row.element = QStringLiteral("continuous");
        // The layers "a-l" and "a": the second class is the first one's beginning.
        for (const char* cls : {"KV_A_L_L", "KV_A_L", "kv_a_l"}) {
            row.featureClass = QString::fromLatin1(cls);
            writer.write(42, row);
            ASSERT_TRUE(writer.writing()) << writer.failure().toStdString();
        }
        // No generation run commits here, and count() reads through another connection, so the
        // rows must be committed first.
        ASSERT_GT(control.ExecuteSql(QStringLiteral("commit")), 0);
    }
    control.Close();
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION where model_id = 42")), 3);
    // A definition is written for each call, but a priority row only for each new key of model and
    // upper-cased class: "kv_a_l" falls together with KV_A_L, while KV_A_L_L has its own key,
    // which leaves 2.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_PRIORITY where model_id = 42")), 2);
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from TB_DISPLAY_MODEL_PRIORITY where model_id = 42 and f_table_name = 'KV_A_L'")),
              1);
}

TEST_F(DisplayModelGeneration, ACatalogueNotOpenGivesNoModelAndKeepsTheOldOne) {
    if (HasFatalFailure()) return;
    const DisplayModelOutcome first = generate(QStringLiteral("Probe"));
    ASSERT_GT(first.modelId, 0) << first.message.toStdString();
    const int definitions = count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION"));
    // Holds the catalogue unshared, which is possible because the first run closed its own, and
    // keeps it until the test ends.
    MyServer held(data_.windowsDataDir() + QStringLiteral("GEN.DBF"), false, false);
    ASSERT_TRUE(held.Used());
    const DisplayModelOutcome second = generate(QStringLiteral("Probe"));
    EXPECT_EQ(second.modelId, 0);
    EXPECT_TRUE(second.message.startsWith("Der Objektkatalog kann nicht gelesen werden"))
        << second.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION")), definitions);
    // The identifier is compared, not just the number of models, so a replacement by another model
    // would show too.
    EXPECT_EQ(count(QStringLiteral("select id from TB_DISPLAY_MODEL")), first.modelId);
}

TEST_F(DisplayModelGeneration, ANameTBDMCannotHoldIsRefusedBeforeTheStoreChanges) {
    if (HasFatalFailure()) return;
    std::vector<std::uint32_t> progress;
    // The name has 11 characters, well within kNameWidth; it is the Polish letters that the
    // character field cannot take, not the length.
    const DisplayModelOutcome outcome = generate(QString::fromUtf16(u"Modell \u0141\u00f3d\u017a"), &progress);
    EXPECT_EQ(outcome.modelId, 0);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("MODEL_NAME"))) << outcome.message.toStdString();
    // The fit is checked in claimTbdm(), ahead of the deletion of an old model and the walk
    // through the catalogue, so no progress is reported.
    EXPECT_TRUE(progress.empty()) << "no record was read";
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TB_DISPLAY_MODEL_DEFINITION")), 0);
    dbTBDM tbdm(data_.windowsDataDir());
    EXPECT_EQ(tbdm.Count(), 0u);
}

}  // namespace
}  // namespace marovelion
