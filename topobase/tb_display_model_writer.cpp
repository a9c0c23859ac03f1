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
    if (!std::isfinite(value)) return 0.0;
    return QString::number(value, 'f', 10).toDouble();
}

}  // namespace

void DisplayModelDefinition::clearHatch() {
    hatchName.clear();
    hatchSpace = 0;
    hatchLinetype.clear();
    hatchColor = 0;
}

DisplayModelWriter::DisplayModelWriter(Topobasex1& control, QString prototypeDrawing)
    : control_(control), prototype_(std::move(prototypeDrawing)), tbdsplp_(recreateTBDSPLP()) {}

DisplayModelWriter::~DisplayModelWriter() { closeTable(); }

void DisplayModelWriter::closeTable() {
    if (tbdsplp_ && tbdsplp_->Used()) tbdsplp_->Close();
}

void DisplayModelWriter::write(qint64 modelId, const DisplayModelDefinition& d) {
    const QString cls = xb::Upper(d.featureClass);
    MV_LogFile log(QStringLiteral("KV2TBDM.LOG"), true);
    // Identifiers come from the store, which other installations may fill too.
    const qint64 id = control_.NewId(QStringLiteral("TB_DISPLAY_MODEL_DEFINITION"));
    if (id <= 0) {
        // Without an identifier no row can be written; the run ends and is not committed.
        writing_ = false;
        log.WriteDateTime(QStringLiteral("Keine Kennung für TB_DISPLAY_MODEL_DEFINITION: ") + control_.LastError());
        return;
    }
    log.WriteDateTime(QStringLiteral("cSQL: Schlüsselnummer: ") + code_);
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
    control_.ExecuteSql(definition);
    control_.ExecuteSql(QStringLiteral("commit"));

    const QString shownId = xb::Str(xb::Value(modelId), 5, 0);
    if (tbdsplp_ && tbdsplp_->Seek(xb::Value(tbdsplpKey(modelId, cls))) && tbdsplp_->Found()) {
        log.WriteDateTime(cls + QStringLiteral(" ") + shownId + QStringLiteral(" schon vorhanden"));
    } else {
        log.WriteDateTime(cls + QStringLiteral(" ") + shownId + QStringLiteral(" nicht vorhanden"));
        const qint64 priorityId = control_.NewId(QStringLiteral("TB_DISPLAY_MODEL_PRIORITY"));
        const int layerColor = cls.endsWith(QLatin1String("_B")) ? 7 : 0;
        const Statement priority{
            QStringLiteral(
                "insert into TB_DISPLAY_MODEL_PRIORITY (ID, MODEL_ID, F_TABLE_NAME, PRIORITY, ORDER_BY, LAYER_COLOR) "
                "values (?, ?, ?, 1, '', ?)"),
            {priorityId, modelId, cls, layerColor}};
        log.WriteDateTime(QStringLiteral("display_model_priority - Sende: ") + shownStatement(priority));
        control_.ExecuteSql(priority);
        control_.ExecuteSql(QStringLiteral("commit"));
        if (tbdsplp_ && tbdsplp_->Append()) {
            if (!tbdsplp_->FieldPut(QStringLiteral("MODEL_ID"), xb::Value(modelId)) ||
                !tbdsplp_->FieldPut(QStringLiteral("FEATURECLS"), xb::Value(cls)) || !tbdsplp_->Commit()) {
                // Without its row here the next class of this name would get a second priority:
                // the run ends and is not committed.
                const QString why = tbdsplp_->ErrorText();
                tbdsplp_->Refresh();
                writing_ = false;
                log.WriteDateTime(cls + QStringLiteral(" ") + shownId + QStringLiteral(" nicht in TBDSPLP: ") + why);
                log.Close();
                return;
            }
        }
        log.WriteDateTime(cls + QStringLiteral(" ") + shownId + QStringLiteral(" in DB aufgenommen"));
    }
    log.Close();
}

}  // namespace marovelion
