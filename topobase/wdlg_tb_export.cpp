/*
 * Drives one export of the active AutoCAD drawing into the Topobase store, from the click on Start
 * to the commit. WriteToTB runs the steps in order: log in, find the model space, make the text
 * classes, wait for the user's label classes, log in again, write the entities, commit. The steps
 * share the control's connection, the log and the writer, and a step that answers false has
 * already rolled back or closed what it had to, so the caller only returns. Whatever shows a box
 * or pumps events may outlive the dialog or its followed window, so both are looked up again
 * before members are touched.
 */
#include "topobase/wdlg_tb_export.h"

#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/com/xbase_variant.h"
#include "platform/gui/modal_seam.h"
#include "platform/std/log_file.h"
#include "platform/xbase/functions.h"
#include "topobase/tb_export_rules.h"
#include "topobase/tb_export_values.h"
#include "topobase/tb_links.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::Variant;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

// The output the debugger of the Windows program showed.
void debugOutput(const QString& text) { qDebug().noquote() << text; }

}  // namespace

// The names given to place are the object names by which findChild finds the controls, so renaming
// one breaks such lookups.
wdlgTBExport_Gen::wdlgTBExport_Gen(QWidget* owner, bool modal)
    : MyDialogWindow(owner, QStringLiteral("wdlgTBExport_Gen"), modal) {
    setLayoutSize(179, 97);
    setWindowTitle(QStringLiteral("Korvalin - Topobase - Export"));
    // Hidden host for the Topobase control: openStore embeds the control in this widget, so it has
    // to exist before Start.
    oDCTOPOBASEX1 = place(new QWidget(this), 100, QStringLiteral("TOPOBASEX1"), 7, 4, 160, 18);
    oDCTOPOBASEX1->hide();
    oDCFTZEICHNUNG = place(new QLabel(QStringLiteral("Zeichnungselemente:"), this), 101, QStringLiteral("FTZEICHNUNG"),
                           10, 25, 74, 13);
    oDCFTANZAHL = place(new QLabel(QStringLiteral("0"), this), 102, QStringLiteral("FTANZAHL"), 103, 25, 53, 13);
    oDCFTANZAHL->setAlignment(Qt::AlignRight | Qt::AlignTop);
    oDCFTKORVALIN = place(new QLabel(QStringLiteral("TB-Korvalin-Informationen"), this), 103,
                          QStringLiteral("FTKORVALIN"), 10, 56, 91, 12);
    oDCFTKV_ANZAHL = place(new QLabel(QStringLiteral("0"), this), 104, QStringLiteral("FTKV_ANZAHL"), 103, 55, 53, 13);
    oDCFTKV_ANZAHL->setAlignment(Qt::AlignRight | Qt::AlignTop);
    oCCPBSTART = place(new QPushButton(QStringLiteral("Start"), this), 105, QStringLiteral("PBSTART"), 50, 76, 53, 12);
    oCCPBSTART->setDefault(true);
    oDCFTPRUEF = place(new QLabel(QStringLiteral("Geprüft:"), this), 106, QStringLiteral("FTPRUEF"), 10, 40, 73, 12);
    oDCFTPRUEFZAHL = place(new QLabel(QStringLiteral("0"), this), 107, QStringLiteral("FTPRUEFZAHL"), 103, 40, 53, 12);
    oDCFTPRUEFZAHL->setAlignment(Qt::AlignRight | Qt::AlignTop);
    oCCPBCANCEL =
        place(new QPushButton(QStringLiteral("Fertig"), this), 108, QStringLiteral("PBCANCEL"), 112, 76, 54, 12);
    oDCPBELEMS = place(new QProgressBar(this), 109, QStringLiteral("PBELEMS"), 8, 12, 159, 10);
    oDCPBELEMS->setTextVisible(false);
    // The lambdas call the virtual handlers at click time, so a click reaches the derived class's
    // override although the connection is made in the base constructor.
    connect(oCCPBSTART, &QPushButton::clicked, this, [this] { PBStart(); });
    connect(oCCPBCANCEL, &QPushButton::clicked, this, [this] { PBCancel(); });
}

