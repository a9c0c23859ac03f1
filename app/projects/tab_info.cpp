#include "app/projects/tab_info.h"

#include "app/core/common/menu_path_functions.h"
#include "app/core/shell/shell_window.h"
#include "app/projects/new_project.h"
#include "app/projects/project_name_check.h"
#include "app/projects/project_paths.h"
#include "app/projects/project_window.h"
#include "lib/my_server_data_source.h"
#include "lib/save_conflict_question.h"
#include "lib/sle_standard.h"
#include "lib/wdlg_auswahl.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"
#include "platform/gui/refusal_box.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>

#include <QPushButton>
#include <QTimer>
#include <memory>

namespace marovelion {

namespace {

const QString kCaption = QStringLiteral("Projektänderungen");
const QString kPickCaption = QStringLiteral("Bitte Verzeichnis wählen");
// The order in which the drive and base directory changes go through the directories.
const QStringList kDirectoryOrder = {QStringLiteral("Z_PFAD"), QStringLiteral("R_PFAD"), QStringLiteral("S_PFAD"),
                                     QStringLiteral("T_PFAD"), QStringLiteral("M_PFAD"), QStringLiteral("K_PFAD")};

bool hasDriveRoot(const QString& path) {
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':') &&
           path.at(2) == QLatin1Char('\\');
}

QString trimRight(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
    text.truncate(end);
    return text;
}

}  // namespace

