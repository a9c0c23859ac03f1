#include "server/wdlg_new_symbol.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/core/cad/acad_lisp.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/name_claim.h"
#include "server/kvfsserv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::Variant;
using platform::xbase::Value;

namespace {

const char kKeyTaken[] = "Diese Schlüsselnummer ist bereits vorhanden. Bitte geben Sie einen anderen Wert ein!";

// How long the claim of a key waits for another workstation's lock on the table, as the
// catalogue's own entries wait.
constexpr std::chrono::milliseconds kCodeLockWait{5000};

wdlgNewSymbol::AcadLookup& acadLookup() {
    static wdlgNewSymbol::AcadLookup l;
    return l;
}

}  // namespace

void wdlgNewSymbol::setAcadLookup(AcadLookup lookup) { acadLookup() = std::move(lookup); }

wdlgNewSymbol_Gen::wdlgNewSymbol_Gen(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgNewSymbol"), true) {
    setLayoutSize(262, 103);
    setWindowTitle(QStringLiteral("Benutzerdefiniertes Symbol erstellen"));
    oCCPBCANCEL =
        place(new QPushButton(QStringLiteral("&Abbrechen"), this), 100, QStringLiteral("PBCANCEL"), 201, 87, 53, 12);
    oCCPBOK = place(new QPushButton(QStringLiteral("&OK"), this), 101, QStringLiteral("PBOK"), 142, 87, 54, 12);
    oDCFTCODE =
        place(new QLabel(QStringLiteral("&Schlüsselnummer"), this), 102, QStringLiteral("FTCODE"), 6, 9, 66, 12);
    oDCSLECODE = place(new QLineEdit(this), 103, QStringLiteral("SLECODE"), 75, 8, 53, 12);
    oDCFTBESCHREIBUNG =
        place(new QLabel(QStringLiteral("&Beschreibung"), this), 104, QStringLiteral("FTBESCHREIBUNG"), 6, 51, 53, 13);
    oDCSLETYPUS = place(new QLineEdit(this), 105, QStringLiteral("SLETYPUS"), 74, 49, 181, 13);
    oDCFTBLOCKNAME =
        place(new QLabel(QStringLiteral("Block&name"), this), 106, QStringLiteral("FTBLOCKNAME"), 6, 69, 53, 12);
    oDCSLEBLOCKNAME = place(new QLineEdit(this), 107, QStringLiteral("SLEBLOCKNAME"), 74, 68, 181, 12);
    // The "&" of a label marks the key that reaches its field.
    oDCFTCODE->setBuddy(oDCSLECODE);
    oDCFTBESCHREIBUNG->setBuddy(oDCSLETYPUS);
    oDCFTBLOCKNAME->setBuddy(oDCSLEBLOCKNAME);
    oDCFTCODEEXISTS = place(new QLabel(QStringLiteral("Schlüsselnummer"), this), 108, QStringLiteral("FTCODEEXISTS"),
                            75, 24, 183, 23);
    oDCFTCODEEXISTS->setWordWrap(true);
    for (QLineEdit* e : {oDCSLECODE, oDCSLETYPUS, oDCSLEBLOCKNAME})
        connect(e, &QLineEdit::textChanged, this, [this, e] { EditChange(e); });
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBCANCEL, &QPushButton::clicked, this, [this] { PBAbbruch(); });
}

wdlgNewSymbol::wdlgNewSymbol(KVFSSERV& application, const QString& group)
    : wdlgNewSymbol_Gen(nullptr), application_(application) {
    {
        // The group is no edit: the key is checked once the user types.
        const QSignalBlocker quiet(oDCSLECODE);
        oDCSLECODE->setText(group);
    }
    oDCSLECODE->setFocus();
    oDCSLECODE->setCursorPosition(std::min<int>(3, static_cast<int>(group.size())));
    oCCPBOK->setEnabled(false);
    oDCFTCODEEXISTS->setText(QStringLiteral("Bitte geben Sie eine fünfstellige Schlüsselnummer ein!"));
}

void wdlgNewSymbol::showEvent(QShowEvent* event) {
    wdlgNewSymbol_Gen::showEvent(event);
    // The focus selects the field's text; the group stays as typed, the caret behind it.
    // After the activation's focus event, which selects it all.
    QTimer::singleShot(0, this, [this] {
        oDCSLECODE->setFocus();
        oDCSLECODE->deselect();
        oDCSLECODE->setCursorPosition(std::min<int>(3, static_cast<int>(oDCSLECODE->text().size())));
    });
}

