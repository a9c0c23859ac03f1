/*
 * Runs the drawings page: it lists the project's drawing files, remembers the one pressed, and
 * shows its thumbnail, its edit dates and a note. Presses in both lists and the note box's loss of
 * focus arrive through eventFilter, which has typed text saved before another note is chosen. The
 * page and notes_ work on one register, and chooseNote ties the note box to one of its records or
 * to none. Message boxes and dialogs run event loops that can delete the page, so several methods
 * watch themselves through a QPointer and stop once it is null.
 */
#include "app/projects/tab_zeichn.h"

#include "app/balances/balances.h"
#include "app/core/cad/acad_link.h"
#include "app/core/common/general_functions.h"
#include "app/core/common/language_texts.h"
#include "app/core/common/program_icons.h"
#include "app/core/common/program_log.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/projects/drawing_commands.h"
#include "app/projects/project_files.h"
#include "app/projects/project_window.h"
#include "lib/dwg_thumbnail_control.h"
#include "lib/my_list_view.h"
#include "lib/registry_functions.h"
#include "platform/com/automation_object.h"
#include "platform/com/control_factory.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/value_controls.h"
#include "platform/mvserver/my_server.h"
#include "platform/std/my_dir.h"
#include "platform/xbase/functions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace marovelion {

using platform::com::CallContext;
using platform::com::CallKind;
using platform::com::Variant;
using platform::gui::ListViewItem;
using platform::gui::ListViewMode;

// Returns the one stored opener by reference, so that setBalanceWindowOpener can assign through
// it. It starts empty, which makes openBalanceWindow fall through to WDTAFLBIL.
BalanceWindowOpener& balanceWindowOpener() {
    static BalanceWindowOpener opener;
    return opener;
}

namespace {
// The balances' window, without the always-on-top flag; the caller shows it.
QWidget* openBalanceWindow(QWidget* owner, const QString& flTablePath) {
    if (balanceWindowOpener()) return balanceWindowOpener()(owner, flTablePath);
    return WDTAFLBIL(owner, flTablePath, false);
}
}  // namespace

void setBalanceWindowOpener(BalanceWindowOpener opener) { balanceWindowOpener() = std::move(opener); }

