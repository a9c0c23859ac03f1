/*
 * Lets the user pick a drawing symbol from nine previews or a list and sends its insert command to
 * the CAD program. The constructor reads the symbols of one group from the designation table,
 * keeps those whose drawing lies in a support directory and sorts them by code. List, scroll bar
 * and cells all show these entries: scroll position p puts entries p to p+8 into the cells. A
 * click on a cell or a row sets selected_, from which insertCommand builds the text that PBOK
 * sends. If a preview control cannot be made, usable_ becomes false and the constructor ends
 * early.
 */
#include "server/wdlg_dwg_choice.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/designation_draw_command.h"
#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_lisp.h"
#include "app/core/cad/acad_ole_error.h"
#include "app/core/common/path_functions.h"
#include "lib/dwg_thumbnail_control.h"
#include "lib/registry_functions.h"
#include "platform/com/control_factory.h"
#include "platform/com/server_lookup.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/std/my_dir.h"
#include "server/kvfsserv.h"
#include "server/wdlg_new_symbol.h"
#include "platform/xbase/seek_key.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>

namespace marovelion {


using platform::com::AutomationClient;
using platform::com::CallKind;
using platform::com::Variant;

namespace {

// One hook for the whole process, made on first use and empty until setAcadLookup fills it. While
// it is filled, acadApp calls it instead of binding to the CAD program.
wdlgDWGChoice::AcadLookup& acadLookup() {
    static wdlgDWGChoice::AcadLookup l;
    return l;
}

platform::Result<AutomationClient> acadApp() {
    if (acadLookup())
        return acadLookup()();
    return platform::com::bindRunning(QStringLiteral("autocad.application.15"));
}

// The CAD program's support path as one text; "" when it cannot be read.
QString supportPath() {
    // The way leads from the application over Preferences and Files to SupportPath. A failure at
    // any step gives "", which leaves the dialog without directories and so without entries.
    platform::Result<AutomationClient> acad = acadApp();
    if (!acad)
        return {};
    platform::Result<Variant> prefs = acad->get(QStringLiteral("Preferences"));
    // A failed read passes its status on, so the one test of p below covers both the read and the
    // conversion.
    platform::Result<AutomationClient> p =
        prefs ? AutomationClient::fromVariant(prefs.value()) : platform::Result<AutomationClient>(prefs.status());
    if (!p)
        return {};
    platform::Result<Variant> files = p->get(QStringLiteral("Files"));
    platform::Result<AutomationClient> f =
        files ? AutomationClient::fromVariant(files.value()) : platform::Result<AutomationClient>(files.status());
    if (!f)
        return {};
    platform::Result<Variant> path = f->get(QStringLiteral("SupportPath"));
    return path ? path.value().text() : QString();
}

// The cell layout: position of cells 1..9 and of their frames, in dialog units.
struct Cell {
    int id, x, y;
    int frameId, fx, fy;
};
// Index k stands for cell k+1, row by row. The ids do not run in step (the last row is 104, 106,
// 105), so cells are reached through this table and not by counting ids. Each frame encloses its
// cell: cell 1 spans 282 to 354 across, its frame 280 to 360.
constexpr Cell kCells[9] = {
    {110, 282, 22, 126, 280, 15},   {111, 366, 22, 127, 363, 15},   {112, 448, 22, 128, 446, 15},
    {107, 282, 76, 129, 279, 68},   {108, 366, 76, 132, 364, 68},   {109, 448, 76, 133, 446, 68},
    {104, 282, 131, 125, 280, 122}, {106, 366, 131, 130, 363, 122}, {105, 448, 131, 131, 446, 122}};

}  // namespace

void wdlgDWGChoice::setAcadLookup(AcadLookup lookup) { acadLookup() = std::move(lookup); }

// group, distance and preset are all optional. The owner is used again by the buttons, so it must
// outlive the dialog.
wdlgDWGChoice::wdlgDWGChoice(KVFSSERV& owner, const Variant& group, const Variant& distance, const Variant& preset)
    : MyDialogWindow(nullptr, QStringLiteral("wdlgDWGChoice"), false), owner_(owner) {
    // Modal to the user; the event loop goes on, so the call that opened it answers later.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setLayoutSize(551, 229);
    const QStringList directories = supportPath().split(u';');
    const QString profile =
        RegistryReadString(QStringLiteral("CU"), QStringLiteral("SOFTWARE\\Veldrak\\Korvalin\\Marovelion5"),
                           QStringLiteral("CurrentProfile"));
    // The blanks belong to the text, because this piece stands between two halves of the message
    // for a missing group; without a profile a single blank remains.
    const QString profilePart =
        profile.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" (") + profile + QStringLiteral(") ");

