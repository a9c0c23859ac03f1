/*
 * Runs the window that edits one catalogue table through a tree, two edits and a tab control of
 * pages that share one data source. Typing goes into the table's record buffer; a record change
 * comes back through NOTIFY, which derives the state afresh and then shows the record on the
 * current page. Buttons, menu items and the close question pass through commands(), which gathers
 * pending page edits before it hands over the exchangeable command object. A one-second poll
 * gathers them as well and keeps the save button and tab images up to date. The table must be open
 * before the pages are built, and every page must let go of it before it closes.
 */
#include "app/catalogue/wdta_obj_verw.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/db_obj_prof.h"
#include "app/catalogue/pages/line_types.h"
#include "app/core/common/catalogue_icons.h"

#include "app/core/cad/acad_link.h"
#include "app/core/common/program_log.h"
#include "app/core/help/program_help.h"
#include "app/core/shell/shell_window.h"
#include "lib/str_arr.h"
#include "platform/com/server_lookup.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/xbase/functions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>

namespace marovelion {

namespace {

// A function-local static is built on the first call, so a reader can be set even while other
// translation units initialise their statics.
wdtaObjVerw::SupportPathReader& supportPathReader() {
    static wdtaObjVerw::SupportPathReader reader;
    return reader;
}

// A reader that was set replaces the question to the CAD program altogether. Without one, a
// property that does not come back as text gives nullopt, which readSupportPath turns into an
// empty path.
std::optional<QString> readAcadSupportPath() {
    if (supportPathReader()) return supportPathReader()();
    const platform::com::Variant v = acadLink().ACADGETPROPERTY(AcadProperty::SUPPORTPATH);
    if (!v.isText()) return std::nullopt;
    return v.text();
}

// buildPages counts three steps for each tab: page built, tab appended, tip added. So 33 steps
// fill the bar at eleven tabs, and another number of tabs needs another value here.
constexpr int kPageSteps = 33;

}  // namespace

// --- Layout --------------------------------------------------------------------------------

wdtaObjVerw_Gen::wdtaObjVerw_Gen(QWidget* owner) : MyDataWindow(owner, QStringLiteral("wdtaObjVerw_Gen")) {
    setWindowTitle(QStringLiteral("Objektverwaltung"));
    // The controls keep 4 units from the edges of this 596 by 300 layout: the page area ends at
    // 160 + 432 = 592, the last button at 550 + 42 = 592, and the bottom row at 282 + 14 = 296. A
    // wider control has to take its room from a neighbour.
    setLayoutSize(596, 300);
    QWidget* s = Surface();
    oDCTVFESTSETZ = place(new platform::gui::TreeView(s, 100), 100, QStringLiteral("TVFESTSETZ"), 4, 4, 150, 274);
    oDCTVFESTSETZ->setToolTip(QStringLiteral("Liste aller Festsetzungsmöglichkeiten"));
    oCCPBHELP = place(new QPushButton(QStringLiteral("Hilfe..."), s), 118, QStringLiteral("PBHELP"), 4, 282, 42, 14);
    oCCPBTOPOBASE =
        place(new QPushButton(QStringLiteral("Topobase"), s), 116, QStringLiteral("PBTOPOBASE"), 50, 282, 42, 14);
    oCCPBTOPOBASE->setToolTip(QStringLiteral("Erzeugt Darstellungsmodelle für die Topobase"));
    oCCPBCOPY =
        place(new QPushButton(QStringLiteral("Kopieren..."), s), 115, QStringLiteral("PBCOPY"), 96, 282, 42, 14);
    oCCPBNEU = place(new QPushButton(QStringLiteral("Neu..."), s), 101, QStringLiteral("PBNEU"), 142, 282, 42, 14);
    oCCPBLOESCHEN =
        place(new QPushButton(QStringLiteral("Löschen"), s), 102, QStringLiteral("PBLOESCHEN"), 188, 282, 42, 14);
    oCCPBDRAW = place(new QPushButton(QStringLiteral("&Zeichnen"), s), 103, QStringLiteral("PBDRAW"), 234, 282, 42, 14);
    oCCPBZURUECK =
        place(new QPushButton(QStringLiteral("< &Vorherige"), s), 107, QStringLiteral("PBZURUECK"), 406, 282, 44, 14);
    oCCPBVOR = place(new QPushButton(QStringLiteral("&Nächste >"), s), 108, QStringLiteral("PBVOR"), 454, 282, 44, 14);
    oCCPBSAVE =
        place(new QPushButton(QStringLiteral("Übernehmen"), s), 113, QStringLiteral("PBSAVE"), 502, 282, 44, 14);
    oCCPBSAVE->setToolTip(QStringLiteral("Änderungen speichern"));
    oCCPBABBRUCH =
        place(new QPushButton(QStringLiteral("&Beenden"), s), 114, QStringLiteral("PBABBRUCH"), 550, 282, 42, 14);
    oDCTXTCODENR =
        place(new QLabel(QStringLiteral("Schlüsselnummer:"), s), 104, QStringLiteral("TXTCODENR"), 160, 6, 60, 10);
    oDCCODE_NR = place(new sleStandard(s, 105), 105, QStringLiteral("CODE_NR"), 222, 4, 80, 12);
    oCCPBSUCHEN = place(new QPushButton(QStringLiteral("..."), s), 106, QStringLiteral("PBSUCHEN"), 304, 4, 14, 12);
    oCCPBSUCHEN->setToolTip(QStringLiteral("Schlüsselnummer suchen..."));
    oCCPBCHANGECODE =
        place(new QPushButton(QStringLiteral("Ändern..."), s), 117, QStringLiteral("PBCHANGECODE"), 322, 4, 44, 12);
    oDCTXTTYPUS =
        place(new QLabel(QStringLiteral("Festsetzung:"), s), 109, QStringLiteral("TXTTYPUS"), 160, 22, 60, 10);
    oDCTYPUS = place(new sleStandard(s, 110), 110, QStringLiteral("TYPUS"), 222, 20, 352, 12);
    oCCPBSUCHENAME =
        place(new QPushButton(QStringLiteral("..."), s), 111, QStringLiteral("PBSUCHENAME"), 578, 20, 14, 12);
    oCCPBSUCHENAME->setToolTip(QStringLiteral("Beschreibung suchen..."));
    // The pages are laid out up to 328 units wide; beside the tabs on the left (my_tab_control.h)
    // the page area holds them whole.
    oDCTABOBJVERW = place(new MyTabControl(s, 112), 112, QStringLiteral("TABOBJVERW"), 160, 38, 432, 240);

    DynAlignMent(oDCTVFESTSETZ, QStringLiteral("WIDTH_AND_HEIGHT"));
    for (QWidget* w :
         {static_cast<QWidget*>(oCCPBNEU), static_cast<QWidget*>(oCCPBLOESCHEN), static_cast<QWidget*>(oCCPBDRAW),
          static_cast<QWidget*>(oCCPBZURUECK), static_cast<QWidget*>(oCCPBVOR), static_cast<QWidget*>(oCCPBSAVE),
          static_cast<QWidget*>(oCCPBABBRUCH), static_cast<QWidget*>(oCCPBCOPY)})
        DynAlignMent(w, QStringLiteral("X_AND_Y"));
    for (QWidget* w :
         {static_cast<QWidget*>(oDCTXTCODENR), static_cast<QWidget*>(oDCCODE_NR), static_cast<QWidget*>(oCCPBSUCHEN),
          static_cast<QWidget*>(oDCTXTTYPUS), static_cast<QWidget*>(oDCTYPUS), static_cast<QWidget*>(oCCPBSUCHENAME),
          static_cast<QWidget*>(oDCTABOBJVERW), static_cast<QWidget*>(oCCPBCHANGECODE)})
        DynAlignMent(w, QStringLiteral("X"));
    DynAlignMent(oCCPBTOPOBASE, QStringLiteral("Y"));
    DynAlignMent(oCCPBHELP, QStringLiteral("Y"));
    // Maximised or dragged larger, the tree takes the room and the rest keeps to the edges;
    // smaller than its layout, the controls that keep to the right edge would lie on the tree.
    SetAnchorsFollowSize();
    setMinimumSize(size());
    // A long designation deep in the tree is shown whole: the tree scrolls sideways instead.
    oDCTVFESTSETZ->header()->setStretchLastSection(false);
    oDCTVFESTSETZ->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    oDCTVFESTSETZ->setTextElideMode(Qt::ElideNone);

    // This must follow the creation of the buttons, since it connects those that exist now.
    // Looking at direct children alone keeps buttons deeper inside the tab control out of
    // ButtonClick.
    for (QPushButton* b : s->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        connect(b, &QPushButton::clicked, this, [this, b] { ButtonClick(b); });
    // textEdited fires for typing and not for setText, so filling the edit from a record does not
    // count as a change by the user.
    connect(oDCCODE_NR, &QLineEdit::textEdited, this, [this] { EditChange(oDCCODE_NR); });
    connect(oDCTYPUS, &QLineEdit::textEdited, this, [this] { EditChange(oDCTYPUS); });
    // Appending tabs changes the current index too. TABSELECT ignores that while the window is
    // busy or has no pages.
    connect(oDCTABOBJVERW, &QTabWidget::currentChanged, this, [this] { TABSELECT(); });
}

// --- Construction --------------------------------------------------------------------------

wdtaObjVerw::SupportPathReader wdtaObjVerw::setSupportPathReader(SupportPathReader reader) {
    // The previous reader is returned so that the caller can put it back. A window reads the path
    // in its constructor, so a reader set later does not alter the path already stored there.
    SupportPathReader previous = supportPathReader();
    supportPathReader() = std::move(reader);
    return previous;
}

// The code argument is not used; the window starts on the table's first record. Failures do not
// throw: the first one is kept in started_ and construction goes on.
wdtaObjVerw::wdtaObjVerw(QWidget* owner, const QString& /*code*/, const QString& tab)
    : wdtaObjVerw_Gen(owner), owner_(owner) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Busy stays set until the pages are built and linked. Meanwhile TABSELECT and TimerTick
    // return at once, so neither works on a half-built window.
    state_.setBusy(true);
    // The tab symbol is compared in upper case without blanks: " art " becomes "ART", and a blank
    // argument opens "ART" as well.
    const QString tabName = tab.trimmed().isEmpty() ? QStringLiteral("ART") : tab.trimmed().toUpper();
    dbObjProf profiles;

    table_ = std::make_unique<dbObjVerw>();
    if (!table_->Used()) started_ = platform::Status::failure(table_->ErrorText());
    table_->setOwner(this);
    // The source refers to the table, so the table has to exist first and outlive every use of the
    // source.
    source_ = std::make_unique<MyServerDataSource>(*table_);
    commands_ = makeCatalogueWindowCommands();
    Use(source_.get());

    // "Hilfe..." is never shown: the page it opens is the 3D automatic's, which tells the user
    // to call a command this window does not have. F1 opens the catalogue's own help, at the
    // tree's topic while the tree has the focus.
    oCCPBHELP->hide();
    SetHelpTopic(this, {QStringLiteral("marov5.chm"), QString()});
    SetHelpTopic(oDCTVFESTSETZ, {QStringLiteral("marov5.chm"), QStringLiteral("treeview_objektverwaltung")});
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("mnuObjVerw"));
    const struct {
        int id;
        const char* text;
        void (wdtaObjVerw::*run)();
    } items[] = {{20031, "&Kopieren...", &wdtaObjVerw::PBCOPY},
                 {20032, "&Löschen...", &wdtaObjVerw::PBLOESCHEN},
                 {20033, "&Zeichnen...", &wdtaObjVerw::PBDRAW},
                 {0, nullptr, nullptr},
                 {20035, "&Exportieren", &wdtaObjVerw::PBEXPORT},
                 {20036, "&Importieren", &wdtaObjVerw::PBIMPORT},
                 {0, nullptr, nullptr},
                 {20038, "&Neu...", &wdtaObjVerw::PBNEU}};
    for (const auto& item : items) {
        // A row without text stands for a separator and has no command to connect.
        if (!item.text) {
            contextMenu_->addSeparator();
            continue;
        }
        QAction* a = contextMenu_->addAction(QString::fromUtf8(item.text));
        a->setData(item.id);
        // The name carries the item's number, as in mnuObjVerw_20031 for the copy command, so an
        // item can be found without its caption.
        a->setObjectName(QStringLiteral("mnuObjVerw_%1").arg(item.id));
        // The member pointer is copied for the lambda, because the items array is gone when the
        // constructor returns while the menu lives on.
        const auto run = item.run;
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    }
    oDCTVFESTSETZ->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(oDCTVFESTSETZ, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { contextMenu_->popup(oDCTVFESTSETZ->viewport()->mapToGlobal(at)); });
    modified_ = false;
    setWindowIcon(catalogueIcon(QStringLiteral("ICOFS2")));

