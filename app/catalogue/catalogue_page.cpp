/*
 * Moves values between the controls of the catalogue window's pages and the bound record buffer,
 * and keeps the registry and tab table from which pages are built. Line edits, check boxes and
 * combo boxes write at once through WriteField, while memos are noted in pending_ and written
 * later by WritePendingEdits. Record changes arrive through Notify, Link or NOTIFY, and loading_
 * is set while controls are filled so that filled text is not noted as typing. A refused value
 * ends in RefusedPut, which shows the reason and refills the page from the record.
 * ConnectFieldEdits has to run once on the finished page before edits reach the record.
 */
#include "app/catalogue/catalogue_page.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/db_obj_verw.h"
#include "platform/gui/data_window.h"
#include "platform/gui/kept_sender.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/field_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <map>

namespace marovelion {

namespace {

// The map is a function-local static, so it is constructed on the first call. Registration objects
// at namespace scope in other source files may run before this file's own statics, and a plain
// global could then be used too early. Keys are trimmed and upper-cased by the functions that use
// it.
std::map<QString, CataloguePageFactory>& factories() {
    static std::map<QString, CataloguePageFactory> registered;
    return registered;
}

}  // namespace

CataloguePage::CataloguePage(CataloguePageHost& host, QWidget* parent, const QString& resourceName)
    : MySubDataWindow(parent, resourceName), host_(host) {}

void CataloguePage::NOTIFY(int code) {
    switch (code) {
    case kShowRecord:
        // Reset first, so that an unbound page reports success instead of the failure of an
        // earlier record.
        loaded_ = platform::Status();
        if (BoundTable()) {
            // Loading comes before ControlCheck, which decides from the values the page's controls
            // hold.
            loaded_ = LoadFromRecord();
            ControlCheck();
        }
        break;
    case kCheckControls:
    case kDependencyChanged: ControlCheck(); break;
    default: baseNotify(code); break;
    }
}

bool isRecordChange(int code) {
    switch (code) {
    case platform::gui::NOTIFYCOMPLETION:
    case platform::gui::NOTIFYRECORDCHANGE:
    case platform::gui::NOTIFYGOBOTTOM:
    case platform::gui::NOTIFYGOTOP:
    case platform::gui::NOTIFYDELETE:
    case platform::gui::NOTIFYAPPEND:
    case platform::gui::NOTIFYFILECHANGE: return true;
    default: return false;
    }
}

// The order matters: the pending memos have to be read before the base class refills the controls,
// since refilling replaces the typed text. loading_ covers the refill because a memo's textChanged
// signal also fires for text set by the program.
void CataloguePage::Notify(int code) {
    // What was typed for the record still current goes into it before the controls are
    // filled again; typing meant for a record that is no longer current is dropped.
    if (isRecordChange(code)) WritePendingEdits();
    loading_ = true;
    MySubDataWindow::Notify(code);
    loading_ = false;
    // An edit that has the focus is left alone, otherwise the caret would jump to the start while
    // the user types.
    for (QLineEdit* edit : Surface()->findChildren<QLineEdit*>())
        if (!edit->hasFocus() && edit->cursorPosition() != 0) edit->setCursorPosition(0);
}

// Pending memos are written while the old source is still bound. What remains afterwards, such as
// a refused memo, is dropped, because its record number means nothing in another source.
void CataloguePage::Link(platform::gui::DataServer* source) {
    if (source == Server()) return;
    WritePendingEdits();
    pending_.clear();
    loading_ = true;
    Use(source);
    loading_ = false;
}

namespace {

// A memo's text as the edit and the record both hold it: line breaks in one form.
QString lines(QString text) {
    // The pair has to be replaced before the single carriage return: "a\r\nb" becomes "a\nb",
    // whereas the other order would give "a\n\nb" and make equal texts look different.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

}  // namespace

// Runs on every textChanged of a field-named memo and keeps at most one entry per memo in
// pending_. Nothing is written here; the entry only remembers which record the typing belongs to.
void CataloguePage::noteMemoEdit(QPlainTextEdit* memo) {
    platform::gui::DataServer* server = Server();
    if (loading_ || !server || ReadOnly()) return;
    const auto entry =
        std::find_if(pending_.begin(), pending_.end(), [memo](const PendingMemo& p) { return p.memo == memo; });
    // The window's binding fills the page's controls too: a text that is the record's own is
    // no typing (and typing undone leaves nothing to write).
    const int pos = server->FieldPos(memo->objectName());
    if (pos == 0 || lines(memo->toPlainText()) == lines(server->FieldGet(pos).toString())) {
        if (entry != pending_.end()) pending_.erase(entry);
        return;
    }
    // New typing clears the refusal mark, so that the next WritePendingEdits(false) tries this
    // memo again.
    if (entry != pending_.end()) {
        entry->recno = server->RecNo();
        entry->refused = false;
    } else {
        pending_.push_back({memo, server->RecNo()});
    }
}

// Works on a local copy of the list, so notes added while a write runs land in pending_ and are
// merged at the end. The answer is true as soon as a write was attempted, even if it was refused.
bool CataloguePage::WritePendingEdits(bool retryRefused) {
    std::vector<PendingMemo> pending;
    pending.swap(pending_);  // a write notifies; nothing is written twice
    bool wrote = false;
    // WriteField can open a modal box, and the page may be deleted before it returns. After each
    // write this pointer is tested before any member is touched.
    const QPointer<CataloguePage> alive(this);
    std::vector<PendingMemo> refused;
    for (const PendingMemo& p : pending) {
        platform::gui::DataServer* server = Server();
        // Typing is dropped if its memo is gone, the page is unbound or another record is current.
        // A text typed for record 7 is not written once RecNo() answers 8.
        if (!p.memo || !server || server->RecNo() != p.recno) continue;
        if (p.refused && !retryRefused) {
            refused.push_back(p);
            continue;
        }
        const bool put = WriteField(p.memo);
        wrote = true;
        // The refusal's box may have closed the window with its pages.
        if (!alive) return wrote;
        // Server and memo are looked up again because the box's event loop may have changed
        // either. The refusal is kept only if the memo still differs from the record; if they
        // agree, nothing is left to write.
        server = Server();
        const int pos = server && p.memo ? server->FieldPos(p.memo->objectName()) : 0;
        if (!put && pos != 0 && lines(p.memo->toPlainText()) != lines(server->FieldGet(pos).toString()))
            refused.push_back({p.memo, p.recno, true});
    }
    // Typing noted meanwhile (inside the box) is newer than a refusal of the same memo.
    for (const PendingMemo& r : refused)
        if (std::none_of(pending_.begin(), pending_.end(), [&r](const PendingMemo& p) { return p.memo == r.memo; }))
            pending_.push_back(r);
    return wrote;
}

// Watches the controls on which ConnectFieldEdits installed it. The event is then passed on to the
// base class, so the control still handles its own loss of focus.
bool CataloguePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && qobject_cast<QPlainTextEdit*>(watched)) WritePendingEdits(false);
    // A number or date left unfinished when the typing ends is read as it stands: refused aloud.
    if (event->type() == QEvent::FocusOut && !loading_) {
        // WriteField lets unfinished text wait only while the control has the focus, so this call
        // really tries to store it. Finished text was already written key by key and needs no
        // second write.
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && unfinished(edit->objectName(), edit->text()))
            WriteField(edit);
        if (auto* combo = qobject_cast<QComboBox*>(watched);
            combo && combo->isEditable() && unfinished(combo->objectName(), combo->currentText()))
            WriteField(combo);
    }
    return MySubDataWindow::eventFilter(watched, event);
}

