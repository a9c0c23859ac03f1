/*
 * Builds the symbol library dialog and carries a choice through to the CAD program. The
 * constructor does the loading once: it reads the support directories, scans the group's records,
 * matches them with the drawing files, and fills the list and the thumbnail grid in the same
 * order. A click on a cell and a press on a row both end in selected_, from which insertCommand
 * builds the command text that PBOK sends. List, grid and hidden row number agree because they are
 * filled from entries_ after its sort. Slider and distance edit follow each other under the
 * syncing_ flag, and the edit's text is what counts for the command.
 */
#include "server/wdlg_symbol_library.h"

#include "app/catalogue/catalogue.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/designation_draw_command.h"
#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_link.h"
#include "app/core/cad/acad_lisp.h"
#include "app/core/cad/acad_ole_error.h"
#include "app/core/common/path_functions.h"
#include "app/core/common/registry_root.h"
#include "lib/dwg_thumbnail_grid.h"
#include "lib/registry_functions.h"
#include "platform/com/server_lookup.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/std/my_dir.h"
#include "platform/xbase/seek_key.h"
#include "server/kvfsserv.h"
#include "server/wdlg_new_symbol.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::CallKind;
using platform::com::Variant;

namespace {

// Kept as a function's static, so the lookup is shared by the dialogs of the process and exists
// from its first use. An empty function means that acadApp binds to the running program.
wdlgDWGChoice::AcadLookup& acadLookup() {
    static wdlgDWGChoice::AcadLookup l;
    return l;
}

// Asked anew for the support path and again for the insertion, so no automation reference is held
// while the dialog is open.
platform::Result<AutomationClient> acadApp() {
    if (acadLookup()) return acadLookup()();
    return platform::com::bindRunning(QStringLiteral("autocad.application.15"));
}

// The CAD program's support path as one text; "" when it cannot be read.
QString supportPath() {
    // Walks from the application through Preferences and Files to SupportPath. A failure at any
    // step ends in "", which the constructor splits into one empty part and skips, so the library
    // opens without entries.
    platform::Result<AutomationClient> acad = acadApp();
    if (!acad) return {};
    platform::Result<Variant> prefs = acad->get(QStringLiteral("Preferences"));
    platform::Result<AutomationClient> p =
        prefs ? AutomationClient::fromVariant(prefs.value()) : platform::Result<AutomationClient>(*prefs.failure());
    if (!p) return {};
    platform::Result<Variant> files = p->get(QStringLiteral("Files"));
    platform::Result<AutomationClient> f =
        files ? AutomationClient::fromVariant(files.value()) : platform::Result<AutomationClient>(*files.failure());
    if (!f) return {};
    platform::Result<Variant> path = f->get(QStringLiteral("SupportPath"));
    return path ? path.value().text() : QString();
}

// The slider's position for a distance: within its range, the end for a number beyond it and 0
// for one that is none, so that no number turns into another through the cast.
int sliderPosition(double distance, const QSlider& slider) {
    // NaN has to go first: std::clamp would hand it through, and casting it to int is undefined.
    // With the range 0 to 30, 2.9 gives 2, 45 gives 30 and -1 gives 0.
    if (std::isnan(distance)) return slider.minimum();
    return static_cast<int>(std::clamp(distance, double(slider.minimum()), double(slider.maximum())));
}

// The cells 1..9 and their frames, in dialog units.
struct Cell {
    int id, x, y;
    int frameId, fx, fy;
};
// The position in this array is the cell number, left to right and top to bottom; the control ids
// do not follow it. Cell 8 (index 7) has id 106 and cell 9 has id 105, so code must go by index
// and not by id. A frame is 80 by 55 units and starts a little left of and above its 72 by 43
// cell.
constexpr Cell kCells[9] = {
    {110, 282, 22, 126, 280, 15},   {111, 366, 22, 127, 363, 15},   {112, 448, 22, 128, 446, 15},
    {107, 282, 76, 129, 279, 68},   {108, 366, 76, 132, 364, 68},   {109, 448, 76, 133, 446, 68},
    {104, 282, 131, 125, 280, 122}, {106, 366, 131, 130, 363, 122}, {105, 448, 131, 131, 446, 122}};

}  // namespace

void wdlgDWGChoice::setAcadLookup(AcadLookup lookup) { acadLookup() = std::move(lookup); }