    // The support path comes first, since READLINETYPES is given the directories stored here.
    readSupportPath();
    state_.setLineTypes({});
    state_.setLineTypes(commands_->READLINETYPES(*this, state_.SUPPORTPATH()));

    treeRebuild_ = false;
    currentTreeItem_ = nullptr;

    const QString tableName = table_->TableName();
    QString profileName;
    // The profile is the entry whose DATEI equals the open table's name. Without a match the name
    // stays empty and the title ends in " []".
    if (profiles.Used() && profiles.Locate([&tableName](MyServer& s) { return s.FieldGetTrim("DATEI") == tableName; }))
        profileName = profiles.FieldGetTrim("PNAME");
    setWindowTitle(windowTitle() + QStringLiteral(" [") + profileName + QStringLiteral("]"));
    profiles.Close();
    LOGGING(QStringLiteral("Objektverwaltung öffnen (") + windowTitle() + QStringLiteral(")"));

    INITTREEVIEW();
    INITDATA();
    LOGGING(QStringLiteral("Objektverwaltung öffnen (") + windowTitle() + QStringLiteral(") Daten gelesen"));

    oDCTVFESTSETZ->Expand(QStringLiteral("KVNTROOT"));
    table_->GoTop();
    // Disabled, the edit takes no typing; a changed code goes through the PBCHANGECODE command
    // instead.
    oDCCODE_NR->setEnabled(false);