// Being bound and having an open table are separate conditions, and callers get a table only when
// both hold. The result has to be tested for null at each use.
dbObjVerw* CataloguePage::BoundTable() const {
    if (!IsBound()) return nullptr;
    dbObjVerw& table = host_.Table();
    return table.Used() ? &table : nullptr;
}

bool CataloguePage::unfinished(const QString& field, const QString& text) const {
    // A number kept in a character field is asked for first, since the record structure would
    // describe it as plain text. A name known to neither lookup is never unfinished.
    if (const auto number = catalogue::numberFieldOfText(field)) return platform::xbase::textUnderway(*number, text);
    const catalogue::RecordField* f = catalogue::recordField(field);
    return f && platform::xbase::textUnderway({f->name, f->type, f->length, f->decimals}, text);
}

// Callers must have checked that a server is bound and that pos is not 0.
bool CataloguePage::putText(int pos, const QString& field, const QString& text) {
    // A number kept in a character field is read as one, so that what the CAD program reads
    // back is the number typed ("2,5" is no 2), and a text that is none is refused here.
    const platform::Result<QString> stored = catalogue::textAsStored(field, text);
    if (!stored) {
        refusal_ = stored.message();
        return false;
    }
    // Emptied before the put, so that refusalOfPut takes the server's error text if the server is
    // the one to refuse.
    refusal_.clear();
    return Server()->FieldPut(pos, stored.value());
}