namespace {

// Serves as the value name under both the "Ansicht" and the "Dateityp" key, where the page's view
// and mask are stored.
const QString kDrawings = QStringLiteral("Zeichnungen");
// The two spellings differ in one letter's case and must reach the same key, because what is
// written under one is read back under the other. This works as registry key names ignore case.
const QString kTabKeyRead = QStringLiteral("Tabzeichnung");
const QString kTabKeyWritten = QStringLiteral("TabZeichnung");

// Measures in average characters of the widget's font, so the columns grow with it: 15 characters
// of 7 pixels give 105.
int columnWidth(const QWidget* w, int characters) { return characters * w->fontMetrics().averageCharWidth(); }

void alignRight(MyListView* list, int column) {
    list->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

// The base class is built before the members, so OwnRegister() can already supply the register for
// notes_. From then on notes_ and the page move the same record position.
TAB_ZEICHN::TAB_ZEICHN(WDTAPM& window)
    : TAB_ZEICHNUNGEN(&window, 0, nullptr, QString()), window_(window), notes_(*OwnRegister()) {
    SETPATHS();
    auto* holder = new QVBoxLayout(oDCOCXPREVIEW);
    holder->setContentsMargins(1, 1, 1, 1);
    auto control = embedDwgThumbnail(oDCOCXPREVIEW, this, gcDBKPath);
    // If the control cannot be made the page still opens: preview_ stays null and SHOWVORANSICHT
    // returns at once.
    previewAvailable_ = control.ok();
    if (previewAvailable_) {
        holder->addWidget(control->widget);
        preview_ = control->widget;
    }
    oDCCB_TYP->addItems(
        {QStringLiteral("*.DWG"), QStringLiteral("*.DXF"), QStringLiteral("*.TCD"), QStringLiteral("*.*")});
    // A starting value; SHOW puts the stored view in its place when the page is shown.
    RBG_ANSICHT(QStringLiteral("1"));
    oCCPB_BEARBEITEN->setEnabled(false);
    oCCPBZUORDNEN->setEnabled(false);
    oCCPBFLAECHE->setEnabled(false);
    setEmptyScope();
    oDCLVDATUM->SetViewMode(ListViewMode::Report);
    previewOn_ =
        RegistryReadInt(QStringLiteral("CU"), projektmanagerKey(kTabKeyRead), QStringLiteral("Voransicht")) == 1;
    CHKVORANSICHT(previewOn_);
    // With nothing stored this reads 0, a third state in which neither radio button is checked.
    // Pressing a date then shows the general note, as in mode 2, but pressing a drawing leaves the
    // box empty, as in mode 1.
    noteMode_ = RegistryReadInt(QStringLiteral("CU"), projektmanagerKey(kTabKeyRead), QStringLiteral("Detailinfo"));
    RBGDETAIL(QString::number(noteMode_));

    // Qt emits clicked for the user's click but not when code checks a button, so restoring the
    // mode does not write it back to the registry.
    connect(oDCRDBDETAIL, &QRadioButton::clicked, this, [this] { noteModeClicked(1); });
    connect(oDCRDBGESAMT, &QRadioButton::clicked, this, [this] { noteModeClicked(2); });
    // Item views receive mouse events on their viewport, not on the list widget itself. The event
    // positions are therefore viewport coordinates, which is what itemAt expects.
    oDCLV_DATEIEN->viewport()->installEventFilter(this);
    oDCLVDATUM->viewport()->installEventFilter(this);
    oDCZINFO->installEventFilter(this);
    setAcceptDrops(true);
    // The register opens on its first record, which belongs to whichever project came first;
    // until a note of this project is chosen the box shows none and takes no typing.
    chooseNote(std::nullopt);
}

TAB_ZEICHN::~TAB_ZEICHN() = default;

double TAB_ZEICHN::projectNumber() const {
    return window_.ProjectServer().FieldGet(QStringLiteral("P_NR")).numberValue();
}

// File names are appended to these values directly, so each has to end with a path separator.
void TAB_ZEICHN::SETPATHS() {
    zPfad_ = window_.Directory(QStringLiteral("Z_PFAD"));
    sPfad_ = window_.Directory(QStringLiteral("S_PFAD"));
    tPfad_ = window_.Directory(QStringLiteral("T_PFAD"));
    mPfad_ = window_.Directory(QStringLiteral("M_PFAD"));
}

void TAB_ZEICHN::setEmptyScope() { notes_.setScope(DrawingNotes::emptyScope(), DrawingNotes::emptyScope()); }

// Sets the mask the page works with and the choice shown in the box. Where the box is already the
// source of the mask, CB_TYPSelectionChanged calls the base version alone.
void TAB_ZEICHN::TYP(const QString& mask) {
    ProjectListPageBase::TYP(mask);
    CB_TYP(mask);
}

std::optional<QString> TAB_ZEICHN::viewValueName() const { return kDrawings; }

void TAB_ZEICHN::CREATELISTVIEWCOLUMNS() {
    // The first argument is the key by which listFiles and GetValue address a column. The second
    // is its caption, with the German text given beside the language number.
    oDCLV_DATEIEN->AddColumn(QStringLiteral("Name"), GETRESSTRING(QStringLiteral("Name"), 61005),
                             columnWidth(this, 15));
    oDCLV_DATEIEN->AddColumn(QStringLiteral("Groesse"), GETRESSTRING(QStringLiteral("Größe"), 61006),
                             columnWidth(this, 6));
    oDCLV_DATEIEN->AddColumn(QStringLiteral("Datum"), GETRESSTRING(QStringLiteral("Geändert am"), 61007),
                             columnWidth(this, 8));
    oDCLV_DATEIEN->AddColumn(QStringLiteral("Uhrzeit"), GETRESSTRING(QStringLiteral("Geändert um"), 61008),
                             columnWidth(this, 8));
    // Columns 1 to 3 are size, date and time; the name in column 0 stays left-aligned.
    for (int c = 1; c <= 3; ++c) alignRight(oDCLV_DATEIEN, c);
    oDCLVDATUM->AddColumn(QStringLiteral("Z_Datum"), GETRESSTRING(QStringLiteral("Änderung vom"), 61009),
                          columnWidth(this, 9));
    // Carries the register's record number of each dated note. It is hidden from the user, but
    // notePressed reads it to find the note.
    oDCLVDATUM->AddColumn(QStringLiteral("Z_Satz"), QString(), 0);
    oDCLVDATUM->setColumnHidden(1, true);
    oDCLV_DATEIEN->SaveCaption();
    oDCLVDATUM->SaveCaption();
}

void TAB_ZEICHN::CREATELISTVIEWITEMS() {
    listFiles({QStringLiteral("Name"), QStringLiteral("Groesse"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit")});
    oDCLV_DATEIEN->SortItems();
}

void TAB_ZEICHN::SHOW() {
    restoreView(true);
    const QString stored =
        RegistryReadString(QStringLiteral("CU"), projektmanagerKey(QStringLiteral("Dateityp")), kDrawings);
    const QString typ = stored.trimmed().isEmpty() ? QStringLiteral("*.DWG") : stored;
    ProjectListPageBase::TYP(typ);
    // With nothing stored the mask falls back to "*.DWG" and the buttons keep their state, so on a
    // new page PBZUORDNEN stays disabled until a drawing is pressed.
    if (!stored.trimmed().isEmpty()) {
        // The comparison is case-sensitive and relies on the upper-case masks offered by the type
        // box.
        if (typ.contains(QStringLiteral("DXF"))) {
            oCCPB_NEU->setEnabled(false);
            oCCPBZUORDNEN->setEnabled(false);
        } else if (typ.contains(QStringLiteral("TCD"))) {
            oCCPB_NEU->setEnabled(true);
            oCCPBZUORDNEN->setEnabled(false);
        } else {
            oCCPB_NEU->setEnabled(true);
            oCCPBZUORDNEN->setEnabled(true);
        }
    }
    CB_TYP(typ);
    oDCCHKVORANSICHT->setEnabled(typ.contains(QStringLiteral("DWG")));
}

void TAB_ZEICHN::showEvent(QShowEvent* event) {
    TAB_ZEICHNUNGEN::showEvent(event);
    // SHOW comes first because it restores the mask by which refreshFromDirectory fills the list.
    SHOW();
    refreshFromDirectory();
}

void TAB_ZEICHN::refreshFromDirectory() {
    // Saving comes first because REFRESHDWGINFO chooses a note anew and so replaces the text in
    // the box. On false the page is already deleted, and no member may be touched.
    if (!saveEditedNote()) return;
    SETPATHS();
    CREATELISTVIEWITEMS();
    REFRESHDWGINFO();
    watchDirectory(zPfad_);
}

void TAB_ZEICHN::CB_TYPSelectionChanged() {
    ProjectListPageBase::TYP(CB_TYP());
    const QString typ = TYP();
    if (typ.contains(QStringLiteral("DXF"))) {
        oCCPB_NEU->setEnabled(false);
        oCCPBZUORDNEN->setEnabled(false);
    } else {
        oCCPB_NEU->setEnabled(true);
    }
    const bool dwg = typ.contains(QStringLiteral("DWG"));
    oDCCHKVORANSICHT->setEnabled(dwg);
    oCCPBZUORDNEN->setEnabled(dwg);
    CREATELISTVIEWITEMS();
    // Stays the last step: when the setting cannot be kept, a box tells the user, and its loop may
    // close the window. The list already follows the new mask by then.
    writeSetting(QStringLiteral("Dateityp"), kDrawings, typ);
}

void TAB_ZEICHN::CHKVORANSICHTClick() {
    previewOn_ = CHKVORANSICHT();
    SHOWVORANSICHT();
    writeSetting(kTabKeyWritten, QStringLiteral("Voransicht"), previewOn_ ? 1 : 0);
}

void TAB_ZEICHN::noteModeClicked(int mode) {
    // The text belongs to the note chosen under the old mode, so it is saved before chooseNote
    // rebinds the box.
    if (!saveEditedNote()) return;
    noteMode_ = mode;
    // Mode 2 shows the selected drawing's general note at once. Mode 1 empties the box until a
    // date is pressed.
    chooseNote(mode == 2 ? generalNote_ : std::nullopt);
    writeSetting(kTabKeyWritten, QStringLiteral("Detailinfo"), mode);
}

bool TAB_ZEICHN::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        // The note typed before is saved first; the row pressed is looked up only afterwards, as
        // a box of the save may have served a call that filled the list again. One that closed
        // the window took the page and its lists along: the press is then done with.
        if (watched == oDCLV_DATEIEN->viewport()) {
            // Returning true ends Qt's handling of the press, whose receiving viewport no longer
            // exists.
            if (!saveEditedNote()) return true;
            drawingPressed(oDCLV_DATEIEN->itemAt(at));
        } else if (watched == oDCLVDATUM->viewport()) {
            // A press beside the dates changes no selection, so it goes on without a save and the
            // chosen note stays in the box.
            if (!oDCLVDATUM->itemAt(at)) return TAB_ZEICHNUNGEN::eventFilter(watched, event);
            if (!saveEditedNote()) return true;
            notePressed(oDCLVDATUM->itemAt(at));
        }
    } else if (event->type() == QEvent::FocusOut && watched == oDCZINFO) {
        if (!saveEditedNote()) return true;
    }
    return TAB_ZEICHNUNGEN::eventFilter(watched, event);
}

void TAB_ZEICHN::drawingPressed(QTreeWidgetItem* pressed) {
    auto* item = dynamic_cast<ListViewItem*>(pressed);
    // A press beside the items clears the history, the note and these buttons, yet selectedName_
    // and hasSelection_ stay. The preview and the commands that need a drawing therefore still
    // refer to the one pressed before.
    if (!item) {
        oCCPB_BEARBEITEN->setEnabled(false);
        oCCPBZUORDNEN->setEnabled(false);
        setEmptyScope();
        oDCLVDATUM->clear();
        generalNote_.reset();
        chooseNote(std::nullopt);
    } else {
        hasSelection_ = true;
        selectedName_ = item->GetValue(oDCLV_DATEIEN, QStringLiteral("Name")).toString();
        oCCPB_BEARBEITEN->setEnabled(true);
        oCCPBZUORDNEN->setEnabled(TYP().contains(QStringLiteral("DWG")));
        oDCFTNAME->setText(selectedName_);
        // Builds the balance table's name: "Plan1.dwg" becomes "PLAN1.DWG", then "PLAN1.DBF", and
        // the button is enabled if "FL_PLAN1.DBF" is a file in sPfad_. PBFLAECHE repeats the same
        // steps, so both places must change together.
        QString balance = platform::xbase::Upper(selectedName_);
        balance.replace(QStringLiteral(".DWG"), QStringLiteral(".DBF"));
        oCCPBFLAECHE->setEnabled(platform::fs::isFile(sPfad_ + QStringLiteral("FL_") + balance));
        // Has to run before chooseNote at the end, since it refills generalNote_ for the drawing
        // just pressed.
        REFRESHLVDATUM();
    }
    SHOWVORANSICHT();
    // The box never keeps the note of the drawing pressed before.
    if (item && noteMode_ == 2)
        chooseNote(generalNote_);
    else if (item)
        chooseNote(std::nullopt);
}

void TAB_ZEICHN::REFRESHLVDATUM() {
    oDCLVDATUM->clear();
    generalNote_.reset();
    // Unties the box from its record, after which saveEditedNote has nothing to write to. Callers
    // therefore save before this call and choose a note after it.
    noteRecord_.reset();
    if (!hasSelection_) return;
    const DrawingNotes::History h = notes_.history(projectNumber(), selectedName_);
    const QIcon info = ICOINFO();
    const QIcon question = ICOQUESTION();
    for (const DrawingNotes::DatedNote& n : h.dated) {
        auto* row = new ListViewItem;
        oDCLVDATUM->AddItem(row);
        // The cell holds the date as its value and DToC's text for display, so 3 March 2002
        // appears as "03.03.2002".
        row->SetValue(oDCLVDATUM, QStringLiteral("Z_Datum"), n.date, platform::xbase::DToC(n.date));
        row->SetValue(oDCLVDATUM, QStringLiteral("Z_Satz"), QString::number(n.record));
        // The icon tells the dates that have a note from those still without one.
        row->setIcon(0, n.hasNote ? info : question);
    }
    generalNote_ = h.generalNote;
    oDCLVDATUM->AutoSize();
}

void TAB_ZEICHN::notePressed(QTreeWidgetItem* pressed) {
    auto* row = dynamic_cast<ListViewItem*>(pressed);
    if (!row) return;
    // Modes 0 and 2 both lead to the general note, whichever date was pressed.
    if (noteMode_ == 1)
        chooseNote(row->GetValue(oDCLVDATUM, QStringLiteral("Z_Satz")).toString().toUInt());
    else
        chooseNote(generalNote_);
}

// Binds the note box to a register record, or to none when no record is given or it cannot be
// reached. It discards whatever the box holds, so the callers deal with edited text first.
void TAB_ZEICHN::chooseNote(std::optional<std::uint32_t> record) {
    MyServer& reg = *OwnRegister();
    if (record && reg.GoTo(*record) && !reg.EoF()) {
        noteRecord_ = record;
        // This copy is the baseline by which saveEditedNote decides whether the user changed
        // anything.
        noteReadBefore_ = reg.FieldGet(QStringLiteral("ZINFO")).textValue();
        ZINFO(noteReadBefore_);
        oDCZINFO->setReadOnly(false);
        return;
    }
    noteRecord_.reset();
    noteReadBefore_.clear();
    // Moves the register past its last record, so that no real note is current while the box is
    // empty. An empty register is at its end already and needs no Skip.
    reg.GoBottom();
    if (!reg.EoF()) reg.Skip(1);
    ZINFO(QString());
    // Without a note to write to, what is typed could only be lost.
    oDCZINFO->setReadOnly(true);
}

bool TAB_ZEICHN::saveEditedNote() {
    // Unchanged text is not written, so merely looking at a note costs no lock and no write.
    if (!noteRecord_ || ZINFO() == noteReadBefore_) return true;
    const QString edited = ZINFO();
    // Receives the text as read besides the text typed, which lets a note changed elsewhere in the
    // meantime be noticed. On a refusal noteRecord_ and noteReadBefore_ stay as they were, so a
    // later save tries again while the box still holds the text.
    if (platform::Status saved = notes_.saveNote(*noteRecord_, noteReadBefore_, edited); !saved) {
        const QPointer<TAB_ZEICHN> self(this);
        platform::gui::WarningBox(this, QStringLiteral("Zeichnungsinformation"), saved.message());
        return !self.isNull();
    }
    // The edit shows what is stored now: ours, or another workstation's note beside ours.
    noteReadBefore_ = OwnRegister()->FieldGet(QStringLiteral("ZINFO")).textValue();
    ZINFO(noteReadBefore_);
    return true;
}

void TAB_ZEICHN::REFRESHDWGINFO() {
    // Looks for "*.DWG" whatever mask the list shows, so drawings enter the register even while
    // "*.DXF" is listed.
    const QList<MyDirEntry> files = MyDir(zPfad_ + QStringLiteral("*.DWG"));
    QStringList untold;
    if (!files.isEmpty()) {
        MyServer& project = window_.ProjectServer();
        MyServer& reg = *OwnRegister();
        // Notifications are held back and turbo is on while many records may be added. Both are
        // undone below on success and failure alike, before the warning box can run its loop.
        project.SuspendNotification();
        reg.SuspendNotification();
        project.TurboEin();
        reg.TurboEin();
        const platform::Result<QStringList> registered = notes_.registerFiles(projectNumber(), files);
        // A failure of the whole run is only logged. A successful run returns the files the
        // register could not take; the others have been entered.
        if (!registered) {
            LOGGING(registered.message());
        } else {
            for (const QString& file : *registered)
                if (!toldSkipped_.contains(file)) untold << file;
        }
        reg.GoTop();
        REFRESHLVDATUM();
        project.ResetNotification();
        reg.ResetNotification();
        project.TurboAus();
        reg.TurboAus();
        // The history was just refilled, so no date is chosen any more. Only the general note can
        // be shown again without a press.
        if (noteMode_ == 2 && hasSelection_)
            chooseNote(generalNote_);
        else
            chooseNote(std::nullopt);
    } else {
        chooseNote(std::nullopt);
    }
    if (!untold.isEmpty()) {
        // Told once a page: the page comes back to these files whenever it is shown.
        toldSkipped_ << untold;
        const QPointer<TAB_ZEICHN> self(this);
        platform::gui::WarningBox(this, QStringLiteral("Zeichnungsinformation"),
                                  QStringLiteral("Diese Zeichnungen kann ich nicht in das Zeichnungsverzeichnis "
                                                 "aufnehmen:\n") +
                                      untold.join(u'\n'));
        if (!self) return;
    }
    oDCLV_DATEIEN->setFocus();
}

void TAB_ZEICHN::setPreviewFile(const QString& file) {
    // The cast also yields null when the control is gone, as preview_ is a QPointer. An empty file
    // name blanks the preview.
    if (auto* thumb = qobject_cast<DwgThumbnailControl*>(preview_.data())) {
        // An unreadable drawing shows the placeholder; the list says what the file is.
        (void)thumb->setDwgFileName(file);
        thumb->Refresh();
    }
}

void TAB_ZEICHN::SHOWVORANSICHT() {
    if (!previewAvailable_) return;
    // The name as the listing gave it: names resolve without regard to case where only one file
    // answers, and where a folder holds two names that differ in case only, the one pressed is
    // the one shown.
    const QString file = hasSelection_ ? zPfad_ + selectedName_.trimmed() : QString();
    // The mask counts here, not the file's extension: under "*.*" even a pressed "Plan1.dwg"
    // leaves the preview blank.
    if (!file.isEmpty() && platform::fs::isFile(file) && TYP().contains(QStringLiteral("DWG"))) {
        if (previewOn_) {
            setPreviewFile(file);
            oDCLV_DATEIEN->setFocus();
        } else {
            setPreviewFile(QString());
        }
    } else {
        setPreviewFile(QString());
    }
}

void TAB_ZEICHN::LV_DATEIENDoubleClick() { PB_BEARBEITEN(); }

void TAB_ZEICHN::PB_BEARBEITEN() {
    openDrawing(acadLink(), this, zPfad_, startFile(), hasSelection_ ? selectedName_ : QString());
}

void TAB_ZEICHN::PB_NEU() {
    NewDrawingOwnerValues values{window_.CZEICHNUNG(), window_.LPROTOTYP()};
    const QPointer<TAB_ZEICHN> self(this);
    const QString path = newDrawing(acadLink(), &window_, zPfad_, values);
    // The dialog's loop may have served a call that closed the window.
    if (!self) return;
    // The dialog's values go back to the project window even when no drawing was made, so the next
    // dialog starts from them. An empty path means there is nothing new to list.
    window_.CZEICHNUNG(values.CZEICHNUNG);
    window_.LPROTOTYP(values.LPROTOTYP);
    if (!path.isEmpty()) refreshFromDirectory();
}

void TAB_ZEICHN::PBZUORDNEN() { attachDrawing(acadLink(), zPfad_, hasSelection_ ? selectedName_ : QString()); }

void TAB_ZEICHN::PBFLAECHE() {
    if (!hasSelection_) return;
    QString name = platform::xbase::Upper(selectedName_);
    name.replace(QStringLiteral(".DWG"), QStringLiteral(".DBF"));
    // The full path is also the key of the open window, so drawings of the same name in two
    // projects' directories get a balance window each.
    const QString table = sPfad_ + QStringLiteral("FL_") + name;
    const QPointer<MYSHELLWINDOW> shell = window_.Shell();
    // One balance window a drawing: asked again, the open one comes forward.
    if (shell)
        if (QWidget* open = shell->OwnedWindow(table)) {
            MYSHELLWINDOW::BringForward(open);
            return;
        }
    // Placed over the shell and kept above it, but not the project window's nor the shell's to
    // delete: the balance stays open when the project window closes and ends by its own close.
    QWidget* owner = shell ? static_cast<QWidget*>(shell.data()) : window_.parentWidget();
    // Opening it may show a box whose loop closes the shell, or this window only: what the
    // balance needs of the page is taken before.
    const QString drawing = selectedName_;
    const QPointer<QWidget> balance = openBalanceWindow(owner, table);
    // The opener may return no window, or the window may be gone already; nothing is then
    // registered or shown.
    if (!balance) return;
    // Two balances share their caption: "&Fenster" tells them apart by their drawings.
    balance->setProperty(kWindowListDetailProperty, drawing);
    // Registered under the key that OwnedWindow looks up above. Without a shell there is no such
    // record, and asking again opens another window.
    if (shell) shell->AddOwnedWindow(balance, table);
    balance->show();
}

void TAB_ZEICHN::PB_LOESCHEN() {
    if (!hasSelection_) return;
    const QString path = zPfad_ + selectedName_;
    // The box's loop may serve a call that closes the window: the page that asked is then gone.
    const QPointer<TAB_ZEICHN> self(this);
    const int answer = platform::gui::ModalSeam::instance().messageBox(
        this, QStringLiteral("Zeichnung löschen"),
        QStringLiteral("Wollen Sie die Zeichnung\r\n") + path + QStringLiteral("\r\nwirklich löschen?"),
        platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION | platform::gui::MB_DEFBUTTON2);
    if (!self || answer != platform::gui::IDYES) return;
    // A failed deletion goes to the log; the list read again below still shows the file. The
    // drawing's notes stay in the register, filed by project number and name.
    if (platform::Status deleted = deleteFileInDirectory(zPfad_, selectedName_); !deleted) LOGGING(deleted.message());
    CREATELISTVIEWITEMS();
    REFRESHDWGINFO();
}

void TAB_ZEICHN::LOADDWG() {
    // The dialog's loop may serve a call that closes the window.
    const QPointer<TAB_ZEICHN> self(this);
    const auto chosen = platform::gui::ModalSeam::instance().openFile(
        this, GETRESSTRING(QStringLiteral("Zeichnungen importieren"), 61018), QString(),
        {{QStringLiteral("AutoCAD-Zeichnungen"), QStringLiteral("*.DWG")},
         {QStringLiteral("AutoCAD-DXF-Datei"), QStringLiteral("*.DXF")}},
        1, true);
    if (!self) return;
    QStringList files;
    for (const QString& f : chosen.files)
        if (!f.trimmed().isEmpty()) files << f;
    // A cancelled dialog or a choice of blank names copies nothing.
    if (chosen.accepted && !files.isEmpty()) IMPORTDWG(files);
}

void TAB_ZEICHN::IMPORTDWG(const QStringList& files) {
    const QPointer<TAB_ZEICHN> self(this);
    importFiles(this, zPfad_, files);
    // Copying may ask about existing files, and that box can close the window. A hidden page skips
    // the refresh, since showEvent makes up for it.
    if (self && isVisible()) refreshFromDirectory();
}

// Runs a command by its name, which must arrive in upper case; names not listed here go to the
// base class.
bool TAB_ZEICHN::OwnMember(const QString& upperName) {
    static const std::pair<const char*, void (TAB_ZEICHN::*)()> members[] = {{"PB_LOESCHEN", &TAB_ZEICHN::PB_LOESCHEN},
                                                                             {"LOADDWG", &TAB_ZEICHN::LOADDWG}};
    for (const auto& [name, member] : members)
        if (upperName == QLatin1String(name)) {
            (this->*member)();
            // Nothing of the page is touched after the member has run, because a box it showed may
            // have deleted the page.
            return true;
        }
    return TAB_ZEICHNUNGEN::OwnMember(upperName);
}

}  // namespace marovelion