    buildPages();

    // Positions count from 1 and 0 means not found, whereas the tab widget counts from 0: position
    // 3 is index 2.
    int position = catalogueTabPosition(tabName);
    if (position == 0) position = 1;  // an unknown symbol opens on the first page
    oDCTABOBJVERW->setCurrentIndex(position - 1);
    state_.setCurrentTab(position);
    // buildPages linked every page to the source. All but the current one are let go here, so that
    // a record change does not have to serve hidden pages.
    for (int i = 1; i <= PageCount(); ++i)
        if (i != position) Page(i)->Link(nullptr);
    LINKCURRENTTAB();
    // A page's load result counts only while nothing has failed before, so a table that could not
    // be opened remains the reported cause.
    if (const CataloguePage* page = Page(position); page && started_) started_ = page->Loaded();

    if (MYSHELLWINDOW* shell = Shell()) shell->ShellStatusBar()->SetMessage(loadedMessage());
    // Called directly, because TimerTick would refuse while the window is busy. The save button
    // and tab images are thus right before the first tick.
    CHKPBSAVE();
    QApplication::restoreOverrideCursor();
    state_.setBusy(false);

    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &wdtaObjVerw::TimerTick);
    timer_.start();
    openedForDesignation_ = false;
}

// Child widgets are destroyed by the base class, after this class's members. Pages still bound
// would then refer to a source and a table that no longer exist, so each binding is undone here,
// the window's own last.
wdtaObjVerw::~wdtaObjVerw() {
    destroyWindow();
    // A window that goes without its close question takes the edits nobody was asked about
    // with it: the table's close must not write them.
    if (table_ && table_->Used() && table_->Changed()) {
        // Notification is stopped before the refresh, so that dropping the edits does not send a
        // record change to pages about to be unbound.
        table_->SuspendNotification();
        (void)table_->Refresh();
    }
    for (const QPointer<CataloguePage>& page : pages_)
        if (page) page->Link(nullptr);
    // Sub pages that a page binds for good let go of the table before it goes.
    for (platform::gui::DataWindow* sub : findChildren<platform::gui::DataWindow*>())
        if (sub->Server() == source_.get()) sub->Use(nullptr);
    Use(nullptr);
}

