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
#include <optional>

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

// One run of the generation, a step a function; each step that can fail sets the outcome's
// message and answers false, and the run ends there.
class GenerationRun {
public:
    GenerationRun(TopobaseSession& control, DisplayModelWriter& writer, MyServer& cat,
                  const DisplayModelRequest& request, const DisplayModelProgress& progress)
        : control_(control),
          writer_(writer),
          cat_(cat),
          request_(request),
          progress_(progress),
          scale_(std::trunc(request.scale)),
          // A negative scale has no real size factor; it counts as none.
          f_(scale_ > 0 ? std::pow(scale_ / 1000, 0.75) : 0) {}

    DisplayModelOutcome run() {
        if (!catalogueIsReadable() || !valuesFitTheStore()) return outcome_;
        if (!begin() || !claimTbdm() || !deleteOldModel() || !insertModel()) return outcome_;
        writeCatalogue();
        writeBuildings();
        writeTextClasses();
        if (!commitStore()) return outcome_;
        nameTheModelInTbdm();
        return outcome_;
    }

private:
    // Without the catalogue's records the model of this name would be replaced by the fixed
    // rows alone.
    bool catalogueIsReadable() {
        if (cat_.Used()) return true;
        outcome_.message = QStringLiteral(
                               "Der Objektkatalog kann nicht gelesen werden; das Darstellungsmodell wurde "
                               "nicht erzeugt.\n") +
                           cat_.ErrorText();
        return false;
    }

    // What the store's columns hold, asked before anything is changed: a longer value would be
    // refused by PostgreSQL in the middle of the run, and a GeoPackage would take what a server
    // store of the same office could not.
    bool valuesFitTheStore() {
        outcome_.message = tooLongForTheStore(request_, writer_.prototypeDrawing());
        return outcome_.message.isEmpty();
    }

    // The whole model is one transaction: the "commit" after each statement stays within it,
    // so that a run ending early leaves the old model and no part of the new one. The store
    // gives the identifier: its models may come from more than one installation.
    bool begin() {
        control_.HoldCommits(1);
        modelId_ = control_.NewId(QStringLiteral("TB_DISPLAY_MODEL"));
        if (modelId_ > 0) return true;
        return abandon(QStringLiteral("Keine Kennung für TB_DISPLAY_MODEL: ") + control_.LastError());
    }

    // The model's row in TBDM must take the model whole, or the run would leave a model no row
    // names: refused before anything in the store is changed. TBDM stays locked from the look-up
    // of the old model to the row of the new one: another workstation's run of the same user
    // and name waits, and the name keeps one row.
    bool claimTbdm() {
        tbdm_.emplace(writer_.workDirectory());
        if (!tbdm_->Used())
            return refuse(
                QStringLiteral("TBDM kann nicht geöffnet werden; das Darstellungsmodell wurde nicht erzeugt.\n") +
                tbdm_->ErrorText());
        const platform::Status locked = platform::xbase::waitForLock(
            [&] { return tbdm_->FLock(); }, std::chrono::seconds(10),
            QStringLiteral("TBDM wird an einem anderen Arbeitsplatz gerade beschrieben; das Darstellungsmodell wurde "
                           "nicht erzeugt. Bitte versuchen Sie es gleich noch einmal."));
        if (!locked) return refuse(locked.message());
        const xb::Structure fields = tbdm_->DbStruct();
        const std::pair<const char*, xb::Value> values[] = {{"MODEL_ID", xb::Value(modelId_)},
                                                            {"MODEL_NAME", xb::Value(request_.name)},
                                                            {"TB_USER", xb::Value(request_.user)}};
        for (const auto& [name, value] : values) {
            const int at = xb::findField(fields, QString::fromLatin1(name));
            const platform::Status fits =
                at < 0 ? platform::Status::success() : xb::valueFits(fields[std::size_t(at)], value);
            if (!fits.ok()) return refuse(fits.message());
        }
        return true;
    }

