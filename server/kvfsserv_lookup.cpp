// The members of KVFSSERV over the designation table: open it, seek, read fields, list codes,
// the popup members, the message box and the table box.
#include "server/kvfsserv.h"

#include "app/catalogue/catalogue.h"
#include "app/catalogue/db_obj_verw.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/seek_key.h"
#include "server/designation_popup.h"
#include "server/wdlg_symbol_library.h"

#include <QWidget>

namespace marovelion {

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;
namespace gui = platform::gui;

namespace {

// A text argument; a missing one counts as the empty text. False (with the layer's error in
// *failure) for any other type.
bool textArg(CallContext& c, int index, QString* out, Result<Variant>* failure) {
    // Nothing is treated like a missing argument, so a client may pass it for a text it does not
    // want to give.
    const Variant& v = c.arg(index);
    if (v.isMissing() || v.isNothing()) {
        out->clear();
        return true;
    }
    // Numbers and other types are not converted; on this path *out keeps its old value.
    if (!v.isText()) {
        *failure = c.argumentTypeError(index, QStringLiteral("Text"));
        return false;
    }
    *out = v.text();
    return true;
}

// The static lives inside the function, so it is constructed at the first use and a factory can be
// set from any unit without depending on the order of static initialisation. Until then it is
// empty, which SHOWPOPUP() checks.
KVFSSERV::PopupFactory& popupFactory() {
    static KVFSSERV::PopupFactory factory;
    return factory;
}

}  // namespace

// The factory is shared by the whole process; a later call replaces the earlier one.
void KVFSSERV::setPopupFactory(PopupFactory factory) { popupFactory() = std::move(factory); }

// Opens the table named by the current profile and makes it the one all clients share. Success
// shows in table_ alone: it is set at the end or stays null, and callers such as FIELDGET() test
// it afterwards.
void KVFSSERV::OPENSERVER() {
    const QString name = GetCurrentProfile();
    LOGGING(QStringLiteral("ActiveX-Anfrage: OpenServer ") + name);
    // The old table goes before anything is checked, so after a failure no table is open, rather
    // than the one of an earlier profile.
    table_.reset();
    QString file = name;
    // The extension is compared without regard to case: "ABC" becomes "ABC.DBF", while "abc.dbf"
    // stays as it is.
    if (file.right(4).toUpper() != QLatin1String(".DBF")) file += QStringLiteral(".DBF");
    // An empty name is tested on its own, since file is then already ".DBF" and no longer empty.
    if (name.isEmpty() || !platform::fs::isFile(fileDir() + file)) {
        gui::ModalSeam::instance().messageBox(
            nullptr, QStringLiteral("Systeminitialisierung"),
            QStringLiteral("Ich musste einige Programmeinstellungen verändern.\r\n"
                           "Diese Änderungen werden erst nach einem erneuten Start von Korvalin wirksam!\r\n"
                           "Bitte beenden Sie Korvalin und starten Sie das Programm erneut.\r\n(") +
                file + u')',
            gui::MB_OK | gui::MB_ICONWARNING);
    } else {
        // The catalogue's table class builds the tags its index lacks as it opens.
        auto table = std::make_unique<dbObjVerw>(fileDir() + file.left(file.size() - 4), true, false);
        // A table that did not open is dropped at the end of this block and table_ stays null.
        if (table->Used()) {
            // SEEK() sets no order itself and relies on this one.
            table->SetOrder(QStringLiteral("CODE_NR"));
            table_ = std::move(table);
        }
        // Comes after table_ is settled, and also when the opening failed, so that an existing
        // popup is initialised again in both cases.
        REFRESHOBJLIST();
    }
    LOGGING(QStringLiteral("ActiveX-Anfrage: OpenServer ") + name + QStringLiteral(" Ergebnis: ") +
            (table_ ? QStringLiteral("Erfolg") : QStringLiteral("Fehler")));
}

// Answers a field of the current record, so a seek normally comes first. An unknown field and a
// blank one both give an empty text; ERRORMESSAGE tells them apart.
QString KVFSSERV::FIELDGET(const QString& field) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: Fieldget ") + field);
    // Opens the table on demand, which SEEK() and SEEKALTCODE() do not do. The opening can fail,
    // hence the second test below.
    if (!table_) OPENSERVER();
    QString result;
    if (!table_) {
        lastMessage_ = QStringLiteral("Kein Server offen");
    } else if (table_->FieldPos(field) > 0) {
        const platform::xbase::Value value = table_->FieldGet(field);
        result = table_->FieldGetTrim(field).trimmed();
        // Clients get numbers with a decimal point: "12,5" becomes "12.5". Commas in text fields
        // are kept.
        if (value.isNumber()) result.replace(u',', u'.');
        lastMessage_ = QStringLiteral("fieldget successful");
    } else {
        lastMessage_ = QStringLiteral("Feld nicht vorhanden");
    }
    LOGGING(QStringLiteral("ActiveX-Anfrage: Fieldget ") + field + QStringLiteral(" Ergebnis: ") + result);
    return result;
}