// The path is split at semicolons, one directory to an entry.
void wdtaObjVerw::readSupportPath() {
    const std::optional<QString> path = readAcadSupportPath();
    state_.setSupportPath(StrArr(path.value_or(QString()), QStringLiteral(";")).AStrings());
}

void wdtaObjVerw::buildPages() {
    QProgressBar* bar = Shell() ? Shell()->SHELLPROGBAR() : nullptr;
    int steps = 0;
    const auto step = [&] {
        ++steps;
        if (bar) bar->setValue(steps * 100 / kPageSteps);
    };
    if (bar) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->show();
    }
    // Lets the progress bar be painted. Clicks and keys stay queued, so no command can start
    // before the pages exist.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const auto& tabs = catalogueTabs();
    // The list gets its full length first, so that entry i belongs to tab i throughout. PageCount
    // and Page work with this list.
    pages_.assign(tabs.size(), QPointer<CataloguePage>());
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const QString symbol = QString::fromLatin1(tabs[i].symbol);
        CataloguePage* page = nullptr;
        if (const CataloguePageFactory factory = cataloguePageFactory(symbol)) page = factory(*this, oDCTABOBJVERW);
        // A symbol without a factory, or whose factory returns null, still gets a page; otherwise
        // the tabs after it would no longer match their positions.
        if (!page) page = new PlaceholderPage(*this, oDCTABOBJVERW, symbol, QString::fromUtf8(tabs[i].caption));
        page->ConnectFieldEdits();
        page->Link(source_.get());
        pages_[i] = page;
        step();
    }
    oDCTABOBJVERW->SetImageList(
        {catalogueIcon(QStringLiteral("ICOOVRED")), catalogueIcon(QStringLiteral("ICOOVGREEN"))});
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // Image 2 is the second icon of the list set above, the one SETIMAGE also gets for a page
        // with an enabled control.
        oDCTABOBJVERW->APPENDTAB(QString::fromLatin1(tabs[i].symbol), QString::fromUtf8(tabs[i].caption), pages_[i], 2);
        step();
    }
    for (const CatalogueTab& t : tabs) {
        oDCTABOBJVERW->AddTipText(QString::fromLatin1(t.symbol), QString::fromUtf8(t.tip));
        step();
    }
    if (bar) bar->hide();
}