    // The old model goes by its identifier, but only while its row still carries the name TBDM
    // has for it (as it was stored, or as SQL's upper() folds it, which earlier runs relied on):
    // the identifier may have gone to a model of another installation since. Another user's
    // model of the same name has another identifier.
    bool deleteOldModel() {
        if (!tbdm_->seekModel(request_.user, request_.name)) return true;
        const qint64 oldId = tbdm_->FieldGet(QStringLiteral("MODEL_ID")).numberValue();
        const QString storedName = tbdm_->FieldGetTrim(QStringLiteral("MODEL_NAME"));
        const QString stillThisModel = QStringLiteral("(rtrim(NAME) = ? or upper(NAME) = upper(?))");
        const QString ofThisModel =
            QStringLiteral(" where MODEL_ID = ? and MODEL_ID in (select ID from TB_DISPLAY_MODEL where ID = ? and ") +
            stillThisModel + u')';
        const QVariantList model{oldId, oldId, storedName, request_.name};
        const Statement deletions[] = {
            {QStringLiteral("delete from TB_DISPLAY_MODEL_DEFINITION") + ofThisModel, model},
            {QStringLiteral("delete from TB_DISPLAY_MODEL_PRIORITY") + ofThisModel, model},
            {QStringLiteral("delete from TB_DISPLAY_MODEL where ID = ? and ") + stillThisModel,
             {oldId, storedName, request_.name}}};
        for (const Statement& deletion : deletions)
            if (!send(deletion)) return abandon(failure_, true);
        return true;
    }

    bool insertModel() {
        const QDate today = QDate::currentDate();
        const QString created =
            QStringLiteral("%1.%2.%3")
                .arg(QString::number(today.day()), QString::number(today.month()), QString::number(today.year()));
        if (send(
                Statement{QStringLiteral("insert into TB_DISPLAY_MODEL (ID, NAME, SCALE, COMMENTARY, DATE_OF_CREATION, "
                                         "DESIGNER) values (?, ?, ?, ?, ?, 'KORVALIN-AUTOMATED')"),
                          {modelId_, request_.name, qint64(scale_), request_.description, created}}))
            return true;
        return abandon(failure_, true);
    }

    // Every record of the catalogue from its top, as long as the writer takes rows.
    void writeCatalogue() {
        const std::uint32_t count = cat_.Count();
        cat_.GoTop();
        std::uint32_t done = 0;
        RecordWalk walk(cat_);
        while (writer_.writing() && cat_.Used() && walk.more()) {
            row_.clearHatch();
            // Without the blanks that pad the field: the features' schluesselnummer carries none,
            // and a padded value would never match them.
            writer_.setCurrentCode(cat_.FieldGetTrim(QStringLiteral("CODE_NR")));
            if (progress_) progress_(++done, count);
            switch (int(cat_.FieldGet(QStringLiteral("FLAECHE")).numberValue())) {
            case 1: writeArea(); break;
            case 2: writeLine(); break;
            case 3: writePoint(); break;
            default: break;
            }
            if (!field("SYMB").isEmpty()) {
                blockRow(classOf(QStringLiteral("bn-symbol"), "_B"), field("SYMB"), 7);
                write();
            }
            walk.next();
        }
    }

    // An area: its neutral and boundary lines, the black-and-white and the colour rendering
    // with their legend frames, its symbol and the blocks its renderings draw.
    void writeArea() {
        const QString mode = xb::Upper(field("MODE"));
        const QString bw = mode.mid(0, 2), co = mode.mid(3, 2);
        if (request_.neutral) {
            lineRow('N');
            write();
        }
        if (request_.boundaries) {
            lineRow('G');
            write();
        }
        lineRow('S');
        const bool bwBlocks = fill(bw, "HPNAME", "HPSCALE", field("L_S_LTP"), "L_S_FAR", "RS_PW_2");
        if (request_.blackWhite) frame("leg_symbolrahmen_sw");
        lineRow('F');
        const bool coBlocks = fill(co, "HPNAME_F", "HPSCALE_F", QStringLiteral("continuous"), "L_F_FAR", "RS_PW_1");
        if (request_.colour) frame("leg_symbolrahmen_f");
        blockRow(classOf(field("L_N_NAM"), "_B"), field("SYMB"), 7);
        write();
        if (bwBlocks) {
            if (field("DARST_N_SW") == QLatin1String("1")) {
                blockRow(classOf(field("L_N_NAM"), "_B"), field("RS_BLK"), whole("L_N_FAR"));
                write();
            } else if (request_.blackWhite) {
                blockRow(classOf(field("L_S_NAM"), "_B"), field("RS_BLK"), whole("L_S_FAR"));
                write();
            }
        }
        if (coBlocks) {
            if (field("DARST_N_F") == QLatin1String("1")) {
                blockRow(classOf(field("L_N_NAM"), "_B"), field("RS_BLK_F"), 7);
                write();
            } else if (request_.colour) {
                blockRow(classOf(field("L_F_NAM"), "_B"), field("RS_BLK_F"), 7);
                write();
            }
        }
    }