TAB_INFO_Gen::TAB_INFO_Gen(QWidget* owner, int controlId)
    : MySubDataWindow(owner, QStringLiteral("TAB_INFO"), controlId) {
    setLayoutSize(420, 250);
    QWidget* s = Surface();
    auto label = [&](int id, const char* name, const char* text, int l, int t, int w) {
        return place(new QLabel(QString::fromUtf8(text), s), id, QString::fromLatin1(name), l, t, w, 10);
    };
    auto edit = [&](int id, const char* name, int l, int t, int w, bool readOnly) {
        sleStandard* e = place(new sleStandard(s, id), id, QString::fromLatin1(name), l, t, w, 12);
        e->setReadOnly(readOnly);
        return e;
    };
    oDCGB_VERZEICHNISSE =
        place(new QGroupBox(QStringLiteral("&System"), s), 100, QStringLiteral("GB_VERZEICHNISSE"), 4, 2, 270, 170);
    QLabel* name = label(101, "FTP_NAME", "&Name:", 10, 15, 52);
    oDCP_NAME = edit(102, "P_NAME", 64, 14, 200, false);
    oDCP_NAME->setToolTip(QStringLiteral("Projektname"));
    name->setBuddy(oDCP_NAME);
    label(103, "FTFIRSTWRITE", "Erstellt am:", 286, 14, 120);
    oDCFIRSTTIME = edit(104, "FIRSTTIME", 366, 25, 44, true);
    label(105, "FTFIRSTTIME", "um:", 348, 26, 16);
    oDCFIRSTWRITE = edit(106, "FIRSTWRITE", 286, 25, 58, true);
    label(107, "FTLASTWRITE", "Zuletzt bearbeitet am:", 286, 44, 120);
    oDCLASTTIME = edit(108, "LASTTIME", 366, 55, 44, true);
    label(109, "FTLASTTIME", "um:", 348, 56, 16);
    oDCLASTWRITE = edit(110, "LASTWRITE", 286, 55, 58, true);
    struct Row {
        int labelId;
        const char* labelName;
        const char* caption;
        int editId;
        const char* field;
        sleStandard** member;
    };
    const Row rows[] = {
        {111, "FTZ_PFAD", "&Zeichnungen:", 112, "Z_PFAD", &oDCZ_PFAD},
        {113, "FTR_PFAD", "&Rasterdaten:", 114, "R_PFAD", &oDCR_PFAD},
        {115, "FTS_PFAD", "&Sachdaten:", 116, "S_PFAD", &oDCS_PFAD},
        {117, "FTT_PFAD", "&Texte:", 118, "T_PFAD", &oDCT_PFAD},
        {119, "FTK_PFAD", "T&abellen:", 120, "K_PFAD", &oDCK_PFAD},
        {121, "FTM_PFAD", "&Multimedia:", 122, "M_PFAD", &oDCM_PFAD},
    };
    int top = 34;
    for (const Row& r : rows) {
        QLabel* l = label(r.labelId, r.labelName, r.caption, 10, top + 1, 52);
        *r.member = edit(r.editId, r.field, 64, top, 180, true);
        l->setBuddy(*r.member);
        top += 16;
    }
    oCCPB_CHANGE =
        place(new QPushButton(QStringLiteral("S&peichern"), s), 123, QStringLiteral("PB_CHANGE"), 204, 136, 60, 14);
    oCCPB_CHANGE->setToolTip(QStringLiteral("Änderungen an der Verzeichnisstruktur speichern"));
    oDCGB_INFO =
        place(new QGroupBox(QStringLiteral("&Beschreibung"), s), 124, QStringLiteral("GB_INFO"), 4, 176, 412, 70);
    oDCINFO = place(new QPlainTextEdit(s), 125, QStringLiteral("INFO"), 10, 188, 340, 52);
    oDCINFO->setToolTip(QStringLiteral("Beliebig lange Beschreibung des Projektes"));
    oCCPB_CHANGEINFO =
        place(new QPushButton(QStringLiteral("Sp&eichern"), s), 126, QStringLiteral("PB_CHANGEINFO"), 356, 226, 54, 14);
    oCCPB_CHANGEINFO->setToolTip(QStringLiteral("Änderungen der Info zum Projekt speichern"));
    oDCGROUPBOX2 = place(new QGroupBox(QStringLiteral("Info"), s), 127, QStringLiteral("GROUPBOX2"), 280, 2, 136, 74);
    struct Picker {
        int id;
        const char* name;
        const char* tip;
        QPushButton** member;
    };
    const Picker pickers[] = {
        {128, "PBSUCHEZ_PFAD", "Verzeichnis für Zeichnungen ändern", &oCCPBSUCHEZ_PFAD},
        {129, "PBSUCHER_PFAD", "Verzeichnis für Rasterdaten ändern", &oCCPBSUCHER_PFAD},
        {130, "PBSUCHES_PFAD", "Verzeichnis für Sachdaten ändern", &oCCPBSUCHES_PFAD},
        {131, "PBSUCHET_PFAD", "Verzeichnis für Texte ändern", &oCCPBSUCHET_PFAD},
        {132, "PBSUCHEK_PFAD", "Verzeichnis für Tabellen ändern", &oCCPBSUCHEK_PFAD},
        {133, "PBSUCHEM_PFAD", "Verzeichnis für Multimedia-Daten ändern", &oCCPBSUCHEM_PFAD},
    };
    top = 34;
    for (const Picker& p : pickers) {
        *p.member =
            place(new QPushButton(QStringLiteral("..."), s), p.id, QString::fromLatin1(p.name), 248, top, 18, 12);
        (*p.member)->setToolTip(QString::fromUtf8(p.tip));
        top += 16;
    }
    oCCPBCHANGEDRIVE =
        place(new QPushButton(QStringLiteral("Laufwerk"), s), 134, QStringLiteral("PBCHANGEDRIVE"), 10, 136, 60, 14);
    oCCPBCHANGEDRIVE->setToolTip(QStringLiteral("Ändert das Laufwerk für alle Verzeichnisse"));
    oCCPBCHANGEDIR =
        place(new QPushButton(QStringLiteral("Verzeichnis"), s), 135, QStringLiteral("PBCHANGEDIR"), 74, 136, 60, 14);
    oCCPBCHANGEDIR->setToolTip(QStringLiteral("Basisverzeichnis für alle Einträge ändern"));
    // The frames behind what they frame.
    for (QGroupBox* g : {oDCGB_VERZEICHNISSE, oDCGB_INFO, oDCGROUPBOX2}) g->lower();

    connect(oCCPB_CHANGEINFO, &QPushButton::clicked, this, [this] { PB_CHANGEINFO(); });
    connect(oCCPB_CHANGE, &QPushButton::clicked, this, [this] { PB_CHANGE(); });
    connect(oCCPBCHANGEDRIVE, &QPushButton::clicked, this, [this] { PBCHANGEDRIVE(); });
    connect(oCCPBCHANGEDIR, &QPushButton::clicked, this, [this] { PBCHANGEDIR(); });
    connect(oCCPBSUCHEZ_PFAD, &QPushButton::clicked, this, [this] { PBSUCHEZ_PFAD(); });
    connect(oCCPBSUCHER_PFAD, &QPushButton::clicked, this, [this] { PBSUCHER_PFAD(); });
    connect(oCCPBSUCHES_PFAD, &QPushButton::clicked, this, [this] { PBSUCHES_PFAD(); });
    connect(oCCPBSUCHET_PFAD, &QPushButton::clicked, this, [this] { PBSUCHET_PFAD(); });
    connect(oCCPBSUCHEK_PFAD, &QPushButton::clicked, this, [this] { PBSUCHEK_PFAD(); });
    connect(oCCPBSUCHEM_PFAD, &QPushButton::clicked, this, [this] { PBSUCHEM_PFAD(); });
    for (sleStandard* e : {oDCP_NAME, oDCZ_PFAD, oDCR_PFAD, oDCS_PFAD, oDCT_PFAD, oDCK_PFAD, oDCM_PFAD})
        connect(e, &QLineEdit::textChanged, this, [this, e] { EditChange(e); });
    connect(oDCINFO, &QPlainTextEdit::textChanged, this, [this] { EditChange(oDCINFO); });
}