// "0" stands for an empty key, a missing table and a code not found. The last message separates
// the first two; after a plain miss it is empty.
QString KVFSSERV::SEEK(const QString& cKey) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: Seek ") + cKey);
    const QString key = platform::xbase::SeekKey(cKey.trimmed());
    QString result = QStringLiteral("0");
    if (key.isEmpty()) {
        lastMessage_ = QStringLiteral("Leerer Suchstring");
    } else {
        // A group's two digits find its first code: a prefix is meant here.
        if (table_ && table_->Seek(platform::xbase::Value(key))) result = QStringLiteral("1");
        // Cleared for a hit and a miss alike, so that no message of an earlier call remains.
        lastMessage_.clear();
        if (!table_) lastMessage_ = QStringLiteral("Kein Server offen");
    }
    LOGGING(QStringLiteral("ActiveX-Anfrage: Seek ") + key + QStringLiteral(" Ergebnis: ") + result);
    return result;
}

// Has three answers: "1" for a hit, "0" for an empty or unknown code, and an empty text when no
// table is open or the tag ALT_CODE cannot be set.
QString KVFSSERV::SEEKALTCODE(const QString& cCode) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: SeekAltCode ") + cCode);
    const QString code = platform::xbase::SeekKey(cCode.trimmed());
    QString result = QStringLiteral("0");
    if (code.isEmpty()) {
        lastMessage_ = QStringLiteral("Leerer Suchstring");
    } else if (!table_ || !table_->SetOrder(QStringLiteral("ALT_CODE"))) {
        result.clear();
        lastMessage_ = QStringLiteral("Index ALT_CODE konnte nicht gesetzt werden");
    } else {
        // One designation is meant: a code that only begins with the one sought is another.
        if (table_->SeekExact(platform::xbase::Value(code))) {
            result = QStringLiteral("1");
            lastMessage_.clear();
        } else {
            lastMessage_ = code + QStringLiteral(" nicht in DB gefunden");
        }
        // Put back after a hit and a miss alike: SEEK() uses whatever order is active and would
        // otherwise seek its codes in ALT_CODE.
        table_->SetOrder(QStringLiteral("CODE_NR"));
    }
    LOGGING(QStringLiteral("ActiveX-Anfrage: SeekAltCode ") + code + QStringLiteral(" Ergebnis: ") + result);
    return result;
}

// Collects the CODE_NR of the records whose field equals the value, without regard to case. The
// separator follows each code, the last one too: hits 0110 and 0210 give "0110#0210#". It neither
// logs nor changes the last message.
QString KVFSSERV::GETKEYS(const QString& field, const QString& cValue, const QString& cSep) {
    const QString separator = cSep.isEmpty() ? QStringLiteral("#") : cSep;
    const QString value = platform::xbase::Upper(cValue);
    // Leaves before the position is touched; the client sees the same empty text as for no hits.
    if (!table_ || field.isEmpty() || value.isEmpty() || table_->FieldPos(field) <= 0) return {};
    QString result;
    // The current record is shared by all clients, and the walk moves it. It is noted here and
    // restored below, so that a following FIELDGET reads the same record as before.
    const std::uint32_t recno = table_->RecNo();
    // The empty row behind the last record is noted separately, because it is reached again by
    // stepping past the end and not by a record number.
    const bool atEnd = table_->EoF();
    table_->GoTop();
    table_->TurboEin();
    for (RecordWalk walk(*table_); walk.more(); walk.next())
        if (platform::xbase::Upper(table_->FieldGetTrim(field).trimmed()) == value)
            result += table_->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed() + separator;
    if (atEnd)
        table_->GoBottom(), table_->Skip(1);
    else
        table_->GoTo(recno);
    // Closes what TurboEin() began, after the position has been restored.
    table_->TurboAus();
    return result;
}

// Without an open table the notification is dropped silently.
void KVFSSERV::NOTIFY(int code) {
    if (table_) table_->Notify(code);
}