    // A line, by its marking mode, then the legend frames.
    void writeLine() {
        const QString lineMode = field("MODE");
        if (lineMode == QLatin1String("MARKI")) {
            lineRow('N');
            write();
            row_.layer = field("L_F_NAM");
            row_.featureClass = classOf(row_.layer, "_L");
            write();
        } else if (lineMode == QLatin1String("MARKI2")) {
            if (request_.neutral) {
                lineRow('N');
                write();
            }
            if (request_.colour) {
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
            row_.layer = field("L_N_NAM");
            write();
        } else if (lineMode == QLatin1String("MARKI9")) {
            for (char set : {'N', 'S', 'F'}) {
                lineRow(set);
                write();
            }
        }
        row_.clearHatch();
        legendFrames();
    }

    void writePoint() {
        blockRow(classOf(field("L_N_NAM"), "_B"), field("SYMB"), whole("L_N_FAR"));
        row_.layer = field("L_N_NAM");
        write();
        legendFrames();
    }

    // Buildings and roofs.
    void writeBuildings() {
        row_.clearHatch();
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
            writer_.setCurrentCode(QString::fromLatin1(x.code));
            row_.layer = QString::fromLatin1(x.layer);
            row_.featureClass = classOf(row_.layer, "_L");
            row_.element = QStringLiteral("continuous");
            row_.color = x.color;
            row_.size = 0.025;
            row_.hatchName = QString::fromLatin1(x.hatch);
            row_.hatchSpace = x.space;
            row_.hatchLinetype.clear();
            row_.hatchColor = x.hatchColor;
            row_.block.clear();
            write();
        }
    }