TAB_INFO::TAB_INFO(QWidget* owner, int controlId, platform::gui::DataServer* table, const QString&)
    : TAB_INFO_Gen(owner, controlId) {
    table_ = table;
    if (!table_)
        if (auto* window = qobject_cast<platform::gui::DataWindow*>(owner)) table_ = window->Server();
    POSTINIT();
}

void TAB_INFO::POSTINIT() {
    oCCPB_CHANGEINFO->setEnabled(false);
    oCCPB_CHANGE->setEnabled(false);
}

MyServer* TAB_INFO::record() const {
    auto* source = dynamic_cast<MyServerDataSource*>(table_);
    return source ? &source->Server() : nullptr;
}

void TAB_INFO::EditChange(QWidget* edit) {
    if (!table_ || filling_) return;
    // Showing the record puts the stored value into the edit; only a text that differs from
    // the record is a change.
    QString text;
    if (edit == oDCINFO)
        text = oDCINFO->toPlainText();
    else if (auto* line = qobject_cast<QLineEdit*>(edit))
        text = line->text();
    if (trimRight(text) == trimRight(table_->FieldGetByName(edit->objectName()).toString())) return;
    if (edit == oDCINFO)
        oCCPB_CHANGEINFO->setEnabled(true);
    else
        oCCPB_CHANGE->setEnabled(true);
}

bool TAB_INFO::OwnMember(const QString& upperName) {
    // The page shows the register's row of its window: the window's record commands serve it.
    if (upperName == u"DS_NEU" || upperName == u"DS_COPY" || upperName == u"DS_DELETE") {
        if (auto* window = qobject_cast<WDTAPM*>(Owner())) return window->InvokeMember(upperName);
    }
    static const QStringList buttons = {QStringLiteral("PB_CHANGEINFO"), QStringLiteral("PB_CHANGE"),
                                        QStringLiteral("PBCHANGEDRIVE"), QStringLiteral("PBCHANGEDIR"),
                                        QStringLiteral("PBSUCHEZ_PFAD"), QStringLiteral("PBSUCHER_PFAD"),
                                        QStringLiteral("PBSUCHES_PFAD"), QStringLiteral("PBSUCHET_PFAD"),
                                        QStringLiteral("PBSUCHEK_PFAD"), QStringLiteral("PBSUCHEM_PFAD")};
    if (!buttons.contains(upperName)) return false;
    if (auto* b = Surface()->findChild<QPushButton*>(upperName)) b->click();
    return true;
}