wdlgDWGChoice_Gen::wdlgDWGChoice_Gen(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgDWGChoice"), false) {
    setLayoutSize(551, 229);
    setWindowTitle(QStringLiteral("Symbolbibliothek"));
    oDCLVDWG = place(new QTreeWidget(this), 100, QStringLiteral("LVDWG"), 4, 6, 267, 177);
    oDCLVDWG->setRootIsDecorated(false);
    oDCLVDWG->setSelectionMode(QAbstractItemView::SingleSelection);
    oDCLVDWG->header()->setSectionsClickable(false);
    oCCPBABBRUCH =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), 101, QStringLiteral("PBABBRUCH"), 490, 209, 53, 13);
    oCCPBOK = place(new QPushButton(QStringLiteral("Einfügen"), this), 102, QStringLiteral("PBOK"), 431, 209, 53, 13);
    oCCPBOK->setDefault(true);
    oDCGRBVORANSICHT = place(new QGroupBox(QStringLiteral("Voransicht"), this), 103, QStringLiteral("GRBVORANSICHT"),
                             275, 6, 269, 178);
    // The frames before the cells, so that a shown frame lies under its cell's clicks.
    for (int k = 0; k < 9; ++k) {
        oDCGRB[size_t(k)] = place(new QGroupBox(this), kCells[k].frameId, QStringLiteral("GRB%1").arg(k + 1),
                                  kCells[k].fx, kCells[k].fy, 80, 55);
        oDCGRB[size_t(k)]->hide();
    }
    for (int k = 0; k < 9; ++k)
        oDCOCXDWG[size_t(k)] = place(new QWidget(this), kCells[k].id, QStringLiteral("OCXDWG%1").arg(k + 1),
                                     kCells[k].x, kCells[k].y, 72, 43);
    oDCVSCDWG = place(new QScrollBar(Qt::Vertical, this), 113, QStringLiteral("VSCDWG"), 530, 22, 10, 152);
    oCCPBNEU = place(new QPushButton(QStringLiteral("&Neu..."), this), 134, QStringLiteral("PBNEU"), 276, 209, 54, 13);
    oCCPBNEU->setToolTip(QStringLiteral("Neues Symbol erzeugen..."));
    oDCGBVORGABE = place(new QGroupBox(this), 135, QStringLiteral("GBVORGABE"), 4, 190, 267, 32);
    oDCSLEVORGABE = place(new QLineEdit(this), 136, QStringLiteral("SLEVORGABE"), 11, 202, 22, 12);
    oDCFTMETER = place(new QLabel(QStringLiteral("Meter"), this), 137, QStringLiteral("FTMETER"), 44, 204, 31, 12);
    oDCHSLVORGABE = place(new QSlider(Qt::Horizontal, this), 138, QStringLiteral("HSLVORGABE"), 76, 199, 186, 18);
    oDCHSLVORGABE->setTickPosition(QSlider::TicksBelow);
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBABBRUCH, &QPushButton::clicked, this, [this] { PBAbbruch(); });
    connect(oCCPBNEU, &QPushButton::clicked, this, [this] { PBNEU(); });
    // Slider, scroll bar and edit report changes made by the program as well as the user's.
    // scrollTo and setDistanceText rely on this; the constructor and syncing_ hold it back where
    // it would disturb.
    connect(oDCVSCDWG, &QScrollBar::valueChanged, this, [this] { VERTICALSCROLL(); });
    connect(oDCHSLVORGABE, &QSlider::valueChanged, this, [this] { HORIZONTALSLIDE(); });
    connect(oDCSLEVORGABE, &QLineEdit::textChanged, this, [this] { EditChange(oDCSLEVORGABE); });
    connect(oDCLVDWG, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* row, int) { LISTVIEWMOUSEBUTTONDOWN(row); });
}

