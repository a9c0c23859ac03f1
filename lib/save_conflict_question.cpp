/*
 * Repeats a save until it goes through, fails for a reason other than a conflict, or is cancelled.
 * Each round asks about the conflicts the table reports, records the answers in the table and
 * saves again; that save may meet new conflicts and start another round.
 */
#include "lib/save_conflict_question.h"

#include "platform/gui/modal_seam.h"
#include "platform/mvserver/db_buffered_server.h"
#include "platform/xbase/functions.h"

#include <QPointer>
#include <QWidget>

namespace {

QString shown(const platform::xbase::Value& value) {
    QString text = value.isText() ? value.textValue() : value.toDisplayText();
    // Drops the padding of fixed-width fields from the text in the box.
    text = platform::xbase::Trim(text);
    return text;
}

}  // namespace

SaveAsked saveAsking(QWidget* owner, const QString& caption, dbBufferedServer& table,
                     const std::function<bool()>& save) {
    const QPointer<QWidget> guard(owner);
    bool keptStored = false;
    for (;;) {
        if (save()) return {true, false, keptStored};
        const std::vector<FieldConflict> conflicts = table.Conflicts();
        if (conflicts.empty()) return {};
        // Nobody waits for this workstation's answer: the record is locked again by the next save.
        (void)table.Unlock(table.RecNo());
        // Runs over a copy, so ResolveConflict() may change the table's own list meanwhile.
        for (const FieldConflict& c : conflicts) {
            const int answer = platform::gui::ModalSeam::instance().messageBox(
                owner, caption,
                QStringLiteral("Das Feld %1 wurde inzwischen an einem anderen Arbeitsplatz geändert.\n\n"
                               "Dort gespeichert:\n%2\n\nIhre Eingabe:\n%3\n\n"
                               "Soll ich den gespeicherten Wert mit Ihrer Eingabe überschreiben?")
                    .arg(c.field, shown(c.stored), shown(c.own)),
                platform::gui::MB_YESNOCANCEL | platform::gui::MB_ICONQUESTION);
            // Checked before the answer is used. A null owner makes the guard null from the start,
            // hence the test of `owner`.
            if (owner && !guard) return {false, true};  // the window went while the box was open
            if (answer == platform::gui::IDCANCEL) return {false, true};
            if (!table.ResolveConflict(c.field, answer == platform::gui::IDYES)) return {};
            // Once set it stays: "Nein" for one field and "Ja" for the next still gives true.
            keptStored = keptStored || answer != platform::gui::IDYES;
        }
    }
}