bool TAB_INFO::refused(MyServer* server, const QString& field) {
    // Nothing of the change is kept: the record is read again as stored, the edits stay.
    const QString why = RefusalAsShown(table_->ErrorText(), field);
    server->SuspendNotification();
    server->Refresh();
    server->ResetNotification();
    server->Unlock();
    platform::gui::reportRefusedPut(this, kCaption, why, FieldControl(field));
    return false;
}

bool TAB_INFO::recordGone(MyServer* server) {
    // The lock read the record as stored now: deleted here or at another workstation, it is
    // no project any more, and a save would write into a row nobody finds.
    if (!server->EoF() && !server->Deleted()) return false;
    server->SuspendNotification();  // the page keeps the edits; the buffer lets them go
    server->Refresh();
    server->ResetNotification();
    server->Unlock();
    platform::gui::WarningBox(this, kCaption,
                              QStringLiteral("Das Projekt wurde inzwischen gelöscht.\n"
                                             "Die Änderungen wurden nicht gespeichert."));
    return true;
}

bool TAB_INFO::saveUnderLock(const QStringList& fields) {
    MyServer* server = record();
    if (!server) return false;
    const QString typedName = oDCP_NAME->text();
    const bool renaming =
        fields.contains(QStringLiteral("P_NAME")) &&
        trimRight(typedName) != trimRight(table_->FieldGetByName(QStringLiteral("P_NAME")).toString());
    const qint64 own = static_cast<qint64>(server->FieldGet(QStringLiteral("P_NR")).numberValue());
    // Put before the lock reads the record again: the buffer then knows what the page showed,
    // and the save sees what another workstation stored since.
    for (const QString& field : fields) {
        bool put = true;
        if (field == QLatin1String("INFO"))
            put = table_->FieldPutByName(field, oDCINFO->toPlainText());
        else if (field == QLatin1String("P_NAME"))
            put = table_->FieldPutByName(field, oDCP_NAME->text());
        if (!put) return refused(server, field);
    }
    // The directories are saved with the name: what the pickers put waits in the buffer, and a
    // try that failed before dropped it there while the edits kept showing it.
    if (fields.contains(QStringLiteral("P_NAME")))
        for (const auto& [field, path] : waitingPicks())
            if (!table_->FieldPutByName(field, path)) return refused(server, field);
    if (!server->RLock()) {
        server->SuspendNotification();  // the edits stay in the page for another try
        server->Refresh();
        server->ResetNotification();
        platform::gui::WarningBox(this, kCaption,
                                  QStringLiteral("Das Projekt wird gerade an einem anderen Arbeitsplatz bearbeitet.\n"
                                                 "Die Änderungen wurden nicht gespeichert; bitte versuchen Sie es "
                                                 "später noch einmal."));
        return false;
    }
    if (recordGone(server)) return false;
    const QPointer<TAB_INFO> self(this);
    // A new name was free when the button was pressed; another workstation may have given it to
    // a project since. It is looked at again under the register's lock, which every adder and
    // renamer takes, and the lock is kept until the save is written; it goes before any question.
    QString nameRefused;
    const auto save = [&]() -> bool {
        if (!renaming) return server->SaveRecord();
        if (const platform::Status locked = lockProjectRegister(*server); !locked.ok()) {
            nameRefused = locked.message();
            return false;
        }
        if (const platform::Status free = checkProjectNameForRegister(typedName, own); !free.ok()) {
            nameRefused = free.message();
            return false;
        }
        const bool written = server->SaveRecord();
        // A buffer that waits for the user's answer about another's change is kept by the unlock.
        if (written || !server->Conflicts().empty()) (void)server->Unlock();
        return written;
    };
    const SaveAsked saved = saveAsking(this, kCaption, *server, save);
    if (!self) return false;
    if (!saved.saved) {
        const QString why = server->ErrorText();
        server->SuspendNotification();  // nothing of it is kept in the buffer; the page keeps the edits
        server->Refresh();
        server->ResetNotification();
        server->Unlock();
        if (!nameRefused.isEmpty())
            platform::gui::WarningBox(this, kCaption, nameRefused);
        else if (!saved.cancelled)
            platform::gui::WarningBox(this, kCaption,
                                      QStringLiteral("Die Änderungen konnten nicht gespeichert werden:\n") + why);
        return false;
    }
    if (saved.keptStored) server->Notify(platform::mvserver::NOTIFYCOMPLETION);  // the other's text shows
    return true;
}

