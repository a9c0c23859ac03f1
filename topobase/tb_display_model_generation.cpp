#include "topobase/tb_display_model_generation.h"

#include "platform/mvserver/my_server.h"
#include "platform/mvserver/record_walk.h"
#include "platform/std/log_file.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/field_text.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/lock_wait.h"
#include "topobase/tb_display_model.h"
#include "topobase/tb_display_model_writer.h"
#include "topobase/tb_export_rules.h"
#include "topobase/tb_session.h"
#include "topobase/tb_sql_text.h"
#include "topobase/tb_store.h"
#include "topobase/tb_text_options.h"

#include <QDate>

#include <chrono>
#include <cmath>

namespace marovelion {

namespace xb = platform::xbase;

namespace {

QString classOf(const QString& layer, const char* suffix) {
    QString l = layer.trimmed();
    l.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("KV_") + l + QString::fromLatin1(suffix);
}

// The catalogue keeps a hatch's scale, a width and a colour in character fields, as its pages
// took them: "2,5", as a German user types it, is 2.5, not the 2 that Val() reads; a text that is
// no number is read as Val() reads it, as before.
double numberOfCharField(const QString& text) {
    if (const platform::Result<double> n = xb::numberOfText(text); n.ok()) return n.value();
    return xb::Val(text).numberValue();
}

// A hatch name is cut at its first comma, unless the comma is its first character.
QString hatchNameOf(const QString& raw) {
    const QString name = raw.trimmed();
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    return comma > 0 ? name.left(comma) : name;
}

// The first value of the request that a column of the store cannot hold, as the user's text.
QString tooLongForTheStore(const DisplayModelRequest& request, const QString& prototype) {
    // PostgreSQL counts characters, not UTF-16 units.
    auto characters = [](const QString& text) { return text.toUcs4().size(); };
    if (characters(request.description) > kDisplayModelCommentaryWidth)
        return QStringLiteral("Die Beschreibung ist %1 Zeichen lang; Topobase nimmt höchstens %2 Zeichen auf.")
            .arg(QString::number(characters(request.description)), QString::number(kDisplayModelCommentaryWidth));
    if (characters(prototype) > kDisplayModelFileNameWidth)
        return QStringLiteral(
                   "Der Pfad der Prototypzeichnung (TB-PROTOTYP) ist %1 Zeichen lang; Topobase nimmt "
                   "höchstens %2 Zeichen auf.")
            .arg(QString::number(characters(prototype)), QString::number(kDisplayModelFileNameWidth));
    return {};
}

}  // namespace

DisplayModelOutcome generateDisplayModel(TopobaseSession& control, DisplayModelWriter& writer, MyServer& cat,
                                         const DisplayModelRequest& request, const DisplayModelProgress& progress) {
    DisplayModelOutcome outcome;
    // Without the catalogue's records the model of this name would be replaced by the fixed
    // rows alone.
    if (!cat.Used()) {
        outcome.message = QStringLiteral(
                              "Der Objektkatalog kann nicht gelesen werden; das Darstellungsmodell wurde "
                              "nicht erzeugt.\n") +
                          cat.ErrorText();
        return outcome;
    }
    const QString& modelName = request.name;
    const QString& description = request.description;
    const QString& user = request.user;
    const double scale = std::trunc(request.scale);
    const bool neutral = request.neutral, boundaries = request.boundaries, blackWhite = request.blackWhite,
               colour = request.colour;
    // A negative scale has no real size factor; it counts as none.
    const double f = scale > 0 ? std::pow(scale / 1000, 0.75) : 0;
    const std::uint32_t count = cat.Count();
    cat.GoTop();
    std::uint32_t i = 0;

    // What the store's columns hold, asked before anything is changed: a longer value would be
    // refused by PostgreSQL in the middle of the run, and a GeoPackage would take what a server
    // store of the same office could not.
    if (const QString too = tooLongForTheStore(request, writer.prototypeDrawing()); !too.isEmpty()) {
        outcome.message = too;
        return outcome;
    }

    auto note = [](const QString& line) {
        MV_LogFile log(QStringLiteral("KV2TBDM.LOG"), true);
        log.WriteDateTime(line);
        log.Close();
    };
    // Every statement's result is looked at; the first failure ends the run, rolls back what it
    // wrote and is the one box the user gets (KV2TBDM.LOG has the statement too).
    QString failure;
    auto abandon = [&](const QString& reason, bool logged = false) {
        if (!logged) note(reason);
        // What a failed rollback leaves, the caller's Close drops.
        (void)control.ExecuteSql(QStringLiteral("rollback"));
        control.HoldCommits(0);
        outcome.message = QStringLiteral(
                              "Das Darstellungsmodell konnte nicht in Topobase gespeichert werden; Topobase und TBDM "
                              "sind unverändert.\n") +
                          reason;
        return outcome;
    };
    auto send = [&](const Statement& statement) {
        if (control.ExecuteSql(statement) > 0 && control.ExecuteSql(QStringLiteral("commit")) > 0) return true;
        failure = control.LastError();
        note(QStringLiteral("Anweisung nicht ausgeführt: %1 - %2").arg(shownStatement(statement), failure));
        return false;
    };

    // The whole model is one transaction: the "commit" after each statement stays within it,
    // so that a run ending early leaves the old model and no part of the new one.
    control.HoldCommits(1);
    // The store gives the identifier: its models may come from more than one installation.
    const qint64 modelId = control.NewId(QStringLiteral("TB_DISPLAY_MODEL"));
    if (modelId <= 0) return abandon(QStringLiteral("Keine Kennung für TB_DISPLAY_MODEL: ") + control.LastError());

    // The model's row in TBDM must take the model whole, or the run would leave a model no row
    // names: refused before anything in the store is changed. TBDM stays locked from the look-up
    // of the old model to the row of the new one: another workstation's run of the same user
    // and name waits, and the name keeps one row.
    dbTBDM tbdm(writer.workDirectory());
    auto refuse = [&](const QString& why) {
        tbdm.Close();
        (void)control.ExecuteSql(QStringLiteral("rollback"));
        control.HoldCommits(0);
        note(why);
        outcome.message = why;
        return outcome;
    };
    if (!tbdm.Used())
        return refuse(QStringLiteral("TBDM kann nicht geöffnet werden; das Darstellungsmodell wurde nicht erzeugt.\n") +
                      tbdm.ErrorText());
    {
        const platform::Status locked = platform::xbase::waitForLock(
            [&] { return tbdm.FLock(); }, std::chrono::seconds(10),
            QStringLiteral("TBDM wird an einem anderen Arbeitsplatz gerade beschrieben; das Darstellungsmodell wurde "
                           "nicht erzeugt. Bitte versuchen Sie es gleich noch einmal."));
        if (!locked) return refuse(locked.message());
        const xb::Structure fields = tbdm.DbStruct();
        const std::pair<const char*, xb::Value> values[] = {
            {"MODEL_ID", xb::Value(modelId)}, {"MODEL_NAME", xb::Value(modelName)}, {"TB_USER", xb::Value(user)}};
        for (const auto& [name, value] : values) {
            const int at = xb::findField(fields, QString::fromLatin1(name));
            const platform::Status fits =
                at < 0 ? platform::Status::success() : xb::valueFits(fields[std::size_t(at)], value);
            if (!fits.ok()) return refuse(fits.message());
        }
    }

    if (tbdm.seekModel(user, modelName)) {
        const qint64 oldId = tbdm.FieldGet(QStringLiteral("MODEL_ID")).numberValue();
        // The old model goes by its identifier, but only while its row still carries the name
        // TBDM has for it (as it was stored, or as SQL's upper() folds it, which earlier runs
        // relied on): the identifier may have gone to a model of another installation since.
        // Another user's model of the same name has another identifier.
        const QString storedName = tbdm.FieldGetTrim(QStringLiteral("MODEL_NAME"));
        const QString stillThisModel = QStringLiteral("(rtrim(NAME) = ? or upper(NAME) = upper(?))");
        const QString ofThisModel =
            QStringLiteral(" where MODEL_ID = ? and MODEL_ID in (select ID from TB_DISPLAY_MODEL where ID = ? and ") +
            stillThisModel + u')';
        const QVariantList model{oldId, oldId, storedName, modelName};
        const Statement deletions[] = {
            {QStringLiteral("delete from TB_DISPLAY_MODEL_DEFINITION") + ofThisModel, model},
            {QStringLiteral("delete from TB_DISPLAY_MODEL_PRIORITY") + ofThisModel, model},
            {QStringLiteral("delete from TB_DISPLAY_MODEL where ID = ? and ") + stillThisModel,
             {oldId, storedName, modelName}}};
        for (const Statement& deletion : deletions)
            if (!send(deletion)) break;
    }
    if (!failure.isEmpty()) return abandon(failure, true);
    const QDate today = QDate::currentDate();
    const QString created =
        QStringLiteral("%1.%2.%3")
            .arg(QString::number(today.day()), QString::number(today.month()), QString::number(today.year()));
    if (!send(Statement{
            QStringLiteral("insert into TB_DISPLAY_MODEL (ID, NAME, SCALE, COMMENTARY, DATE_OF_CREATION, DESIGNER) "
                           "values (?, ?, ?, ?, ?, 'KORVALIN-AUTOMATED')"),
            {modelId, modelName, qint64(scale), description, created}}))
        return abandon(failure, true);

    DisplayModelDefinition row;
    auto write = [&] {
        if (writer.writing()) writer.write(modelId, row);
    };
    auto field = [&](const char* name) { return cat.FieldGetTrim(QString::fromLatin1(name)); };
    auto whole = [&](const char* name) { return int(numberOfCharField(field(name))); };
    auto number = [&](const char* name) { return numberOfCharField(field(name)); };
    auto lineRow = [&](char set) {
        const QString x = QString(QLatin1Char(set));
        row.layer = cat.FieldGetTrim(QStringLiteral("L_%1_NAM").arg(x));
        row.featureClass = classOf(row.layer, "_L");
        row.element = cat.FieldGetTrim(QStringLiteral("L_%1_LTP").arg(x));
        row.color = int(numberOfCharField(cat.FieldGetTrim(QStringLiteral("L_%1_FAR").arg(x))));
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
    // The filling of one rendering of an area (the black-and-white one or the colour one) by its
    // mode: a hatch or a solid fill, or a polyline's width; true when the rendering draws blocks.
    auto fill = [&](const QString& code, const char* hatch, const char* scale, const QString& linetype,
                    const char* hatchColour, const char* width) {
        row.clearHatch();
        if (code == QLatin1String("HA") || code == QLatin1String("FL")) {
            const bool hatched = code == QLatin1String("HA");
            row.hatchName = hatched ? hatchNameOf(field(hatch)) : QStringLiteral("SOLID");
            if (hatched) row.hatchSpace = number(scale) * f;
            row.hatchLinetype = linetype;
            row.hatchColor = whole(hatchColour);
            return false;
        }
        if (code == QLatin1String("RS") || code == QLatin1String("US") || code == QLatin1String("BS")) return true;
        if (code == QLatin1String("PO") || code == QLatin1String("PS")) row.size = number(width) * f;
        return false;
    };
    // The rendering's row, then the frame its legend symbol gets on a layer of its own.
    auto frame = [&](const char* layer) {
        write();
        row.layer = QString::fromLatin1(layer);
        row.featureClass = classOf(row.layer, "_L");
        row.element = QStringLiteral("continuous");
        row.color = 7;
        row.size = 0.1;
        write();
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
    while (writer.writing() && cat.Used() && walk.more()) {
        row.clearHatch();
        ++i;
        // Without the blanks that pad the field: the features' schluesselnummer carries none,
        // and a padded value would never match them.
        writer.setCurrentCode(cat.FieldGetTrim(QStringLiteral("CODE_NR")));
        if (progress) progress(i, count);
        const int kind = int(cat.FieldGet(QStringLiteral("FLAECHE")).numberValue());
        const QString mode = xb::Upper(field("MODE"));
        if (kind == 1) {
            const QString bw = mode.mid(0, 2), co = mode.mid(3, 2);
            if (neutral) {
                lineRow('N');
                write();
            }
            if (boundaries) {
                lineRow('G');
                write();
            }
            lineRow('S');
            const bool bwBlocks = fill(bw, "HPNAME", "HPSCALE", field("L_S_LTP"), "L_S_FAR", "RS_PW_2");
            if (blackWhite) frame("leg_symbolrahmen_sw");
            lineRow('F');
            const bool coBlocks = fill(co, "HPNAME_F", "HPSCALE_F", QStringLiteral("continuous"), "L_F_FAR", "RS_PW_1");
            if (colour) frame("leg_symbolrahmen_f");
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
                if (neutral) {
                    lineRow('N');
                    write();
                }
                if (colour) {
                    lineRow('F');
                    write();
                }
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
                for (char set : {'N', 'S', 'F'}) {
                    lineRow(set);
                    write();
                }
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
    struct Fixed {
        const char* code;
        const char* layer;
        int color;
        const char* hatch;
        double space;
        int hatchColor;
    };
    const Fixed fixed[] = {{"KV_HAUS", "2dhaus", 7, "", 0, 0},
                           {"KV_DS_1", "2ddach", 1, "line", 0.6, 1},
                           {"KV_DS_0", "2ddach", 1, "line", 0.3, 1},
                           {"KV_DS_ROT", "2ddach", 1, "", 0, 0}};
    for (const Fixed& x : fixed) {
        writer.setCurrentCode(QString::fromLatin1(x.code));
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
    struct TextClass {
        const char* code;
        const char* layer;
        const char* category;
    };
    const TextClass texts[] = {{"LEG_1", "leg_ueber", "Legendenüberschriften"},
                               {"LEG_2", "leg_text", "Legendentext"},
                               {"BEM", "bem_text", "Bemassung"},
                               {"NS", "nutz_text", "Nutzungsschablone"},
                               {"FS", "fs_text", "freie Eingabe"},
                               {"FLGR_TEXT", "flgr_text", "Flächengrößen"},
                               {"FLNUM_TEXT", "flnum_text", "Flächennummern"},
                               {"NUR_TEXT", "nur_text", nullptr}};
    for (const TextClass& t : texts) {
        writer.setCurrentCode(QString::fromLatin1(t.code));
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

    if (!writer.writing()) return abandon(writer.failure(), true);
    control.HoldCommits(0);
    if (control.ExecuteSql(QStringLiteral("commit")) <= 0)
        return abandon(QStringLiteral("Die Topobase-Datenbank hat das Darstellungsmodell nicht übernommen: ") +
                       control.LastError());
    outcome.modelId = modelId;
    // TBDM names the new model only once the store holds it; the row found under the lock
    // taken before the run gets the identifier and the name as typed now, the one the store's
    // row carries, and a name without one gets its row.
    {
        const bool found = tbdm.seekModel(user, modelName);
        const bool stored = (found || tbdm.Append()) && tbdm.FieldPut(QStringLiteral("MODEL_ID"), xb::Value(modelId)) &&
                            tbdm.FieldPut(QStringLiteral("MODEL_NAME"), xb::Value(modelName)) &&
                            (found || tbdm.FieldPut(QStringLiteral("TB_USER"), xb::Value(user))) && tbdm.Commit();
        if (!stored) {
            const QString why = tbdm.ErrorText();
            tbdm.Refresh();
            note(QStringLiteral("TBDM nicht gespeichert: ") + why);
            outcome.message = QStringLiteral(
                                  "Das Darstellungsmodell ist in Topobase gespeichert, ich kann es aber nicht in "
                                  "TBDM eintragen!\n(") +
                              why + u')';
        }
        tbdm.Close();
    }
    return outcome;
}

}  // namespace marovelion
