#include "app/catalogue/wdta_festsetz.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/core/cad/acad_link.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "lib/wdlg_eingabe.h"
#include "platform/fs/current_dir.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"
#include "platform/mvserver/my_server.h"
#include "platform/mvserver/name_claim.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>

namespace marovelion {

using platform::gui::DataView;

namespace {

const QString kNewCaption = QStringLiteral("Neues Korvalin Marovelion 5 - Objekt");
// Another workstation's claim holds the table's lock for a moment; one that keeps a row of it
// locked is waited for only briefly before the user is told.
constexpr std::chrono::milliseconds kCodeLockWait{5000};

// The code the user types for a new row; "" when the user gave up.
QString askCode(QWidget* owner, MyServer& table, const std::function<bool()>& alive) {
    for (;;) {
        const QString code = wdlgEingabe::Ask(owner, QStringLiteral("Bitte neue Schlüsselnummer eingeben"));
        if (!alive()) return {};
        if (code.isEmpty()) return {};
        QString why;
        if (const platform::Status fits = dbObjVerw::CodeFits(table, code); !fits.ok())
            why = fits.message();
        else if (platform::mvserver::nameHeld(table, dbObjVerw::CodeRule(), dbObjVerw::StoredCode(code)))
            why = dbObjVerw::CodeClaimTexts(code).taken;
        else
            return code;
        if (platform::gui::ModalSeam::instance().messageBox(
                owner, kNewCaption, why + QStringLiteral("\nWollen Sie die Eingabe wiederholen?"),
                platform::gui::MB_YESNO | platform::gui::MB_ICONEXCLAMATION) != platform::gui::IDYES ||
            !alive())
            return {};
    }
}

}  // namespace

WDTAFESTSETZ::WDTAFESTSETZ(MYSHELLWINDOW& shell, CommandSink sink)
    : KVDATAWINDOW(shell, catalogue::kMasterTable), sink_(std::move(sink)) {
    setObjectName(QStringLiteral("WDTAFESTSETZ"));
    setWindowTitle(QStringLiteral("Korvalin Marovelion 5 - Objekte vewalten"));
    // A number the CAD program reads back out of a character field is taken as the catalogue
    // pages take it: its comma the point, a text that is none refused.
    SetTextReading(catalogue::textAsStored);
    // A master table without OBJ_ID has nothing to show in the drawing: the command is offered
    // greyed, and its tooltip says why.
    if (!HasObjectIds()) {
        // The item is the window's own menu's, which is there.
        (void)Menu().DisableItem(kShowElementsItem);
        for (QAction* a : ToolBar()->actions())
            if (a->objectName() == QString::number(kShowElementsItem)) {
                a->setEnabled(false);
                a->setToolTip(a->toolTip() + QStringLiteral(" (die Tabelle hat kein Feld OBJ_ID)"));
            }
    }
}

bool WDTAFESTSETZ::HasObjectIds() const { return Server().Used() && Server().FieldPos(QStringLiteral("OBJ_ID")) != 0; }

bool WDTAFESTSETZ::saveCurrentRow() {
    MyServer& table = Server();
    if (!table.Used() || table.EoF()) return true;
    const std::uint32_t row = table.RecNo();
    // A code changed in the form names one designation as a new one does: claimed under the
    // table's lock, or refused with the form's typing kept.
    if (const QString code = changedCode(); !code.isNull()) return saveChangedCode(code);
    if (table.RLock()) {
        // A successful lock replaces the one this window held before.
        if (locked_ != 0 && locked_ != row) (void)table.Unlock(locked_);
        locked_ = row;
        if (const platform::Status written = WriteControls(); !written.ok()) {
            platform::gui::reportRefusedPut(this, QStringLiteral("Änderungen speichern"), written.message(),
                                            RefusedControl());
            return false;
        }
        if (!table.Commit()) {
            const QString why = table.ErrorText();
            // Not saved, as a row that cannot be locked is not: the change goes, and with it the
            // hold it would keep on the table's pointer (a row deleted elsewhere takes none).
            (void)table.Refresh();
            platform::gui::WarningBox(this, QStringLiteral("Änderungen speichern"),
                                      QStringLiteral("Die Daten konnten nicht gespeichert werden!\n(") + why + u')');
        }
    } else {
        platform::gui::WarningBox(this, QStringLiteral("Änderungen speichern"),
                                  QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
    }
    return true;
}

QString WDTAFESTSETZ::changedCode() const {
    MyServer& table = Server();
    auto* codeEdit = Surface()->findChild<QLineEdit*>(catalogue::kCodeNr);
    if (!codeEdit || !table.Used() || table.EoF() ||
        catalogue::lookupCode(codeEdit->text()) == catalogue::lookupCode(table.FieldGetTrim(catalogue::kCodeNr)))
        return {};
    // Blanks only are a change too: the text is never null here.
    return codeEdit->text().isNull() ? QStringLiteral("") : codeEdit->text();
}

bool WDTAFESTSETZ::saveChangedCode(const QString& code) {
    MyServer& table = Server();
    const std::uint32_t row = table.RecNo();
    platform::Status saved = dbObjVerw::CodeFits(table, code);
    if (saved.ok()) {
        const auto store = [&]() -> platform::Status {
            if (!table.GoTo(row) || table.EoF() || table.Deleted())
                return platform::Status::failure(
                    QStringLiteral("Die Festsetzung wurde inzwischen an einem anderen Arbeitsplatz gelöscht."));
            if (const platform::Status written = WriteControls(); !written.ok()) return written;
            if (!table.FieldPut(catalogue::kCodeNr, dbObjVerw::StoredCode(code)) || !table.Commit())
                return platform::Status::failure(table.ErrorText());
            return {};
        };
        // The look for the code moves the table: the form, which holds the typing, must not follow it.
        table.SuspendNotification();
        saved = platform::mvserver::claimName(
            table, dbObjVerw::CodeRule(), dbObjVerw::StoredCode(code), [row](MyServer& s) { return s.RecNo() == row; },
            store, dbObjVerw::CodeClaimTexts(code), nullptr, kCodeLockWait);
        (void)table.GoTo(row);
        table.ResetNotification();
        // The claim let every lock go; the saved row is held again as every save holds it.
        locked_ = 0;
        if (saved.ok() && table.RLock()) locked_ = row;
    }
    if (!saved.ok()) {
        platform::gui::reportRefusedPut(this, QStringLiteral("Änderungen speichern"), saved.message());
        return false;
    }
    return true;
}

WDTAFESTSETZ& WDTAFESTSETZ::VIEWAS(DataView view) {
    // A save's warning is a box, whose loop may serve a call that closes the window.
    const QPointer<WDTAFESTSETZ> self(this);
    if (!saveCurrentRow() || !self) return *this;  // the refused entry stays in the form to be mended
    ViewAs(view);
    if (view == DataView::Browse) NotifyBrowser(platform::gui::NOTIFYFILECHANGE);
    return *this;
}

bool WDTAFESTSETZ::QUERYCLOSE() {
    if (!saveCurrentRow()) return false;
    // The row was saved above: the locks are ours to let go.
    (void)Server().Unlock(0);
    locked_ = 0;
    return true;
}

WDTAFESTSETZ& WDTAFESTSETZ::DDEOBJZEIG() {
    MyServer& table = Server();
    if (!HasObjectIds()) return *this;
    const QString id = table.FieldGetTrim("OBJ_ID").trimmed();
    const LispCall call = LispCall(QStringLiteral("C:OBZEIG")).string(id);
    const auto text = call.text();
    if (!text.ok() || !sink_) {
        // The program's link logs and drops a refused expression.
        acadLink().sendLisp(call);
        return *this;
    }
    sink_(*text);
    return *this;
}

void WDTAFESTSETZ::addRowLeavingThisOne(bool copy) {
    // A new row leaves this one as a move does: a changed code is claimed first (refused, the
    // window stays on its row), and other typing in the form goes by the save question.
    const QPointer<WDTAFESTSETZ> self(this);
    if (!MayLeaveRecord() || !self) return;
    // The question saved the row this one leaves; a close after the new row has its own.
    savedByQuestion_ = false;
    addRow(copy);
}

void WDTAFESTSETZ::addRow(bool copy) {
    MyServer& table = Server();
    if (!table.Used()) return;
    // A copy takes the row as it is stored.
    const std::uint32_t source = table.RecNo();
    if (copy && (table.EoF() || table.Deleted())) {
        platform::gui::WarningBox(this, kNewCaption,
                                  QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich kopieren kann."));
        return;
    }
    const QPointer<WDTAFESTSETZ> self(this);
    const QString code = askCode(this, table, [&self] { return !self.isNull(); });
    if (!self || code.isEmpty()) return;
    std::vector<platform::xbase::Value> values;
    if (copy) {
        if (!table.GoTo(source) || table.EoF() || table.Deleted()) {
            platform::gui::WarningBox(
                this, kNewCaption, QStringLiteral("Die Festsetzung wurde inzwischen gelöscht; ich kopiere sie nicht."));
            return;
        }
        for (int n = 1; n <= table.FCount(); ++n) values.push_back(table.FieldGet(n));
    }
    const QString stored = dbObjVerw::StoredCode(code);
    QStringList refused;
    const auto store = [&]() -> platform::Status {
        if (!table.Append() || !table.FieldPut(catalogue::kCodeNr, stored))
            return platform::Status::failure(table.ErrorText());
        for (int n = 1; n <= int(values.size()); ++n)
            if (table.FieldName(n).compare(catalogue::kCodeNr, Qt::CaseInsensitive) != 0 &&
                !table.FieldPut(n, values[std::size_t(n - 1)]))
                refused << table.ErrorText();
        return table.Commit() ? platform::Status() : platform::Status::failure(table.ErrorText());
    };
    table.SuspendNotification();
    // The claim takes the table's lock and lets every lock go afterwards, the row lock of the
    // last save with them.
    const platform::Status claimed = platform::mvserver::claimName(
        table, dbObjVerw::CodeRule(), stored, {}, store, dbObjVerw::CodeClaimTexts(code), nullptr, kCodeLockWait);
    locked_ = 0;
    const std::uint32_t added = table.RecNo();
    table.ResetNotification();
    if (!claimed.ok()) {
        (void)table.GoTo(source);
        NotifyBrowser(platform::gui::NOTIFYFILECHANGE);
        (void)table.GoTo(source);
        RefreshControls();
        platform::gui::WarningBox(
            this, kNewCaption,
            QStringLiteral("Ich kann keine neue Festsetzung anlegen!\n(") + claimed.message() + u')');
        return;
    }
    NotifyBrowser(platform::gui::NOTIFYFILECHANGE);
    (void)table.GoTo(added);
    RefreshControls();
    if (!refused.isEmpty()) platform::gui::reportRefusedPut(this, kNewCaption, refused.join(u'\n'));
}

bool WDTAFESTSETZ::OwnMember(const QString& upperName) {
    if (upperName == QLatin1String("VIEWTABLE"))
        VIEWAS(DataView::Browse);
    else if (upperName == QLatin1String("VIEWFORM"))
        VIEWAS(DataView::Form);
    else if (upperName == QLatin1String("DDEOBJZEIG"))
        DDEOBJZEIG();
    else if (upperName == QLatin1String("SAVERECORD"))
        // The save every data window has saves this window's row as its own saves do.
        (void)saveCurrentRow();
    else if (upperName == QLatin1String("DS_NEU") || upperName == QLatin1String("DS_COPY"))
        addRowLeavingThisOne(upperName == QLatin1String("DS_COPY"));
    else {
        const bool handled = KVDATAWINDOW::OwnMember(upperName);
        // A move's save question saved the row it left; a close after it has its own.
        savedByQuestion_ = false;
        return handled;
    }
    return true;
}

// A changed code is claimed as every save claims it, and a refused one keeps the window on its
// row, the typing in the form.
bool WDTAFESTSETZ::saveForm() {
    savedByQuestion_ = saveCurrentRow();
    return savedByQuestion_;
}

void WDTAFESTSETZ::Closing() {
    if (!closed_) {
        closed_ = true;
        if (savedByQuestion_) {
            // The save question of this close saved the row (or said why not): once is enough.
            (void)Server().Unlock(0);
            locked_ = 0;
        } else {
            // A row that cannot be saved says so in its own box; the window closes all the same.
            (void)QUERYCLOSE();
        }
    }
    KVDATAWINDOW::Closing();
}

void openDesignationTable(MYSHELLWINDOW& shell) {
    // The data directory was made current at the start; a failure shows when the table does not open.
    if (!gcDBKPath.isEmpty()) (void)platform::fs::setCurrentDirectory(gcDBKPath);
    auto* w = new WDTAFESTSETZ(shell);
    w->VIEWAS(DataView::Browse);
    shell.AddChild(w)->show();
    w->show();
}

}  // namespace marovelion