QString CataloguePage::refusalOfPut() const { return refusal_.isEmpty() ? Server()->ErrorText() : refusal_; }

// False without a box means that nothing could be written: no server, no control, a read-only page
// or no such field. True does not prove a write, since unfinished text in a focused control also
// answers true and leaves the record as it was.
bool CataloguePage::WriteField(QWidget* control) {
    platform::gui::DataServer* server = Server();
    if (!server || !control || ReadOnly()) return false;
    const int pos = server->FieldPos(control->objectName());
    if (pos == 0) return false;
    bool put = true;
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        // A number or date on its way ("-", "2,", "31.1") waits for the next key; the record
        // keeps its value meanwhile.
        if (e->hasFocus() && unfinished(e->objectName(), e->text())) return true;
        put = putText(pos, e->objectName(), e->text());
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(control))
        put = server->FieldPut(pos, t->toPlainText());
    else if (auto* c = qobject_cast<QCheckBox*>(control)) {
        // A character field gets the text "1" or "0", any other field a boolean.
        const catalogue::RecordField* f = catalogue::recordField(control->objectName());
        if (f && f->type == 'C')
            put = server->FieldPut(pos, c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else
            put = server->FieldPut(pos, c->isChecked());
    } else if (auto* b = qobject_cast<QComboBox*>(control)) {
        if (b->isEditable() && b->hasFocus() && unfinished(b->objectName(), b->currentText())) return true;
        put = putText(pos, b->objectName(), b->currentText());
    }
    if (!put) RefusedPut(RefusalAsShown(refusalOfPut(), control->objectName(), control));
    return put;
}

// Unlike WriteField it does not wait for unfinished text. A handler that calls it on each key has
// to ask unfinished() first.
bool CataloguePage::PutFormValue(const QString& field, const QString& value) {
    platform::gui::DataServer* server = Server();
    if (!server || ReadOnly()) return false;
    const int pos = server->FieldPos(field);
    if (pos == 0) return false;
    if (putText(pos, field, value)) return true;
    RefusedPut(RefusalAsShown(refusalOfPut(), field));
    return false;
}

bool CataloguePage::TakeValue(QLineEdit* edit, const QString& field, const QString& value) {
    // Checked before the edit is touched: setText would cut the value to the edit's maximum
    // length, and the shortened text would then pass as valid.
    if (const platform::Status fits = FieldFits(field, value, edit); !fits.ok()) {
        RefusedPut(fits.message());
        return false;
    }
    // setText emits no textEdited, so the handler connected in ConnectFieldEdits does not run and
    // the table is written explicitly below.
    if (edit) edit->setText(value);
    dbObjVerw* table = BoundTable();
    if (!table || table->FieldPos(field) == 0 || table->FieldPut(field, value)) return true;
    RefusedPut(RefusalAsShown(table->ErrorText(), field, edit));
    return false;
}

// Does nothing for a field the record structure does not know. For a combo box the limit goes to
// its inner line edit, where the typing happens.
void CataloguePage::BindEditToField(QWidget* control, const QString& field) {
    const catalogue::RecordField* f = catalogue::recordField(field);
    if (!f) return;
    QWidget* edit = control;
    if (auto* combo = qobject_cast<QComboBox*>(control)) edit = combo->lineEdit();
    platform::gui::bindEditLength(edit, platform::xbase::editLength({f->name, f->type, f->length, f->decimals}),
                                  f->name);
}

