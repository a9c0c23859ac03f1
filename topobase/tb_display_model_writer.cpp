/*
 * Feeds a display model into the store one definition at a time. A call of write() takes an
 * identifier, sends the definition row, then looks up model and class in TBDSPLP; for a pair not
 * found there it takes a second identifier, sends the priority row and records the pair. The code
 * number is read from the writer's state, so setCurrentCode() has to be called before the write()
 * it is meant for. Failures run through stop(), which clears the flag that write() tests first.
 */
#include "topobase/tb_display_model_writer.h"

#include "platform/mvserver/my_server.h"
#include "platform/std/log_file.h"
#include "platform/xbase/functions.h"
#include "topobase/tb_display_model.h"
#include "topobase/tb_sql_text.h"

#include <cmath>

namespace marovelion {

namespace xb = platform::xbase;

namespace {

// A number of a row as the generation writes it, with at most ten decimals.
QVariant rowNumber(double value) {
    // Infinity and NaN become 0, so the statement gets a finite number bound.
    if (!std::isfinite(value)) return 0.0;
    // The way through text drops binary noise: 0.1 + 0.2 is held as 0.30000000000000004, gives
    // "0.3000000000" and comes back as 0.3.
    return QString::number(value, 'f', 10).toDouble();
}

}  // namespace

// Class, element, colour, size, block and layer stay, so one definition can serve for the next row
// without carrying the hatch along.
void DisplayModelDefinition::clearHatch() {
    hatchName.clear();
    hatchSpace = 0;
    hatchLinetype.clear();
    hatchColor = 0;
}

// Members are initialised in the order the class declares them: workDirectory_ stands before
// tbdsplp_ and is already filled when the table is made from it. The parameter of nearly the same
// name has been moved from by then and must not be used there.
DisplayModelWriter::DisplayModelWriter(TopobaseSession& session, QString workDirectory, QString prototypeDrawing)
    : control_(session),
      workDirectory_(std::move(workDirectory)),
      prototype_(std::move(prototypeDrawing)),
      tbdsplp_(recreateTBDSPLP(workDirectory_)) {}

// Defined here and not in the header, because the unique_ptr needs the complete MyServer type to
// delete it and the header only declares that class.
DisplayModelWriter::~DisplayModelWriter() { closeTable(); }

void DisplayModelWriter::closeTable() {
    if (tbdsplp_ && tbdsplp_->Used()) tbdsplp_->Close();
}

// Closes the log as well, so a caller has to return afterwards without writing another line.
// Nothing sets writing_ back to true.
void DisplayModelWriter::stop(MV_LogFile& log, const QString& line, const QString& reason) {
    writing_ = false;
    failure_ = reason;
    log.WriteDateTime(line);
    log.Close();
}

void DisplayModelWriter::write(qint64 modelId, const DisplayModelDefinition& d) {
    // Later calls leave the log and failure_ untouched, so the first reason is the one that stays.
    if (!writing_) return;
    // Upper case makes KV_a_L and KV_A_L the same class, both in the rows and in the TBDSPLP key.
    const QString cls = xb::Upper(d.featureClass);
    MV_LogFile log(QStringLiteral("KV2TBDM.LOG"), true);
    // Identifiers come from the store, which other installations may fill too; without one no
    // row can be written.
    auto newId = [&](const char* table) -> qint64 {
        const qint64 id = control_.NewId(QString::fromLatin1(table));
        if (id <= 0) {
            const QString why =
                QStringLiteral("Keine Kennung für %1: %2").arg(QString::fromLatin1(table), control_.LastError());
            stop(log, why, why);
        }
        // After a failure the useless identifier is still returned; each caller tests it again and
        // leaves write().
        return id;
    };
    // A statement the store refuses ends the run, which then commits nothing.
    auto send = [&](const Statement& statement) {
        // The commit is sent only after the statement was accepted, and both must answer with more
        // than 0.
        if (control_.ExecuteSql(statement) > 0 && control_.ExecuteSql(QStringLiteral("commit")) > 0) return true;
        const QString why = control_.LastError();
        stop(log, QStringLiteral("Anweisung nicht ausgeführt: %1 - %2").arg(shownStatement(statement), why), why);
        return false;
    };
    const qint64 id = newId("TB_DISPLAY_MODEL_DEFINITION");
    if (id <= 0) return;
    log.WriteDateTime(QStringLiteral("cSQL: Schlüsselnummer: ") + code_);
    // Values are bound by position: sixteen columns, two of them fixed attribute names, leave
    // fourteen places. The twelfth value, the code number, belongs to schluesselnummer and the
    // thirteenth, the block, to blockname.
    const Statement definition{
        QStringLiteral("insert into TB_DISPLAY_MODEL_DEFINITION (ID, MODEL_ID, F_TABLE_NAME, FILE_NAME, ELEMENT_NAME, "
                       "ELEMENT_COLOR, "
                       "ELEMENT_SIZE, HATCH_PATTERN_NAME, HATCH_PATTERN_SPACE, HATCH_PATTERN_LINETYPE, "
                       "HATCH_PATTERN_COLOR, ATTRIBUTE_1, "
                       "VALUE_1, ATTRIBUTE_2, VALUE_2, LAYER_NAME) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "'schluesselnummer', ?, 'blockname', ?, ?)"),
        {id, modelId, cls, prototype_, d.element, d.color, rowNumber(d.size), d.hatchName, rowNumber(d.hatchSpace),
         d.hatchLinetype, d.hatchColor, code_, xb::Upper(d.block), d.layer}};
    log.WriteDateTime(QStringLiteral("display_model_definition - Sende: ") + shownStatement(definition));
    // Comes before the look-up in TBDSPLP, since a class already known still needs a definition
    // row for every call.
    if (!send(definition)) return;

    // Serves the log lines alone; the key for the look-up is built from the number itself.
    const QString shownId = xb::Str(xb::Value(modelId), 5, 0);
    // The whole class name: KV_A_L is not the KV_A_L_L recorded before it.
    if (tbdsplp_ && tbdsplp_->SeekExact(xb::Value(tbdsplpKey(modelId, cls)))) {
        log.WriteDateTime(cls + QStringLiteral(" ") + shownId + QStringLiteral(" schon vorhanden"));
        log.Close();
        return;
    }
    log.WriteDateTime(cls + QStringLiteral(" ") + shownId + QStringLiteral(" nicht vorhanden"));
    const qint64 priorityId = newId("TB_DISPLAY_MODEL_PRIORITY");
    if (priorityId <= 0) return;
    // The class name is in upper case here, so "KV_a_b" arrives as KV_A_B and gets 7, while KV_A_L
    // gets 0.
    const int layerColor = cls.endsWith(QLatin1String("_B")) ? 7 : 0;
    const Statement priority{
        QStringLiteral(
            "insert into TB_DISPLAY_MODEL_PRIORITY (ID, MODEL_ID, F_TABLE_NAME, PRIORITY, ORDER_BY, LAYER_COLOR) "
            "values (?, ?, ?, 1, '', ?)"),
        {priorityId, modelId, cls, layerColor}};
    log.WriteDateTime(QStringLiteral("display_model_priority - Sende: ") + shownStatement(priority));
    if (!send(priority)) return;
    // Without its row here the next class of this name would get a second priority: the run
    // ends and is not committed.
    if (!tbdsplp_ || !tbdsplp_->Used()) {
        const QString why = QStringLiteral("Die Tabelle TBDSPLP ist nicht geöffnet");
        stop(log, cls + QStringLiteral(" ") + shownId + QStringLiteral(" nicht in TBDSPLP: ") + why, why);
        return;
    }
    // The steps stop at the first that fails. Both fields must be filled, because the next look-up
    // searches for model and class together.
    if (!tbdsplp_->Append() || !tbdsplp_->FieldPut(QStringLiteral("MODEL_ID"), xb::Value(modelId)) ||
        !tbdsplp_->FieldPut(QStringLiteral("FEATURECLS"), xb::Value(cls)) || !tbdsplp_->Commit()) {
        // Taken before Refresh(), so that the reason is that of the step that failed.
        const QString why = tbdsplp_->ErrorText();
        tbdsplp_->Refresh();
        stop(log, cls + QStringLiteral(" ") + shownId + QStringLiteral(" nicht in TBDSPLP: ") + why, why);
        return;
    }
    log.WriteDateTime(cls + QStringLiteral(" ") + shownId + QStringLiteral(" in DB aufgenommen"));
    log.Close();
}

}  // namespace marovelion