// Null when the owner is no shell window or has already been destroyed, so each caller checks the
// result.
MYSHELLWINDOW* wdtaObjVerw::Shell() const { return qobject_cast<MYSHELLWINDOW*>(owner_.data()); }

// Takes a position from 1: Page(1) is pages_[0]. Any position outside the list gives null, and so
// does a page already destroyed.
CataloguePage* wdtaObjVerw::Page(int position) const {
    return position >= 1 && position <= PageCount() ? pages_[static_cast<std::size_t>(position - 1)].data() : nullptr;
}

// Destroyed pages stay in the result as null, so that an index still matches its tab.
std::vector<CataloguePage*> wdtaObjVerw::ATABS() const {
    std::vector<CataloguePage*> pages;
    for (const QPointer<CataloguePage>& p : pages_) pages.push_back(p.data());
    return pages;
}

// --- Page protocol -------------------------------------------------------------------------

void wdtaObjVerw::Notify(int code) { NOTIFY(code); }

// The state is derived before the current page is told to show the record, so the page finds the
// new record's values there. Hidden pages are not told; TABSELECT shows them the record when they
// are opened.
void wdtaObjVerw::NOTIFY(int code) {
    MyDataWindow::Notify(code);
    if (isRecordChange(code)) {
        // A field comes with its trailing blanks; show its beginning, not the blanks.
        for (QLineEdit* edit : Surface()->findChildren<QLineEdit*>())
            if (!edit->hasFocus() && edit->cursorPosition() != 0) edit->setCursorPosition(0);
        deriveState();
        if (CataloguePage* page = Page(state_.CURRENTTAB())) page->NOTIFY(kShowRecord);
    }
    updateDrawButton();
}

