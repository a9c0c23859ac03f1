/*
 * Writes drawing entities into the store one write() call at a time, choosing a path by the
 * entity's kind. Each path settles the class, inserts the geometry and gets a feature identifier
 * back; the SQL statements that fill in key, block name or text need that identifier, so they
 * follow the insert. Once storeFailure_ holds a text, write() and executeSql() return at once.
 * Classes in refused_ are passed over, and failed calls into the CAD program are noted in
 * cadFailed_ for the caller to ask about.
 */
#include "topobase/tb_feature_writer.h"

#include "platform/gui/modal_seam.h"
#include "platform/std/log_file.h"
#include "platform/xbase/functions.h"
#include "topobase/tb_export_rules.h"
#include "topobase/tb_export_values.h"

#include <numbers>

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::Variant;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

// A failed answer counts as 0, so an angle read through it means no rotation; an answer in text
// form goes through Val first.
double numberOf(const platform::Result<Variant>& v) {
    if (!v) return 0;
    return v->isText() ? platform::xbase::Val(v->text()).numberValue() : v->number();
}

}  // namespace

DrawingFeatureWriter::DrawingFeatureWriter(Topobasex1& control, MV_LogFile* log, AutomationClient designations,
                                           QString topic)
    : control_(control), log_(log), designations_(std::move(designations)), topic_(std::move(topic)) {}

void DrawingFeatureWriter::write(Entity& e) {
    if (storeFailed()) return;
    if (e.kind == QLatin1String("ACDBPOLYLINE"))
        writePolyline(e);
    else if (e.kind == QLatin1String("ACDBBLOCKREFERENCE"))
        writeBlock(e);
    else if (e.kind == QLatin1String("ACDBTEXT") || e.kind == QLatin1String("ACDBMTEXT"))
        writeText(e);
}

void DrawingFeatureWriter::log(const QString& text) {
    if (log_) log_->WriteDateTime(text);
}

void DrawingFeatureWriter::executeSql(const Statement& statement, bool logStatement) {
    if (storeFailed()) return;
    const QString shown = shownStatement(statement);
    // A value the store does not take would leave its feature without its key, block name or
    // text, which the plan's display and labels follow.
    if (control_.ExecuteSql(statement) <= 0) {
        storeFailure_ = control_.LastError();
        // storeFailed() only asks whether this text is empty, so a refusal without a reason needs
        // a substitute, or the run would go on.
        if (storeFailure_.isEmpty()) storeFailure_ = QStringLiteral("ohne Angabe eines Grundes");
        log(QStringLiteral("Anweisung nicht ausgeführt: %1 - %2").arg(shown, storeFailure_));
        return;
    }
    log(logStatement ? QStringLiteral("ExecuteSQL: ") + shown : shown);
}

bool DrawingFeatureWriter::inserted(qint64 fid, const QString& cls) {
    if (fid > 0) return true;
    storeFailure_ = control_.LastError();
    if (storeFailure_.isEmpty()) storeFailure_ = QStringLiteral("ohne Angabe eines Grundes");
    log(QStringLiteral("Feature nicht eingetragen in %1: %2").arg(cls, storeFailure_));
    return false;
}

// Hands the answer on unchanged, so a call can be checked inside a larger expression. The flag is
// never reset: one failure marks the whole run.
platform::Result<Variant> DrawingFeatureWriter::cad(platform::Result<Variant> answer) {
    if (!answer) cadFailed_ = true;
    return answer;
}

void DrawingFeatureWriter::refuseClass(const QString& cls, const QString& layer, ClassCreation result) {
    // Upper case, as in the lookups of writePolyline() and writeBlock(), so spellings that differ
    // only in case share one entry and one message.
    refused_.insert(cls.toUpper());
    const QString why = control_.LastError();
    log(QStringLiteral("Featureklasse %1 nicht angelegt (%2): %3").arg(cls, QString::number(controlCode(result)), why));
    gui::ModalSeam::instance().messageBox(
        nullptr, QStringLiteral("Create ") + cls,
        QStringLiteral("Für den Layer \"%1\" kann die Featureklasse %2 nicht angelegt werden (%3): %4\r\n"
                       "Die Elemente dieses Layers werden nicht nach Topobase übertragen.")
            .arg(layer, cls, QString::number(controlCode(result)), why),
        gui::MB_OK);
}

// SEEK also sets the record FIELDGET reads, so designationField() answers for this key only after
// a successful search.
bool DrawingFeatureWriter::designationFound(const QString& key) {
    if (designations_.isNull()) return false;
    auto answer = designations_.call(QStringLiteral("SEEK"), key);
    if (!answer || valueText(*answer).trimmed() == QLatin1String("0")) return false;
    // The server's seek finds the first code that begins with the key (a group's two digits find
    // its first code): the area takes the layers of its own designation only, never those of
    // another whose code merely begins with its key.
    return platform::xbase::Upper(designationField(QStringLiteral("CODE_NR")).trimmed()) ==
           platform::xbase::Upper(key.trimmed());
}