QString wdlgNewSymbol::hint() const { return oDCFTCODEEXISTS->text(); }

QString wdlgNewSymbol::userSymbolFile(const QString& block) const {
    return application_.workDir().toUpper().replace(QStringLiteral("DBK"), QStringLiteral("USR")) + block +
           QStringLiteral(".dwg");
}

void wdlgNewSymbol::EditChange(QLineEdit* edit) {
    // What is typed here goes to the CAD program: a control character (a pasted tab or line
    // break) is refused where it comes in, the edit going back to what it held.
    if (edit && hasControlCharacter(edit->text())) {
        const QString why = lispString(edit->text()).message();
        if (edit->isUndoAvailable())
            edit->undo();
        else
            edit->clear();
        platform::gui::WarningBox(this, QStringLiteral("Benutzerdefiniertes Symbol"), why);
        return;
    }
    if (edit == oDCSLECODE) {
        // The key as the catalogue stores every code (no blanks around it), checked and sought
        // whole as every other entry does: blanks alone are no key, and " 0416" is the
        // four-digit 0416.
        const QString key = dbObjVerw::StoredCode(oDCSLECODE->text());
        dbObjVerw* t = application_.server();
        const platform::Status fits =
            t ? t->CodeFits(key) : platform::Status::failure(QStringLiteral("Kein Server offen"));
        keyAccepted_ = fits.ok() && key.size() >= 5 && !t->SeekCode(key);
        oDCFTCODEEXISTS->setText(keyAccepted_ ? QString() : !fits.ok() ? fits.message() : QString::fromUtf8(kKeyTaken));
    }
    const QString block = oDCSLEBLOCKNAME->text();
    oCCPBOK->setEnabled(keyAccepted_ && !oDCSLETYPUS->text().isEmpty() && !block.isEmpty() && !block.contains(u'\\') &&
                        !block.contains(u'/') && !block.contains(u':'));
}

namespace {

// The field as the dialog's caption beside it names it; the fields the dialog fills by itself by
// their names.
QString shownAs(const QString& field) {
    static const std::pair<const char*, const char*> captions[] = {
        {"CODE_NR", "die Schlüsselnummer"}, {"TYPUS", "die Beschreibung"}, {"SYMB", "den Blocknamen"}};
    for (const auto& [name, caption] : captions)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return QString::fromUtf8(caption);
    return QStringLiteral("das Feld ") + field;
}

// Appends the point designation and writes it; a failure leaves no record behind, not even in
// the shared table's buffer, and answers the table's text.
platform::Status appendSymbol(dbObjVerw& t, const QString& key, const QString& typus, const QString& block) {
    const struct {
        const char* field;
        Value value;
    } values[] = {
        {"CODE_NR", Value(key)},
        {"TYPUS", Value(typus)},
        {"FLAECHE", Value(3)},
        {"SYMB", Value(block)},
        {"L_N_NAM", Value("bn-symbol")},
        {"L_N_FAR", Value("255")},
        {"L_N_LTP", Value("continuous")},
        {"L_N_LSTARK", Value(25)},
        {"L_N_PLOT", Value(1)},
        {"S_WIN", Value("0")},
        {"S_X_FACT", Value("1")},
        {"S_Y_FACT", Value("1")},
        {"M_SCAL", Value("0")},
        {"LTSCALE_N", Value("1.0")},
    };
    // A text longer than its field is refused before anything is written, never stored cut.
    const platform::xbase::Structure structure = t.DbStruct();
    for (const auto& v : values) {
        if (!v.value.isText()) continue;
        for (const platform::xbase::FieldDef& def : structure)
            if (def.type == 'C' && def.name.compare(QLatin1String(v.field), Qt::CaseInsensitive) == 0 &&
                v.value.textValue().size() > def.length)
                return platform::Status::failure(
                    QStringLiteral("Der Text \"%1\" ist zu lang für %2 (höchstens %3 Zeichen).")
                        .arg(v.value.textValue(), shownAs(def.name), QString::number(def.length)));
    }
    if (!t.Append()) return platform::Status::failure(t.ErrorText());
    bool written = true;
    for (const auto& v : values)
        if (t.FieldPos(QString::fromLatin1(v.field)) > 0 && !t.FieldPut(QString::fromLatin1(v.field), v.value)) {
            written = false;
            break;
        }
    if (written && t.SaveRecord()) return platform::Status();
    const QString reason = t.ErrorText();
    // The refusal is what the caller shows; the refresh only drops the row that was not saved.
    (void)t.Refresh();
    return platform::Status::failure(reason);
}

}  // namespace