wdlgDWGChoice::wdlgDWGChoice(KVFSSERV& owner, const Variant& group, const Variant& distance, const Variant& preset)
    : wdlgDWGChoice_Gen(nullptr), owner_(owner) {
    // Modal to the user; the event loop goes on, so the call that opened it answers later.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const QStringList directories = supportPath().split(u';');
    // The profile whose table the server opened, as the program reads the current one.
    const QString profile = GetCurrentProfileName();
    // Carries its own blanks on both sides, so the message for a missing group reads correctly
    // with a profile name and without one.
    const QString profilePart =
        profile.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" (") + profile + QStringLiteral(") ");
    BUILDLISTVIEWCOLUMNS();

    // The distance box.
    if (distance.isMissing() || distance.isNothing()) {
        for (QWidget* w : {static_cast<QWidget*>(oDCGBVORGABE), static_cast<QWidget*>(oDCSLEVORGABE),
                           static_cast<QWidget*>(oDCFTMETER), static_cast<QWidget*>(oDCHSLVORGABE)})
            w->hide();
    } else {
        // Besides showing the box, this flag makes insertCommand demand a valid distance for a
        // designation without its own function.
        distance_ = true;
        // Both controls are silenced while they are filled. Otherwise a distance of 2.5 would move
        // the slider to 2, and the slider's handler would write "2" over the text in the edit.
        const QSignalBlocker quietEdit(oDCSLEVORGABE);
        const QSignalBlocker quietSlider(oDCHSLVORGABE);
        oDCSLEVORGABE->setText(distance.toDisplayText().trimmed());
        oDCHSLVORGABE->setRange(0, 30);
        oDCHSLVORGABE->setValue(sliderPosition(distance.number(), *oDCHSLVORGABE));
    }
    if (preset.isText() && !preset.text().isEmpty()) oDCGBVORGABE->setTitle(preset.text());

    // The table belongs to the owner and may still be missing after this call. The scan is then
    // skipped, the library stays empty and no message about the group appears.
    if (!owner_.server()) owner_.OPENSERVER();
    QString caption = QStringLiteral("Symbolbibliothek");
    if (group.isText() && !group.text().isEmpty()) {
        group_ = group.text();
        caption = QStringLiteral("Symbolbibliothek Ebene ") + group_;
    }
    // The group's point designations, in code order. The box of a group that is not there
    // comes after the scan: its loop serves other clients, and an OPENSERVER there replaces
    // the table this scan ran over.
    bool groupFound = false;
    if (dbObjVerw* t = owner_.server()) {
        t->GoTop();
        t->TurboEin();
        // The group and the first two characters of a code both pass through SeekKey, so they are
        // compared in the same form. An empty group is not sought at all and counts as not found.
        const QString groupKey = platform::xbase::SeekKey(group_);
        groupFound = !group_.isEmpty() && t->Seek(platform::xbase::Value(groupKey));
        if (groupFound) {
            // A record belongs to the group by the first two characters of its code: with group
            // "04", the code "04160" is in and "05010" is out.
            auto inGroup = [&] {
                return platform::xbase::SeekKey(t->FieldGet(QStringLiteral("CODE_NR")).textValue().left(2)) == groupKey;
            };
            // Seek has placed the table on the group's first record, and the walk ends at the
            // first code of another group. This needs the table in code order; in another order,
            // later records of the group would be missed.
            for (RecordWalk walk(*t); walk.more() && inGroup(); walk.next()) {
                const QString code = t->FieldGet(QStringLiteral("CODE_NR")).textValue();
                const QString typus = t->FieldGetTrim(QStringLiteral("TYPUS")).trimmed();
                // The record whose code goes on with "000" names the group itself. Group "04" with
                // TYPUS "Baum" in record "04000" gives the caption "Symbolbibliothek Ebene 04
                // [Baum]".
                if (code.mid(2, 3) == u"000" && !typus.isEmpty()) caption += QStringLiteral(" [") + typus + u']';
                // Kind 3 marks a point designation, the same value insertCommand sets for the
                // symbol. The file name is stored in upper case because it is compared with
                // upper-cased directory names below.
                if (static_cast<int>(t->FieldGet(QStringLiteral("FLAECHE")).numberValue()) == 3)
                    symbols_ << SymbolRecord{
                        code, (t->FieldGetTrim(QStringLiteral("SYMB")).trimmed() + QStringLiteral(".dwg")).toUpper(),
                        typus};
            }
        }
        t->TurboAus();
        if (!groupFound)
            platform::gui::ModalSeam::instance().messageBox(nullptr, QStringLiteral("Symbolbibliothek"),
                                                            QStringLiteral("Ich habe im aktuellen Objektprofil") +
                                                                profilePart + QStringLiteral("die Ebene >") + group_ +
                                                                QStringLiteral("< nicht gefunden!"),
                                                            platform::gui::MB_OK);
    }
    setWindowTitle(caption);

    // The entries: every drawing of a support directory that is a symbol of the group.
    for (const QString& directory : directories) {
        // An empty part comes from a closing ";" or from a support path that could not be read,
        // and it names no directory.
        if (directory.trimmed().isEmpty()) continue;
        // There is one entry for each match: a drawing found in two directories, or used by two
        // designations, is listed twice. The entry keeps the spelling of the directory listing,
        // while the comparison ignores case.
        for (const MyDirEntry& file : MyDir(MAKEFULLPATHNAME(directory) + QStringLiteral("*.DWG")))
            for (const SymbolRecord& s : std::as_const(symbols_))
                if (file.name.toUpper() == s.file) entries_ << Entry{file.name, directory, s.code, s.text};
    }
    // Sorted before rows and paths are made, as both take their order from here. Being stable, the
    // sort leaves entries of equal code in the order of the support path.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.code < b.code; });
    // Taken before the padding below, so that loops over real drawings stop ahead of the blank
    // entries.
    realEntries_ = static_cast<int>(entries_.size());
    QStringList paths;
    for (int i = 0; i < realEntries_; ++i) {
        const Entry& e = entries_[i];
        // The fourth column holds the entry's number counted from 1. LISTVIEWMOUSEBUTTONDOWN reads
        // it back to tell the grid where to start, so it must match the position in paths.
        new QTreeWidgetItem(oDCLVDWG, {e.code + u' ' + e.text, e.file, e.directory, QString::number(i + 1), QString()});
        paths << e.directory + u'\\' + e.file;
    }
    while (entries_.size() < 9) entries_ << Entry{};

    grid_ = new DwgThumbnailGrid(oDCOCXDWG, oDCGRB, oDCVSCDWG, this);
    if (grid_->embed(nullptr, owner_.workingDirectory()) == DwgThumbnailGrid::Embedding::Failed) {
        // The constructor stops here with no files given to the grid and no cell clicks connected,
        // so the caller has to ask usable() before showing the dialog.
        usable_ = false;
        return;
    }
    // A drawing the control refuses goes to the server's error routine, which tells the user.
    grid_->setFailureHandler([](const QString& path, const QString& reason) {
        ScopedErrorHandler handler(&OLEERROR);
        // The server's error routine has told the user; the grid goes on with the next drawing.
        (void)guarded([&] { raiseError(ErrorRecord{QStringLiteral("DWGTHUMBNAIL"), 0, reason, path}); });
    });
    connect(grid_, &DwgThumbnailGrid::clicked, this, [this](int k) { OCXDWGCLICK(k); });
    connect(grid_, &DwgThumbnailGrid::doubleClicked, this, [this](int k) { OCXDWGDBLCLICK(k); });
    grid_->setFiles(paths);
    HIDEGROUPBOX();
    // Frames the first cell and selects its row, which also enables "Einfügen" when there is a
    // drawing. The button is therefore disabled after this call and not before it, so that
    // inserting waits for a choice by the user.
    OCXDWGCLICK(1);
    oCCPBOK->setEnabled(false);
}