void wdtaObjVerw::deriveState() { state_.derive(CatalogueStateInput::fromTable(*table_)); }

void wdtaObjVerw::updateDrawButton() {
    const QString code =
        table_->Used() && !table_->EoF() ? table_->FieldGetTrim(catalogue::kCodeNr).trimmed() : QString();
    // The three characters from the third on decide: "01000" has "000" there and cannot be drawn,
    // "01100" has "100" and can. With no table, no record or a blank code the button is off too.
    oCCPBDRAW->setEnabled(!code.isEmpty() && code.mid(2, 3) != u"000");
}

void wdtaObjVerw::TABSELECT() {
    if (state_.BUSY() || PageCount() == 0) return;
    const int position = oDCTABOBJVERW->currentIndex() + 1;
    // CURRENTTAB still names the page being left, as the state is set last. Setting it earlier
    // would unlink the page just opened and leave the old one bound.
    if (CataloguePage* previous = Page(state_.CURRENTTAB())) previous->Link(nullptr);
    if (CataloguePage* page = Page(position)) {
        page->Link(source_.get());
        page->NOTIFY(kShowRecord);
    }
    state_.setCurrentTab(position);
}

void wdtaObjVerw::UNLINKALLTABS() {
    for (const QPointer<CataloguePage>& page : pages_)
        if (page) page->Link(nullptr);
}

void wdtaObjVerw::LINKCURRENTTAB() {
    if (CataloguePage* page = Page(state_.CURRENTTAB())) {
        page->Link(source_.get());
        page->NOTIFY(kShowRecord);
    }
}

// Asks the tab control which page is in front instead of the stored position, so it holds even
// where the two differ for a moment.
void wdtaObjVerw::NOTIFYCURRENTPAGE() {
    if (auto* page = qobject_cast<CataloguePage*>(oDCTABOBJVERW->CurrentPage())) page->NOTIFY(kShowRecord);
}

void wdtaObjVerw::TimerTick() {
    // A modal dialog runs its own event loop, in which the timer would still fire.
    if (polling_ || modalDepth_ > 0 || QApplication::activeModalWidget() || state_.BUSY()) return;
    CHKPBSAVE();
}

void wdtaObjVerw::CHKPBSAVE() {
    // Writing an edit can open a message box, whose event loop could lead back here. The flag
    // turns such a nested call away.
    if (polling_) return;
    polling_ = true;
    ++pollCount_;
    // The poll does not retry an edit that was refused; commands() does, when the user starts
    // something.
    writePendingEdits(false);
    // The flag is only ever raised here. A poll that finds the buffer unchanged does not take back
    // a change noted earlier, for instance by EditChange.
    modified_ = modified_ || (table_->Used() && table_->Changed());
    oCCPBSAVE->setEnabled(modified_);
    CHKIMAGES();
    polling_ = false;
}

// Each page first brings its controls up to date and is then asked whether all of them are
// disabled; the other way round the image would lag one poll behind. Image 1 marks a page with
// everything disabled, image 2 any other.
void wdtaObjVerw::CHKIMAGES() {
    const auto& tabPages = oDCTABOBJVERW->ATABS();
    const auto& symbols = oDCTABOBJVERW->ANAMESYM();
    for (int i = 1; i <= PageCount(); ++i) {
        if (i <= tabPages.size())
            if (auto* page = qobject_cast<CataloguePage*>(tabPages[i - 1].data())) page->NOTIFY(kCheckControls);
        CataloguePage* own = Page(i);
        if (own && i <= symbols.size()) SETIMAGE(symbols[i - 1], own->ALLCONTROLSDISABLED() ? 1 : 2);
    }
}

void wdtaObjVerw::SETIMAGE(const QString& symbol, int image) { oDCTABOBJVERW->SetTabImage(symbol, image); }

// --- Closing -------------------------------------------------------------------------------