void TAB_INFO::PB_CHANGEINFO() {
    if (!table_) return;
    // Picked directories wait in the record's buffer for "S&peichern" and its warning: the
    // description's save writes only the description and leaves them waiting.
    MyServer* server = record();
    const std::map<QString, QString> waiting = waitingPicks();
    if (server && !waiting.empty()) {
        server->SuspendNotification();
        server->Refresh();
        server->ResetNotification();
    }
    const bool saved = saveUnderLock({QStringLiteral("INFO")});
    const QPointer<TAB_INFO> self(this);
    if (server && !waiting.empty() && self && record() == server) {
        server->SuspendNotification();  // the edits show them still
        for (const auto& [field, path] : waiting)
            if (!table_->FieldPutByName(field, path)) picked_.erase(field);
        server->ResetNotification();
    }
    if (saved && self) oCCPB_CHANGEINFO->setEnabled(false);
}

bool TAB_INFO::renamingAllowed() {
    const QString typed = oDCP_NAME->text();
    if (trimRight(typed) == trimRight(table_->FieldGetByName(QStringLiteral("P_NAME")).toString())) return true;
    MyServer* server = record();
    const qint64 own = server ? static_cast<qint64>(server->FieldGet(QStringLiteral("P_NR")).numberValue()) : 0;
    const platform::Status s = checkProjectNameForRegister(typed, own);
    if (!s.ok())
        platform::gui::RefusalBox(oDCP_NAME, this, kCaption, s.message(),
                                  platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
    return s.ok();
}

void TAB_INFO::PB_CHANGE() {
    if (!table_) return;
    // A renaming meets the wizard's rules; the edits stay for another try.
    if (!renamingAllowed()) return;
    const int answer = platform::gui::QuestionBox(
        this, kCaption,
        QStringLiteral("Eine Änderung der Projektverzeichnisse führt möglicherweise dazu, daß Ihre bisher erzeugten "
                       "Daten nicht mehr gefunden werden!\nWollen Sie die Änderungen trotzdem speichern?"));
    if (answer == platform::gui::IDYES) {
        if (!saveUnderLock({QStringLiteral("P_NAME")})) return;  // the edits stay for another try
        picked_.clear();
        // The saved name is the project's name now, for its window, the shell and the explorer.
        const QString saved = trimRight(table_->FieldGetByName(QStringLiteral("P_NAME")).toString());
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* window = dynamic_cast<WDTAPM*>(w)) {
                window->ProjectRenamed(saved);
                break;
            }
        const int close = platform::gui::QuestionBox(
            this, kCaption,
            QStringLiteral("Die Änderungen in der Projektverzeichnis-Struktur werden erst beim nächsten Öffnen des "
                           "Projektes wirksam!\nSoll ich das Projekt jetzt schliessen?"));
        if (close == platform::gui::IDYES) {
            QPointer<TAB_INFO> self(this);
            if (MYSHELLWINDOW* shell = MYSHELLWINDOW::instance()) shell->CLOSEPROJEKT();
            if (!self) return;
        }
    } else if (MyServer* server = record()) {
        server->Refresh();
        RefreshControls();
    }
    picked_.clear();
    oCCPB_CHANGE->setEnabled(false);
}