void wdlgDWGChoice::BUILDLISTVIEWCOLUMNS() {
    oDCLVDWG->setColumnCount(5);
    oDCLVDWG->setHeaderLabels({QStringLiteral("Festsetzung"), QStringLiteral("Name"), QStringLiteral("Pfad"), QString(),
                               QStringLiteral("Dummy")});
    const int charWidth = fontMetrics().averageCharWidth();
    // Widths count average characters of the dialog's font: at 6 pixels a character, the first
    // column is 330 pixels wide. The entry number in column 3 is hidden but stays readable through
    // the row.
    const int widths[5] = {55, 25, 25, 0, 2};
    for (int i = 0; i < 5; ++i) oDCLVDWG->setColumnWidth(i, widths[i] * charWidth);
    oDCLVDWG->setColumnHidden(3, true);
}

int wdlgDWGChoice::scrollPosition() const { return oDCVSCDWG->value(); }

QString wdlgDWGChoice::cellFile(int k) const { return grid_ ? grid_->file(k) : QString(); }

int wdlgDWGChoice::framedCell() const { return grid_ ? grid_->framed() : 0; }

bool wdlgDWGChoice::insertEnabled() const { return oCCPBOK->isEnabled(); }

void wdlgDWGChoice::SHOWPREVIEW() { grid_->showPreview(); }