// The default is filled in when the caption is read, so a client that sets an empty caption gets
// "Korvalin" again.
QString KVFSSERV::caption() {
    if (caption_.isEmpty()) caption_ = QStringLiteral("Korvalin");
    return caption_;
}

namespace {

// The boxes a client asks for while it waits: the server has no window of its own, so they
// come forward above the CAD program's window.
constexpr unsigned kInFront = gui::MB_TOPMOST | gui::MB_SETFOREGROUND;

}  // namespace

// The type is matched after trimming and in upper case, so " info " works. The call returns once
// the box is closed.
void KVFSSERV::SHOWMESSAGE(const QString& cType, const QString& cText) {
    const QString type = cType.trimmed().toUpper();
    unsigned icon = 0;
    if (type == u"INFO")
        icon = gui::MB_ICONINFORMATION;
    else if (type == u"WARNING")
        icon = gui::MB_ICONWARNING;
    else if (type == u"ERROR")
        icon = gui::MB_ICONERROR;
    // Zero marks an unknown type, as the three icon flags are all non-zero. The client's text is
    // not shown then; the box names the type instead.
    if (icon == 0) {
        gui::ModalSeam::instance().messageBox(
            nullptr, QStringLiteral("Programmfehler"),
            QStringLiteral("Messagebox vom Typ ") + type + QStringLiteral(" nicht verfügbar!"),
            gui::MB_OK | gui::MB_ICONINFORMATION | kInFront);
        return;
    }
    QString text = cText;
    // A client writes a line break as "|": "A|B" appears on two lines.
    text.replace(u'|', QStringLiteral("\r\n"));
    gui::ModalSeam::instance().messageBox(nullptr, caption(), text, gui::MB_OK | icon | kInFront);
}

void KVFSSERV::SHOWSERVER() {
    gui::ModalSeam::instance().messageBox(nullptr, QStringLiteral("Server"),
                                          table_ ? table_->FullPath() : QStringLiteral("Kein Server offen"),
                                          gui::MB_OK | kInFront);
}

// --- The popup ---------------------------------------------------------------------------------

DesignationPopup* KVFSSERV::popup() const { return popupObject_ ? popup_ : nullptr; }

// Makes the popup at the first request and shows it. The visible flag is set before the making, so
// that a HIDEPOPUP() arriving meanwhile can clear it and is obeyed afterwards.
QString KVFSSERV::SHOWPOPUP() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: ShowPopup"));
    QString result = QStringLiteral("1");
    if (makingPopup_) {
        // Asked again from the box of the popup's own making: the window on its way is the
        // one, and it shows when it is made.
        popupVisible_ = true;
    } else {
        // Kept for the case that no window comes about: the flag then returns to its former value.
        const bool wasVisible = popupVisible_;
        popupVisible_ = true;
        if (!popup() && popupFactory()) {
            // Its making may show a box whose loop serves other calls; what they ask for the
            // popup (show, hide) holds when it is made.
            makingPopup_ = true;
            // While this runs popup() is still null; makingPopup_ alone keeps a nested request
            // from making a second window.
            DesignationPopup* made = popupFactory()(*this);
            makingPopup_ = false;
            popup_ = made;
            // The guarded pointer watches the window and becomes null when it is destroyed.
            // popup() tests it before handing out the plain pointer popup_, which would not
            // notice.
            popupObject_ = made ? made->window() : nullptr;
        }
        if (DesignationPopup* p = popup()) {
            // When the popup was hidden during its making it exists but is not shown, and the
            // answer is still "1".
            if (popupVisible_) p->SHOW();
        } else {
            popupVisible_ = wasVisible;
            lastMessage_ = QStringLiteral("Objektliste ist nicht verfügbar");
            result = QStringLiteral("0");
        }
    }
    LOGGING(QStringLiteral("ActiveX-Anfrage: ShowPopup Ergebnis: ") + result);
    return result;
}

// Answers "1" in every case; whether there was a popup to hide is told by the last message.
QString KVFSSERV::HIDEPOPUP() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: HidePopup"));
    if (DesignationPopup* p = popup()) {
        p->HIDE();
        lastMessage_.clear();
        popupVisible_ = false;
    } else if (makingPopup_) {
        // The popup on its way stays hidden when it is made.
        lastMessage_.clear();
        popupVisible_ = false;
    } else {
        lastMessage_ = QStringLiteral("Objektliste ist nicht geöffnet");
    }
    LOGGING(QStringLiteral("ActiveX-Anfrage: HidePopup Ergebnis: 1"));
    return QStringLiteral("1");
}

