#include "topobase/wdlg_tb_export.h"

#include "lib/registry_functions.h"
#include "platform/com/xbase_variant.h"
#include "platform/gui/modal_seam.h"
#include "platform/std/log_file.h"
#include "platform/xbase/functions.h"
#include "topobase/tb_export_rules.h"
#include "topobase/tb_links.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>

#include <numbers>

namespace marovelion {

using namespace kv_tb;
using platform::com::AutomationClient;
using platform::com::Variant;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

const char kExtrasKey[] = "SOFTWARE\\Veldrak\\Korvalin\\Marovelion5\\Extras";

VariantList arrayOf(const platform::Result<Variant>& v) { return v ? v->array() : VariantList(); }
QString textOf(const platform::Result<Variant>& v) { return v ? valueText(*v) : QString(); }
double numberOf(const platform::Result<Variant>& v) {
    if (!v) return 0;
    return v->isText() ? platform::xbase::Val(v->text()).numberValue() : v->number();
}

// The output the debugger of the Windows program showed.
void debugOutput(const QString& text) { qDebug().noquote() << text; }

}  // namespace

struct wdlgTBExport::Entity {
    AutomationClient object;
    QString kind;
    QString layer;
    QString className;
    QString key;
};

wdlgTBExport_Gen::wdlgTBExport_Gen(QWidget* owner, bool modal) : MyDialogWindow(owner, QStringLiteral("wdlgTBExport_Gen"), modal) {
    setLayoutSize(179, 97);
    setWindowTitle(QStringLiteral("Korvalin - Topobase - Export"));
    oDCTOPOBASEX1 = place(new QWidget(this), 100, QStringLiteral("TOPOBASEX1"), 7, 4, 160, 18);
    oDCTOPOBASEX1->hide();
    oDCFTZEICHNUNG = place(new QLabel(QStringLiteral("Zeichnungselemente:"), this), 101, QStringLiteral("FTZEICHNUNG"), 10, 25, 74, 13);
    oDCFTANZAHL = place(new QLabel(QStringLiteral("0"), this), 102, QStringLiteral("FTANZAHL"), 103, 25, 53, 13);
    oDCFTANZAHL->setAlignment(Qt::AlignRight | Qt::AlignTop);
    oDCFTKORVALIN = place(new QLabel(QStringLiteral("TB-Korvalin-Informationen"), this), 103, QStringLiteral("FTKORVALIN"), 10, 56, 115, 12);
    oDCFTKV_ANZAHL = place(new QLabel(QStringLiteral("0"), this), 104, QStringLiteral("FTKV_ANZAHL"), 103, 55, 53, 13);
    oDCFTKV_ANZAHL->setAlignment(Qt::AlignRight | Qt::AlignTop);
    oCCPBSTART = place(new QPushButton(QStringLiteral("Start"), this), 105, QStringLiteral("PBSTART"), 50, 76, 53, 12);
    oCCPBSTART->setDefault(true);
    oDCFTPRUEF = place(new QLabel(QStringLiteral("Geprüft:"), this), 106, QStringLiteral("FTPRUEF"), 10, 40, 73, 12);
    oDCFTPRUEFZAHL = place(new QLabel(QStringLiteral("0"), this), 107, QStringLiteral("FTPRUEFZAHL"), 103, 40, 53, 12);
    oDCFTPRUEFZAHL->setAlignment(Qt::AlignRight | Qt::AlignTop);
    oCCPBCANCEL = place(new QPushButton(QStringLiteral("Fertig"), this), 108, QStringLiteral("PBCANCEL"), 112, 76, 54, 12);
    oDCPBELEMS = place(new QProgressBar(this), 109, QStringLiteral("PBELEMS"), 8, 12, 159, 10);
    oDCPBELEMS->setTextVisible(false);
    connect(oCCPBSTART, &QPushButton::clicked, this, [this] { PBStart(); });
    connect(oCCPBCANCEL, &QPushButton::clicked, this, [this] { PBCancel(); });
}

