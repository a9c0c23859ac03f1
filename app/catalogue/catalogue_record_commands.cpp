#include "app/catalogue/catalogue_record_commands.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/designation_archive.h"
#include "app/catalogue/designation_draw_command.h"
#include "app/catalogue/designation_server_notifier.h"
#include "app/catalogue/wdta_obj_verw.h"
#include "app/core/cad/acad_link.h"
#include "app/core/common/general_functions.h"
#include "app/core/help/help_viewer.h"
#include "app/core/startup/globals.h"
#include "lib/save_conflict_question.h"
#include "lib/wdlg_eingabe.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"
#include "platform/mvserver/name_claim.h"
#include "topobase/kv_tb.h"

#include <QLineEdit>
#include <QPointer>

#include <optional>

namespace marovelion {

using namespace platform::gui;

namespace {

const QString kCaption = QStringLiteral("Objektverwaltung");
const QString kNewCaption = QStringLiteral("Neues Korvalin Marovelion 5 - Objekt");
const QString kCodePrompt = QStringLiteral("Bitte neue Schlüsselnummer eingeben");

// The input dialog's answer: what was typed, "" when cancelled; none when its loop served a
// call that closed the window, which took the dialog along.
std::optional<QString> askInput(QWidget* owner, const QString& prompt) {
    platform::gui::OwnedDialog<wdlgEingabe> dialog(owner, prompt, false);
    dialog->Show();
    if (!dialog) return std::nullopt;
    return dialog->Eingabe();
}

// Whether the user wants to type another code after `text`.
bool askRepeat(QWidget* owner, const QString& text) {
    return ModalSeam::instance().messageBox(owner, kNewCaption,
                                            text + QStringLiteral("\nWollen Sie die Eingabe wiederholen?"),
                                            MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

QString codeHeldText(const QString& code) { return dbObjVerw::CodeClaimTexts(code).taken; }

const platform::mvserver::NameRule& kCodeRule = dbObjVerw::CodeRule();
// Another claim holds the table's lock for a moment; a window that keeps a row locked while it
// edits it (the designation table) holds it on: the user is told after a short wait instead.
constexpr std::chrono::milliseconds kCodeLockWait{5000};

platform::mvserver::NameClaimTexts codeClaimTexts(const QString& code) { return dbObjVerw::CodeClaimTexts(code); }

}  // namespace

// --- Drawing ---------------------------------------------------------------------------------

CatalogueRecordCommands::CatalogueRecordCommands(AcadLink* link, QString serverProgId)
    : link_(link), serverProgId_(std::move(serverProgId)) {}

void CatalogueRecordCommands::WRITETOTB(wdtaObjVerw& window) {
    // The dialog reads the table's file: unsaved edits are saved or dropped first, as the user answers.
    const QPointer<wdtaObjVerw> self(&window);
    if (!SAVERECORD(window) || !self) return;
    // The password dialog has no owner: its loop may serve a call that closes this window.
    const QString password = GETTBPASSWORT();
    if (!self || password.trimmed().isEmpty()) return;
    // The dialog's one owner is the catalogue window: closed from inside the dialog (a client's
    // request, another window), the window takes the dialog with it. Otherwise the dialog goes
    // when it has been shown.
    const QPointer<DialogWindow> dialog(makeWdlgTBDA(&window, window.Table().FullPath(), password));
    if (!dialog) return;
    dialog->Show();
    delete dialog.data();
}

void CatalogueRecordCommands::PBHELP(wdtaObjVerw& window) {
    HtmlHelpViewer help(&window, QStringLiteral("marov5_mv.chm"), gcSYSPath, QString(), QStringLiteral("MainHTML"),
                        QStringLiteral("SmallWin"));
    // The help viewer says itself when it cannot show the page.
    (void)help.DISPLAYTOPIC(QStringLiteral("3D_Auto.htm"));
}

void CatalogueRecordCommands::PBDRAW(wdtaObjVerw& window) {
    // Without a designation there is nothing to draw; a bare command would repeat CAD's last one.
    if (!window.Table().Used() || window.Table().CurrentCode().isEmpty()) {
        WarningBox(&window, QStringLiteral("Festsetzung zeichnen"),
                   QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich zeichnen kann."));
        return;
    }
    const platform::Result<QString> command = designationDrawCommand(window.Table());
    if (!command.ok()) {
        WarningBox(&window, QStringLiteral("Festsetzung zeichnen"),
                   QStringLiteral("Beim Zeichnen der Festsetzung ist ein Fehler aufgetreten.\n(") + command.message() +
                       QStringLiteral(")\nBitte überprüfen Sie, ob AutoCAD Map\nnoch eine Eingabe erwartet und \n"
                                      "starten Sie dann den Befehl erneut!"));
        return;
    }
    AcadLink& link = link_ ? *link_ : acadLink();
    link.ACADSETPROPERTY(AcadProperty::VISIBLE, platform::com::Variant(true));
    link.ACADCMD(*command);
    link.ACADSHOW();
}

// --- Save ------------------------------------------------------------------------------------

bool CatalogueRecordCommands::saveBuffer(wdtaObjVerw& window, bool markUserChange) {
    dbObjVerw& table = window.Table();
    const QPointer<wdtaObjVerw> self(&window);
    bool saved = !markUserChange || table.FieldPut("USERMOD", platform::xbase::Value(true));
    SaveAsked asked;
    if (saved) asked = saveAsking(&window, kCaption, table, [&table] { return table.SaveRecord(); });
    if (!self) return false;  // the window went while a question was open
    saved = saved && asked.saved;
    if (!saved) {
        window.setModified(true);
        if (asked.cancelled) return false;  // the user chose so; the edits stay
        const QString why = table.ErrorText();
        WarningBox(
            &window, kCaption,
            QStringLiteral("Ich kann die Festsetzung nicht speichern!\nIhre Änderungen bleiben im Fenster erhalten.") +
                (why.isEmpty() ? QString() : QStringLiteral("\n(") + why + u')'));
        return false;
    }
    window.setModified(false);
    return true;
}

bool CatalogueRecordCommands::SAVERECORD(wdtaObjVerw& window) {
    if (!window.Modified()) return true;
    const QPointer<wdtaObjVerw> self(&window);
    const int answer =
        ModalSeam::instance().messageBox(&window, kCaption, QStringLiteral("Soll ich die geänderten Daten speichern?"),
                                         MB_YESNOCANCEL | MB_ICONQUESTION);
    // The box's loop may serve a call that closed the window (its own close asked about the
    // edits): the caller does not go on.
    if (!self) return false;
    if (answer == IDCANCEL) return false;  // the edits stay in the window
    // "Ja" saves as "Übernehmen" does: the tree follows a changed name, the server hears of it.
    // The question may come from the tree's own change of selection, whose nodes must stay: a
    // name (the only change that sets the rebuild flag before a question) is renamed in place.
    if (answer == IDYES && !saveAndTell(window, true, TreeFollows::NodeText)) return false;
    if (answer == IDNO) window.setModified(false);
    dbObjVerw& table = window.Table();
    if (table.Used()) {
        table.Refresh();
        return true;
    }
    ModalSeam::instance().messageBox(nullptr, kCaption,
                                     QStringLiteral("Ich kann die Daten des Objektprofils nicht bearbeiten!\n"
                                                    "Bitte laden Sie die Objektverwaltung neu!"),
                                     MB_OK | MB_ICONINFORMATION);
    window.close();
    return false;
}

bool CatalogueRecordCommands::saveAndTell(wdtaObjVerw& window, bool markUserChange, TreeFollows tree) {
    CatalogueWindowState& state = window.State();
    state.setBusy(true);
    const int topo = state.NTOPO();
    window.UNLINKALLTABS();
    dbObjVerw& table = window.Table();
    const QPointer<wdtaObjVerw> self(&window);
    const bool saved = saveBuffer(window, markUserChange || table.Changed());
    if (!self) return false;  // the window went while a question was open
    if (saved) {
        if (window.TreeRebuild() && tree == TreeFollows::NodeText) {
            window.renameCurrentNode();
            window.setTreeRebuild(false);
            CHKKVFSSERV(QStringLiteral("REFRESHLIST"));
        } else if (window.TreeRebuild()) {
            // The rebuild walks the table; the saved record is found again by its number.
            const std::uint32_t recno = table.RecNo();
            state.setNTOPO(99);
            window.INITDATA();
            if (!self) return false;
            table.GoTo(recno);
            window.selectCurrentNode();
            window.setTreeRebuild(false);
            CHKKVFSSERV(QStringLiteral("REFRESHLIST"));
        } else {
            CHKKVFSSERV(QStringLiteral("RECORDCHANGE"));
        }
    }
    window.LINKCURRENTTAB();
    state.setBusy(false);
    state.setNTOPO(topo);
    return saved;
}

// saveAndTell tells the user of a failure itself.
void CatalogueRecordCommands::PBSAVE(wdtaObjVerw& window) { (void)saveAndTell(window, false, TreeFollows::Rebuild); }

// --- New, copy ------------------------------------------------------------------------------

QString CatalogueRecordCommands::askNewCode(wdtaObjVerw& window, QString code) {
    dbObjVerw& table = window.Table();
    // Each question's loop may serve a call that closes the window: then no code is given.
    const QPointer<wdtaObjVerw> self(&window);
    // A code from an archive is checked as a typed one: it is looked up only once it fits.
    if (!code.trimmed().isEmpty()) {
        const platform::Status fits = table.CodeFits(code);
        if (fits.ok() && !table.SeekCode(code)) return code;
        if (!fits.ok() && (!askRepeat(&window, fits.message()) || !self)) return {};
    }
    for (;;) {
        const std::optional<QString> typed = askInput(&window, kCodePrompt);
        if (!typed || !self) return {};
        code = *typed;
        QString text;
        const platform::Status fits = table.CodeFits(code);
        if (code.trimmed().isEmpty())
            text = QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben!");
        else if (!fits.ok())
            text = fits.message();
        else if (!table.SeekCode(code))
            return code;
        else
            text = codeHeldText(code);
        if (!askRepeat(&window, text) || !self) return {};
    }
}

void CatalogueRecordCommands::PBNEU(wdtaObjVerw& window, const QString& givenCode) {
    std::vector<platform::xbase::Value>& buffer = window.CopyBuffer();
    // Every question's loop may serve a call that closes the window: the command ends with it.
    const QPointer<wdtaObjVerw> self(&window);
    if (!SAVERECORD(window)) {
        if (self) buffer.clear();
        return;
    }
    if (!self) return;
    dbObjVerw& table = window.Table();
    QString code = askNewCode(window, givenCode);
    if (!self) return;
    while (!code.trimmed().isEmpty()) {
        // The new record is written whole under the lock of its code's check; a copied or
        // imported value the field cannot hold whole stays out of it and is named afterwards,
        // when no other workstation waits for the lock.
        QStringList refused;
        const auto store = [&]() -> platform::Status {
            const auto failed = [&table] { return platform::Status::failure(table.ErrorText()); };
            if (!table.Append() || !table.FieldPut("CODE_NR", dbObjVerw::StoredCode(code))) return failed();
            if (buffer.size() == std::size_t(table.FCount())) {
                for (int n = 1; n <= table.FCount(); ++n) {
                    const platform::xbase::Value& value = buffer[std::size_t(n - 1)];
                    if (table.FieldName(n).compare(QLatin1String("CODE_NR"), Qt::CaseInsensitive) == 0 || value.isNil())
                        continue;
                    // A number kept as text comes as the catalogue's windows store a typed one:
                    // an archive of another hand may carry a comma, or a text that is none.
                    if (value.isText()) {
                        const platform::Result<QString> stored =
                            catalogue::textAsStored(table.FieldName(n), value.textValue());
                        if (!stored.ok())
                            refused << table.FieldName(n) + QStringLiteral(": ") + stored.message();
                        else if (!table.FieldPut(n, platform::xbase::Value(*stored)))
                            refused << table.ErrorText();
                        continue;
                    }
                    if (!table.FieldPut(n, value)) refused << table.ErrorText();
                }
            } else if (!window.SETDEFAULTS()) {
                return failed();
            }
            // A new designation is the user's change, as its first save always marked it.
            if (table.FieldPos(QStringLiteral("USERMOD")) > 0 &&
                !table.FieldPut("USERMOD", platform::xbase::Value(true)))
                return failed();
            return table.Commit() ? platform::Status() : failed();
        };
        bool taken = false;
        const platform::Status claimed = platform::mvserver::claimName(
            table, kCodeRule, dbObjVerw::StoredCode(code), {}, store, codeClaimTexts(code), &taken, kCodeLockWait);
        if (taken) {
            // Another workstation took the code since it was looked up.
            const bool again = askRepeat(&window, claimed.message());
            if (!self) return;
            if (!again) break;
            code = askNewCode(window, QString());
            if (!self) return;
            continue;
        }
        if (!claimed.ok()) {
            WarningBox(&window, kNewCaption,
                       QStringLiteral("Ich kann keine neue Festsetzung anlegen!\n(") + claimed.message() + u')');
            if (!self) return;
            break;
        }
        const std::uint32_t recno = table.RecNo();
        window.setTreeRebuild(true);
        if (!refused.isEmpty()) {
            WarningBox(&window, kNewCaption,
                       QStringLiteral("Diese Werte habe ich nicht übernommen:\n") + refused.join(u'\n'));
            if (!self) return;  // the window went while the box was open
            // The box's loop served other calls, which may have moved the table.
            table.GoTo(recno);
        }
        PBSAVE(window);
        if (!self) return;
        table.GoTo(recno);
        if (auto* typus = window.findChild<QLineEdit*>(QStringLiteral("TYPUS"))) typus->setFocus();
        break;
    }
    if (!self) return;
    buffer.clear();
    window.TABCONTROL()->setCurrentIndex(0);
    window.State().setCurrentTab(1);
    window.NOTIFYCURRENTPAGE();
}

void CatalogueRecordCommands::PBCOPY(wdtaObjVerw& window) {
    // The copy takes the record as stored: its edits are saved or dropped first, as the user answers.
    const QPointer<wdtaObjVerw> self(&window);
    if (!SAVERECORD(window) || !self) return;
    dbObjVerw& table = window.Table();
    // Without a current designation the copy would be a blank record under a new code.
    if (!table.Used() || table.Deleted() || table.CurrentCode().isEmpty()) {
        WarningBox(&window, kNewCaption, QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich kopieren kann."));
        return;
    }
    std::vector<platform::xbase::Value>& buffer = window.CopyBuffer();
    buffer.clear();
    for (int n = 1; n <= table.FCount(); ++n) buffer.push_back(table.FieldGet(n));
    PBNEU(window, QString());
}

// --- Delete, change of code -----------------------------------------------------------------

void CatalogueRecordCommands::PBLOESCHEN(wdtaObjVerw& window) {
    const QPointer<wdtaObjVerw> self(&window);
    if (!SAVERECORD(window) || !self) return;
    dbObjVerw& table = window.Table();
    if (!table.Used() || table.Deleted() || table.CurrentCode().isEmpty()) {
        WarningBox(&window, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"),
                   QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich löschen kann."));
        return;
    }
    const QString text = QStringLiteral("Wollen Sie das Objekt \n") + table.FieldGetTrim("CODE_NR").trimmed() + u'\n' +
                         table.FieldGetTrim("TYPUS").trimmed() +
                         QStringLiteral(
                             "\nwirklich löschen?\nDas Löschen kann nicht rückgängig gemacht werden und hat \n"
                             "unter Umständen Auswirkungen auf bestehende Zeichnungen!");
    const std::uint32_t asked = table.RecNo();
    const QString code = table.CurrentCode();
    const int answer = ModalSeam::instance().messageBox(&window, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"),
                                                        text, MB_YESNO | MB_DEFBUTTON2 | MB_ICONSTOP);
    // The box's loop may serve a call that closed the window or moved its table: the record
    // deleted is the one asked about, found again by its number and code.
    if (!self || answer != IDYES) return;
    if (!table.Used() || !table.GoTo(asked) || table.EoF() || table.Deleted() || table.CurrentCode() != code) {
        WarningBox(&window, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"),
                   QStringLiteral("Die Festsetzung %1 wurde inzwischen geändert oder gelöscht; ich lösche sie nicht.")
                       .arg(code));
        return;
    }
    if (!table.FLock()) {
        WarningBox(&window, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"),
                   QStringLiteral("Ich kann das Objekt nicht löschen, die Tabelle wird gerade bearbeitet!\n(") +
                       table.ErrorText() + u')');
        return;
    }
    const bool deleted = table.Delete() && table.Commit();
    const QString why = table.ErrorText();
    table.Unlock();
    if (!deleted) {
        table.Refresh();
        WarningBox(&window, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"),
                   QStringLiteral("Ich kann das Objekt nicht löschen!\n(") + why + u')');
        return;
    }
    table.GoTop();
    window.INITDATA();
    // The rebuild unbound the pages and left the tree without a selection: the tree selects
    // the first designation, and the pages show, and write to, that record.
    window.selectCurrentNode();
    window.LINKCURRENTTAB();
    window.NOTIFY(platform::gui::NOTIFYRECORDCHANGE);
    CHKKVFSSERV(QStringLiteral("REFRESHLIST"));
}

void CatalogueRecordCommands::PBCHANGECODE(wdtaObjVerw& window) {
    dbObjVerw& table = window.Table();
    const std::uint32_t recno = table.RecNo();
    const QPointer<wdtaObjVerw> self(&window);
    if (!SAVERECORD(window) || !self) return;
    const QString caption = QStringLiteral("Schlüsselnummer ändern");
    // Without a current designation (the tree's root chosen) there is no code to change: the
    // command says so before it asks for one.
    if (!table.Used() || table.EoF() || table.Deleted() || table.CurrentCode().isEmpty()) {
        WarningBox(&window, caption,
                   QStringLiteral("Es ist keine Festsetzung ausgewählt, deren Schlüsselnummer ich ändern kann."));
        return;
    }
    const std::optional<QString> typed = askInput(&window, kCodePrompt);
    if (!typed || !self) return;  // the window went while the dialog was open
    const QString code = *typed;
    if (code.trimmed().isEmpty()) {
        WarningBox(&window, caption, QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben"));
        return;
    }
    if (const platform::Status fits = table.CodeFits(code); !fits.ok()) {
        WarningBox(&window, caption, fits.message());
        return;
    }
    const QString held = QStringLiteral("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!");
    if (table.SeekCode(code)) {
        WarningBox(&window, caption, held);
        return;
    }
    // The new code is checked again and written under the table's lock: another workstation
    // may have given it to a designation since it was looked up.
    const auto store = [&]() -> platform::Status {
        if (!table.GoTo(recno)) return platform::Status::failure(table.ErrorText());
        if (table.EoF() || table.Deleted())
            return platform::Status::failure(
                QStringLiteral("Die Festsetzung wurde inzwischen an einem anderen Arbeitsplatz gelöscht."));
        if (!table.FieldPut("CODE_NR", dbObjVerw::StoredCode(code)) ||
            (table.FieldPos(QStringLiteral("USERMOD")) > 0 &&
             !table.FieldPut("USERMOD", platform::xbase::Value(true))) ||
            !table.Commit())
            return platform::Status::failure(table.ErrorText());
        return {};
    };
    bool taken = false;
    platform::mvserver::NameClaimTexts texts = codeClaimTexts(code);
    texts.taken = held;
    const platform::Status claimed = platform::mvserver::claimName(table, kCodeRule, dbObjVerw::StoredCode(code), {},
                                                                   store, texts, &taken, kCodeLockWait);
    if (!claimed.ok()) {
        // The table stays on the designation that holds the code, as when it was found above.
        if (taken)
            (void)table.SeekCode(code);
        else
            (void)table.GoTo(recno);
        WarningBox(&window, caption, claimed.message());
        return;
    }
    window.setTreeRebuild(true);
    PBSAVE(window);
    if (!self) return;
    table.GoTo(recno);
    if (auto* typus = window.findChild<QLineEdit*>(QStringLiteral("TYPUS"))) typus->setFocus();
}

// --- Archives, designation server ----------------------------------------------------------

void CatalogueRecordCommands::PBEXPORT(wdtaObjVerw& window) { exportDesignation(window); }

void CatalogueRecordCommands::PBIMPORT(wdtaObjVerw& window) {
    importDesignations(window, [this, &window](const QString& code) { PBNEU(window, code); });
}

void CatalogueRecordCommands::CHKKVFSSERV(const QString& request) { notifyDesignationServer(serverProgId_, request); }

void registerCatalogueRecordCommands() {
    setCatalogueWindowCommands([] { return std::make_unique<CatalogueRecordCommands>(); });
}

}  // namespace marovelion