    list_ = place(new QTreeWidget(this), 100, QStringLiteral("LVDWG"), 4, 6, 267, 177);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setColumnCount(5);
    list_->setHeaderLabels({QStringLiteral("Festsetzung"), QStringLiteral("Name"), QStringLiteral("Pfad"), QString(),
                            QStringLiteral("Dummy")});
    const int charWidth = fontMetrics().averageCharWidth();
    const int widths[5] = {55, 25, 25, 0, 2};
    for (int i = 0; i < 5; ++i)
        list_->setColumnWidth(i, widths[i] * charWidth);
    // The hidden column holds the number of the entry, counted from 1, which
    // LISTVIEWMOUSEBUTTONDOWN uses as scroll position.
    list_->setColumnHidden(3, true);
    list_->header()->setSectionsClickable(false);
    cancel_ =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), 101, QStringLiteral("PBABBRUCH"), 490, 209, 53, 13);
    ok_ = place(new QPushButton(QStringLiteral("Einfügen"), this), 102, QStringLiteral("PBOK"), 431, 209, 53, 13);
    ok_->setDefault(true);
    place(new QGroupBox(QStringLiteral("Voransicht"), this), 103, QStringLiteral("GRBVORANSICHT"), 275, 6, 269, 178);
    for (int k = 0; k < 9; ++k) {
        QGroupBox* frame = place(new QGroupBox(this), kCells[k].frameId, QStringLiteral("GRB%1").arg(k + 1),
                                 kCells[k].fx, kCells[k].fy, 80, 55);
        frame->hide();
        frames_ << frame;
    }
    scroll_ = place(new QScrollBar(Qt::Vertical, this), 113, QStringLiteral("VSCDWG"), 530, 22, 10, 152);
    newSymbol_ =
        place(new QPushButton(QStringLiteral("&Neu..."), this), 134, QStringLiteral("PBNEU"), 276, 209, 54, 13);
    newSymbol_->setToolTip(QStringLiteral("Neues Symbol erzeugen..."));
    preset_ = place(new QGroupBox(this), 135, QStringLiteral("GBVORGABE"), 4, 190, 267, 32);
    edit_ = place(new QLineEdit(this), 136, QStringLiteral("SLEVORGABE"), 11, 202, 22, 12);
    meter_ = place(new QLabel(QStringLiteral("Meter"), this), 137, QStringLiteral("FTMETER"), 44, 204, 31, 12);
    slider_ = place(new QSlider(Qt::Horizontal, this), 138, QStringLiteral("HSLVORGABE"), 76, 199, 186, 18);
    slider_->setTickPosition(QSlider::TicksBelow);

    // The distance box.
    if (distance.isMissing() || distance.isNothing()) {
        for (QWidget* w : {static_cast<QWidget*>(preset_), static_cast<QWidget*>(edit_), static_cast<QWidget*>(meter_),
                           static_cast<QWidget*>(slider_)})
            w->hide();
    } else {
        // Makes insertCommand take the distance into account. The slider holds whole numbers from
        // 0 to 30, so 2.5 puts it at 2; the text stays as given because the two are connected only
        // further down.
        distance_ = true;
        edit_->setText(distance.toDisplayText().trimmed());
        slider_->setRange(0, 30);
        slider_->setValue(static_cast<int>(distance.number()));
    }
    if (preset.isText() && !preset.text().isEmpty())
        preset_->setTitle(preset.text());
    // Field and slider follow each other, and syncing_ stops the echo. Without it, typing "2,5"
    // would move the slider to 2, which would then write "2" over the typed text.
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        if (syncing_) return;
        syncing_ = true;
        edit_->setText(QString::number(v));
        syncing_ = false;
    });
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (syncing_) return;
        syncing_ = true;
        // replace changes its string, hence the copy of t. Text that is no number counts as 0, and
        // the slider holds the result within its range while the field keeps what was typed.
        slider_->setValue(static_cast<int>(QString(t).replace(u',', u'.').toDouble()));
        syncing_ = false;
    });

    // The table may still be missing after this attempt, so the pointer is tested again before the
    // scan.
    if (!owner_.server())
        owner_.OPENSERVER();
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
        const QString groupKey = platform::xbase::SeekKey(group_);
        // An empty group is not looked up and counts as not found.
        groupFound = !group_.isEmpty() && t->Seek(platform::xbase::Value(groupKey));
        if (groupFound) {
            auto inGroup = [&] {
                // Both sides go through SeekKey so that they compare in the same form. The group
                // is the first two characters of a code: 01100 belongs to group 01. The codes of a
                // group lie together, so the walk may stop at the first one outside it.
                return platform::xbase::SeekKey(t->FieldGet(QStringLiteral("CODE_NR")).textValue().left(2)) == groupKey;
            };
            for (RecordWalk walk(*t); walk.more() && inGroup(); walk.next()) {
                const QString code = t->FieldGet(QStringLiteral("CODE_NR")).textValue();
                // The code ending in 000, such as 01000, heads the group, and its text goes into
                // the caption in brackets.
                const QString typus = t->FieldGetTrim(QStringLiteral("TYPUS")).trimmed();
                if (code.mid(2, 3) == u"000" && !typus.isEmpty())
                    caption += QStringLiteral(" [") + typus + u']';
                // Only records with FLAECHE 3 become symbols. The file name is put in upper case
                // because it is compared with directory names in upper case: "baum" becomes
                // "BAUM.DWG".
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
        // A doubled or closing semicolon in the support path leaves blank pieces, which are
        // skipped.
        if (directory.trimmed().isEmpty())
            continue;
        // Each match of file and symbol makes an entry, so a drawing used by two codes, or lying
        // in two directories, appears twice.
        for (const MyDirEntry& file : MyDir(MAKEFULLPATHNAME(directory) + QStringLiteral("*.DWG")))
            for (const SymbolRecord& s : std::as_const(symbols_))
                if (file.name.toUpper() == s.file)
                    entries_ << Entry{file.name, directory, s.code, s.text};
    }
    // The sort is stable, so entries with the same code keep the order of the directories in the
    // support path.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.code < b.code; });
    // Counted before the list is filled up to nine with blank entries; rows, scroll range and the
    // search in SELECTINLISTVIEW keep to the real ones.
    realEntries_ = static_cast<int>(entries_.size());
    for (int i = 0; i < realEntries_; ++i) {
        const Entry& e = entries_[i];
        // The tree owns the row through the parent passed here.
        auto* row = new QTreeWidgetItem(
            list_, {e.code + u' ' + e.text, e.file, e.directory, QString::number(i + 1), QString()});
        (void)row;
    }
    // The range goes up to the last entry, not to the last full page, so that each entry can be
    // brought into cell 1. With 20 entries, position 20 shows one drawing and eight blank cells.
    // Without entries the range is 1 to 1.
    scroll_->setRange(1, std::max(1, realEntries_));
    scroll_->setPageStep(9);
    scroll_->setSingleStep(1);
    scroll_->setValue(1);
    while (entries_.size() < 9)
        entries_ << Entry{};

    // The nine thumbnail controls; the control library is registered on the first need.
    for (int k = 0; k < 9; ++k) {
        // The first control goes through embedDwgThumbnail; the others are made by ProgID once
        // that has worked.
        platform::Result<platform::com::EmbeddedControl> control =
            k == 0 ? embedDwgThumbnail(this, nullptr, owner_.workingDirectory())
                   : platform::com::createControl(QLatin1String(kDwgThumbnailProgId), this);
        if (!control) {
            if (k > 0)
                warnDwgThumbnailMissing(nullptr, owner_.workingDirectory());
            // The dialog stays unfinished here: fewer than nine cells, and buttons, list and
            // scroll bar not connected.
            usable_ = false;
            return;
        }
        QWidget* cell = place(control->widget, kCells[k].id, QStringLiteral("OCXDWG%1").arg(k + 1), kCells[k].x,
                              kCells[k].y, 72, 43);
        // Widget and object are added together, so the same index finds the same cell in both
        // lists.
        cells_ << cell;
        cellObjects_ << control->object;
        if (auto* thumbnail = qobject_cast<DwgThumbnailControl*>(cell)) {
            connect(thumbnail, &DwgThumbnailControl::clicked, this, [this, k] { OCXDWGCLICK(k + 1); });
            connect(thumbnail, &DwgThumbnailControl::doubleClicked, this, [this, k] { OCXDWGDBLCLICK(k + 1); });
        }
    }
    SHOWPREVIEW();
    for (int k = 0; k < 3; ++k)
        if (cellObjects_[k])
            (void)cellObjects_[k]->dispatch(QStringLiteral("NoMagnify"), CallKind::Put, {Variant(false)});
    HIDEGROUPBOX();
    // This enables the insert button if cell 1 holds a drawing, so the button is disabled after
    // it: the user has to choose first.
    OCXDWGCLICK(1);
    ok_->setEnabled(false);

    connect(ok_, &QPushButton::clicked, this, &wdlgDWGChoice::PBOK);
    connect(cancel_, &QPushButton::clicked, this, [this] { PBAbbruch(); });
    connect(newSymbol_, &QPushButton::clicked, this, &wdlgDWGChoice::PBNEU);
    // Connected after the set-up, so that setting the range and the value above did not load
    // previews before the cells existed.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int) { SHOWPREVIEW(); });
    connect(list_, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* row, int) { LISTVIEWMOUSEBUTTONDOWN(row); });
}