wdlgTBExport::wdlgTBExport(QWidget* owner, const QString& password, const QString& /*third*/, bool modal)
    : wdlgTBExport_Gen(owner, modal), password_(password) {
    oDCPBELEMS->setRange(0, 100);
    oDCPBELEMS->setValue(0);
    // Only caption and count depend on this. Without AutoCAD or an open drawing the dialog still
    // comes up with its plain caption and 0, and the run attaches again for itself.
    if (auto acad = attachAcad()) {
        const AutomationClient doc =
            AutomationClient::fromVariant(acad->get(QStringLiteral("ActiveDocument")).valueOr({})).valueOr({});
        if (!doc.isNull()) {
            setWindowTitle(windowTitle() + QStringLiteral(" (") + textOf(doc.get(QStringLiteral("Name"))) +
                           QStringLiteral(")"));
            const AutomationClient ms =
                AutomationClient::fromVariant(doc.get(QStringLiteral("ModelSpace")).valueOr({})).valueOr({});
            oDCFTANZAHL->setText(
                QString::number(ms.get(QStringLiteral("Count")).valueOr(Variant(qint64(0))).integer()));
        }
    }
    // Fertig stays disabled until finishRun enables it, which happens however the run ends while
    // the dialog lives.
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

// owner_ turns null by itself when the window is destroyed, while followsOwner_ stays true. The
// two together tell a window that has gone from a dialog that never had one to follow.
void wdlgTBExport::followOwner(QWidget* owner) {
    owner_ = owner;
    followsOwner_ = owner != nullptr;
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] {
            // During a run the dialog must not go from under the step at hand. The run finds the
            // null owner_ at its next check and closes the dialog itself.
            if (!running_) close();
        });
}

// Asked after steps that let other calls in. The log line has to come before finishRun, which
// closes and drops the log. After true the caller must return without touching the dialog.
bool wdlgTBExport::stopForOwner(qint64 entity, qint64 count) {
    if (!followsOwner_ || owner_) return false;
    control_.ExecuteSql(QStringLiteral("rollback"));
    control_.Close();
    log(QStringLiteral("Export abgebrochen: das Projektfenster wurde geschlossen (Element %1 von %2)")
            .arg(QString::number(entity), QString::number(count)));
    finishRun();
    running_ = false;
    close();
    return true;
}

void wdlgTBExport::PBCancel() {
    EndDialog(1);
    if (!IsModalDialog()) close();
}

// Does nothing outside a run, when there is no log.
void wdlgTBExport::log(const QString& text) {
    if (log_) log_->WriteDateTime(text);
}

void wdlgTBExport::abandonRun(qint64 entity, qint64 count) {
    const QPointer<wdlgTBExport> self(this);
    control_.ExecuteSql(QStringLiteral("rollback"));
    control_.Close();
    // When both sides have failed, the CAD program's failure is the one reported; the store's
    // message is used only if the CAD program still answered.
    const bool store = writer_ && writer_->storeFailed() && !writer_->cadFailed();
    const QString where = QStringLiteral("Element %1 von %2").arg(QString::number(entity), QString::number(count));
    if (store)
        log(QStringLiteral("Export abgebrochen: Topobase hat eine Anweisung nicht ausgeführt (%1): %2")
                .arg(where, writer_->storeFailure()));
    else
        log(QStringLiteral("Export abgebrochen: AutoCAD antwortet nicht mehr (%1)").arg(where));
    gui::ModalSeam::instance().messageBox(
        this, QStringLiteral("Fehler!"),
        store ? QStringLiteral("Topobase hat eine Anweisung nicht ausgeführt (%1):\r\n%2\r\nDer Export wurde "
                               "abgebrochen, von dieser Zeichnung wurde nichts in Topobase gespeichert.")
                    .arg(where, writer_->storeFailure())
              : QStringLiteral("AutoCAD antwortet nicht mehr!\r\nDer Export wurde abgebrochen, von dieser "
                               "Zeichnung wurde nichts in Topobase gespeichert."),
        gui::MB_OK | gui::MB_ICONERROR);
    // The box may have outlived the dialog, in which case the members are gone too.
    if (!self) return;
    finishRun();
    // If the followed window went while the box was up, the destroyed handler did nothing because
    // the run was still on, so the closing is made up for here.
    if (followsOwner_ && !owner_) close();
}