wdlgTBExport::wdlgTBExport(QWidget* owner, const QString& password, const QString& /*third*/, bool modal)
    : wdlgTBExport_Gen(owner, modal), password_(password) {
    oDCPBELEMS->setRange(0, 100);
    oDCPBELEMS->setValue(0);
    if (auto acad = attachAcad()) {
        const AutomationClient doc = AutomationClient::fromVariant(acad->get(QStringLiteral("ActiveDocument")).valueOr({})).valueOr({});
        if (!doc.isNull()) {
            setWindowTitle(windowTitle() + QStringLiteral(" (") + textOf(doc.get(QStringLiteral("Name"))) + QStringLiteral(")"));
            const AutomationClient ms = AutomationClient::fromVariant(doc.get(QStringLiteral("ModelSpace")).valueOr({})).valueOr({});
            oDCFTANZAHL->setText(QString::number(ms.get(QStringLiteral("Count")).valueOr(Variant(qint64(0))).integer()));
        }
    }
    oCCPBCANCEL->setEnabled(false);
}

wdlgTBExport::~wdlgTBExport() {
    password_.fill(QLatin1Char(' '));
    password_.clear();
}

void wdlgTBExport::show(int showState) {
    gui::applyShowState(this, showState);
    raise();
    activateWindow();
}

void wdlgTBExport::PBStart() { WriteToTB(); }

void wdlgTBExport::PBCancel() {
    EndDialog(1);
    if (!IsModalDialog()) close();
}

void wdlgTBExport::log(const QString& text) {
    if (log_) log_->WriteDateTime(text);
}

void wdlgTBExport::executeSql(const Statement& statement, bool logStatement) {
    control_.ExecuteSql(statement);
    const QString shown = shownStatement(statement);
    log(logStatement ? QStringLiteral("ExecuteSQL: ") + shown : shown);
}

platform::Result<Variant> wdlgTBExport::cad(platform::Result<Variant> answer) {
    if (!answer) cadFailed_ = true;
    return answer;
}

void wdlgTBExport::abandonRun(qint64 entity, qint64 count) {
    control_.ExecuteSql(QStringLiteral("rollback"));
    control_.Close();
    log(QStringLiteral("Export abgebrochen: AutoCAD antwortet nicht mehr (Element %1 von %2)")
            .arg(QString::number(entity), QString::number(count)));
    gui::ModalSeam::instance().messageBox(
        this, QStringLiteral("Fehler!"),
        QStringLiteral("AutoCAD antwortet nicht mehr!\r\nDer Export wurde abgebrochen, von dieser "
                       "Zeichnung wurde nichts in Topobase gespeichert."),
        gui::MB_OK | gui::MB_ICONERROR);
    finishRun();
}

void wdlgTBExport::refuseClass(const QString& cls, const QString& layer, int result) {
    refused_.insert(cls.toUpper());
    const QString why = control_.LastError();
    log(QStringLiteral("Featureklasse %1 nicht angelegt (%2): %3").arg(cls, QString::number(result), why));
    gui::ModalSeam::instance().messageBox(
        nullptr, QStringLiteral("Create ") + cls,
        QStringLiteral("Für den Layer \"%1\" kann die Featureklasse %2 nicht angelegt werden (%3): %4\r\n"
                       "Die Elemente dieses Layers werden nicht nach Topobase übertragen.")
            .arg(layer, cls, QString::number(result), why),
        gui::MB_OK);
}

bool wdlgTBExport::designationFound(const QString& key) {
    if (designations_.isNull()) return false;
    auto answer = designations_.call(QStringLiteral("SEEK"), key);
    return answer && valueText(*answer).trimmed() != QLatin1String("0");
}

QString wdlgTBExport::designationField(const QString& field) {
    if (designations_.isNull()) return {};
    return textOf(designations_.call(QStringLiteral("FIELDGET"), field));
}

void wdlgTBExport::finishRun() {
    oCCPBCANCEL->setEnabled(true);
    if (log_) log_->Close();
    log_.reset();
    designations_.release();
}