std::map<QString, QString> TAB_INFO::waitingPicks() const {
    // Only what the page still shows: a refresh of the record since showed the stored path.
    std::map<QString, QString> waiting;
    for (const auto& [field, path] : picked_)
        if (sleStandard* e = directoryEdit(field); e && platform::fs::withTrailingBackslash(e->text()) == path)
            waiting.emplace(field, path);
    return waiting;
}

sleStandard* TAB_INFO::directoryEdit(const QString& field) const { return Surface()->findChild<sleStandard*>(field); }

void TAB_INFO::pickDirectory(sleStandard* edit) {
    // The picker opens where the directory lies, or at the nearest folder above it. Its loop may
    // serve a call that closes the window, which takes the page along: the folder goes nowhere.
    const QPointer<TAB_INFO> alive(this);
    const QPointer<sleStandard> pickedFor(edit);
    const QString chosen = GETPFAD(kPickCaption, existingFolderOf(edit->text()));
    if (!alive || !pickedFor || chosen.isEmpty()) return;
    edit->setText(chosen);
    EditChange(edit);
    const QString stored = platform::fs::withTrailingBackslash(chosen);
    if (table_ && table_->FieldPutByName(edit->objectName(), stored))
        picked_[edit->objectName()] = stored;
    else if (table_) {
        const QPointer<TAB_INFO> self(this);
        const QPointer<sleStandard> field(edit);
        platform::gui::reportRefusedPut(this, kCaption, RefusalAsShown(table_->ErrorText(), edit->objectName(), edit));
        // The edit shows again what the record holds.
        if (self && field && table_) {
            filling_ = true;
            field->setText(trimRight(table_->FieldGetByName(field->objectName()).toString()));
            filling_ = false;
        }
    }
}

QString TAB_INFO::pathOnDrive(const QString& path, const QString& drive) {
    if (!hasDriveRoot(path)) return path;
    return drive + path.mid(2);
}

QString TAB_INFO::pathBelowBase(const QString& path, const QString& base) {
    if (!hasDriveRoot(path)) return path;
    // The backslash that ends the first directory level below the drive root.
    const qsizetype at = path.indexOf(QLatin1Char('\\'), 4);
    if (at < 0) return path;
    QString head = base;
    while (head.endsWith(QLatin1Char('\\'))) head.chop(1);
    return head + path.mid(at);
}

void TAB_INFO::changeAllDirectories(const std::function<QString(const QString&)>& change) {
    MyServer* server = record();
    if (!table_ || !server) return;
    if (!server->RLock()) {
        platform::gui::WarningBox(this, kCaption,
                                  QStringLiteral("Das Projekt wird gerade an einem anderen Arbeitsplatz bearbeitet.\n"
                                                 "Die Verzeichnisse wurden nicht geändert; bitte versuchen Sie es "
                                                 "später noch einmal."));
        return;
    }
    if (recordGone(server)) return;
    for (const QString& field : kDirectoryOrder)
        if (!table_->FieldPutByName(field, change(trimRight(table_->FieldGetByName(field).toString())))) {
            picked_.clear();  // the refusal dropped them with the buffer
            refused(server, field);
            return;
        }
    picked_.clear();  // saved with the change, or dropped with its failure
    if (!server->SaveRecord()) {
        server->Unlock();
        platform::gui::WarningBox(
            this, kCaption, QStringLiteral("Die Änderungen konnten nicht gespeichert werden:\n") + server->ErrorText());
        server->Refresh();
    }
    filling_ = true;
    for (const QString& field : kDirectoryOrder)
        if (sleStandard* e = directoryEdit(field)) e->setText(trimRight(table_->FieldGetByName(field).toString()));
    filling_ = false;
    oCCPB_CHANGE->setEnabled(true);
}