int wdlgDWGChoice::scrollPosition() const { return scroll_->value(); }

QString wdlgDWGChoice::cellFile(int k) const {
    // Cells count from 1; a number outside them gives "". The name is asked of the control and not
    // taken from entries_, so a cell emptied after a refused file cannot be chosen.
    if (k < 1 || k > cellObjects_.size() || !cellObjects_[k - 1])
        return {};
    platform::Result<Variant> name = cellObjects_[k - 1]->dispatch(QStringLiteral("DwgFileName"), CallKind::Get, {});
    return name ? name.value().text() : QString();
}

int wdlgDWGChoice::framedCell() const {
    // isHidden looks at the frame's own state, so the answer holds even while the dialog itself is
    // hidden.
    for (int k = 0; k < frames_.size(); ++k)
        if (!frames_[k]->isHidden())
            return k + 1;
    return 0;
}

bool wdlgDWGChoice::insertEnabled() const { return ok_->isEnabled(); }

void wdlgDWGChoice::SHOWPREVIEW() {
    const int p = scroll_->value();
    ScopedErrorHandler handler(&OLEERROR);
    for (int k = 1; k <= cellObjects_.size(); ++k) {
        // Position and cell count from 1, entries from 0: p = 1, k = 1 gives 0, and p = 4, k = 9
        // gives 11.
        const int index = p + k - 2;
        QString text;
        if (index < entries_.size()) {
            text = entries_[index].directory + u'\\' + entries_[index].file;
            // A blank filler entry yields only the backslash, which means no file.
            if (text == u"\\")
                text.clear();
        }
        platform::com::AutomationObject* cell = cellObjects_[k - 1];
        if (!cell)
            continue;
        // A refused file is raised as an error for the handler set above; guarded brings it back
        // here, so the cell is emptied and the loop goes on with the next one.
        const std::optional<ErrorRecord> broken = guarded([&] {
            platform::Result<Variant> r = cell->dispatch(QStringLiteral("DwgFileName"), CallKind::Put, {Variant(text)});
            if (!r)
                raiseError(ErrorRecord{QStringLiteral("DWGTHUMBNAIL"), 0, r.message(), text});
        });
        if (broken)
            (void)cell->dispatch(QStringLiteral("DwgFileName"), CallKind::Put, {Variant(QString())});
        cells_[k - 1]->update();
    }
}