void wdlgTBExport::WriteToTB() {
    const QString user = RegistryReadString(QStringLiteral("CU"), QString::fromLatin1(kExtrasKey), QStringLiteral("TB-NAME"));
    const QString service = RegistryReadString(QStringLiteral("CU"), QString::fromLatin1(kExtrasKey), QStringLiteral("TB-Dienst"));
    oCCPBSTART->setEnabled(false);
    log_ = std::make_unique<MV_LogFile>(QStringLiteral("KV2TB.LOG"), true);
    topic_ = QStringLiteral("TB_Korvalin");

    cadFailed_ = false;
    refused_.clear();
    if (!control_.CreateEmbedding(oDCTOPOBASEX1)) {
        gui::ModalSeam::instance().messageBox(this, QStringLiteral("Fehler!"), QStringLiteral("Topobase.ocx konnte nicht initialisiert werden!"),
                                              gui::MB_OK | gui::MB_ICONERROR);
        finishRun();
        return;
    }
    control_.Hide();
    control_.OpenWithoutDialog(user, password_, service);
    if (control_.IsOpen() <= 0) {
        finishRun();
        return;
    }

    if (auto server = attachDesignationServer()) designations_ = *server;
    else debugOutput(QStringLiteral("hoit"));

    lines_ = 0;
    blocks_ = 0;
    auto acad = attachAcad();
    AutomationClient doc, ms;
    if (acad) doc = AutomationClient::fromVariant(acad->get(QStringLiteral("ActiveDocument")).valueOr({})).valueOr({});
    if (!doc.isNull()) ms = AutomationClient::fromVariant(doc.get(QStringLiteral("ModelSpace")).valueOr({})).valueOr({});
    if (ms.isNull()) {
        control_.Close();
        finishRun();
        return;
    }
    const qint64 n = ms.get(QStringLiteral("Count")).valueOr(Variant(qint64(0))).integer();
    oDCFTANZAHL->setText(QString::number(n));
    log(QString::number(n) + QStringLiteral(" Elemente in der Zeichnung ") + textOf(doc.get(QStringLiteral("Name"))) +
        QStringLiteral(" gefunden"));

    control_.CreateTopicWithoutDialog(topic_);
    for (const QString& c : textCategories()) {
        const QString cls = QStringLiteral("KV_") + c + QStringLiteral("_T");
        if (control_.CreateFeatureClass(cls, topic_, 1, 0) == 1) {
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("Schluesselnummer"), 2, 10, 0, 1);
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("blockname"), 2, 50, 0, 1);
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("kv_text"), 2, 500, 0, 1);
        }
    }

    // The user builds the label classes on these classes in another program while the box is up:
    // they must be there for it, not held in this connection's transaction.
    control_.ExecuteSql(QStringLiteral("commit"));
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QStringLiteral("f.kv_text "));
    QStringList message{QStringLiteral("Ich habe die Textfeatureklassen erzeugt."),
                        QStringLiteral("Erstellen Sie jetzt im TB-Administrator für folgende Featureklassen eine Labelfeatureklasse:")};
    for (const QString& c : textCategories()) message << QStringLiteral("KV_") + c + QStringLiteral("_T");
    message << QStringLiteral("Übernehmen Sie als Namen die Vorgabewerte!") << QStringLiteral("Ändern Sie folgende Eigenschaften des Labels:")
            << QStringLiteral("Select Statement: 'select f.kv_text from <Featureklasse> f where f.fid = $id'")
            << QStringLiteral("Aktivieren Sie die Schaltfläche 'Label bei Erstellung seines Features automatisch erstellen (Auto Label)'")
            << QString() << QStringLiteral("Drücken Sie erst OK, wenn Sie sicher sind, dass diese Änderungen vorgenommen wurden!");
    gui::ModalSeam::instance().messageBox(this, QStringLiteral("KV-Topobase"), message.join(QStringLiteral("\r\n")), gui::MB_OK);

    for (const QString& c : textCategories())
        control_.CreateFeatureClassAttribute(QStringLiteral("KV_") + c + QStringLiteral("_T_TBL"), QStringLiteral("schluesselnummer"), 2, 10, 0, 1);

    control_.ExecuteSql(QStringLiteral("commit"));
    control_.Close();
    control_.OpenWithoutDialog(user, password_, service);

    static const QStringList xdataApps{QStringLiteral("Korvalin_NT"), QStringLiteral("Korvalin_TB"), QStringLiteral("Korvalin_LEG")};
    for (qint64 i = 1; i <= n; ++i) {
        oDCPBELEMS->setValue(int(i * 100 / n));
        oDCFTPRUEFZAHL->setText(QString::number(i));
        if (i % 64 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        Entity e;
        e.object = AutomationClient::fromVariant(cad(ms.call(QStringLiteral("Item"), i - 1)).valueOr({})).valueOr({});
        if (cadFailed_) {
            abandonRun(i, n);
            return;
        }
        if (e.object.isNull()) continue;
        e.kind = textOf(cad(e.object.get(QStringLiteral("ObjectName")))).toUpper();
        e.layer = textOf(cad(e.object.get(QStringLiteral("Layer"))));
        e.className = classNameOfLayer(e.layer);
        VariantList values[3];
        bool any = false;
        for (int a = 0; a < 3; ++a) {
            const VariantList pair = arrayOf(cad(e.object.call(QStringLiteral("GetXData"), xdataApps[a])));
            const VariantList types = pair.value(0).array();
            values[a] = pair.value(1).array();
            any = any || !types.isEmpty() || !values[a].isEmpty();
        }
        if (!cadFailed_ && any) {
            e.key = designationKey(values[0], values[1], values[2], e.className, e.kind);
            oDCFTKV_ANZAHL->setText(QString::number(lines_ + blocks_));
            if (e.kind == QLatin1String("ACDBPOLYLINE"))
                exportPolyline(e);
            else if (e.kind == QLatin1String("ACDBBLOCKREFERENCE"))
                exportBlock(e);
            else if (e.kind == QLatin1String("ACDBTEXT") || e.kind == QLatin1String("ACDBMTEXT"))
                exportText(e);
        }
        // A plan with a hole in it is worse than none: what this run wrote goes again.
        if (cadFailed_) {
            abandonRun(i, n);
            return;
        }
    }
    ms = AutomationClient();
    doc = AutomationClient();
    control_.ExecuteSql(QStringLiteral("commit"));
    control_.Close();
    finishRun();
}

