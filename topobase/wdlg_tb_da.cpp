#include "topobase/wdlg_tb_da.h"

#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "lib/sle_standard.h"
#include "platform/gui/data_window.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/std/log_file.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/functions.h"
#include "topobase/tb_display_model.h"
#include "topobase/tb_display_model_writer.h"
#include "topobase/tb_export_rules.h"
#include "topobase/wdlg_tb_options.h"

#include <QDate>
#include <QDebug>

#include <cmath>

namespace marovelion {

namespace gui = platform::gui;
namespace xb = platform::xbase;

namespace {

QString classOf(const QString& layer, const char* suffix) {
    QString l = layer.trimmed();
    l.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("KV_") + l + QString::fromLatin1(suffix);
}

// A hatch name is cut at its first comma, unless the comma is its first character.
QString hatchNameOf(const QString& raw) {
    const QString name = raw.trimmed();
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    return comma > 0 ? name.left(comma) : name;
}

}  // namespace

wdlgTBDA_Gen::wdlgTBDA_Gen(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgTBDA_Gen"), true) {
    setLayoutSize(247, 173);
    oDCgbDarstellungsmodell = place(new QGroupBox(QStringLiteral("Darstellungsmodell"), this), 100,
                                    QStringLiteral("gbDarstellungsmodell"), 6, 3, 235, 101);
    oDCftName = place(new QLabel(QStringLiteral("&Name:"), this), 101, QStringLiteral("ftName"), 14, 17, 28, 13);
    oDCsleName = place(new sleStandard(this, 102), 102, QStringLiteral("sleName"), 65, 17, 171, 13);
    oDCsleName->setToolTip(QStringLiteral("Name des zu erzeugenden Darstellungsmodells"));
    oDCftBeschreibung = place(new QLabel(QStringLiteral("&Beschreibung:"), this), 103, QStringLiteral("ftBeschreibung"),
                              14, 36, 51, 12);
    oDCsleBeschreibung = place(new sleStandard(this, 104), 104, QStringLiteral("sleBeschreibung"), 65, 35, 171, 13);
    oDCsleBeschreibung->setToolTip(QStringLiteral("Beschreibung des Darstellungsmodells"));
    oDCftMassstab =
        place(new QLabel(QStringLiteral("&Massstab:"), this), 105, QStringLiteral("ftMassstab"), 14, 54, 50, 13);
    oDCftMass1 = place(new QLabel(QStringLiteral("1:"), this), 106, QStringLiteral("ftMass1"), 67, 54, 9, 13);
    oDCsleMassstab = place(new sleStandard(this, 107), 107, QStringLiteral("sleMassstab"), 78, 53, 34, 12);
    oDCftDaten = place(new QLabel(QStringLiteral("Daten:"), this), 108, QStringLiteral("ftDaten"), 14, 76, 48, 13);
    oDCchkNeutral =
        place(new QCheckBox(QStringLiteral("ne&utral"), this), 109, QStringLiteral("chkNeutral"), 65, 75, 80, 11);
    oDCchkGrenzen = place(new QCheckBox(QStringLiteral("Flächen&grenzen"), this), 110, QStringLiteral("chkGrenzen"),
                          154, 75, 80, 11);
    oDCchkSW =
        place(new QCheckBox(QStringLiteral("&schwarz/weiß"), this), 111, QStringLiteral("chkSW"), 65, 87, 80, 11);
    oDCchkFarbe =
        place(new QCheckBox(QStringLiteral("Far&be"), this), 112, QStringLiteral("chkFarbe"), 154, 87, 80, 11);
    oDCchkFarbe->setToolTip(QStringLiteral("Daten für die Farbfassung ins Darstellungsmodell übernehmen"));
    oDCpbElems = place(new QProgressBar(this), 113, QStringLiteral("pbElems"), 9, 116, 232, 9);
    oDCpbElems->setTextVisible(false);
    oDCocxTopobase = place(new QWidget(this), 114, QStringLiteral("ocxTopobase"), 81, 113, 159, 15);
    // The container of the Topobase control, which works unseen.
    oDCocxTopobase->hide();
    oDCftZeichnung =
        place(new QLabel(QStringLiteral("Objekte:"), this), 115, QStringLiteral("ftZeichnung"), 6, 133, 114, 12);
    oDCftAnzahl = place(new QLabel(QStringLiteral("0"), this), 116, QStringLiteral("ftAnzahl"), 177, 133, 53, 12);
    oDCftAnzahl->setAlignment(Qt::AlignRight | Qt::AlignTop);
    oCCpbStart =
        place(new QPushButton(QStringLiteral("&Start"), this), 117, QStringLiteral("pbStart"), 122, 154, 53, 12);
    oCCpbStart->setDefault(true);
    oCCpbCancel =
        place(new QPushButton(QStringLiteral("&Fertig"), this), 118, QStringLiteral("pbCancel"), 182, 154, 54, 12);
    oCCpbOptions =
        place(new QPushButton(QStringLiteral("Optionen..."), this), 119, QStringLiteral("pbOptions"), 181, 54, 53, 12);
    setWindowTitle(QStringLiteral("TB-Darstellungsmodell"));
    connect(oCCpbStart, &QPushButton::clicked, this, [this] { PBStart(); });
    connect(oCCpbCancel, &QPushButton::clicked, this, [this] { PBCancel(); });
    connect(oCCpbOptions, &QPushButton::clicked, this, [this] { PBOptions(); });
}

wdlgTBDA::wdlgTBDA(QWidget* owner, const QString& catalogueTable, const QString& password)
    : wdlgTBDA_Gen(owner), password_(password) {
    oDCpbElems->setRange(0, 100);
    oDCpbElems->setValue(0);
    catalogue_ = std::make_unique<MyServer>(catalogueTable, true, false);
    oDCocxTopobase->hide();
    {
        MV_LogFile log(QStringLiteral("KV2TBDM.LOG"), true);
        log.WriteDateTime(QStringLiteral("Export in Darstellungsmodell ") + catalogueTable +
                          QStringLiteral(" Logdatei geöffnet"));
        log.Close();
    }
    platform::gui::bindEditLength(oDCsleName, dbTBDM::kNameWidth);
    oDCsleName->setText(QStringLiteral("Korvalin"));
    oDCsleBeschreibung->setText(QStringLiteral("Korvalin"));
    oDCsleMassstab->setText(QStringLiteral("1000"));
    oDCchkNeutral->setChecked(true);
    oDCchkGrenzen->setChecked(true);
    oDCchkSW->setChecked(true);
    oDCchkFarbe->setChecked(false);
    oCCpbCancel->setEnabled(false);
    QString prototype = RegistryReadString(QStringLiteral("CU"), kExtrasKey, QStringLiteral("TB-PROTOTYP"));
    if (prototype.isEmpty()) {
        QString sys = WorkDir();
        sys.replace(QStringLiteral("DBK"), QStringLiteral("SYS"));
        prototype = sys + QStringLiteral("KVTOPOBASE.DWG");
    }
    writer_ = std::make_unique<DisplayModelWriter>(control_, prototype);
}

wdlgTBDA::~wdlgTBDA() {
    closeTables();
    password_.fill(QLatin1Char(' '));
}

void wdlgTBDA::closeTables() {
    if (catalogue_ && catalogue_->Used()) catalogue_->Close();
    if (writer_) writer_->closeTable();
}

void wdlgTBDA::PBStart() {
    oCCpbCancel->setEnabled(false);
    CreateTBDA();
}

void wdlgTBDA::PBCancel() {
    closeTables();
    EndDialog(1);
}

bool wdlgTBDA::QueryClose() {
    closeTables();
    return true;
}

void wdlgTBDA::CancelCommand() {
    QueryClose();
    EndDialog(2);
}

void wdlgTBDA::PBOptions() {
    wdlgTBOptions options(this);
    options.Show();
}

wdlgTBDA& wdlgTBDA::WriteTB(qint64 modelId, const DisplayModelDefinition& definition) {
    writer_->write(modelId, definition);
    return *this;
}

void wdlgTBDA::CreateTBDA() {
    const QString modelName = oDCsleName->text();
    const QString description = oDCsleBeschreibung->text();
    const double scale = std::trunc(xb::Val(oDCsleMassstab->text()).numberValue());
    const bool neutral = oDCchkNeutral->isChecked(), boundaries = oDCchkGrenzen->isChecked(),
               blackWhite = oDCchkSW->isChecked(), colour = oDCchkFarbe->isChecked();
    // A negative scale has no real size factor; it counts as none.
    const double f = scale > 0 ? std::pow(scale / 1000, 0.75) : 0;

    MyServer& cat = *catalogue_;
    const std::uint32_t count = cat.Used() ? cat.Count() : 0;
    if (cat.Used()) cat.GoTop();
    oDCftAnzahl->setText(QString::number(count));
    std::uint32_t i = 0;

    const QString user = RegistryReadString(QStringLiteral("CU"), kExtrasKey, QStringLiteral("TB-NAME"));
    const QString service = RegistryReadString(QStringLiteral("CU"), kExtrasKey, QStringLiteral("TB-Dienst"));
    oCCpbStart->setEnabled(false);
    auto finish = [this] { oCCpbCancel->setEnabled(true); };

    if (!control_.CreateEmbedding(oDCocxTopobase)) {
        gui::ModalSeam::instance().messageBox(this, QStringLiteral("Fehler!"),
                                              QStringLiteral("Topobase.ocx konnte nicht initialisiert werden!"),
                                              gui::MB_OK | gui::MB_ICONSTOP);
        finish();
        return;
    }
    control_.Hide();
    control_.OpenWithoutDialog(user, password_, service);
    if (control_.IsOpen() <= 0) {
        control_.Close();
        finish();
        return;
    }
    // The whole model is one transaction: the "commit" after each statement stays within it,
    // so that a run ending early leaves the old model and no part of the new one.
    control_.HoldCommits(1);
    // The store gives the identifier: its models may come from more than one installation.
    const qint64 modelId = control_.NewId(QStringLiteral("TB_DISPLAY_MODEL"));
    if (modelId <= 0) {
        control_.Close();
        finish();
        return;
    }

    // The model's row in TBDM must take the model whole, or the run would leave a model no row
    // names: refused before anything in the store is changed.
    {
        dbTBDM tbdm;
        const xb::Structure fields = tbdm.Used() ? tbdm.DbStruct() : xb::Structure();
        const std::pair<const char*, xb::Value> values[] = {
            {"MODEL_ID", xb::Value(modelId)}, {"MODEL_NAME", xb::Value(modelName)}, {"TB_USER", xb::Value(user)}};
        for (const auto& [name, value] : values) {
            const int at = xb::findField(fields, QString::fromLatin1(name));
            const platform::Status fits =
                at < 0 ? platform::Status::success() : xb::valueFits(fields[std::size_t(at)], value);
            if (fits.ok()) continue;
            tbdm.Close();
            control_.Close();
            gui::ModalSeam::instance().messageBox(this, QStringLiteral("Fehler!"), fits.message(),
                                                  gui::MB_OK | gui::MB_ICONSTOP);
            finish();
            return;
        }
        tbdm.Close();
    }

    bool hadOld = false;
    {
        dbTBDM tbdm;
        if (tbdm.Used() && tbdm.seekModel(user, modelName)) {
            hadOld = true;
            const qint64 oldId = tbdm.FieldGet(QStringLiteral("MODEL_ID")).numberValue();
            // Only the model this user made under this name: another user's model of the
            // same name has another identifier.
            // The rows of the model only while its row still names it: the identifier may have
            // gone to a model of another installation since.
            const QString ofThisModel = QStringLiteral(
                " where MODEL_ID = ? and MODEL_ID in (select ID from TB_DISPLAY_MODEL where ID = ? and upper(NAME) = "
                "upper(?))");
            const QVariantList model{oldId, oldId, modelName};
            control_.ExecuteSql(
                Statement{QStringLiteral("delete from TB_DISPLAY_MODEL_DEFINITION") + ofThisModel, model});
            control_.ExecuteSql(
                Statement{QStringLiteral("delete from TB_DISPLAY_MODEL_PRIORITY") + ofThisModel, model});
            control_.ExecuteSql(
                Statement{QStringLiteral("delete from TB_DISPLAY_MODEL where ID = ? and upper(NAME) = upper(?)"),
                          {oldId, modelName}});
            control_.ExecuteSql(QStringLiteral("commit"));
        }
        tbdm.Close();
    }
    const QDate today = QDate::currentDate();
    const QString created =
        QStringLiteral("%1.%2.%3")
            .arg(QString::number(today.day()), QString::number(today.month()), QString::number(today.year()));
    control_.ExecuteSql(Statement{
        QStringLiteral("insert into TB_DISPLAY_MODEL (ID, NAME, SCALE, COMMENTARY, DATE_OF_CREATION, DESIGNER) "
                       "values (?, ?, ?, ?, ?, 'KORVALIN-AUTOMATED')"),
        {modelId, modelName, qint64(scale), description, created}});
    control_.ExecuteSql(QStringLiteral("commit"));

    DisplayModelDefinition row;
    auto write = [&] {
        if (writing()) WriteTB(modelId, row);
    };
    auto field = [&](const char* name) { return cat.FieldGetTrim(QString::fromLatin1(name)); };
    auto whole = [&](const char* name) { return int(xb::Val(field(name)).numberValue()); };
    auto number = [&](const char* name) { return xb::Val(field(name)).numberValue(); };
    auto lineRow = [&](char set) {
        const QString x = QString(QLatin1Char(set));
        row.layer = cat.FieldGetTrim(QStringLiteral("L_%1_NAM").arg(x));
        row.featureClass = classOf(row.layer, "_L");
        row.element = cat.FieldGetTrim(QStringLiteral("L_%1_LTP").arg(x));
        row.color = int(xb::Val(cat.FieldGetTrim(QStringLiteral("L_%1_FAR").arg(x))).numberValue());
        row.size = cat.FieldGet(QStringLiteral("L_%1_LSTARK").arg(x)).numberValue() / 100;
        row.block.clear();
    };
    auto blockRow = [&](const QString& cls, const QString& element, int color) {
        row.featureClass = cls;
        row.element = element;
        row.color = color;
        row.size = f;
        row.block = element;
        row.layer.clear();
    };
    auto legendFrames = [&] {
        for (const char* layer : {"leg_symbolrahmen_sw", "leg_symbolrahmen_f"}) {
            row.layer = QString::fromLatin1(layer);
            row.featureClass = classOf(row.layer, "_L");
            row.element = QStringLiteral("continuous");
            row.color = 7;
            row.size = 0.1;
            row.block.clear();
            write();
        }
    };

    RecordWalk walk(cat);
    while (writing() && cat.Used() && walk.more()) {
        row.clearHatch();
        ++i;
        // Without the blanks that pad the field: the features' schluesselnummer carries none,
        // and a padded value would never match them.
        setCurrentCode(cat.FieldGetTrim(QStringLiteral("CODE_NR")));
        oDCpbElems->setValue(count ? int(i * 100 / count) : 0);
        const int kind = int(cat.FieldGet(QStringLiteral("FLAECHE")).numberValue());
        const QString mode = xb::Upper(field("MODE"));
        if (kind == 1) {
            const QString bw = mode.mid(0, 2), co = mode.mid(3, 2);
            if (neutral) { lineRow('N'); write(); }
            if (boundaries) { lineRow('G'); write(); }
            lineRow('S');
            bool bwBlocks = false, coBlocks = false;
            row.clearHatch();
            if (bw == QLatin1String("HA")) {
                row.hatchName = hatchNameOf(field("HPNAME"));
                row.hatchSpace = number("HPSCALE") * f;
                row.hatchLinetype = field("L_S_LTP");
                row.hatchColor = whole("L_S_FAR");
            } else if (bw == QLatin1String("FL")) {
                row.hatchName = QStringLiteral("SOLID");
                row.hatchLinetype = field("L_S_LTP");
                row.hatchColor = whole("L_S_FAR");
            } else if (bw == QLatin1String("RS") || bw == QLatin1String("US") || bw == QLatin1String("BS")) {
                bwBlocks = true;
            } else if (bw == QLatin1String("PO") || bw == QLatin1String("PS")) {
                row.size = number("RS_PW_2") * f;
            }
            if (blackWhite) {
                write();
                row.layer = QStringLiteral("leg_symbolrahmen_sw");
                row.featureClass = classOf(row.layer, "_L");
                row.element = QStringLiteral("continuous");
                row.color = 7;
                row.size = 0.1;
                write();
            }
            lineRow('F');
            row.clearHatch();
            if (co == QLatin1String("HA")) {
                row.hatchName = hatchNameOf(field("HPNAME_F"));
                row.hatchSpace = number("HPSCALE_F") * f;
                row.hatchLinetype = QStringLiteral("continuous");
                row.hatchColor = whole("L_F_FAR");
            } else if (co == QLatin1String("FL")) {
                row.hatchName = QStringLiteral("SOLID");
                row.hatchLinetype = QStringLiteral("continuous");
                row.hatchColor = whole("L_F_FAR");
            } else if (co == QLatin1String("RS") || co == QLatin1String("US") || co == QLatin1String("BS")) {
                coBlocks = true;
            } else if (co == QLatin1String("PO") || co == QLatin1String("PS")) {
                row.size = number("RS_PW_1") * f;
            }
            if (colour) {
                write();
                row.layer = QStringLiteral("leg_symbolrahmen_f");
                row.featureClass = classOf(row.layer, "_L");
                row.element = QStringLiteral("continuous");
                row.color = 7;
                row.size = 0.1;
                write();
            }
            blockRow(classOf(field("L_N_NAM"), "_B"), field("SYMB"), 7);
            write();
            if (bwBlocks) {
                if (field("DARST_N_SW") == QLatin1String("1")) {
                    blockRow(classOf(field("L_N_NAM"), "_B"), field("RS_BLK"), whole("L_N_FAR"));
                    write();
                } else if (blackWhite) {
                    blockRow(classOf(field("L_S_NAM"), "_B"), field("RS_BLK"), whole("L_S_FAR"));
                    write();
                }
            }
            if (coBlocks) {
                if (field("DARST_N_F") == QLatin1String("1")) {
                    blockRow(classOf(field("L_N_NAM"), "_B"), field("RS_BLK_F"), 7);
                    write();
                } else if (colour) {
                    blockRow(classOf(field("L_F_NAM"), "_B"), field("RS_BLK_F"), 7);
                    write();
                }
            }
        } else if (kind == 2) {
            const QString lineMode = field("MODE");
            if (lineMode == QLatin1String("MARKI")) {
                lineRow('N');
                write();
                row.layer = field("L_F_NAM");
                row.featureClass = classOf(row.layer, "_L");
                write();
            } else if (lineMode == QLatin1String("MARKI2")) {
                if (neutral) { lineRow('N'); write(); }
                if (colour) { lineRow('F'); write(); }
            } else if (lineMode == QLatin1String("MARKI3")) {
                lineRow('N');
                write();
                blockRow(classOf(field("L_N_NAM"), "_B"), field("SYMB"), whole("L_N_FAR"));
                write();
                blockRow(classOf(field("L_N_NAM"), "_B"), field("SYMB2"), whole("L_N_FAR"));
                write();
            } else if (lineMode == QLatin1String("MARKI6")) {
                lineRow('G');
                write();
                blockRow(classOf(field("L_N_NAM"), "_B"), field("SYMB"), whole("L_N_FAR"));
                row.layer = field("L_N_NAM");
                write();
            } else if (lineMode == QLatin1String("MARKI9")) {
                for (char set : {'N', 'S', 'F'}) { lineRow(set); write(); }
            }
            row.clearHatch();
            legendFrames();
        } else if (kind == 3) {
            blockRow(classOf(field("L_N_NAM"), "_B"), field("SYMB"), whole("L_N_FAR"));
            row.layer = field("L_N_NAM");
            write();
            legendFrames();
        }
        if (!field("SYMB").isEmpty()) {
            blockRow(classOf(QStringLiteral("bn-symbol"), "_B"), field("SYMB"), 7);
            write();
        }
        walk.next();
    }

    // Buildings and roofs.
    row.clearHatch();
    struct Fixed { const char* code; const char* layer; int color; const char* hatch; double space; int hatchColor; };
    const Fixed fixed[] = {{"KV_HAUS", "2dhaus", 7, "", 0, 0}, {"KV_DS_1", "2ddach", 1, "line", 0.6, 1},
                           {"KV_DS_0", "2ddach", 1, "line", 0.3, 1}, {"KV_DS_ROT", "2ddach", 1, "", 0, 0}};
    for (const Fixed& x : fixed) {
        setCurrentCode(QString::fromLatin1(x.code));
        row.layer = QString::fromLatin1(x.layer);
        row.featureClass = classOf(row.layer, "_L");
        row.element = QStringLiteral("continuous");
        row.color = x.color;
        row.size = 0.025;
        row.hatchName = QString::fromLatin1(x.hatch);
        row.hatchSpace = x.space;
        row.hatchLinetype.clear();
        row.hatchColor = x.hatchColor;
        row.block.clear();
        write();
    }

    // The text classes.
    row.clearHatch();
    struct TextClass { const char* code; const char* layer; const char* category; };
    const TextClass texts[] = {{"LEG_1", "leg_ueber", "Legendenüberschriften"},
                               {"LEG_2", "leg_text", "Legendentext"},
                               {"BEM", "bem_text", "Bemassung"},
                               {"NS", "nutz_text", "Nutzungsschablone"},
                               {"FS", "fs_text", "freie Eingabe"},
                               {"FLGR_TEXT", "flgr_text", "Flächengrößen"},
                               {"FLNUM_TEXT", "flnum_text", "Flächennummern"},
                               {"NUR_TEXT", "nur_text", nullptr}};
    for (const TextClass& t : texts) {
        setCurrentCode(QString::fromLatin1(t.code));
        row.layer = QString::fromLatin1(t.layer);
        row.featureClass = classOf(row.layer, "_T");
        row.element = QStringLiteral("kvtextpunkt");
        row.color = 7;
        row.size = 1;
        row.block = QStringLiteral("kvtextpunkt");
        write();
        const TextOption option =
            t.category ? textOption(QString::fromUtf8(t.category)) : TextOption{QStringLiteral("Standard"), 1.5};
        row.featureClass = classOf(row.layer, "_T_TBL");
        row.element = option.style;
        row.size = option.height;
        row.block.clear();
        write();
    }

    if (writing()) {
        control_.HoldCommits(0);
        control_.ExecuteSql(QStringLiteral("commit"));
        // TBDM names the new model only once the store holds it.
        dbTBDM tbdm;
        if (tbdm.Used()) {
            if ((hadOld && tbdm.seekModel(user, modelName)) || (!hadOld && tbdm.Append())) {
                const bool stored = tbdm.FieldPut(QStringLiteral("MODEL_ID"), xb::Value(modelId)) &&
                                    (hadOld || (tbdm.FieldPut(QStringLiteral("MODEL_NAME"), xb::Value(modelName)) &&
                                                tbdm.FieldPut(QStringLiteral("TB_USER"), xb::Value(user)))) &&
                                    tbdm.Commit();
                if (!stored) {
                    // Checked before the run; another program may have changed TBDM since.
                    const QString why = tbdm.ErrorText();
                    tbdm.Refresh();
                    MV_LogFile log(QStringLiteral("KV2TBDM.LOG"), true);
                    log.WriteDateTime(QStringLiteral("TBDM nicht gespeichert: ") + why);
                    log.Close();
                    gui::ModalSeam::instance().messageBox(
                        this, QStringLiteral("Fehler!"),
                        QStringLiteral("Das Darstellungsmodell ist in Topobase gespeichert, ich kann es aber nicht in "
                                       "TBDM eintragen!\n(") +
                            why + u')',
                        gui::MB_OK | gui::MB_ICONSTOP);
                }
            }
            tbdm.Close();
        }
    }
    // A run that could not write all of its rows commits nothing: Close drops it.
    control_.Close();
    finish();
}

}  // namespace marovelion