void wdlgDWGChoice::HIDEGROUPBOX() {
    for (QGroupBox* f : std::as_const(frames_))
        f->hide();
}

void wdlgDWGChoice::OCXDWGCLICK(int k) {
    if (k < 1 || k > frames_.size())
        return;
    // All frames are hidden first, so one at most is shown, which framedCell relies on.
    HIDEGROUPBOX();
    frames_[k - 1]->show();
    selected_ = cellFile(k);
    SELECTINLISTVIEW();
}

void wdlgDWGChoice::OCXDWGDBLCLICK(int k) {
    // The click comes first because PBOK works from selected_. On a blank cell that is empty, so
    // nothing is sent and the dialog just closes.
    OCXDWGCLICK(k);
    PBOK();
}

void wdlgDWGChoice::SELECTINLISTVIEW() {
    // selected_ is a full path after a click on a cell and a bare file name after one on a row.
    // Without a backslash lastIndexOf gives -1, so mid(0) keeps the whole name.
    const QString name = selected_.mid(selected_.lastIndexOf(u'\\') + 1);
    if (QTreeWidgetItem* current = list_->currentItem())
        current->setSelected(false);
    list_->clearFocus();
    if (!name.isEmpty()) {
        for (int i = 0; i < realEntries_; ++i) {
            if (entries_[i].file != name)
                continue;
            const QString key = entries_[i].code + u' ' + entries_[i].text;
            for (int r = 0; r < list_->topLevelItemCount(); ++r) {
                QTreeWidgetItem* row = list_->topLevelItem(r);
                if (row->text(0) == key) {
                    // Selecting a row in code does not emit itemPressed, so this does not lead
                    // back into LISTVIEWMOUSEBUTTONDOWN.
                    list_->setCurrentItem(row);
                    row->setSelected(true);
                    list_->scrollToItem(row);
                    break;
                }
            }
            break;
        }
    }
    ok_->setEnabled(!selected_.isEmpty());
}

