#include "app/catalogue/wdta_objekt_profil.h"

#include "app/catalogue/wdlg_obj_prof_join.h"

#include "app/catalogue/catalogue.h"
#include "app/catalogue/object_profiles.h"
#include "app/catalogue/profile_archive.h"
#include "app/catalogue/wdlg_neues_profil.h"
#include "app/core/common/export_target.h"
#include "app/core/common/program_log.h"
#include "app/core/shell/shell_window.h"
#include "app/core/windows/wdlg_animation.h"
#include "lib/global_store.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/kept_sender.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"
#include "platform/gui/status_bar.h"
#include "platform/mvserver/name_claim.h"
#include "platform/mvserver/record_walk.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>

namespace marovelion {

using namespace platform::gui;

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kExportCaption = QStringLiteral("Objektprofil exportieren");
const QString kImportCaption = QStringLiteral("Objektdaten importieren");
constexpr int kProfileNameLength = 40;  // PNAME

// The progress window of an export or import: shown before the work, closed after it.
class Animation {
public:
    Animation(QWidget* owner, const QString& caption, const QString& text) {
        QCoreApplication::processEvents();
        dialog_ = new WDLGANIMATION(owner, caption);
        dialog_->INFO(text);
        dialog_->SHOW();
    }
    ~Animation() {
        if (!dialog_) return;
        dialog_->ENDDIALOG();
        delete dialog_.data();
    }

private:
    QPointer<WDLGANIMATION> dialog_;
};

// Puts the current drive and directory back at every end of a command with a file dialog.
class KeepCurrentDirectory {
public:
    KeepCurrentDirectory() : saved_(platform::fs::currentDirectory()) {}
    // Back to the directory that was current a moment ago: it fails only when that has just been removed.
    ~KeepCurrentDirectory() { (void)platform::fs::setCurrentDirectory(saved_); }

private:
    QString saved_;
};

qint64 fileSize(const QString& windowsPath) {
    const auto native = platform::fs::nativePath(windowsPath);
    return native.ok() ? QFileInfo(*native).size() : 0;
}

bool fileExists(const QString& windowsPath) { return platform::fs::isFile(windowsPath); }

// A profile's name as the list compares it (sameProfileName): whole, blanks around it aside,
// through Upper; the list is read row by row.
const platform::mvserver::NameRule kProfileName{QStringLiteral("PNAME"), QString(), false};

}  // namespace

// --- Layout ------------------------------------------------------------------------------

WDTAOBJEKTPROFIL_Gen::WDTAOBJEKTPROFIL_Gen(QWidget* owner, int controlId)
    : MyDataWindow(owner, QStringLiteral("wdtaObjektProfil_Gen"), controlId) {
    setLayoutSize(262, 176);
    setWindowTitle(QStringLiteral("Objektprofile"));
    QWidget* s = Surface();
    oDCFTAKTPROFIL =
        place(new QLabel(QStringLiteral("Aktuelles Profil:"), s), 100, QStringLiteral("FTAKTPROFIL"), 7, 6, 170, 18);
    oDCFTAKTPROFIL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    oDCLSTPROFILE = place(new QListWidget(s), 101, QStringLiteral("LSTPROFILE"), 7, 27, 170, 96);
    oDCLSTPROFILE->setToolTip(QStringLiteral("Liste der vorhandenen Objektprofile"));
    oDCFTINFO = place(new QLabel(QStringLiteral("Info"), s), 102, QStringLiteral("FTINFO"), 7, 127, 170, 42);
    oDCFTINFO->setWordWrap(true);
    oDCFTINFO->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    oDCFTINFO->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    const auto button = [&](const char* caption, int id, const char* name, int top, const char* tip) {
        auto* b =
            place(new QPushButton(QString::fromUtf8(caption), s), id, QString::fromLatin1(name), 185, top, 70, 14);
        b->setToolTip(QString::fromUtf8(tip));
        return b;
    };
    oCCPBNEU = button("&Kopieren...", 103, "PBNEU", 27, "Neues Profil auf Basis des markierten Profils erstellen");
    oCCPBAKTUELL = button("&Aktuell", 104, "PBAKTUELL", 44, "Markiertes Profil als aktuelles Profil setzen");
    oCCPBEINSTELL = button("&Einstellungen..", 105, "PBEINSTELL", 61, "Einstellungen des markierten Profils ändern");
    oCCPBLOESCHEN = button("&Löschen", 106, "PBLOESCHEN", 78, "markiertes Profil löschen");
    oCCPBEXPORT = button("E&xportieren...", 107, "PBEXPORT", 95, "Markiertes Profil exportieren");
    oCCPBIMPORT = button("&Importieren...", 108, "PBIMPORT", 112, "Neues Profil importieren");
    oCCPBOK = button("Beenden", 109, "PBOK", 155, "Verwaltung der Objektprofile beenden");
    oCCPBOK->setDefault(true);
    oCCPBJOIN = button("Ab&gleichen...", 110, "PBJOIN", 129, "Daten aus zwei Objektprofilen abgleichen");
    connect(oCCPBNEU, &QPushButton::clicked, this, [this] { PBNEU(); });
    connect(oCCPBAKTUELL, &QPushButton::clicked, this, [this] { PBAKTUELL(); });
    connect(oCCPBEINSTELL, &QPushButton::clicked, this, [this] { PBEINSTELL(); });
    connect(oCCPBLOESCHEN, &QPushButton::clicked, this, [this] { PBLOESCHEN(); });
    connect(oCCPBEXPORT, &QPushButton::clicked, this, [this] { PBEXPORT(); });
    connect(oCCPBIMPORT, &QPushButton::clicked, this, [this] { PBIMPORT(); });
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBJOIN, &QPushButton::clicked, this, [this] { PBJOIN(); });
    connect(oDCLSTPROFILE, &QListWidget::currentRowChanged, this, [this](int) { ListBoxSelect(); });
    connect(oDCLSTPROFILE, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        const platform::gui::KeptSender keep(oDCLSTPROFILE);
        ListBoxClick();
    });
}