QString DrawingFeatureWriter::designationField(const QString& field) {
    if (designations_.isNull()) return {};
    return textOf(designations_.call(QStringLiteral("FIELDGET"), field));
}

void DrawingFeatureWriter::writePolyline(Entity& e) {
    QString cls = e.className;
    // This class has a route of its own: the polyline starts in the _SW_L class, and a closed one
    // goes on to the _F_L class if no designation has named another.
    if (cls.toUpper() == QLatin1String("KV_LEG_SYMBOLRAHMEN")) cls += QStringLiteral("_SW");
    cls += QStringLiteral("_L");
    const bool closed = cad(e.object.get(QStringLiteral("Closed"))).valueOr(Variant(false)).logical();
    QList<double> coordinates;
    for (const Variant& v : arrayOf(cad(e.object.get(QStringLiteral("Coordinates"))))) coordinates << v.number();
    // Which designation classes the polyline has still to go into: the entity's own first,
    // then the black-and-white one, then the colour one, each at most once.
    int stage = 0;
    int r = 0;
    double h = 0;
    QString layer = e.layer;
    // At most three passes, one class each. Setting r to 3 ends the loop after the current pass;
    // another pass needs next to be true and r below 3.
    while (r < 3 && !storeFailed()) {
        ++r;
        // A class refused earlier also ends the search for the polyline's further classes.
        if (refused_.contains(cls.toUpper())) break;
        ClassCreation result = ClassCreation::ExistsAlready;
        if (control_.TableExists(cls) == 0) {
            log(QStringLiteral(" cFeatureClass: ") + cls);
            result = control_.CreateFeatureClass(cls, topic_, closed ? 2 : 3, 0);
            if (result == ClassCreation::Created) {
                control_.CreateFeatureClassAttribute(cls, QStringLiteral("Schluesselnummer"), 2, 10, 0, 1);
                log(cls + QStringLiteral(" Attribute: 'Schluesselnummer' in ") + topic_ + QStringLiteral(" erzeugt!"));
            }
        }
        if (creationFailed(result)) {
            refuseClass(cls, layer, result);
            break;
        }
        const int handle = control_.NewPolyline();
        // The list holds two numbers to a vertex; an odd one left over at the end is dropped.
        for (int v = 0; v + 1 < coordinates.size(); v += 2)
            control_.AddPointToPolyline(handle, coordinates[v], coordinates[v + 1], 0, 0);
        // Repeats the first vertex to close the ring: A, B, C goes out as A, B, C, A.
        if (closed && coordinates.size() >= 2)
            control_.AddPointToPolyline(handle, coordinates[0], coordinates[1], 0, 0);
        const qint64 fid = control_.InsertLineFeature(cls, handle);
        if (!inserted(fid, cls)) return;
        log(QStringLiteral("FID: ") + QString::number(fid) + QStringLiteral(" (ACDBPOLYLINE in FeatureClass ") + cls +
            QStringLiteral(" eingetragen)"));
        // The class name becomes part of the SQL text, so statements go out only for names that
        // pass this test.
        const bool statements = isStatementClassName(cls);
        if (statements) executeSql(keyStatement(cls, fid, e.key));
        // h was read at the end of the previous pass and belongs to the class written now. The
        // term turns degrees into gon and shifts them: h = 45 gives 315 / 9 * 10 - 300 = 50, h =
        // 90 gives 0.
        if (h > 0) {
            if (statements) executeSql(orientationStatement(cls, fid, (360 - h) / 9 * 10 - 300));
            h = 0;
        }

        bool next = false;
        if (closed) {
            if (stage < 2 && designationFound(e.key)) {
                const QString mode = designationField(QStringLiteral("MODE"));
                // Passes letters that stand side by side in HAFL. A mode "HA FL" has HA at
                // position 0 and FL at position 3, so both halves pass. The empty test is needed
                // because contains() is true for an empty text.
                auto passes = [](const QString& pair) {
                    return !pair.isEmpty() && QStringLiteral("HAFL").contains(pair);
                };
                auto classOf = [this](const QString& field) {
                    QString layer = designationField(field).trimmed();
                    return layer.isEmpty() ? QString() : classNameOfLayer(layer) + QStringLiteral("_L");
                };
                // If this half of the mode or its layer name is missing, the colour layer is tried
                // in the same pass, so stage can go from 0 straight to 2.
                if (stage == 0 && passes(mode.mid(0, 2)) && !classOf(QStringLiteral("L_S_NAM")).isEmpty()) {
                    cls = classOf(QStringLiteral("L_S_NAM"));
                    layer = designationField(QStringLiteral("L_S_NAM")).trimmed();
                    h = numberOf(designations_.call(QStringLiteral("FIELDGET"), QStringLiteral("HPANG")));
                    stage = 1;
                    next = true;
                } else if (passes(mode.mid(3, 2)) && !classOf(QStringLiteral("L_F_NAM")).isEmpty()) {
                    cls = classOf(QStringLiteral("L_F_NAM"));
                    layer = designationField(QStringLiteral("L_F_NAM")).trimmed();
                    h = numberOf(designations_.call(QStringLiteral("FIELDGET"), QStringLiteral("HPANG_F")));
                    stage = 2;
                    next = true;
                }
            }
        } else {
            r = 3;
        }
        // These keys take their direction from the polyline's own vertices, 100 gon further than
        // the h formula: w = 90 gives 300 - 300 + 100 = 100. No further class follows.
        if ((e.key == QLatin1String("KV_DS_0") || e.key == QLatin1String("KV_DS_1")) && r == 1) {
            const double w = GetWinkel(coordinates);
            if (statements) executeSql(orientationStatement(cls, fid, (360 - w) / 9 * 10 - 300 + 100));
            r = 3;
        }
        // Ends the pair begun at the top of the method. For an open polyline r is already 3, so
        // next = true below brings no further pass.
        if (cls.toUpper() == QLatin1String("KV_LEG_SYMBOLRAHMEN_F_L")) {
            r = 3;
        } else if (cls.toUpper() == QLatin1String("KV_LEG_SYMBOLRAHMEN_SW_L")) {
            cls = QStringLiteral("KV_LEG_Symbolrahmen_F_L");
            next = true;
        }
        // Counts features, not polylines: one polyline written into three classes adds three.
        ++lines_;
        if (!next) r = 3;
    }
}