void wdlgNewSymbol::PBOK() {
    const QString key = dbObjVerw::StoredCode(oDCSLECODE->text());
    const QString block = oDCSLEBLOCKNAME->text();
    const QString file = userSymbolFile(block);
    const QString caption = QStringLiteral("Benutzerdefiniertes Symbol");
    // The command is built before anything is stored: a name the CAD program cannot be sent is
    // refused here, aloud, and nothing is saved.
    platform::Result<QString> command = LispCall(QStringLiteral("F:KV_UserSymbol")).string(key).string(block).text();
    if (!command) {
        application_.LOGGING(QStringLiteral("Befehl verweigert: ") + command.message());
        platform::gui::ErrorBox(this, caption, command.message());
        return;
    }
    const bool replace = platform::fs::exists(file);
    if (replace) {
        const int answer =
            platform::gui::ModalSeam::instance().messageBox(this, caption,
                                                            QStringLiteral("Die Datei ") + file.left(file.size() - 4) +
                                                                QStringLiteral(".DWG ist bereits vorhanden!\r\n"
                                                                               "Soll ich die Datei überschreiben?"),
                                                            platform::gui::MB_YESNO | platform::gui::MB_ICONERROR);
        if (answer != platform::gui::IDYES) return;
        // The box served other calls: the table may be another one now, and the key taken.
        EditChange(oDCSLECODE);
        if (!oCCPBOK->isEnabled()) return;
    }
    dbObjVerw* t = application_.server();
    // The key was looked at as it was typed; another workstation (or a client of this server)
    // may have given it to a designation since. It is checked again with the append, under the
    // table's lock, so that the catalogue holds one row of it.
    bool taken = false;
    platform::mvserver::NameClaimTexts texts = dbObjVerw::CodeClaimTexts(key);
    texts.taken = QString::fromUtf8(kKeyTaken);
    const platform::Status saved =
        t ? platform::mvserver::claimName(
                *t, dbObjVerw::CodeRule(), key, {}, [&] { return appendSymbol(*t, key, oDCSLETYPUS->text(), block); },
                texts, &taken, kCodeLockWait)
          : platform::Status::failure(QStringLiteral("Kein Server offen"));
    if (!saved) {
        application_.LOGGING(QStringLiteral("Benutzersymbol nicht gespeichert: ") + saved.message());
        if (taken) {
            // The hint and the button tell it as they do while the key is typed.
            EditChange(oDCSLECODE);
            platform::gui::ErrorBox(this, caption, saved.message());
        } else {
            platform::gui::ErrorBox(this, caption,
                                    QStringLiteral("Ich konnte das Symbol nicht speichern:\r\n") + saved.message());
        }
        return;
    }
    // The user's old drawing goes only once its designation is stored.
    if (replace)
        if (const platform::Status gone = platform::fs::deleteFile(file); !gone) {
            platform::gui::ErrorBox(this, caption,
                                    QStringLiteral("Das Symbol ist gespeichert, aber die Datei ") + file +
                                        QStringLiteral(" konnte nicht gelöscht werden:\r\n") + gone.message());
            application_.REFRESHOBJLIST();
            EndDialog(2);
            return;
        }
    hide();
    {
        platform::Result<AutomationClient> acad =
            acadLookup() ? acadLookup()() : platform::com::bindRunning(QStringLiteral("autocad.application.15"));
        if (acad)
            if (platform::Result<Variant> doc = acad->get(QStringLiteral("ActiveDocument")))
                if (platform::Result<AutomationClient> d = AutomationClient::fromVariant(doc.value()))
                    // A CAD program that does not take the command has no drawing open to insert into; it
                    // says nothing, as on the original.
                    (void)d->call(QStringLiteral("SendCommand"), command.value());
    }
    application_.REFRESHOBJLIST();
    EndDialog(1);
}

int wdlgNewSymbol::PBAbbruch() {
    EndDialog(2);
    return 2;
}

}  // namespace marovelion