void wdlgDWGChoice::VERTICALSCROLL() { SHOWPREVIEW(); }

// syncing_ is shared with EditChange: whichever control the user moves sets it, and the other's
// handler then returns at once.
void wdlgDWGChoice::HORIZONTALSLIDE() {
    if (syncing_) return;
    syncing_ = true;
    oDCSLEVORGABE->setText(QString::number(oDCHSLVORGABE->value()));
    syncing_ = false;
}

void wdlgDWGChoice::EditChange(QLineEdit* edit) {
    if (edit != oDCSLEVORGABE || syncing_) return;
    syncing_ = true;
    // The slider shows whole numbers within its range, while the edit keeps what was typed. "12,5"
    // puts it at 12, and "75" at its end, 30; text that is no number puts it at 0. The flag keeps
    // these rounded values from being written back into the edit.
    oDCHSLVORGABE->setValue(sliderPosition(QString(edit->text()).replace(u',', u'.').toDouble(), *oDCHSLVORGABE));
    syncing_ = false;
}

void wdlgDWGChoice::HIDEGROUPBOX() { grid_->frame(0); }

// A cell beyond the last drawing yields an empty selected_, and SELECTINLISTVIEW then clears the
// row and disables "Einfügen".
void wdlgDWGChoice::OCXDWGCLICK(int k) {
    if (k < 1 || k > DwgThumbnailGrid::kCells || !grid_) return;
    grid_->frame(k);
    selected_ = cellFile(k);
    SELECTINLISTVIEW();
}

void wdlgDWGChoice::OCXDWGDBLCLICK(int k) {
    // The choice has to be made first, because PBOK builds its command from selected_.
    OCXDWGCLICK(k);
    PBOK();
}

void wdlgDWGChoice::SELECTINLISTVIEW() {
    // selected_ may hold a path or a bare file name. Without a backslash lastIndexOf gives -1, so
    // the cut starts at 0 and keeps the whole name.
    const QString name = selected_.mid(selected_.lastIndexOf(u'\\') + 1);
    // Done before the search, so that an empty cell leaves no row selected from the choice before.
    if (QTreeWidgetItem* current = oDCLVDWG->currentItem()) current->setSelected(false);
    oDCLVDWG->clearFocus();
    if (!name.isEmpty()) {
        for (int i = 0; i < realEntries_; ++i) {
            if (entries_[i].file != name) continue;
            const QString key = entries_[i].code + u' ' + entries_[i].text;
            for (int r = 0; r < oDCLVDWG->topLevelItemCount(); ++r) {
                QTreeWidgetItem* row = oDCLVDWG->topLevelItem(r);
                if (row->text(0) == key) {
                    // Selecting by program does not emit itemPressed, so this does not run back
                    // into LISTVIEWMOUSEBUTTONDOWN, which would move the grid under the user's
                    // click.
                    oDCLVDWG->setCurrentItem(row);
                    row->setSelected(true);
                    oDCLVDWG->scrollToItem(row);
                    break;
                }
            }
            break;
        }
    }
    oCCPBOK->setEnabled(!selected_.isEmpty());
}

void wdlgDWGChoice::LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* row) {
    if (!row) {
        oCCPBOK->setEnabled(false);
        return;
    }
    if (!grid_) return;
    grid_->frame(1);
    // This is the bare file name from the row, without its directory; insertCommand cuts at the
    // last backslash and so handles it like a path.
    selected_ = row->text(1);
    grid_->startAt(row->text(3).toInt());
    oCCPBOK->setEnabled(true);
}

// Goes through the scroll bar, whose valueChanged redraws the thumbnails. A position beyond the
// bar's range is clamped by it.
void wdlgDWGChoice::scrollTo(int position) { oDCVSCDWG->setValue(position); }

void wdlgDWGChoice::setDistanceText(const QString& text) { oDCSLEVORGABE->setText(text); }