// Common end of a run, also for one that stopped before there was a writer. The counts are copied
// first because lineCount and blockCount are asked after the writer is gone. The writer was given
// a plain pointer to the log and therefore goes before it. Start is not enabled again: a dialog
// exports once.
void wdlgTBExport::finishRun() {
    oCCPBCANCEL->setEnabled(true);
    if (writer_) {
        lines_ = writer_->lineCount();
        blocks_ = writer_->blockCount();
    }
    writer_.reset();
    if (log_) log_->Close();
    log_.reset();
}

void wdlgTBExport::WriteToTB() {
    // The run's boxes and its event pumping let a client close the project window, and the
    // dialog goes with it (its control, its log and the run's writer too): after each such
    // step the run looks the dialog up again and stops when it is gone. The store's open
    // transaction goes with the control's connection. A step that answers false has ended the
    // run (or the dialog is gone) and nothing of the dialog is touched afterwards.
    const QPointer<wdlgTBExport> self(this);
    running_ = true;
    // Clears running_ on each way out of the function, but only if the dialog still exists. It
    // refers to self, which is declared earlier and so outlives it.
    struct RunEnd {
        const QPointer<wdlgTBExport>& dialog;
        ~RunEnd() {
            if (dialog) dialog->running_ = false;
        }
    } runEnd{self};
    const QString user = RegistryReadString(QStringLiteral("CU"), kExtrasKey, QStringLiteral("TB-NAME"));
    const QString service = RegistryReadString(QStringLiteral("CU"), kExtrasKey, QStringLiteral("TB-Dienst"));
    oCCPBSTART->setEnabled(false);
    log_ = std::make_unique<MV_LogFile>(QStringLiteral("KV2TB.LOG"), true);
    topic_ = QStringLiteral("TB_Korvalin");

    if (!openStore(user, service)) return;
    AutomationClient designations;
    // A missing designation server does not end the run; the writer then gets a null client.
    if (auto server = attachDesignationServer())
        designations = *server;
    else
        debugOutput(QStringLiteral("hoit"));
    lines_ = 0;
    blocks_ = 0;
    AutomationClient doc, ms;
    if (!attachModelSpace(doc, ms)) return;
    // Read once: this number bounds the entity loop and is the total in the log and the messages.
    const qint64 n = ms.get(QStringLiteral("Count")).valueOr(Variant(qint64(0))).integer();
    if (!self || stopForOwner(0, n)) return;
    oDCFTANZAHL->setText(QString::number(n));
    log(QString::number(n) + QStringLiteral(" Elemente in der Zeichnung ") + textOf(doc.get(QStringLiteral("Name"))) +
        QStringLiteral(" gefunden"));

    if (!createTextClasses() || !haveTheLabelClassesMade(n)) return;
    // Both class steps have committed, so closing loses nothing. The writer works on the
    // connection opened here and has to be made after it.
    control_.Close();
    control_.OpenWithoutDialog(user, password_, service);
    writer_ = std::make_unique<DrawingFeatureWriter>(control_, log_.get(), designations, topic_);
    if (!exportEntities(ms, n)) return;
    // The run lets go of its CAD objects first, so they are not held while a box about a refused
    // commit waits for the user.
    ms = AutomationClient();
    doc = AutomationClient();
    if (!commitOrTell()) return;
    control_.Close();
    finishRun();
}

bool wdlgTBExport::openStore(const QString& user, const QString& service) {
    const QPointer<wdlgTBExport> self(this);
    if (!control_.CreateEmbedding(oDCTOPOBASEX1)) {
        gui::ModalSeam::instance().messageBox(this, QStringLiteral("Fehler!"),
                                              QStringLiteral("Topobase.ocx konnte nicht initialisiert werden!"),
                                              gui::MB_OK | gui::MB_ICONERROR);
        if (self) finishRun();
        return false;
    }
    control_.Hide();
    control_.OpenWithoutDialog(user, password_, service);
    if (control_.IsOpen() > 0) return true;
    // A refused login ends the run without a box; the user sees only that Fertig is enabled.
    finishRun();
    return false;
}