bool wdtaObjVerw::QUERYCLOSE() {
    // False keeps the window open with its table and pages untouched. When the table is not open
    // there is nothing to save and the answer stays true.
    bool answer = true;
    if (table_ && table_->Used()) {
        answer = SAVERECORD();
        if (answer) {
            // The pages must let go before the table closes, or they would still be bound to a
            // closed table.
            UNLINKALLTABS();
            table_->Close();
        }
    }
    if (openedForDesignation_) {
        platform::Result<platform::com::AutomationClient> server =
            platform::com::bindRunning(QStringLiteral("KVFSServ.Application"));
        if (server.ok()) {
            static_cast<void>(server->call(QStringLiteral("SHOWPOPUP")));
            if (MYSHELLWINDOW* shell = Shell()) shell->showMinimized();
        }
    }
    return answer;
}

void wdtaObjVerw::closeEvent(QCloseEvent* event) {
    // Once destroyWindow has run, a further close event goes through without asking again.
    if (!destroyed_ && !QUERYCLOSE()) {
        event->ignore();
        return;
    }
    destroyWindow();
    MyDataWindow::closeEvent(event);
}

void wdtaObjVerw::destroyWindow() {
    // Both closeEvent and the destructor come here; the flag lets the clean-up and its log entry
    // happen once.
    if (destroyed_) return;
    destroyed_ = true;
    timer_.stop();
    copyBuffer_.clear();
    // The shell's status bar does not go on telling of a window that is gone.
    if (MYSHELLWINDOW* shell = Shell()) {
        // The message is cleared only if it is one of this window's own two texts; whatever else
        // has been shown since stays.
        const QString shown = shell->ShellStatusBar()->Message();
        if (shown == loadedMessage() || shown == QStringLiteral("Ich lade die Objekte"))
            shell->ShellStatusBar()->SetMessage(QString());
    }
    LOGGING(QStringLiteral("Objektverwaltung schliessen (") + windowTitle() + QStringLiteral(")"));
}

// --- Buttons and edits ---------------------------------------------------------------------

void wdtaObjVerw::ButtonClick(QPushButton* b) {
    using Run = void (wdtaObjVerw::*)();
    // The constructor connects every button of the surface, but one without a row here does
    // nothing when clicked.
    const std::pair<QPushButton*, Run> buttons[] = {
        {oCCPBNEU, &wdtaObjVerw::PBNEU},
        {oCCPBLOESCHEN, &wdtaObjVerw::PBLOESCHEN},
        {oCCPBDRAW, &wdtaObjVerw::PBDRAW},
        {oCCPBSUCHEN, &wdtaObjVerw::PBSUCHEN},
        {oCCPBZURUECK, &wdtaObjVerw::PBZURUECK},
        {oCCPBVOR, &wdtaObjVerw::PBVOR},
        {oCCPBSUCHENAME, &wdtaObjVerw::PBSUCHENAME},
        {oCCPBSAVE, &wdtaObjVerw::PBSAVE},
        {oCCPBABBRUCH, &wdtaObjVerw::PBABBRUCH},
        {oCCPBCOPY, &wdtaObjVerw::PBCOPY},
        {oCCPBTOPOBASE, &wdtaObjVerw::PBTOPOBASE},
        {oCCPBCHANGECODE, &wdtaObjVerw::PBCHANGECODE},
        {oCCPBHELP, &wdtaObjVerw::PBHELP},
    };
    for (const auto& [button, run] : buttons)
        if (button == b) {
            (this->*run)();
            // Leaves at once, because the command may have closed the window and nothing of it
            // should be touched afterwards.
            return;
        }
}

// The edit's object name is the name of the field it writes, so renaming a control changes where
// its text is stored.
void wdtaObjVerw::EditChange(QWidget* control) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit) return;
    if (!source_->FieldPutByName(edit->objectName(), edit->text())) {
        // The name stays as stored; the box's loop may close the window.
        const QPointer<wdtaObjVerw> alive(this);
        const QPointer<QLineEdit> field(edit);
        platform::gui::reportRefusedPut(this, QStringLiteral("Objektverwaltung"),
                                        RefusalAsShown(source_->ErrorText(), edit->objectName(), edit));
        // The field is read again only if window, edit and table have all survived the box.
        if (!alive || !field || !table_->Used()) return;
        QString stored = source_->FieldGetByName(field->objectName()).toString();
        stored = platform::xbase::Trim(stored);
        // setText does not emit textEdited, so putting the stored value back does not come round
        // to this method again.
        field->setText(stored);
        return;
    }
    modified_ = true;
    // Only a new designation marks the tree for rebuilding; a change made in another edit leaves
    // the flag as it is.
    if (control == oDCTYPUS) treeRebuild_ = true;
}