void wdlgDWGChoice::LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* row) {
    if (!row) {
        ok_->setEnabled(false);
        return;
    }
    HIDEGROUPBOX();
    // The chosen entry is scrolled into cell 1, hence the first frame.
    frames_[0]->show();
    selected_ = row->text(1);
    // valueChanged would call SHOWPREVIEW as well. With the signal blocked, the call below loads
    // the cells exactly once, even when the position does not change.
    scroll_->blockSignals(true);
    scroll_->setValue(row->text(3).toInt());
    scroll_->blockSignals(false);
    SHOWPREVIEW();
    ok_->setEnabled(true);
}

void wdlgDWGChoice::scrollTo(int position) { scroll_->setValue(position); }

void wdlgDWGChoice::setDistanceText(const QString& text) { edit_->setText(text); }

// An empty text means there is nothing to insert, a failure that the distance or the code was
// refused; otherwise the result is the command.
platform::Result<QString> wdlgDWGChoice::insertCommand() {
    const QString file = selected_.mid(selected_.lastIndexOf(u'\\') + 1).toUpper();
    const SymbolRecord* record = nullptr;
    for (const SymbolRecord& s : std::as_const(symbols_))
        if (s.file == file) {
            record = &s;
            break;
        }
    if (!record || file.isEmpty())
        return QString();
    dbObjVerw* t = owner_.server();
    const QString code = record->code.trimmed();
    // The record of exactly that code draws by its own function, if it has one. What the
    // library places is a point symbol, whatever kind the record has come to have meanwhile.
    DesignationDrawing designation{code, 3};
    // SeekCode moves the table to the record that designationDrawing then reads, so the two belong
    // together.
    if (t && t->SeekCode(code)) {
        designation = designationDrawing(*t);
        designation.kind = 3;
    }
    // A designation with its own function is drawn without the distance.
    if (distance_ && !designation.ownFunction) {
        QString d = edit_->text().replace(u',', u'.').trimmed();
        // Gives whole numbers a decimal part: "3" becomes "3.0", and "2,5" is already "2.5".
        if (!d.contains(u'.'))
            d += QStringLiteral(".0");
        static const QRegularExpression number(QStringLiteral("^[0-9]*\\.[0-9]*$"));
        // The distance goes into the Lisp expression without quotes, so only digits and one point
        // may pass; "-1" becomes "-1.0" and is refused.
        if (!number.match(d).hasMatch())
            return platform::Result<QString>(
                platform::Status::failure(QStringLiteral("Der Abstand ist keine Zahl: ") + d));
        platform::Result<QString> quoted = lispString(code);
        if (!quoted)
            return quoted;
        return QStringLiteral("(c:kv-punkt2 ") + quoted.value() + u' ' + d + QStringLiteral(") ");
    }
    return designationDrawCommand(designation);
}

void wdlgDWGChoice::PBOK() {
    platform::Result<QString> command = insertCommand();
    // The dialog stays on top of other windows, so it is hidden before the CAD program receives
    // the command. EndDialog(1) follows whether or not the command could be sent; a refused one is
    // only logged.
    hide();
    if (!command)
        owner_.LOGGING(QStringLiteral("Einfügebefehl verweigert: ") + command.message());
    else if (!command.value().isEmpty())
        if (platform::Result<AutomationClient> acad = acadApp()) {
            platform::Result<Variant> doc = acad->get(QStringLiteral("ActiveDocument"));
            if (doc)
                if (platform::Result<AutomationClient> d = AutomationClient::fromVariant(doc.value()))
                    (void)d->call(QStringLiteral("SendCommand"), command.value());
        }
    EndDialog(1);
}

int wdlgDWGChoice::PBAbbruch() {
    // Nothing stays chosen after cancelling; the result 2 tells it apart from the 1 of PBOK.
    selected_.clear();
    EndDialog(2);
    return 2;
}

void wdlgDWGChoice::PBNEU() {
    wdlgNewSymbol dialog(owner_, group_);
    // Hidden while the other dialog is open, since this one stays on top. entries_ is filled only
    // in the constructor, so a new symbol does not join the list of this dialog.
    hide();
    dialog.Show();
    show();
    raise();
}

}  // namespace marovelion