// Each failed link in the chain gives a null client, so the one test at the end covers no AutoCAD,
// no drawing and no model space alike.
bool wdlgTBExport::attachModelSpace(AutomationClient& doc, AutomationClient& ms) {
    auto acad = attachAcad();
    if (acad) doc = AutomationClient::fromVariant(acad->get(QStringLiteral("ActiveDocument")).valueOr({})).valueOr({});
    if (!doc.isNull())
        ms = AutomationClient::fromVariant(doc.get(QStringLiteral("ModelSpace")).valueOr({})).valueOr({});
    if (!ms.isNull()) return true;
    control_.Close();
    finishRun();
    return false;
}

bool wdlgTBExport::createTextClasses() {
    control_.CreateTopicWithoutDialog(topic_);
    for (const QString& c : textCategories()) {
        const QString cls = QStringLiteral("KV_") + c + QStringLiteral("_T");
        // Attributes are added only to a class made just now; one left by an earlier export
        // already exists and is passed over.
        if (control_.CreateFeatureClass(cls, topic_, 1, 0) == ClassCreation::Created) {
            // The fourth argument is the longest value the column takes. A key of 11 or a text of
            // 501 characters makes the store refuse the statement later, and that abandons the
            // whole run.
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("Schluesselnummer"), 2, 10, 0, 1);
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("blockname"), 2, 50, 0, 1);
            control_.CreateFeatureClassAttribute(cls, QStringLiteral("kv_text"), 2, 500, 0, 1);
        }
    }
    // The user builds the label classes on these classes in another program while the box is up:
    // they must be there for it, not held in this connection's transaction.
    return commitOrTell();
}

bool wdlgTBExport::haveTheLabelClassesMade(qint64 count) {
    const QPointer<wdlgTBExport> self(this);
    // Puts the column expression on the clipboard for the user to paste into the label's select
    // statement, which the box below asks for.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QStringLiteral("f.kv_text "));
    QStringList message{
        QStringLiteral("Ich habe die Textfeatureklassen erzeugt."),
        QStringLiteral("Erstellen Sie jetzt im TB-Administrator für folgende Featureklassen eine Labelfeatureklasse:")};
    for (const QString& c : textCategories()) message << QStringLiteral("KV_") + c + QStringLiteral("_T");
    message << QStringLiteral("Übernehmen Sie als Namen die Vorgabewerte!")
            << QStringLiteral("Ändern Sie folgende Eigenschaften des Labels:")
            << QStringLiteral("Select Statement: 'select f.kv_text from <Featureklasse> f where f.fid = $id'")
            << QStringLiteral(
                   "Aktivieren Sie die Schaltfläche 'Label bei Erstellung seines Features automatisch erstellen (Auto "
                   "Label)'")
            << QString()
            << QStringLiteral("Drücken Sie erst OK, wenn Sie sicher sind, dass diese Änderungen vorgenommen wurden!");
    gui::ModalSeam::instance().messageBox(this, QStringLiteral("KV-Topobase"), message.join(QStringLiteral("\r\n")),
                                          gui::MB_OK);
    if (!self || stopForOwner(0, count)) return false;
    // The table names are built from the class names, which is why the box insists on the default
    // names. The answers are not looked at: a label class the user did not make leaves its texts
    // unlabelled and the run goes on.
    for (const QString& c : textCategories())
        control_.CreateFeatureClassAttribute(QStringLiteral("KV_") + c + QStringLiteral("_T_TBL"),
                                             QStringLiteral("schluesselnummer"), 2, 10, 0, 1);
    // The caller closes this connection next, so the new attributes have to be committed here.
    return commitOrTell();
}

