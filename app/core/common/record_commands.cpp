#include "app/core/common/record_commands.h"

#include "platform/gui/modal_seam.h"

#include <QPointer>

namespace marovelion {

using platform::gui::DataServer;
using platform::gui::DataView;
using platform::gui::DataWindow;

namespace {

// The box's text with the table's reason beneath it, when it gave one.
QString withReason(const QString& text, const QString& why) {
    return why.isEmpty() ? text : text + QStringLiteral("\n(") + why + u')';
}

// A refused lock's box runs a nested loop that serves other calls: the window, and with it its
// table, may be closed by the time the box is answered. False when the window is gone.
bool commitUnderLock(DataWindow& window) {
    DataServer* table = window.Server();
    if (!table) return true;
    const QPointer<DataWindow> alive(&window);
    if (table->RLock()) {
        // A refused entry keeps the record as it was and the typing in the window, and the
        // view stays where the user can mend it.
        if (const platform::Status written = window.WriteControls(); !written.ok()) {
            table->Unlock();
            platform::gui::reportRefusedPut(&window, QStringLiteral("Änderungen speichern"), written.message(),
                                            window.RefusedControl());
            return false;
        }
        if (!table->Commit()) {
            const QString why = table->ErrorText();
            table->Unlock();
            platform::gui::WarningBox(&window, QStringLiteral("Änderungen speichern"),
                                      withReason(QStringLiteral("Die Daten konnten nicht gespeichert werden!"), why));
            return false;
        }
        table->Unlock();
        return true;
    }
    platform::gui::WarningBox(&window, QStringLiteral("Änderungen speichern"),
                              QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
    if (!alive) return false;
    if (DataServer* now = alive->Server()) now->Unlock();
    return true;
}

const bool installed = (InstallRecordCommands(), true);

}  // namespace

void VIEWAS(DataWindow& window, DataView view) {
    if (commitUnderLock(window)) window.ViewAs(view);
}

void VIEWTABLE(DataWindow& window) { VIEWAS(window, DataView::Browse); }
void VIEWFORM(DataWindow& window) { VIEWAS(window, DataView::Form); }

void SAVERECORD(DataWindow& window) {
    if (!window.Server() || !commitUnderLock(window)) return;
    if (DataServer* table = window.Server()) table->SaveRecord();
}

namespace {

// The window's save question before the record is left; its box's loop may close the window.
// False when the window stays where it is or is gone.
bool leaveRecord(DataWindow& window) {
    const QPointer<DataWindow> alive(&window);
    return window.MayLeaveRecord() && alive;
}

}  // namespace

void DS_NEU(DataWindow& window) {
    if (!window.Server() || !leaveRecord(window)) return;
    DataServer* table = window.Server();
    if (table && !table->Append())
        platform::gui::WarningBox(
            &window, QStringLiteral("Neuer Datensatz"),
            withReason(QStringLiteral("Der Datensatz konnte nicht angelegt werden!"), table->ErrorText()));
}

void DS_DELETE(DataWindow& window) {
    DataServer* table = window.Server();
    if (!table) return;
    // The record the user is asked about; the question's loop serves other calls, which may
    // close the window or move its table.
    const int chosen = table->RecNo();
    const QPointer<DataWindow> alive(&window);
    const int answer =
        platform::gui::QuestionBox(&window, QStringLiteral("Datensatz löschen"),
                                   QStringLiteral("Sind Sie sicher, daß Sie den markierten Datensatz löschen wollen?"));
    if (answer != platform::gui::IDYES || !alive) return;
    table = alive->Server();
    if (!table || (table->RecNo() != chosen && !table->GoTo(chosen))) return;
    // A record another workstation holds stays: the user hears that it does.
    if (!table->Delete())
        platform::gui::WarningBox(
            alive, QStringLiteral("Datensatz löschen"),
            withReason(QStringLiteral("Der Datensatz konnte nicht gelöscht werden!"), table->ErrorText()));
}

void DS_COPY(DataWindow& window) {
    if (!window.Server() || !leaveRecord(window)) return;
    DataServer* table = window.Server();
    if (!table) return;
    QVariantList values;
    for (int i = 1; i <= table->FCount(); ++i) values << table->FieldGet(i);
    table->SuspendNotification();
    if (!table->Append()) {
        // Without a new record the values would only be written back into the current one.
        table->ResetNotification();
        platform::gui::WarningBox(&window, QStringLiteral("Datensatz kopieren"),
                                  QStringLiteral("Der Datensatz konnte nicht kopiert werden!"));
        return;
    }
    // The copy's values come from a record of the same table, which held them: a refusal
    // (another program changed the structure) leaves the copy's field blank and says so.
    QStringList refused;
    for (int i = 1; i <= values.size(); ++i)
        if (!table->FieldPut(i, values.at(i - 1))) refused << table->ErrorText();
    table->Notify(platform::gui::NOTIFYCOMPLETION);
    const int copy = table->RecNo();
    window.NotifyBrowser(platform::gui::NOTIFYFILECHANGE);
    table->GoTo(copy);
    table->ResetNotification();
    window.RefreshControls();
    if (!refused.isEmpty())
        platform::gui::reportRefusedPut(&window, QStringLiteral("Datensatz kopieren"), refused.join(u'\n'));
}

void InstallRecordCommands() {
    (void)installed;
    DataWindow::AddMember(QStringLiteral("VIEWTABLE"), [](DataWindow& w) { VIEWTABLE(w); });
    DataWindow::AddMember(QStringLiteral("VIEWFORM"), [](DataWindow& w) { VIEWFORM(w); });
    DataWindow::AddMember(QStringLiteral("SAVERECORD"), [](DataWindow& w) { SAVERECORD(w); });
    DataWindow::AddMember(QStringLiteral("DS_NEU"), [](DataWindow& w) { DS_NEU(w); });
    DataWindow::AddMember(QStringLiteral("DS_DELETE"), [](DataWindow& w) { DS_DELETE(w); });
    DataWindow::AddMember(QStringLiteral("DS_COPY"), [](DataWindow& w) { DS_COPY(w); });
}

}  // namespace marovelion