void DrawingFeatureWriter::writeBlock(Entity& e) {
    const QString cls = e.className + QStringLiteral("_B");
    if (refused_.contains(cls.toUpper())) return;
    ClassCreation result = ClassCreation::ExistsAlready;
    if (control_.TableExists(cls) == 0) {
        result = control_.CreateFeatureClass(cls, topic_, 1, 0);
        if (result == ClassCreation::Created) {
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("Schluesselnummer"), 2, 10, 0, 1);
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("blockname"), 2, 255, 0, 1);
            log(cls + QStringLiteral(" Attribute: 'Schluesselnummer' in ") + topic_ + QStringLiteral(" erzeugt!"));
            log(cls + QStringLiteral(" Attribute: 'blockname' in ") + topic_ + QStringLiteral(" erzeugt!"));
        }
    }
    if (creationFailed(result)) {
        refuseClass(cls, e.layer, result);
        return;
    }
    const VariantList p = arrayOf(cad(e.object.get(QStringLiteral("InsertionPoint"))));
    // Rotation comes in radians: pi / 2 becomes 90 degrees here.
    const double d = numberOf(cad(e.object.get(QStringLiteral("Rotation")))) / std::numbers::pi * 180;
    const double o = gonFromDegrees(d);
    const qint64 fid =
        control_.InsertPointFeature(cls, p.value(0).number(), p.value(1).number(), p.value(2).number(), o);
    if (!inserted(fid, cls)) return;
    log(QStringLiteral("FID: ") + QString::number(fid) + QStringLiteral(" (ACDBBLOCKREFERENCE in FeatureClass ") + cls +
        QStringLiteral(" eingetragen, Drehung: ") + decimalText(d) + QStringLiteral(" TB-Gon: ") + decimalText(o) +
        QStringLiteral(")"));
    const QString blockName = textOf(cad(e.object.get(QStringLiteral("Name")))).toUpper();
    // This block with this key is filed under 03500. The caller's entity is changed, and this must
    // happen before keyStatement() takes the key.
    if (blockName == QLatin1String("360FIRL") && e.key == QLatin1String("30040")) e.key = QStringLiteral("03500");
    if (isStatementClassName(cls)) {
        executeSql(keyStatement(cls, fid, e.key));
        executeSql(blockNameStatement(cls, fid, blockName));
    }
    ++blocks_;
}

void DrawingFeatureWriter::writeText(Entity& e) {
    // The class follows from the key, not from the layer, and no attempt is made here to create
    // it.
    const QString cls = textClassOf(e.key);
    const VariantList p = arrayOf(cad(e.object.get(QStringLiteral("InsertionPoint"))));
    const qint64 fid = control_.InsertPointFeature(cls, p.value(0).number(), p.value(1).number(), 0, 0);
    if (!inserted(fid, cls)) return;
    log(QStringLiteral("FID: ") + QString::number(fid) + QStringLiteral(" (ACDBTEXT in FeatureClass ") + cls +
        QStringLiteral(" eingetragen)"));
    // The text is stored before InsertAutoLabels(), since a label's query may read it from the
    // row; the label's key can only follow once the label exists.
    executeSql(textStatement(cls, fid, textOf(cad(e.object.get(QStringLiteral("TextString"))))), false);
    control_.InsertAutoLabels(cls, fid);
    executeSql(keyStatement(cls, fid, e.key));
    executeSql(textBlockStatement(cls, fid));
    // The label class is the user's to make in the administration; without it the text has no
    // label to give its key.
    if (control_.TableExists(cls + QStringLiteral("_TBL")) != 0)
        executeSql(labelKeyStatement(cls, fid, e.key));
    else
        log(QStringLiteral("Labelklasse %1_TBL fehlt: der Text hat kein Label").arg(cls));
}

}  // namespace marovelion