// Every page is asked, even after one has written, so no page's typing is left behind. The result
// is true if at least one page wrote something.
bool wdtaObjVerw::writePendingEdits(bool retryRefused) {
    bool wrote = false;
    for (const QPointer<CataloguePage>& page : pages_)
        if (page && page->WritePendingEdits(retryRefused)) wrote = true;
    return wrote;
}

// The methods below must use this and not commands_ directly, or a command would miss typing that
// the poll has not yet gathered. A refused edit is tried again here.
CatalogueWindowCommands& wdtaObjVerw::commands() {
    // A command sees what was typed into the record it works on (a shortcut leaves the focus
    // in the memo), and the save question asks about it, poll or no poll: an edit writes into
    // the record buffer as it is typed, and a click on the tree within the poll's second must
    // not carry it away unasked.
    if (writePendingEdits(true) || (table_->Used() && table_->Changed())) modified_ = true;
    return *commands_;
}

bool wdtaObjVerw::SAVERECORD() { return commands().SAVERECORD(*this); }
void wdtaObjVerw::PBNEU() { commands().PBNEU(*this); }
void wdtaObjVerw::PBCOPY() { commands().PBCOPY(*this); }
void wdtaObjVerw::PBLOESCHEN() { commands().PBLOESCHEN(*this); }
void wdtaObjVerw::PBSAVE() { commands().PBSAVE(*this); }
void wdtaObjVerw::PBCHANGECODE() { commands().PBCHANGECODE(*this); }
void wdtaObjVerw::PBDRAW() { commands().PBDRAW(*this); }
void wdtaObjVerw::PBEXPORT() { commands().PBEXPORT(*this); }
void wdtaObjVerw::PBIMPORT() { commands().PBIMPORT(*this); }
void wdtaObjVerw::PBTOPOBASE() { commands().PBTOPOBASE(*this); }
void wdtaObjVerw::PBHELP() { commands().PBHELP(*this); }
void wdtaObjVerw::PBABBRUCH() { commands().PBABBRUCH(*this); }

// --- Commands' defaults --------------------------------------------------------------------

namespace {
CatalogueWindowCommandsFactory& commandsFactory() {
    static CatalogueWindowCommandsFactory factory;
    return factory;
}
}  // namespace

// The default saves nothing, and its true lets QUERYCLOSE unlink the pages and close the table.
bool CatalogueWindowCommands::SAVERECORD(wdtaObjVerw& /*window*/) { return true; }

void CatalogueWindowCommands::PBABBRUCH(wdtaObjVerw& window) {
    // The shell's frame goes with the window, which it asks first: no empty frame stays behind.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget()))
        frame->close();
    else
        window.close();
}

// The free function needs its namespace in the call, since this member of the same name hides it.
QStringList CatalogueWindowCommands::READLINETYPES(wdtaObjVerw& /*window*/, const QStringList& supportPath) {
    // A measurement that cannot be read counts as metric, the system's home setting.
    return marovelion::READLINETYPES(supportPath, readAcadMeasurement().value_or(1) == 1);
}

// Affects windows opened from now on, because each one makes its commands in its constructor. An
// empty factory brings the defaults back.
void setCatalogueWindowCommands(CatalogueWindowCommandsFactory factory) { commandsFactory() = std::move(factory); }

// Never returns null: with no factory, or one that makes nothing, the defaults step in. The window
// therefore uses commands_ without a check.
std::unique_ptr<CatalogueWindowCommands> makeCatalogueWindowCommands() {
    if (commandsFactory())
        if (auto made = commandsFactory()()) return made;
    return std::make_unique<CatalogueWindowCommands>();
}

}  // namespace marovelion