void CataloguePage::RefusedPut(const QString& reason) {
    // The box runs its own event loop, in which the page can be deleted or unbound. Both are
    // tested before the controls are refilled.
    const QPointer<CataloguePage> alive(this);
    QWidget* owner = Host().HostWindow();
    platform::gui::reportRefusedPut(owner ? owner : this, QStringLiteral("Objektverwaltung"), reason);
    // The box's loop serves other calls: the page shows again what the record holds, with
    // the refused entry gone; a memo keeps its typing to be mended.
    if (!alive || !Server()) return;
    // LoadFromRecord below may fill memos, and their textChanged would otherwise be noted as
    // typing.
    loading_ = true;
    for (QWidget* w : Surface()->findChildren<QWidget*>()) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        auto* combo = qobject_cast<QComboBox*>(w);
        if (combo && !combo->isEditable()) combo = nullptr;
        // Memos match neither cast and so keep their text. Unnamed widgets, among them the inner
        // edits of combo boxes that carry no name, are passed over.
        if ((!edit && !combo) || w->objectName().isEmpty()) continue;
        const int pos = Server()->FieldPos(w->objectName());
        if (pos == 0) continue;
        // What the binding shows of the stored value; a number edit left with an equal value
        // in its own form ("2,5" for 2.5) keeps it.
        const QVariant value = Server()->FieldGet(pos);
        const QString stored = platform::gui::boundText(value);
        const QString shown = edit ? edit->text() : combo->currentText();
        if (shown == stored) continue;
        // Compared as numbers, not as text: "2,5" is read as 2.5 and equals a stored 2.5, so the
        // user's spelling stays. A text that cannot be read, or a field without a description,
        // falls through and is replaced.
        if (value.typeId() == QMetaType::Double) {
            const catalogue::RecordField* f = catalogue::recordField(w->objectName());
            const auto typed = f ? platform::xbase::fieldValueOfText({f->name, f->type, f->length, f->decimals}, shown)
                                 : platform::Result<platform::xbase::Value>(platform::Status::failure(QString()));
            if (typed && typed->numberValue() == value.toDouble()) continue;
        }
        if (edit)
            edit->setText(stored);
        else
            combo->setCurrentText(stored);
    }
    // The loop above reaches only controls named like a field; the others are refilled by the
    // page's own load.
    if (BoundTable()) loaded_ = LoadFromRecord();
    loading_ = false;
    ControlCheck();
}

// A second run would connect each signal again and write every edit twice. Field names are
// compared without regard to case.
void CataloguePage::ConnectFieldEdits() {
    const QStringList fields = [] {
        QStringList names;
        for (const auto& f : dbObjVerw::RecordStructure()) names << f.name;
        return names;
    }();
    for (QWidget* w : Surface()->findChildren<QWidget*>()) {
        if (!fields.contains(w->objectName(), Qt::CaseInsensitive)) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // textEdited fires for typing only, not for setText, so filling the edit from the
            // record does not write back.
            connect(e, &QLineEdit::textEdited, this, [this, e] { WriteField(e); });
            e->installEventFilter(this);
        } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
            // A plain text edit has no signal for typing alone, so noteMemoEdit has to tell typing
            // from filling.
            connect(t, &QPlainTextEdit::textChanged, this, [this, t] { noteMemoEdit(t); });
            t->installEventFilter(this);
        } else if (auto* c = qobject_cast<QCheckBox*>(w))
            connect(c, &QCheckBox::clicked, this, [this, c] { WriteField(c); });
        else if (auto* b = qobject_cast<QComboBox*>(w)) {
            connect(b, &QComboBox::activated, this, [this, b] {
                const platform::gui::KeptSender keep(b);
                WriteField(b);
            });
            // What is typed into an editable combo box goes into its field as an edit's does.
            if (QLineEdit* typed = b->lineEdit()) {
                connect(typed, &QLineEdit::textEdited, this, [this, b] {
                    const platform::gui::KeptSender keep(b);
                    WriteField(b);
                });
                // The inner line edit passes its focus to the combo box, so the FocusOut that ends
                // the typing arrives at the combo box.
                b->installEventFilter(this);
            }
        }
    }
}