QStringList TAB_INFO::ALLDRIVES() {
    const QChar before = platform::fs::currentDrive();
    QStringList drives;
    for (char letter = 'C'; letter <= 'Z'; ++letter)
        if (platform::fs::setCurrentDrive(QLatin1Char(letter)).ok())
            drives << QString(QLatin1Char(letter)) + QLatin1Char(':');
    static_cast<void>(platform::fs::setCurrentDrive(before));
    return drives;
}

void TAB_INFO::PBCHANGEDRIVE() {
    const QStringList drives = ALLDRIVES();
    if (drives.isEmpty()) return;
    platform::gui::OwnedDialog<wdlgAuswahl> dialog(this, QStringLiteral("Neues Laufwerk wählen"), AuswahlList(drives));
    if (dialog->Show() != 1 || !dialog) return;
    const QString drive = dialog->Auswahl().trimmed();
    if (drive.isEmpty()) return;
    changeAllDirectories([&](const QString& path) { return pathOnDrive(path, drive); });
}

void TAB_INFO::PBCHANGEDIR() {
    // The new base is chosen from the project's folder: the one that holds its drawings directory.
    QString drawings = Directory(QStringLiteral("Z_PFAD")).trimmed();
    while (drawings.size() > 3 && drawings.endsWith(u'\\')) drawings.chop(1);
    const qsizetype cut = drawings.lastIndexOf(u'\\');
    const QString project = cut > 2 ? drawings.left(cut) : drawings;
    const QPointer<TAB_INFO> alive(this);
    const QString base = GETPFAD(kPickCaption, existingFolderOf(project));
    if (!alive || base.isEmpty()) return;
    changeAllDirectories([&](const QString& path) { return pathBelowBase(path, base); });
}

QString TAB_INFO::P_NAME() const { return oDCP_NAME->text(); }
QString TAB_INFO::INFO() const { return oDCINFO->toPlainText(); }

QString TAB_INFO::Directory(const QString& field) const {
    sleStandard* e = directoryEdit(field.toUpper());
    return e ? e->text() : QString();
}

bool TAB_INFO::InfoSaveEnabled() const { return oCCPB_CHANGEINFO->isEnabled(); }
bool TAB_INFO::ChangeSaveEnabled() const { return oCCPB_CHANGE->isEnabled(); }

void TAB_INFO::showEvent(QShowEvent* event) {
    TAB_INFO_Gen::showEvent(event);
    showDirectoryPictures();
    // The name is not shown selected when the page comes back with the focus in it.
    if (CurrentControl() == oDCP_NAME || oDCP_NAME->hasFocus()) {
        QPointer<sleStandard> name(oDCP_NAME);
        QTimer::singleShot(0, name, [name] {
            if (name) {
                name->deselect();
                name->setCursorPosition(0);
            }
        });
    }
}

void TAB_INFO::showDirectoryPictures() {
    // The picture of the "..." buttons, when the installation has one; else their text.
    if (!platform::fs::exists(QStringLiteral("DIRSEL.BMP"))) return;
    auto native = platform::fs::nativePath(QStringLiteral("DIRSEL.BMP"));
    if (!native.ok()) return;
    const QPixmap picture(native.value());
    if (picture.isNull()) return;
    for (QPushButton* b :
         {oCCPBSUCHEZ_PFAD, oCCPBSUCHER_PFAD, oCCPBSUCHES_PFAD, oCCPBSUCHET_PFAD, oCCPBSUCHEK_PFAD, oCCPBSUCHEM_PFAD}) {
        b->setText(QString());
        b->setIcon(QIcon(picture.scaled(b->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        b->setIconSize(b->size());
    }
}

}  // namespace marovelion