    // The text classes, each with its text point and its style and height from the text options.
    void writeTextClasses() {
        row_.clearHatch();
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
            writer_.setCurrentCode(QString::fromLatin1(t.code));
            row_.layer = QString::fromLatin1(t.layer);
            row_.featureClass = classOf(row_.layer, "_T");
            row_.element = QStringLiteral("kvtextpunkt");
            row_.color = 7;
            row_.size = 1;
            row_.block = QStringLiteral("kvtextpunkt");
            write();
            const TextOption option =
                t.category ? textOption(QString::fromUtf8(t.category)) : TextOption{QStringLiteral("Standard"), 1.5};
            row_.featureClass = classOf(row_.layer, "_T_TBL");
            row_.element = option.style;
            row_.size = option.height;
            row_.block.clear();
            write();
        }
    }

    bool commitStore() {
        if (!writer_.writing()) return abandon(writer_.failure(), true);
        control_.HoldCommits(0);
        if (control_.ExecuteSql(QStringLiteral("commit")) <= 0)
            return abandon(QStringLiteral("Die Topobase-Datenbank hat das Darstellungsmodell nicht übernommen: ") +
                           control_.LastError());
        outcome_.modelId = modelId_;
        return true;
    }

    // TBDM names the new model only once the store holds it; the row found under the lock
    // taken before the run gets the identifier and the name as typed now, the one the store's
    // row carries, and a name without one gets its row.
    void nameTheModelInTbdm() {
        const bool found = tbdm_->seekModel(request_.user, request_.name);
        const bool stored =
            (found || tbdm_->Append()) && tbdm_->FieldPut(QStringLiteral("MODEL_ID"), xb::Value(modelId_)) &&
            tbdm_->FieldPut(QStringLiteral("MODEL_NAME"), xb::Value(request_.name)) &&
            (found || tbdm_->FieldPut(QStringLiteral("TB_USER"), xb::Value(request_.user))) && tbdm_->Commit();
        if (!stored) {
            const QString why = tbdm_->ErrorText();
            tbdm_->Refresh();
            note(QStringLiteral("TBDM nicht gespeichert: ") + why);
            outcome_.message = QStringLiteral(
                                   "Das Darstellungsmodell ist in Topobase gespeichert, ich kann es aber nicht in "
                                   "TBDM eintragen!\n(") +
                               why + u')';
        }
        tbdm_->Close();
    }

    static void note(const QString& line) {
        MV_LogFile log(QStringLiteral("KV2TBDM.LOG"), true);
        log.WriteDateTime(line);
        log.Close();
    }

    // Every statement's result is looked at; the first failure ends the run, rolls back what it
    // wrote and is the one box the user gets (KV2TBDM.LOG has the statement too).
    bool send(const Statement& statement) {
        if (control_.ExecuteSql(statement) > 0 && control_.ExecuteSql(QStringLiteral("commit")) > 0) return true;
        failure_ = control_.LastError();
        note(QStringLiteral("Anweisung nicht ausgeführt: %1 - %2").arg(shownStatement(statement), failure_));
        return false;
    }

    bool abandon(const QString& reason, bool logged = false) {
        if (!logged) note(reason);
        // What a failed rollback leaves, the caller's Close drops.
        (void)control_.ExecuteSql(QStringLiteral("rollback"));
        control_.HoldCommits(0);
        outcome_.message = QStringLiteral(
                               "Das Darstellungsmodell konnte nicht in Topobase gespeichert werden; Topobase und "
                               "TBDM sind unverändert.\n") +
                           reason;
        return false;
    }

    bool refuse(const QString& why) {
        tbdm_->Close();
        (void)control_.ExecuteSql(QStringLiteral("rollback"));
        control_.HoldCommits(0);
        note(why);
        outcome_.message = why;
        return false;
    }

    void write() {
        if (writer_.writing()) writer_.write(modelId_, row_);
    }
    QString field(const char* name) { return cat_.FieldGetTrim(QString::fromLatin1(name)); }
    int whole(const char* name) { return int(numberOfCharField(field(name))); }
    double number(const char* name) { return numberOfCharField(field(name)); }

    void lineRow(char set) {
        const QString x = QString(QLatin1Char(set));
        row_.layer = cat_.FieldGetTrim(QStringLiteral("L_%1_NAM").arg(x));
        row_.featureClass = classOf(row_.layer, "_L");
        row_.element = cat_.FieldGetTrim(QStringLiteral("L_%1_LTP").arg(x));
        row_.color = int(numberOfCharField(cat_.FieldGetTrim(QStringLiteral("L_%1_FAR").arg(x))));
        row_.size = cat_.FieldGet(QStringLiteral("L_%1_LSTARK").arg(x)).numberValue() / 100;
        row_.block.clear();
    }

    void blockRow(const QString& cls, const QString& element, int color) {
        row_.featureClass = cls;
        row_.element = element;
        row_.color = color;
        row_.size = f_;
        row_.block = element;
        row_.layer.clear();
    }

    // The filling of one rendering of an area (the black-and-white one or the colour one) by its
    // mode: a hatch or a solid fill, or a polyline's width; true when the rendering draws blocks.
    bool fill(const QString& code, const char* hatch, const char* scale, const QString& linetype,
              const char* hatchColour, const char* width) {
        row_.clearHatch();
        if (code == QLatin1String("HA") || code == QLatin1String("FL")) {
            const bool hatched = code == QLatin1String("HA");
            row_.hatchName = hatched ? hatchNameOf(field(hatch)) : QStringLiteral("SOLID");
            if (hatched) row_.hatchSpace = number(scale) * f_;
            row_.hatchLinetype = linetype;
            row_.hatchColor = whole(hatchColour);
            return false;
        }
        if (code == QLatin1String("RS") || code == QLatin1String("US") || code == QLatin1String("BS")) return true;
        if (code == QLatin1String("PO") || code == QLatin1String("PS")) row_.size = number(width) * f_;
        return false;
    }

    // The rendering's row, then the frame its legend symbol gets on a layer of its own.
    void frame(const char* layer) {
        write();
        row_.layer = QString::fromLatin1(layer);
        row_.featureClass = classOf(row_.layer, "_L");
        row_.element = QStringLiteral("continuous");
        row_.color = 7;
        row_.size = 0.1;
        write();
    }

    void legendFrames() {
        for (const char* layer : {"leg_symbolrahmen_sw", "leg_symbolrahmen_f"}) {
            row_.layer = QString::fromLatin1(layer);
            row_.featureClass = classOf(row_.layer, "_L");
            row_.element = QStringLiteral("continuous");
            row_.color = 7;
            row_.size = 0.1;
            row_.block.clear();
            write();
        }
    }

    TopobaseSession& control_;
    DisplayModelWriter& writer_;
    MyServer& cat_;
    const DisplayModelRequest& request_;
    const DisplayModelProgress& progress_;
    const double scale_;
    const double f_;
    std::optional<dbTBDM> tbdm_;  // opened once the store's transaction has begun
    qint64 modelId_ = 0;
    QString failure_;
    DisplayModelDefinition row_;
    DisplayModelOutcome outcome_;
};

}  // namespace

DisplayModelOutcome generateDisplayModel(TopobaseSession& control, DisplayModelWriter& writer, MyServer& cat,
                                         const DisplayModelRequest& request, const DisplayModelProgress& progress) {
    return GenerationRun(control, writer, cat, request, progress).run();
}

}  // namespace marovelion