PlaceholderPage::PlaceholderPage(CataloguePageHost& host, QWidget* parent, const QString& symbol,
                                 const QString& caption)
    : CataloguePage(host, parent, QStringLiteral("PlaceholderPage")), symbol_(symbol.toUpper()) {
    // The upper-cased symbol gives each tab's placeholder its own object name, for example
    // "PlaceholderPage_RS" for "rs".
    setObjectName(QStringLiteral("PlaceholderPage_") + symbol_);
    setLayoutSize(300, 160);
    place(new QLabel(QStringLiteral("Platzhalter: Die Seite \"%1\" ist noch nicht gebaut.").arg(caption), Surface()),
          100, QStringLiteral("FTPLATZHALTER"), 8, 8, 284, 12);
}

// Registering is a side effect of construction. The previous factory is discarded, so the last
// registration for a symbol wins.
CataloguePageRegistration::CataloguePageRegistration(const QString& symbol, CataloguePageFactory factory) {
    setCataloguePageFactory(symbol, std::move(factory));
}

// Looks up with find, since operator[] would add an empty entry for an unknown symbol. The factory
// is returned as a copy and stays usable after its registration is replaced.
CataloguePageFactory cataloguePageFactory(const QString& symbol) {
    const auto it = factories().find(symbol.trimmed().toUpper());
    return it == factories().end() ? CataloguePageFactory() : it->second;
}

CataloguePageFactory setCataloguePageFactory(const QString& symbol, CataloguePageFactory factory) {
    const QString key = symbol.trimmed().toUpper();
    // Fetched before the change, so that a caller can restore it by passing it back. If nothing
    // was registered, the previous factory is empty, and passing that back erases the entry again.
    CataloguePageFactory previous = cataloguePageFactory(key);
    if (factory)
        factories()[key] = std::move(factory);
    else
        factories().erase(key);
    return previous;
}

// The order of the rows is the order of the tabs, and CataloguePagePosition relies on it:
// DARSTELL_LIN is row 3, SBL row 4 and RS row 6. Moving or inserting a row means adjusting those
// constants. Symbols have to be upper case, because catalogueTabPosition converts only the text it
// is given.
const std::vector<CatalogueTab>& catalogueTabs() {
    static const std::vector<CatalogueTab> tabs = {
        {"ART", "wdtaObjVerwArt", "Topologie", "Festsetzungsart"},
        {"DARSTELLUNG", "wdtaObjVerwDarstellung", "flächenhaft", "flächenhafte Festsetzungen parametrisieren"},
        {"DARSTELL_LIN", "wdtaObjVerwDarstellungLin", "linear", "lineare Festsetzungen parametrisieren"},
        {"SBL", "wdtaObjVerwSymbole", "Symbol",
         "Symbol für flächenhafte Festsetzungen mit Symbol und punktförmige Festsetzungen auswählen"},
        {"SCHRAFFUR", "wdtaObjVerwSchraff", "Schraffur", "Schraffuren für flächenhafte Festsetzungen einstellen"},
        {"RS", "wdtaObjVerwRS", "Randsignaturen", "Randsignaturen parametrisieren"},
        {"VP", "wdtaObjVerwVP", "versetzte Polylinien", "versetzte Polyliniene parametrisieren"},
        {"BS", "wdtaObjVerwDarstellungBS", "breite/schmale Darst.",
         "Parameter für breite und schmale Darstellung einstellen"},
        {"RSPOLY", "wdtaObjVerwDarstRSPoly", "Randsign. mit Polylinie",
         "Randsignaturen mit Polylinienabschnitten parametrisieren"},
        {"LAYER", "wdtaObjVerwLayer", "Layer", "Layereinstellungen (Farben, Linientypen,...)"},
        {"INFO", "wdtaObjVerwInfo", "Legende/Bilanz", "Rechtsgrundlagen und Informationen zur Festsetzung eingeben"},
    };
    return tabs;
}

int catalogueTabPosition(const QString& symbol) {
    const QString key = symbol.trimmed().toUpper();
    const auto& tabs = catalogueTabs();
    // Positions count from 1, which leaves 0 free for "not found": " rs " becomes "RS", matches
    // index 5 and answers 6.
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (key == QLatin1String(tabs[i].symbol)) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace marovelion