bool wdlgTBExport::exportEntities(const AutomationClient& ms, qint64 n) {
    const QPointer<wdlgTBExport> self(this);
    // The order matters: the index of a name here is the index in values, and designationKey takes
    // the three lists in this order.
    static const QStringList xdataApps{QStringLiteral("Korvalin_NT"), QStringLiteral("Korvalin_TB"),
                                       QStringLiteral("Korvalin_LEG")};
    for (qint64 i = 1; i <= n; ++i) {
        // Whole percent, rounded down: with 15 entities the first gives 100 / 15 = 6 and the last
        // 100. An empty drawing never enters the loop, so n is not 0 here.
        oDCPBELEMS->setValue(int(i * 100 / n));
        oDCFTPRUEFZAHL->setText(QString::number(i));
        // Every 64th entity lets waiting events in, so 145 entities do it at 64 and 128. User
        // input stays out, but the followed window can be closed here.
        if (i % 64 == 0) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!self || stopForOwner(i, n)) return false;
        }
        DrawingFeatureWriter::Entity e;
        // i counts from 1 for the display, Item from 0. CAD answers pass through the writer's cad,
        // so one cadFailed test can cover several calls.
        e.object =
            AutomationClient::fromVariant(writer_->cad(ms.call(QStringLiteral("Item"), i - 1)).valueOr({})).valueOr({});
        if (writer_->cadFailed()) {
            abandonRun(i, n);
            return false;
        }
        // No object although the CAD program answered: the entity counts as examined and is
        // skipped.
        if (e.object.isNull()) continue;
        e.kind = textOf(writer_->cad(e.object.get(QStringLiteral("ObjectName")))).toUpper();
        e.layer = textOf(writer_->cad(e.object.get(QStringLiteral("Layer"))));
        e.className = classNameOfLayer(e.layer);
        VariantList values[3];
        bool any = false;
        for (int a = 0; a < 3; ++a) {
            // The answer is a pair of arrays, types and then values. An entity without data under
            // this name leaves both empty, and one with none under all three names is not
            // exported.
            const VariantList pair = arrayOf(writer_->cad(e.object.call(QStringLiteral("GetXData"), xdataApps[a])));
            const VariantList types = pair.value(0).array();
            values[a] = pair.value(1).array();
            any = any || !types.isEmpty() || !values[a].isEmpty();
        }
        // After a CAD failure the values may be incomplete, so nothing is written and the test
        // further down abandons the run.
        if (!writer_->cadFailed() && any) {
            e.key = designationKey(values[0], values[1], values[2], e.className, e.kind);
            // Set before the write, so the label lacks what the current entity adds: areas giving
            // 1, 3 and 1 features leave it at 4. The full counts are those finishRun keeps.
            oDCFTKV_ANZAHL->setText(QString::number(writer_->lineCount() + writer_->blockCount()));
            writer_->write(e);
        }
        // The entity's calls and a box about a class the store refused let other calls in.
        if (!self || stopForOwner(i, n)) return false;
        // A plan with a hole in it is worse than none: what this run wrote goes again.
        if (writer_->cadFailed() || writer_->storeFailed()) {
            abandonRun(i, n);
            return false;
        }
    }
    return true;
}

// Ends the text class step, the label class step and the entity step. On false the connection is
// closed and the run finished, or the dialog is gone, so callers return at once.
bool wdlgTBExport::commitOrTell() {
    if (control_.ExecuteSql(QStringLiteral("commit")) > 0) return true;
    // The store did not take what the run wrote (a locked file, a full disk): what it holds of
    // the run goes, and the user hears so instead of a run that ends as if it were stored.
    const QPointer<wdlgTBExport> self(this);
    // Fetched before the rollback, which is a statement of its own and could replace the error.
    const QString why = control_.LastError();
    control_.ExecuteSql(QStringLiteral("rollback"));
    control_.Close();
    log(QStringLiteral("Export nicht übernommen: ") + why);
    gui::ModalSeam::instance().messageBox(
        this, QStringLiteral("Fehler!"),
        QStringLiteral("Topobase hat den Export nicht übernommen:\r\n%1\r\nVon dieser Zeichnung wurde nichts in "
                       "Topobase gespeichert.")
            .arg(why),
        gui::MB_OK | gui::MB_ICONERROR);
    if (!self) return false;
    finishRun();
    if (followsOwner_ && !owner_) close();
    return false;
}

}  // namespace marovelion