// Without a popup the request is only logged. OPENSERVER() calls this too, so one opening can
// write this line between its own two.
void KVFSSERV::REFRESHOBJLIST() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: RefreshObjList"));
    if (DesignationPopup* p = popup()) p->INITDATA();
}

void KVFSSERV::CLEARPOPUPWIN() {
    // A window forgotten but left alive would be a second popup beside the next one: it goes
    // with it, once the calls on its stack have returned.
    if (QObject* window = popupObject_.data()) {
        // Hidden at once, because the deletion waits for the event loop and the window would stay
        // on the screen until then.
        if (auto* widget = qobject_cast<QWidget*>(window)) widget->hide();
        window->deleteLater();
    }
    // Forgotten now and not at the deletion, so that SHOWPOPUP() can make a new window straight
    // away. When the old one reports its end later, popupDestroyed() no longer finds it in popup_.
    popup_ = nullptr;
    popupObject_ = nullptr;
    popupVisible_ = false;
}

// The popup is already being destroyed, so its address is compared and nothing in it is used.
void KVFSSERV::popupDestroyed(DesignationPopup* popup) {
    // Only the popup of record is forgotten: a window that was dropped before leaves the one
    // shown now alone.
    if (popup != popup_) return;
    popup_ = nullptr;
    popupObject_ = nullptr;
    popupVisible_ = false;
}

// Empty without a popup, "0" when it is minimized, otherwise "1". A hidden popup that is not
// minimized also gives "1"; whether it is to be seen is the matter of POPUPVISIBLE.
QString KVFSSERV::POPUPSTATUS() const {
    DesignationPopup* p = popup();
    if (!p) return {};
    return p->window()->isMinimized() ? QStringLiteral("0") : QStringLiteral("1");
}

// --- The members as clients call them ----------------------------------------------------------------