void wdlgTBExport::exportPolyline(Entity& e) {
    QString cls = e.className;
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
    while (r < 3) {
        ++r;
        if (refused_.contains(cls.toUpper())) break;
        int result = 0;
        if (control_.TableExists(cls) == 0) {
            log(QStringLiteral(" cFeatureClass: ") + cls);
            result = control_.CreateFeatureClass(cls, topic_, closed ? 2 : 3, 0);
            if (result == 1) {
                control_.CreateFeatureClassAttribute(cls, QStringLiteral("Schluesselnummer"), 2, 10, 0, 1);
                log(cls + QStringLiteral(" Attribute: 'Schluesselnummer' in ") + topic_ + QStringLiteral(" erzeugt!"));
            }
        }
        if (result >= 2) {
            refuseClass(cls, layer, result);
            break;
        }
        const int handle = control_.NewPolyline();
        for (int v = 0; v + 1 < coordinates.size(); v += 2) control_.AddPointToPolyline(handle, coordinates[v], coordinates[v + 1], 0, 0);
        if (closed && coordinates.size() >= 2) control_.AddPointToPolyline(handle, coordinates[0], coordinates[1], 0, 0);
        const qint64 fid = control_.InsertLineFeature(cls, handle);
        log(QStringLiteral("FID: ") + QString::number(fid) + QStringLiteral(" (ACDBPOLYLINE in FeatureClass ") + cls +
            QStringLiteral(" eingetragen)"));
        const bool statements = isStatementClassName(cls);
        if (statements) executeSql(keyStatement(cls, fid, e.key));
        if (h > 0) {
            if (statements) executeSql(orientationStatement(cls, fid, (360 - h) / 9 * 10 - 300));
            h = 0;
        }

        bool next = false;
        if (closed) {
            if (stage < 2 && designationFound(e.key)) {
                const QString mode = designationField(QStringLiteral("MODE"));
                auto passes = [](const QString& pair) { return !pair.isEmpty() && QStringLiteral("HAFL").contains(pair); };
                auto classOf = [this](const QString& field) {
                    QString layer = designationField(field).trimmed();
                    return layer.isEmpty() ? QString() : classNameOfLayer(layer) + QStringLiteral("_L");
                };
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
        if ((e.key == QLatin1String("KV_DS_0") || e.key == QLatin1String("KV_DS_1")) && r == 1) {
            const double w = GetWinkel(coordinates);
            if (statements) executeSql(orientationStatement(cls, fid, (360 - w) / 9 * 10 - 300 + 100));
            r = 3;
        }
        if (cls.toUpper() == QLatin1String("KV_LEG_SYMBOLRAHMEN_F_L")) {
            r = 3;
        } else if (cls.toUpper() == QLatin1String("KV_LEG_SYMBOLRAHMEN_SW_L")) {
            cls = QStringLiteral("KV_LEG_Symbolrahmen_F_L");
            next = true;
        }
        ++lines_;
        if (!next) r = 3;
    }
}

void wdlgTBExport::exportBlock(Entity& e) {
    const QString cls = e.className + QStringLiteral("_B");
    if (refused_.contains(cls.toUpper())) return;
    int result = 0;
    if (control_.TableExists(cls) == 0) {
        result = control_.CreateFeatureClass(cls, topic_, 1, 0);
        if (result == 1) {
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("Schluesselnummer"), 2, 10, 0, 1);
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("blockname"), 2, 255, 0, 1);
            log(cls + QStringLiteral(" Attribute: 'Schluesselnummer' in ") + topic_ + QStringLiteral(" erzeugt!"));
            log(cls + QStringLiteral(" Attribute: 'blockname' in ") + topic_ + QStringLiteral(" erzeugt!"));
        }
    }
    if (result >= 2) {
        refuseClass(cls, e.layer, result);
        return;
    }
    const VariantList p = arrayOf(cad(e.object.get(QStringLiteral("InsertionPoint"))));
    const double d = numberOf(cad(e.object.get(QStringLiteral("Rotation")))) / std::numbers::pi * 180;
    const double o = gonFromDegrees(d);
    const qint64 fid = control_.InsertPointFeature(cls, p.value(0).number(), p.value(1).number(), p.value(2).number(), o);
    log(QStringLiteral("FID: ") + QString::number(fid) + QStringLiteral(" (ACDBBLOCKREFERENCE in FeatureClass ") + cls +
        QStringLiteral(" eingetragen, Drehung: ") + decimalText(d) + QStringLiteral(" TB-Gon: ") + decimalText(o) + QStringLiteral(")"));
    const QString blockName = textOf(cad(e.object.get(QStringLiteral("Name")))).toUpper();
    if (blockName == QLatin1String("360FIRL") && e.key == QLatin1String("30040")) e.key = QStringLiteral("03500");
    if (isStatementClassName(cls)) {
        executeSql(keyStatement(cls, fid, e.key));
        executeSql(blockNameStatement(cls, fid, blockName));
    }
    ++blocks_;
}

void wdlgTBExport::exportText(Entity& e) {
    const QString cls = textClassOf(e.key);
    const VariantList p = arrayOf(cad(e.object.get(QStringLiteral("InsertionPoint"))));
    const qint64 fid = control_.InsertPointFeature(cls, p.value(0).number(), p.value(1).number(), 0, 0);
    log(QStringLiteral("FID: ") + QString::number(fid) + QStringLiteral(" (ACDBTEXT in FeatureClass ") + cls + QStringLiteral(" eingetragen)"));
    executeSql(textStatement(cls, fid, textOf(cad(e.object.get(QStringLiteral("TextString"))))), false);
    control_.InsertAutoLabels(cls, fid);
    executeSql(keyStatement(cls, fid, e.key));
    executeSql(textBlockStatement(cls, fid));
    executeSql(labelKeyStatement(cls, fid, e.key));
}

}  // namespace marovelion