// Has three outcomes: a command, an empty text when there is nothing to insert, and a failure
// whose message tells the user what to mend. The file name leads back to the record in symbols_,
// which holds its own strings and so outlives a change of the owner's table.
platform::Result<QString> wdlgDWGChoice::insertCommand() {
    const QString file = selected_.mid(selected_.lastIndexOf(u'\\') + 1).toUpper();
    const SymbolRecord* record = nullptr;
    for (const SymbolRecord& s : std::as_const(symbols_))
        if (s.file == file) {
            record = &s;
            break;
        }
    if (!record || file.isEmpty()) return QString();
    // The owner's table is fetched again, as it may have been replaced while the dialog was open.
    // Without a table, or when the code is no longer in it, the plain point designation below
    // stands.
    dbObjVerw* t = owner_.server();
    const QString code = record->code.trimmed();
    // The record of exactly that code draws by its own function, if it has one. What the
    // library places is a point symbol, whatever kind the record has come to have meanwhile.
    DesignationDrawing designation{code, 3, false, {}};
    if (t && t->SeekCode(code)) {
        designation = designationDrawing(*t);
        designation.kind = 3;
    }
    // A designation with its own function takes no distance, so the edit is not even checked for
    // it.
    if (distance_ && !designation.ownFunction) {
        // A distance is a number with at least one digit, its decimal point "," or "."; it goes
        // to the CAD program as a real with digits on both sides of the point.
        const QString typed = oDCSLEVORGABE->text().trimmed();
        static const QRegularExpression number(QStringLiteral("^([0-9]*)[.,]?([0-9]*)$"));
        const QRegularExpressionMatch m = number.match(typed);
        // The pattern alone also accepts an empty text and a lone ",", hence the test for a digit
        // on either side. A sign or an exponent does not match: "-2" and "1e3" are refused.
        if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
            return platform::Result<QString>(
                platform::Status::failure(QStringLiteral("Der Abstand \"%1\" ist keine Zahl.").arg(typed)));
        // Fills the missing side with a zero: "5" becomes 5.0, ",5" becomes 0.5 and "2," becomes
        // 2.0. The typed digits are passed on as text, so neither rounding nor the slider's range
        // changes them.
        const QString d = (m.captured(1).isEmpty() ? QStringLiteral("0") : m.captured(1)) + u'.' +
                          (m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2));
        platform::Result<QString> quoted = lispString(code);
        if (!quoted) return quoted;
        // For code 04160 and "2,5" the text is (c:kv-punkt2 "04160" 2.5) with a blank behind it.
        // The CAD program takes that blank in SendCommand as the Enter key.
        return QStringLiteral("(c:kv-punkt2 ") + quoted.value() + u' ' + d + QStringLiteral(") ");
    }
    return designationDrawCommand(designation);
}

void wdlgDWGChoice::PBOK() {
    // Built before the dialog hides, so that a refusal can be shown over the open library with the
    // choice and the distance still in place.
    platform::Result<QString> command = insertCommand();
    if (!command) {
        // The user mends what was refused: the library stays open.
        owner_.LOGGING(QStringLiteral("Einfügebefehl verweigert: ") + command.message());
        platform::gui::WarningBox(this, QStringLiteral("Symbolbibliothek"), command.message());
        return;
    }
    // The dialog stays on top of other windows, so it has to leave the screen before the CAD
    // program takes over.
    hide();
    if (platform::Result<AutomationClient> acad = acadApp()) {
        if (command && !command.value().isEmpty()) {
            platform::Result<Variant> doc = acad->get(QStringLiteral("ActiveDocument"));
            if (doc)
                if (platform::Result<AutomationClient> d = AutomationClient::fromVariant(doc.value()))
                    // A CAD program that does not take the command has no drawing open to insert into; it
                    // says nothing, as on the original.
                    (void)d->call(QStringLiteral("SendCommand"), command.value());
        }
        // The user goes on in the drawing: the CAD program's window comes up, found by the
        // caption it reports now.
        if (platform::Result<Variant> caption = acad->get(QStringLiteral("Caption")); caption && caption->isText())
            (void)BringWindowToFront(caption->text());
    }
    EndDialog(1);
}

int wdlgDWGChoice::PBAbbruch() {
    // After a cancel, selected() answers "", so a caller cannot mistake the last click for a
    // choice.
    selected_.clear();
    EndDialog(2);
    return 2;
}

void wdlgDWGChoice::PBNEU() {
    // The group goes along as the beginning of the new key. The library hides while the other
    // dialog runs, since it would otherwise stay on top of it, and comes back whether a symbol was
    // made or not.
    wdlgNewSymbol dialog(owner_, group_);
    hide();
    dialog.Show();
    show();
    raise();
}

}  // namespace marovelion