void KVFSSERV::addLookupMembers() {
    using R = Result<Variant>;
    // Members without a result of their own answer the application object, so a client can go on
    // calling on the answer.
    auto self = [this](CallContext&) -> R { return Variant(static_cast<AutomationObject*>(this)); };
    auto oneText = [this](QString (KVFSSERV::*member)(const QString&)) {
        return [this, member](CallContext& c) -> R {
            QString text;
            // A placeholder that textArg() overwrites before it returns false.
            R failure = Variant();
            if (!textArg(c, 0, &text, &failure)) return failure;
            return Variant((this->*member)(text));
        };
    };
    // An argument is accepted but not read: the table's name comes from the current profile.
    addMethod(
        QStringLiteral("OPENSERVER"),
        [this, self](CallContext& c) -> R {
            OPENSERVER();
            return self(c);
        },
        0, 1);
    addMethod(QStringLiteral("FIELDGET"), oneText(&KVFSSERV::FIELDGET), 1, 1);
    addMethod(QStringLiteral("SEEK"), oneText(&KVFSSERV::SEEK), 0, 1);
    // Reading the message does not clear it; it stays until another member sets it.
    addProperty(QStringLiteral("ERRORMESSAGE"), [this](CallContext&) -> R { return Variant(lastMessage_); });
    addMethod(
        QStringLiteral("SHOWPOPUP"), [this](CallContext&) -> R { return Variant(SHOWPOPUP()); }, 0, 0);
    addMethod(
        QStringLiteral("HIDEPOPUP"), [this](CallContext&) -> R { return Variant(HIDEPOPUP()); }, 0, 0);
    addMethod(
        QStringLiteral("REFRESHOBJLIST"),
        [this, self](CallContext& c) -> R {
            REFRESHOBJLIST();
            return self(c);
        },
        0, 0);
    addProperty(
        QStringLiteral("POPUPVISIBLE"),
        [this](CallContext&) -> R {
            LOGGING(QStringLiteral("ActiveX-Anfrage: Popupvisible lesen"));
            const QString result = popupVisible_ ? QStringLiteral("1") : QStringLiteral("0");
            LOGGING(QStringLiteral("ActiveX-Anfrage: Popupvisible lesen Ergebnis: ") + result);
            return Variant(result);
        },
        [this, self](CallContext& c) -> R {
            // Tested before the log line and the assignment, so a refused value leaves no trace in
            // the flag.
            if (!c.arg(0).isLogical()) return c.argumentTypeError(0, QStringLiteral("Logisch"));
            LOGGING(QStringLiteral("ActiveX-Anfrage: PopupVisible setzen ") +
                    (c.arg(0).logical() ? QStringLiteral("Ein") : QStringLiteral("Aus")));
            // Sets the flag alone and moves no window. While a popup is being made, SHOWPOPUP()
            // reads the flag afterwards and shows the window or not accordingly.
            popupVisible_ = c.arg(0).logical();
            return self(c);
        });
    addMethod(QStringLiteral("SEEKALTCODE"), oneText(&KVFSSERV::SEEKALTCODE), 0, 1);
    addMethod(
        QStringLiteral("CLEARPOPUPWIN"),
        [this, self](CallContext& c) -> R {
            CLEARPOPUPWIN();
            return self(c);
        },
        0, 0);
    addMethod(
        QStringLiteral("NOTIFY"),
        [this, self](CallContext& c) -> R {
            // A table notification is a small whole number; anything else is no notification.
            const double n = c.arg(0).number();
            // The range test is written as a negation so that NaN, for which both comparisons are
            // false, is refused as well. Without it the conversion to int below would be undefined
            // for such values.
            if (!c.arg(0).isNumeric() || !(n >= -2147483648.0 && n <= 2147483647.0))
                return c.argumentTypeError(0, QStringLiteral("Zahl"));
            // A fraction is cut towards zero: 2.9 is passed on as 2.
            NOTIFY(c.arg(0).isInteger() ? static_cast<int>(c.arg(0).integer()) : static_cast<int>(n));
            return self(c);
        },
        1, 1);
    addMethod(
        QStringLiteral("SHOWMESSAGE"),
        [this](CallContext& c) -> R {
            QString type, text;
            R failure = Variant();
            // Stops at the first argument of a wrong type, so the error names that one and no box
            // appears.
            if (!textArg(c, 0, &type, &failure) || !textArg(c, 1, &text, &failure)) return failure;
            SHOWMESSAGE(type, text);
            return Variant();
        },
        2, 2);
    addProperty(
        QStringLiteral("CAPTION"), [this](CallContext&) -> R { return Variant(caption()); },
        [this, self](CallContext& c) -> R {
            QString text;
            R failure = Variant();
            if (!textArg(c, 0, &text, &failure)) return failure;
            caption_ = text;
            return self(c);
        });
    addMethod(
        QStringLiteral("SHOWSERVER"),
        [this, self](CallContext& c) -> R {
            SHOWSERVER();
            return self(c);
        },
        0, 0);
    addMethod(
        QStringLiteral("GETKEYS"),
        [this](CallContext& c) -> R {
            QString field, value, separator;
            R failure = Variant();
            // Missing arguments arrive as empty texts: GETKEYS() then uses "#" as separator, and
            // answers nothing without a field or a value.
            if (!textArg(c, 0, &field, &failure) || !textArg(c, 1, &value, &failure) ||
                !textArg(c, 2, &separator, &failure))
                return failure;
            return Variant(GETKEYS(field, value, separator));
        },
        0, 3);
    // The library answers its caller when it closes; other clients are served meanwhile.
    addMethod(
        QStringLiteral("KV_USERLIB"),
        [this](CallContext& c) -> R {
            // Created on the heap because it outlives this call, which returns while the window is
            // still open.
            auto* dialog = new wdlgDWGChoice(*this, c.arg(0), c.arg(1), c.arg(2));
            const Variant self = Variant(static_cast<AutomationObject*>(this));
            // Decided before the reply is deferred: a dialog that is never shown would not send
            // finished, and the client would wait without end.
            if (!dialog->usable()) {
                delete dialog;
                return self;
            }
            // From here on the client's answer is the one given through reply, and the empty value
            // returned below does not count as it.
            platform::com::DeferredReply reply = c.defer();
            // Set only on this path, as the unusable dialog above is deleted by hand.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // The signal comes for an accepted and a cancelled dialog alike, so both release the
            // client. The reply is captured by value, since this call's variables are gone by
            // then; with this as context the connection ends with the server object.
            connect(dialog, &QDialog::finished, this, [reply, self]() mutable { reply.finish(self); });
            dialog->Show();
            dialog->raise();
            dialog->activateWindow();
            return Variant();
        },
        0, 3);
    addProperty(QStringLiteral("SERVER"), [this](CallContext&) -> R {
        // The table is no automation object; a client learns whether one is open and which.
        return table_ ? Variant(table_->FullPath()) : Variant();
    });
    addProperty(QStringLiteral("POPUPSTATUS"), [this](CallContext&) -> R { return Variant(POPUPSTATUS()); });
}

}  // namespace marovelion