QString WDTAOBJEKTPROFIL_Gen::LSTPROFILE() const {
    const QListWidgetItem* item = oDCLSTPROFILE->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void WDTAOBJEKTPROFIL_Gen::LSTPROFILE(const QString& value) {
    for (int i = 0; i < oDCLSTPROFILE->count(); ++i)
        if (oDCLSTPROFILE->item(i)->data(Qt::UserRole).toString() == value) oDCLSTPROFILE->setCurrentRow(i);
}

// --- Behaviour ---------------------------------------------------------------------------

WDTAOBJEKTPROFIL::WDTAOBJEKTPROFIL(QWidget* owner) : WDTAOBJEKTPROFIL_Gen(owner), list_(std::make_unique<dbObjProf>()) {
    setObjectName(QStringLiteral("WDTAOBJEKTPROFIL"));
    setWindowTitle(QStringLiteral("Objektprofile verwalten"));
    fillList();

    const profiles::StoredCurrentProfile stored = profiles::readCurrentProfile();
    bool found;
    if (stored.name.isEmpty()) {
        found = profiles::locateByName(*list_, QStringLiteral("Standard"));
    } else if (profiles::locateByName(*list_, stored.name)) {
        found = true;
        // The deciding store names a listed profile: the other one follows it.
        if (stored.other != stored.name)
            if (const platform::Status followed = profiles::writeBackOtherStore(stored); !followed)
                LOGGING(QStringLiteral("Objektprofile: ") + followed.message());
    } else {
        WarningBox(nullptr, QStringLiteral("Objektprofil"),
                   QStringLiteral("Ich habe das Profil ") + stored.name +
                       QStringLiteral(" nicht gefunden! Ich setze das Standardprofil"));
        // The box's loop served other calls: the list and the stored profile are read again,
        // and a listed profile another client made current meanwhile is the current one.
        fillList();
        const QString now = profiles::readCurrentProfile().name;
        found = (!now.isEmpty() && profiles::locateByName(*list_, now)) ||
                profiles::locateByName(*list_, QStringLiteral("Standard"));
    }
    if (found) {
        currentName_ = list_->FieldGet("PNAME").textValue();
        selectItem(currentName_);
    }
    CHKPBLOESCHEN();
    REFRESHINFOS();
}

WDTAOBJEKTPROFIL::~WDTAOBJEKTPROFIL() = default;

void WDTAOBJEKTPROFIL::fillList() {
    const QSignalBlocker quiet(oDCLSTPROFILE);
    oDCLSTPROFILE->clear();
    for (RecordWalk walk(*list_, RecordWalk::FromTop); walk.more(); walk.next()) {
        if (list_->Deleted()) continue;
        auto* item = new QListWidgetItem(list_->FieldGet("PNAME").textValue(), oDCLSTPROFILE);
        item->setData(Qt::UserRole, list_->FieldGetTrim("DATEI"));
    }
}

void WDTAOBJEKTPROFIL::selectItem(const QString& storedName) {
    const QSignalBlocker quiet(oDCLSTPROFILE);
    for (int i = 0; i < oDCLSTPROFILE->count(); ++i)
        if (oDCLSTPROFILE->item(i)->text() == storedName) {
            oDCLSTPROFILE->setCurrentRow(i);
            return;
        }
}

bool WDTAOBJEKTPROFIL::selectProfile(const QString& name) {
    for (int i = 0; i < oDCLSTPROFILE->count(); ++i)
        if (oDCLSTPROFILE->item(i)->text() == name || oDCLSTPROFILE->item(i)->text().trimmed() == name) {
            oDCLSTPROFILE->setCurrentRow(i);
            ListBoxSelect();
            return true;
        }
    return false;
}

QString WDTAOBJEKTPROFIL::selectedText() const {
    const QListWidgetItem* item = oDCLSTPROFILE->currentItem();
    return item ? item->text() : QString();
}

bool WDTAOBJEKTPROFIL::locateSelected(const QString& caption) {
    const QListWidgetItem* item = oDCLSTPROFILE->currentItem();
    if (!item) return false;
    // The row the item stands for, by its table and whole name: a dialog, another window or a
    // refill may have moved the list since the user chose it.
    if (locateRow(item->text(), item->data(Qt::UserRole).toString())) return true;
    if (!caption.isEmpty())
        WarningBox(
            this, caption,
            QStringLiteral("Ich habe das Profil ") + item->text().trimmed() + QStringLiteral(" nicht gefunden!"));
    return false;
}

bool WDTAOBJEKTPROFIL::locateRow(const QString& name, const QString& base) {
    return list_->Locate([&](MyServer& s) {
        return !base.isEmpty() && s.FieldGetTrim("DATEI").compare(base, Qt::CaseInsensitive) == 0 &&
               profiles::nameMatches(s.FieldGet("PNAME").textValue(), name);
    });
}

void WDTAOBJEKTPROFIL::showInfoOfCurrentRow() {
    oDCFTINFO->setText(list_->EoF() ? QString() : list_->FieldGet("INFO").textValue());
}

void WDTAOBJEKTPROFIL::status(const QString& text) {
    statusText_ = text;
    StatusBar* bar = nullptr;
    if (auto* shell = dynamic_cast<MYSHELLWINDOW*>(Owner()))
        bar = shell->ShellStatusBar();
    else
        bar = qobject_cast<StatusBar*>(GetGlobal(QStringLiteral("OSTATUSBAR")).value<QObject*>());
    if (bar) bar->SetMessage(text);
}

void WDTAOBJEKTPROFIL::REFRESHINFOS() {
    if (!list_->EoF()) currentName_ = list_->FieldGet("PNAME").textValue();
    oDCFTAKTPROFIL->setText(QStringLiteral("Aktuelles Profil:") + kLineBreak + currentName_);
    showInfoOfCurrentRow();
}

bool WDTAOBJEKTPROFIL::undeletable(const QString& item) const {
    if (item.isEmpty() || profiles::nameMatches(item, currentName_) ||
        profiles::nameMatches(item.toUpper(), QStringLiteral("STANDARD")))
        return true;
    // Another manager window may have made another profile current since this one looked.
    const QString stored = profiles::readCurrentProfile().name.trimmed();
    return !stored.isEmpty() && profiles::nameMatches(item, stored);
}

void WDTAOBJEKTPROFIL::CHKPBLOESCHEN() { oCCPBLOESCHEN->setEnabled(!undeletable(selectedText())); }

void WDTAOBJEKTPROFIL::ListBoxSelect() {
    CHKPBLOESCHEN();
    const QString item = selectedText();
    if (item.isEmpty()) return;
    // The row of the item chosen, by its table: another row may carry the same name.
    const QString base = LSTPROFILE();
    if ((!base.isEmpty() && locateRow(item, base)) || profiles::locateByName(*list_, item)) showInfoOfCurrentRow();
}

void WDTAOBJEKTPROFIL::ListBoxClick() { PBAKTUELL(); }

void WDTAOBJEKTPROFIL::REFRESHVIEW() {
    const std::uint32_t kept = list_->RecNo();
    fillList();
    // The row that was current, or the standard profile where it is gone: the list shows where it stands.
    (void)list_->GoTo(kept);
    // Where the standard profile is gone too, the list shows no row chosen.
    if (list_->EoF() || list_->Deleted()) (void)profiles::locateByName(*list_, QStringLiteral("Standard"));
    showInfoOfCurrentRow();
    if (!list_->EoF()) selectItem(list_->FieldGet("PNAME").textValue());
    CHKPBLOESCHEN();
}

QString WDTAOBJEKTPROFIL::APPENDPROFILE(QString cName, const QString& cInfo, bool imported, const MakeTable& makeTable,
                                        ProfileAttempt* attempt) {
    // A name stays within the 40 characters of the field: the digits replace its end, so
    // that what is stored is what was checked. A blank name is never a profile's name: it
    // gets digits as a taken one does.
    cName = cName.left(40);
    // The boxes' loops may serve a call that closes the window, which takes its list along.
    const QPointer<WDTAOBJEKTPROFIL> self(this);
    for (int i = 1; cName.trimmed().isEmpty() || profiles::locateByName(*list_, cName); ++i) {
        const QString taken = cName.trimmed();
        const QString digits = QString::number(i);
        cName = cName.size() + digits.size() > 40 ? cName.left(40 - digits.size()) + digits : cName + digits;
        const QString why = imported && !taken.isEmpty()
                                ? QStringLiteral("Ein Objektprofil mit dem Namen %1 ist bereits vorhanden!").arg(taken)
                                : QStringLiteral("Der von Ihnen eingegebene Name ist bereits vorhanden!");
        InfoBox(this, QStringLiteral("Neues Objektprofil"),
                why + kLineBreak + QStringLiteral("Ich ändere den Namen zu ") + cName);
        if (!self) return {};
    }
    const QString dataDir = profiles::dataDirectory();
    ProfileAttempt own;
    ProfileAttempt& tried = attempt ? *attempt : own;
    tried = {cName, QString(), platform::Status()};
    bool taken = false;
    const platform::Status claimed = platform::mvserver::claimName(
        *list_, kProfileName, cName, {},
        [&]() -> platform::Status {
            const auto appended = profiles::appendRow(*list_, dataDir, cName, cInfo);
            if (!appended) return appended.status();
            tried.base = *appended;
            tried.table = makeTable ? makeTable(tried.base) : platform::Status();
            if (tried.table && !fileExists(dataDir + tried.base + QStringLiteral(".DBF")))
                tried.table = platform::Status::failure(
                    QStringLiteral("Die Tabelle %1 konnte nicht erzeugt werden.").arg(tried.base));
            if (!tried.table) {
                profiles::eraseTable(dataDir, tried.base);
                return tried.table;
            }
            if (list_->SaveRecord() && list_->Commit()) return {};
            const platform::Status failed = platform::Status::failure(list_->ErrorText());
            profiles::eraseTable(dataDir, tried.base);
            return failed;
        },
        {QStringLiteral("Der von Ihnen eingegebene Name ist bereits vorhanden!"),
         QStringLiteral("Die Liste der Objektprofile wird gerade an einem anderen Arbeitsplatz bearbeitet. Bitte "
                        "versuchen Sie es gleich noch einmal.")},
        &taken);
    // Another workstation took the name since it was looked at: it gets digits as above.
    if (taken) return APPENDPROFILE(cName, cInfo, imported, makeTable, attempt);
    if (claimed) return tried.base;
    if (tried.table) WarningBox(this, QStringLiteral("Neues Objektprofil"), claimed.message());
    return {};
}

void WDTAOBJEKTPROFIL::PBNEU() {
    if (!locateSelected(QStringLiteral("Neues Objektprofil"))) return;
    const QString source = list_->FieldGetTrim("DATEI");
    const QPointer<WDTAOBJEKTPROFIL> self(this);
    const platform::gui::OwnedDialog<WDLGNEUESPROFIL> dialog(this, 1);
    if (dialog->Show() != 1 || !self || !dialog) return;
    const QString dataDir = profiles::dataDirectory();
    ProfileAttempt attempt;
    const QString base = APPENDPROFILE(
        dialog->PROFILNAME(), dialog->PROFILINFO(), false,
        [&](const QString& target) { return profiles::copyTable(source, dataDir, target); }, &attempt);
    if (!self) return;
    // A copy that fails leaves no table and no row of the new name; the status text tells.
    if (!base.isEmpty())
        status(attempt.name.trimmed() + QStringLiteral(" wurde aus ") + source + QStringLiteral(" erzeugt!"));
    else if (!attempt.table)
        status(attempt.name.trimmed() + QStringLiteral(" nicht erzeugt!"));
    REFRESHVIEW();
}

void WDTAOBJEKTPROFIL::PBEINSTELL() {
    if (!locateSelected()) return;
    const std::uint32_t kept = list_->RecNo();
    const QString oldName = list_->FieldGet("PNAME").textValue();
    const bool builtIn = profiles::nameMatches(oldName, QStringLiteral("Standard"));
    const QPointer<WDTAOBJEKTPROFIL> self(this);
    QString typedInfo;
    QString typedName;
    {
        const platform::gui::OwnedDialog<WDLGNEUESPROFIL> dialog(this, 2);
        dialog->PROFILNAME(oldName);
        dialog->PROFILINFO(list_->FieldGet("INFO").textValue());
        // Closed from inside the dialog, the window has gone and taken the dialog with it.
        if (dialog->Show() != 1 || !dialog) return;
        typedName = dialog->PROFILNAME();
        typedInfo = dialog->PROFILINFO();
    }
    const QString name = builtIn ? oldName : typedName;
    const QString taken = QStringLiteral("Der Name '") + name.trimmed() + QStringLiteral("' ist bereits vergeben!");
    // A blank name would name no profile: it is refused as a taken one.
    if (name.trimmed().isEmpty()) {
        (void)list_->GoTo(kept);
        WarningBox(this, QStringLiteral("Objektprofil-Eigenschaften"), taken);
        return;
    }
    // The current profile is stored by its name alone, which finds the first row of that name:
    // a second row of the same name is not the current one.
    const bool wasCurrent =
        oldName == currentName_ && profiles::locateByName(*list_, currentName_) && list_->RecNo() == kept;
    (void)list_->GoTo(kept);
    const auto store = [&]() -> platform::Status {
        if (!list_->GoTo(kept) || list_->EoF() || list_->Deleted())
            return platform::Status::failure(
                QStringLiteral("Das Profil wurde inzwischen an einem anderen Arbeitsplatz gelöscht."));
        if (!list_->FieldPut("PNAME", name) || !list_->FieldPut("INFO", typedInfo) || !list_->SaveRecord() ||
            !list_->Commit())
            return platform::Status::failure(list_->ErrorText());
        return {};
    };
    // A new name is checked and written under the list's lock: another workstation may have
    // given it to a profile since the dialog opened. The profile's own row may keep its name,
    // and a name left as it stands (only the description changes) is no new claim.
    platform::Status renamed;
    if (name.trimmed() == oldName.trimmed()) {
        renamed = store();
        // The box below tells why; the refresh only drops the change that was not saved.
        if (!renamed) (void)list_->Refresh();
    } else {
        renamed = platform::mvserver::claimName(
            *list_, kProfileName, name, [kept](MyServer& s) { return s.RecNo() == kept; }, store,
            {taken, QStringLiteral("Die Liste der Objektprofile wird gerade an einem anderen Arbeitsplatz bearbeitet. "
                                   "Bitte versuchen Sie es gleich noch einmal.")});
    }
    if (!renamed) {
        // Back on the row the dialog was opened for; the box tells why nothing changes.
        (void)list_->GoTo(kept);
        WarningBox(this, QStringLiteral("Objektprofil-Eigenschaften"), renamed.message());
        return;
    }
    if (wasCurrent) {
        // The current profile keeps being current under its new name.
        const QString stored = list_->FieldGet("PNAME").textValue();
        if (const platform::Status inSettings = profiles::storeCurrentProfile(stored.trimmed()); inSettings) {
            currentName_ = stored;
        } else {
            // The settings still name it by its old name: under the new one it would no longer
            // be the current profile, so it takes its old name back.
            const auto storeOld = [&]() -> platform::Status {
                if (!list_->GoTo(kept) || list_->EoF() || list_->Deleted() || !list_->FieldPut("PNAME", oldName) ||
                    !list_->SaveRecord() || !list_->Commit())
                    return platform::Status::failure(list_->ErrorText());
                return {};
            };
            const platform::Status back = platform::mvserver::claimName(
                *list_, kProfileName, oldName, [kept](MyServer& s) { return s.RecNo() == kept; }, storeOld,
                {QStringLiteral("Der Name '") + oldName.trimmed() + QStringLiteral("' ist inzwischen vergeben."),
                 QStringLiteral("Die Liste der Objektprofile wird gerade an einem anderen Arbeitsplatz bearbeitet.")});
            if (!back) (void)list_->Refresh();
            WarningBox(this, QStringLiteral("Objektprofil-Eigenschaften"),
                       inSettings.message() + kLineBreak +
                           (back ? QStringLiteral("Das Profil behält seinen Namen ") + oldName.trimmed() + u'.'
                                 : QStringLiteral("Das Profil heißt nun ") + stored.trimmed() +
                                       QStringLiteral(" und ist nicht mehr das aktuelle Profil: ") + back.message()));
            if (!self) return;
        }
        oDCFTAKTPROFIL->setText(QStringLiteral("Aktuelles Profil:") + kLineBreak + currentName_);
    }
    fillList();
    // The row that was current; the list shows where it stands.
    (void)list_->GoTo(kept);
    showInfoOfCurrentRow();
    selectItem(list_->FieldGet("PNAME").textValue());
    CHKPBLOESCHEN();
}

void WDTAOBJEKTPROFIL::PBLOESCHEN() {
    const QString item = selectedText();
    if (item.isEmpty()) return;
    const QString chosen = LSTPROFILE();
    // The button is off for these; a call by name is refused all the same.
    if (undeletable(item)) return;
    // The question's loop may serve a call that closes the window, which takes its list along.
    const QPointer<WDTAOBJEKTPROFIL> self(this);
    const int answer = ModalSeam::instance().messageBox(
        this, QStringLiteral("Profil löschen"),
        QStringLiteral("Wollen Sie das Profil ") + item.trimmed() + kLineBreak + QStringLiteral("wirklich löschen?"),
        MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    if (!self || answer != IDYES) return;
    // The question's loop let other calls in: the stored current profile is looked at again.
    if (undeletable(item)) {
        CHKPBLOESCHEN();
        return;
    }
    // The row of the item asked about, by its table: another row may carry the same name, and
    // the list may have been filled again meanwhile.
    if (locateRow(item, chosen) && profiles::tableHeldOpen(profiles::dataDirectory(), list_->FieldGetTrim("DATEI"))) {
        // Its table is in use (a catalogue window, another program): neither row nor table go.
        WarningBox(this, QStringLiteral("Profil löschen"),
                   QStringLiteral("Das Profil ") + item.trimmed() +
                       QStringLiteral(" wird gerade verwendet und kann nicht gelöscht werden!"));
        return;
    }
    if (locateRow(item, chosen)) {
        // A row another workstation holds, or a deletion the list refuses, keeps row and table;
        // the user is told instead of finding the row back in the list unexplained.
        QString refused;
        if (list_->RLock()) {
            const QString base = list_->FieldGetTrim("DATEI");
            const bool deleted = list_->Delete() && list_->Commit();
            if (!deleted) refused = list_->ErrorText();
            // The deletion's result decides what follows: the lock is ours to let go.
            (void)list_->Unlock();
            if (deleted && !profiles::tableNamedByRow(*list_, base))
                profiles::eraseTable(profiles::dataDirectory(), base);
            if (!deleted) (void)list_->Refresh();
        } else {
            refused = QStringLiteral("Das Profil wird gerade an einem anderen Arbeitsplatz bearbeitet.");
        }
        if (!refused.isEmpty()) {
            WarningBox(this, QStringLiteral("Profil löschen"),
                       QStringLiteral("Ich kann das Profil ") + item.trimmed() + QStringLiteral(" nicht löschen!") +
                           kLineBreak + refused);
            if (!self) return;
        }
    }
    // The buttons that change a row save it themselves: this save of the current row has nothing of the
    // user's to lose.
    (void)list_->SaveRecord();
    fillList();
    if (profiles::locateByName(*list_, QStringLiteral("Standard"))) {
        showInfoOfCurrentRow();
        selectItem(list_->FieldGet("PNAME").textValue());
    }
    const QString now = selectedText();
    oCCPBLOESCHEN->setEnabled(!now.isEmpty() && !profiles::nameMatches(now, currentName_) &&
                              !profiles::nameMatches(now, QStringLiteral("Standard")));
}

void WDTAOBJEKTPROFIL::PBAKTUELL() {
    const QString item = selectedText();
    if (item.isEmpty()) return;
    oCCPBOK->setEnabled(false);
    // The row of the item chosen, by its table and its whole name as stored.
    const QString base = LSTPROFILE();
    if (!list_->Locate([&](MyServer& s) {
            return s.FieldGet("PNAME").textValue() == item &&
                   s.FieldGetTrim("DATEI").compare(base, Qt::CaseInsensitive) == 0;
        })) {
        // Deleted or renamed at another workstation since the list was filled: nothing is stored.
        const QPointer<WDTAOBJEKTPROFIL> self(this);
        WarningBox(this, QStringLiteral("Objektprofil"),
                   QStringLiteral("Ich habe das Profil ") + item.trimmed() + QStringLiteral(" nicht gefunden!"));
        if (self) oCCPBOK->setEnabled(true);
        return;
    }
    const QString name = list_->FieldGetTrim("PNAME");
    // A box's loop may serve a call that closes the window.
    const QPointer<WDTAOBJEKTPROFIL> self(this);
    // The settings keep a name, which every reader resolves to the first row of that name: a
    // profile whose name another row carries too cannot be made current by it.
    const std::uint32_t chosen = list_->RecNo();
    if (profiles::locateByName(*list_, name) && list_->RecNo() != chosen) {
        (void)list_->GoTo(chosen);
        WarningBox(this, QStringLiteral("Objektprofil"),
                   QStringLiteral("Der Name ") + name +
                       QStringLiteral(" gehört mehreren Objektprofilen. Ich kann dieses Profil erst als aktuelles "
                                      "Profil setzen, wenn Sie einem der Profile unter \"Einstellungen\" einen "
                                      "anderen Namen gegeben haben."));
        if (self) oCCPBOK->setEnabled(true);
        return;
    }
    (void)list_->GoTo(chosen);
    if (const platform::Status stored = profiles::storeCurrentProfile(name); !stored) {
        WarningBox(this, QStringLiteral("Objektprofil"), stored.message());
        if (self) oCCPBOK->setEnabled(true);
        return;
    }
    currentName_ = item;
    CHKPBLOESCHEN();
    REFRESHINFOS();
    // The server finds the current profile itself from the stored settings; none running and
    // none to start is no error. The waits for its start and answer serve other calls, which
    // may close the window.
    auto server = platform::com::createInstance(QStringLiteral("KVFSServ.Application"));
    // The designation server finds the current profile itself at its next start should this call not reach it.
    if (server.ok()) (void)server->call(QStringLiteral("OPENSERVER"), GetCurrentProfile());
    if (self) oCCPBOK->setEnabled(true);
}

void WDTAOBJEKTPROFIL::PBJOIN() {
    const QPointer<WDTAOBJEKTPROFIL> self(this);
    {
        const platform::gui::OwnedDialog<wdlgObjProfJoin> dialog(this, *list_);
        dialog->Show();
    }
    if (!self) return;
    // The dialog walked the list to fill its own: the list stands on the chosen profile again.
    ListBoxSelect();
}

void WDTAOBJEKTPROFIL::PBOK() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void WDTAOBJEKTPROFIL::PBEXPORT() {
    if (!locateSelected(kExportCaption)) return;
    KeepCurrentDirectory keep;
    const QString pname = list_->FieldGetTrim("PNAME");
    const QString base = list_->FieldGetTrim("DATEI");
    const QString dataDir = profiles::dataDirectory();
    const QString table = dataDir + base + QStringLiteral(".DBF");
    const std::vector<FileFilter> filters{
        {QStringLiteral("Objektprofil-Export-Datei"), QStringLiteral("*.OED")},
        {QStringLiteral("Objektprofil-Export-Datei (Format 2000i)"), QStringLiteral("*.OED")}};
    ModalSeam& seam = ModalSeam::instance();
    ExportTargetChoice choice;
    choice.owner = this;
    choice.dialogCaption = choice.spaceCaption = QStringLiteral("Objekprofil exportieren");
    choice.questionCaption = kExportCaption;
    choice.proposedName = pname + QStringLiteral(".OED");
    choice.filters = filters;
    choice.neededBytes = fileSize(table);
    choice.sourceExists = [&table] { return fileExists(table); };
    choice.withSuffix = [](const QString& chosen) {
        return platform::fs::extensionPart(chosen).isEmpty() ? chosen + QStringLiteral(".OED") : chosen;
    };
    // A live table, memo or index of the data directory is no export target, asked or not.
    choice.refusal = [&dataDir](const QString& file, int format) {
        return checkProfileExportTarget(dataDir, file, format == 2);
    };
    choice.existingFile = [](const QString& file, int) { return fileExists(file) ? file : QString(); };
    // The file dialog's and the questions' loops may serve a call that closes the window.
    const QPointer<WDTAOBJEKTPROFIL> self(this);
    const ExportTarget target = chooseExportTarget(choice);
    if (!self) return;
    const QString f = target.file;
    const int format = target.filterIndex;
    if (f.isEmpty()) return;
    Animation animation(this, QStringLiteral("Objekprofil exportieren"), QStringLiteral("Objektprofil ") + pname);
    if (format == 2) {
        const platform::Status written = exportProfileTableCopy(dataDir, base, f);
        if (written) {
            seam.messageBox(this, kExportCaption,
                            QStringLiteral("Die Datei ") + f + QStringLiteral(" wurde erstellt.") + kLineBreak +
                                QStringLiteral("Bitte beachten Sie, dass Sie bei der Weitergabe Ihres ") + kLineBreak +
                                QStringLiteral("Objektprofils folgende Dateien berücksichtigen müssen:") + kLineBreak +
                                kLineBreak + f + QStringLiteral(" und ") + kLineBreak + profileMemoFileOf(f),
                            MB_OK | MB_ICONEXCLAMATION);
        } else {
            seam.messageBox(this, kExportCaption, written.message(), MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    const platform::Status written = exportProfileArchive(dataDir, base, f);
    seam.messageBox(this, kExportCaption,
                    written
                        ? QStringLiteral("Ich habe das Objektprofil in die Datei ") + f + QStringLiteral(" exportiert.")
                        : written.message(),
                    MB_OK | MB_ICONEXCLAMATION);
}

void WDTAOBJEKTPROFIL::PBIMPORT() {
    KeepCurrentDirectory keep;
    const QString dataDir = profiles::dataDirectory();
    ModalSeam& seam = ModalSeam::instance();
    // The dialogs' and boxes' loops may serve a call that closes the window.
    const QPointer<WDTAOBJEKTPROFIL> self(this);
    const FileDialogResult chosen =
        seam.openFile(this, kImportCaption, QStringLiteral("*.OED"),
                      {{QStringLiteral("Objektdaten-Export-Datei"), QStringLiteral("*.OED")}}, 1);
    if (!self) return;
    const QString f = chosen.accepted && !chosen.files.isEmpty() ? chosen.files.first() : QString();
    if (f.isEmpty() || !fileExists(f)) return;
    if (!hasRoomFor(dataDir, fileSize(f))) {
        seam.messageBox(
            this, kImportCaption,
            QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung."),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A file name longer than a profile's name is not cut without a word: the user names the
    // profile, the file's name offered as far as it fits.
    QString name = importedProfileName(f);
    if (name.size() > kProfileNameLength) {
        const QString prompt = QStringLiteral(
                                   "Der Name \"%1\" ist länger als die %2 Zeichen eines Objektprofilnamens.\n"
                                   "Unter welchem Namen soll ich das Objektprofil anlegen?")
                                   .arg(name)
                                   .arg(kProfileNameLength);
        QString asked = name.left(kProfileNameLength);
        for (;;) {
            if (!seam.input(this, kImportCaption, prompt, asked) || !self) return;
            asked = asked.trimmed();
            if (!asked.isEmpty() && asked.size() <= kProfileNameLength) break;
            seam.messageBox(this, kImportCaption,
                            QStringLiteral("Ein Objektprofilname hat 1 bis %1 Zeichen.").arg(kProfileNameLength),
                            MB_OK | MB_ICONEXCLAMATION);
            if (!self) return;
        }
        name = asked;
    }
    Animation animation(this, kImportCaption, QStringLiteral("Objektprofil ") + name);
    const QString info = name + QStringLiteral(" (importiert am ") +
                         QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(")");
    ProfileAttempt attempt;
    const QString base = APPENDPROFILE(
        name, info, true, [&](const QString& target) { return importProfileTable(f, dataDir, target); }, &attempt);
    if (!self) return;
    if (!base.isEmpty()) {
        status(base + QStringLiteral(" wurde erzeugt!"));
    } else if (!attempt.table) {
        // Neither row nor table stay; the box and the status text tell.
        status(attempt.base + QStringLiteral(" nicht erzeugt!"));
        seam.messageBox(this, kImportCaption, attempt.table.message(), MB_OK | MB_ICONEXCLAMATION);
        if (!self) return;
    }
    REFRESHVIEW();
}

bool WDTAOBJEKTPROFIL::OwnMember(const QString& upperName) {
    static const std::map<QString, void (WDTAOBJEKTPROFIL::*)()> members{
        {QStringLiteral("PBOK"), &WDTAOBJEKTPROFIL::PBOK},
        {QStringLiteral("PBNEU"), &WDTAOBJEKTPROFIL::PBNEU},
        {QStringLiteral("PBAKTUELL"), &WDTAOBJEKTPROFIL::PBAKTUELL},
        {QStringLiteral("PBEINSTELL"), &WDTAOBJEKTPROFIL::PBEINSTELL},
        {QStringLiteral("PBLOESCHEN"), &WDTAOBJEKTPROFIL::PBLOESCHEN},
        {QStringLiteral("PBEXPORT"), &WDTAOBJEKTPROFIL::PBEXPORT},
        {QStringLiteral("PBIMPORT"), &WDTAOBJEKTPROFIL::PBIMPORT},
        {QStringLiteral("REFRESHVIEW"), &WDTAOBJEKTPROFIL::REFRESHVIEW},
    };
    const auto it = members.find(upperName);
    if (it == members.end()) return WDTAOBJEKTPROFIL_Gen::OwnMember(upperName);
    (this->*(it->second))();
    return true;
}

void openObjectProfiles(MYSHELLWINDOW& shell) {
    auto* w = new WDTAOBJEKTPROFIL(&shell);
    shell.AddChild(w)->show();
    w->show();
}

}  // namespace marovelion
