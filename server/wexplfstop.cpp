/*
 * Shows a designation table as a tree in a floating window and turns a chosen entry into a drawing
 * command for AutoCAD. The constructor finds the CAD program, then INITDATA fills the tree from
 * the application object's table. Selection and double-click hooks keep the chosen code in
 * selected_, which ACADCMD looks up again in the table before sending anything. Hiding stores the
 * position that SHOW restores, and the window object lives on until it is destroyed. The program
 * look-up and the clock are shared by all windows, so replacements must be set before the code
 * that uses them runs.
 */
#include "server/wexplfstop.h"

#include "app/catalogue/catalogue.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/designation_draw_command.h"
#include "app/core/common/catalogue_icons.h"
#include "app/core/common/registry_root.h"
#include "lib/registry_functions.h"
#include "platform/com/server_lookup.h"
#include "platform/gui/list_view.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/tree_view.h"
#include "platform/mvserver/record_walk.h"
#include "server/kvfsserv.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QSplitter>
#include <QThread>

namespace marovelion {

using platform::Result;
using platform::com::AutomationClient;
using platform::com::Variant;

namespace {

// Built on first call and shared by all windows. While it holds an empty function, findServer
// takes its default route.
WEXPLFSTOP::Lookup& lookup() {
    static WEXPLFSTOP::Lookup l;
    return l;
}
std::function<qint64()>& clock() {
    static std::function<qint64()> c;
    return c;
}
qint64 now() { return clock() ? clock()() : QDateTime::currentMSecsSinceEpoch(); }

// A replacement look-up decides alone: its failure is returned without trying a running or new
// instance.
Result<AutomationClient> findServer(const QString& progId) {
    if (lookup()) return lookup()(progId);
    Result<AutomationClient> running = platform::com::bindRunning(progId);
    return running ? running : platform::com::createInstance(progId);
}

const QString kRoot = QStringLiteral("KVNTROOT");

// The icon resources of the designation tree, in the order of its image list: the catalogue's.
const char* const kIconClasses[] = {"ICOFS2",      "ICOPLANZV01", "ICOPLANZV02", "ICOPLANZV03",     "ICOPLANZV04",
                                    "ICOPLANZV05", "ICOPLANZV06", "ICOPLANZV07", "ICOPLANZV08",     "ICOPLANZV09",
                                    "ICOPLANZV10", "ICOPLANZV11", "ICOPLANZV12", "ICOPLANZV13",     "ICOPLANZV14",
                                    "ICOPLANZV15", "ICOMAROV",    "ICOHAUS",     "ICOBAUM",         "ICOAUTO",
                                    "ICOLEUCHTE",  "ICOMOEBEL",   "ICOMENSCH",   "ICOSCHLEPPKURVE", "ICOWENDEANLAGE"};

// Gives the depth of a code: "12000" is a heading (2), "12300" a sub-heading (1), "12345" a plain
// entry (0). The "000" test must come first, because "12000" also passes the "00" test. Codes too
// short to hold these characters give 0.
int levelOf(const QString& code) {
    if (code.mid(2, 3) == u"000") return 2;
    if (code.mid(3, 2) == u"00") return 1;
    return 0;
}

}  // namespace

// The constructor already looks for the CAD program, so a look-up set after it no longer affects
// that window's acad_.
void WEXPLFSTOP::setLookup(Lookup l) { lookup() = std::move(l); }
void WEXPLFSTOP::setClock(std::function<qint64()> c) { clock() = std::move(c); }

// The result counts from 1 into the list built from kIconClasses. Group 7 gives 8, group 20 gives
// 17, group 40 gives 19 and group 46 gives 25, the last entry; groups 16 to 19 give 0.
int WEXPLFSTOP::imageOfCode(const QString& code) {
    bool ok = false;
    const int group = code.left(2).toInt(&ok);
    // toInt also accepts a sign, so both characters must be digits. The size test comes before the
    // indexing, which keeps short codes from being read past their end. Anything that is not two
    // digits counts as group 0 and so gets image 1.
    const int n = ok && code.left(2).size() == 2 && code[0].isDigit() && code[1].isDigit() ? group : 0;
    if (n <= 15) return n + 1;
    if (n == 20) return 17;
    if (n == 30) return 18;
    if (n >= 40) return n - 21;  // beyond 46 past the image list: no image shows
    return 0;
}

WEXPLFSTOP_Gen::WEXPLFSTOP_Gen(QWidget* owner) : MyExplorer(owner) {
    setObjectName(QStringLiteral("WEXPLFSTOP"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    List()->hide();
    // The position is the frame's, so that the title bar opens on the screen; the size is the
    // inside's.
    resize(300, 500);
    move(10, 10);
    setWindowTitle(QStringLiteral("Korvalin Festsetzungen"));
    // The lambdas call virtual hooks when the signal arrives, so a finished WEXPLFSTOP receives
    // them in its own overrides.
    Tree()->SelectionChanged = [this](QTreeWidgetItem* item) { TREEVIEWSELECTIONCHANGED(item); };
    connect(Tree(), &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { TREEVIEWMOUSEBUTTONDOUBLECLICK(item); });
}

WEXPLFSTOP::WEXPLFSTOP(KVFSSERV& application) : WEXPLFSTOP_Gen(nullptr), application_(application) {
    Result<AutomationClient> acad = findServer(QStringLiteral("autocad.application.15"));
    if (!acad) {
        platform::gui::ModalSeam::instance().messageBox(nullptr, QStringLiteral("Systemfehler"),
                                                        QStringLiteral("Ich konnte AutoCAD Map nicht initialisieren"),
                                                        platform::gui::MB_OK);
        // Leaving here keeps acad_ null, which makes the selection hooks do nothing, and menu_
        // null, so contextMenu() returns null.
        return;
    }
    acad_ = acad.value();
    INITTREEVIEW();
    INITDATA();
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("mnuExplFSTop_Mrv5"));
    QAction* hide = menu_->addAction(QStringLiteral("&Ausblenden"), this, &WEXPLFSTOP::AUSBLENDEN);
    hide->setObjectName(QStringLiteral("23284"));
    menu_->addSeparator();
    QAction* draw = menu_->addAction(QStringLiteral("&Zeichnen"), this, &WEXPLFSTOP::ACADCMD);
    draw->setObjectName(QStringLiteral("23286"));
    menu_->addSeparator();
    QAction* catalogue = menu_->addAction(QStringLiteral("&Objektverwaltung"), this, &WEXPLFSTOP::STARTOBJVERW);
    catalogue->setObjectName(QStringLiteral("23288"));
    // Qt emits customContextMenuRequested only under this policy. The point comes in viewport
    // coordinates and is mapped to the screen for the popup.
    Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(Tree()->viewport()->mapToGlobal(at)); });
}

WEXPLFSTOP::~WEXPLFSTOP() {
    setWindowTitle(QString());
    selected_.clear();
    acad_ = AutomationClient();
    application_.popupDestroyed(this);
}

dbObjVerw* WEXPLFSTOP::table() const { return application_.server(); }

void WEXPLFSTOP::INITTREEVIEW() {
    Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree()->setHeaderHidden(true);
    Tree()->setIconSize(QSize(16, 16));
    QList<QIcon> images;
    for (const char* name : kIconClasses) images << catalogueIcon(QLatin1String(name));
    Tree()->SetImageList(images);
}

// Can be called again to rebuild: the tree and the chosen code are emptied first, so a retry
// waiting in ACADCMD ends at its empty selection.
void WEXPLFSTOP::INITDATA() {
    // The profile whose table the server opened, as the program reads the current one.
    const QString profile = GetCurrentProfileName();
    setWindowTitle(profile.isEmpty() ? QStringLiteral("Korvalin Festsetzungen")
                                     : QStringLiteral("Korvalin Festsetzungen [") + profile + u']');
    platform::gui::TreeView* tree = Tree();
    tree->DeleteAll();
    selected_.clear();
    QTreeWidgetItem* root = tree->AddItem(QString(), kRoot, QStringLiteral("Festsetzungen"), QVariant(), 1, 1);
    if (root) {
        QFont bold = root->font(0);
        bold.setBold(true);
        root->setFont(0, bold);
    }
    // Index is the level: 1 holds the latest sub-heading, 2 the latest heading, 3 the root. Slot 0
    // stays empty, since plain entries are never parents here.
    QString levelSlots[4] = {QString(), QString(), QString(), kRoot};
    dbObjVerw* t = table();
    // Returns before notifications are suspended, so nothing needs undoing; the tree then shows
    // the root alone.
    if (!t || !t->Used()) return;
    t->GoTop();
    t->SuspendNotification();
    t->TurboEin();
    t->GoTop();
    for (RecordWalk walk(*t); walk.more(); walk.next()) {
        const QString code = t->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
        if (!code.isEmpty()) {
            const int level = levelOf(code);
            QString parent;
            if (code.size() > 5) {
                // Tries the longest prefix first and stops at the first one already in the tree:
                // "12300.1" tries "12300.", then "12300". Parents must therefore come earlier in
                // the table's order. Long codes leave levelSlots untouched.
                for (qsizetype n = code.size() - 1; n > 0 && parent.isEmpty(); --n)
                    if (tree->GetItem(code.left(n))) parent = code.left(n);
            } else {
                // Searches upwards from the next level. After "12000" and "12300", "12345" goes
                // under "12300"; after a following "13000", "13010" finds slot 1 empty and goes
                // under "13000".
                for (int slot = level + 1; slot <= 3; ++slot)
                    if (!levelSlots[slot].isEmpty() && tree->GetItem(levelSlots[slot])) {
                        parent = levelSlots[slot];
                        break;
                    }
                if (level >= 1) levelSlots[level] = code;
                if (level == 2) levelSlots[1].clear();
            }
            const int image = imageOfCode(code);
            tree->AddItem(parent, code, code + u' ' + t->FieldGetTrim(QStringLiteral("TYPUS")).trimmed(), QVariant(),
                          image, image);
        }
    }
    t->GoTop();
    // Undoes TurboEin and SuspendNotification in reverse order. The loop has no early exit, so a
    // new one must still pass through here.
    t->TurboAus();
    t->ResetNotification();
    tree->Expand(kRoot);
}

void WEXPLFSTOP::SHOW() {
    show();
    visible_ = true;
    // Gives the tree the full width and the hidden list pane none.
    Splitter()->setSizes({width(), 0});
    setWindowState(windowState() & ~Qt::WindowMinimized);
    move(origin_);
    raise();
}

void WEXPLFSTOP::HIDE() {
    // Read before hiding, so that SHOW can put the window back at this place.
    origin_ = pos();
    application_.setPopupVisible(false);
    hide();
}

// Ignoring the event stops Qt from closing the window. This path leaves visible_ as it is;
// AUSBLENDEN is what clears it.
void WEXPLFSTOP::closeEvent(QCloseEvent* event) {
    HIDE();
    event->ignore();
}

void WEXPLFSTOP::AUSBLENDEN() {
    HIDE();
    visible_ = false;
}

// Without the CAD program the tree only shows the designations: a click chooses none.
void WEXPLFSTOP::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
    // A null item keeps the earlier choice. Since selected_ is filled only while hasAcad() holds,
    // a non-empty code implies a usable acad_, which ACADCMD relies on.
    if (item && hasAcad()) selected_ = platform::gui::TreeView::ItemName(item);
}

void WEXPLFSTOP::TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) {
    if (!item || !hasAcad()) return;
    selected_ = platform::gui::TreeView::ItemName(item);
    ACADCMD();
}

void WEXPLFSTOP::ACADCMD() {
    const qint64 start = now();
    // The wait serves other calls; a CLEARPOPUPWIN among them drops this window, and its
    // command with it.
    const QPointer<WEXPLFSTOP> alive(this);
    for (;;) {
        // Table and selection are read afresh each round, because events handled during the wait
        // can replace either.
        dbObjVerw* t = table();
        if (selected_.isEmpty()) return;
        // A table that is not open (a request is opening it again) may come back: the look-up
        // is tried again for a while. A code the table does not hold sends nothing.
        if (t && t->Used()) {
            if (!t->SeekCode(selected_)) return;
            Result<QString> command = designationDrawCommand(*t);
            if (!command) {
                application_.LOGGING(QStringLiteral("Zeichenbefehl verweigert: ") + command.message());
                return;
            }
            Result<Variant> doc = acad_.get(QStringLiteral("ActiveDocument"));
            if (doc)
                if (Result<AutomationClient> d = AutomationClient::fromVariant(doc.value()))
                    // A CAD program that does not take the command has no drawing open to insert into; it
                    // says nothing, as on the original.
                    (void)d->call(QStringLiteral("SendCommand"), command.value());
            return;
        }
        // Checked after an attempt, so at least one is always made. With 100 ms pauses this allows
        // at most about 150 rounds.
        if (now() - start > 15000) return;
        QThread::msleep(100);
        QCoreApplication::processEvents();
        // The pointer test must come first: once the window is deleted, reading application_ would
        // touch freed memory. A window that is no longer the application's popup gives up too.
        if (!alive || application_.popup() != this) return;
    }
}

void WEXPLFSTOP::STARTOBJVERW() {
    Result<AutomationClient> marovelion = findServer(QStringLiteral("Marovelion2000.Application"));
    if (!marovelion) return;
    // Uses the tree's current item rather than selected_, so this works without the CAD program
    // having been found.
    QTreeWidgetItem* item = Tree()->SelectedItem();
    if (!item) return;
    // Marovelion shows its own boxes where the catalogue cannot start; a program gone meanwhile has nothing to show.
    (void)marovelion->call(QStringLiteral("STARTOBJVW"), platform::gui::TreeView::ItemName(item));
    AUSBLENDEN();
    // Marovelion's application window comes forward through its VISIBLE.
    (void)marovelion->put(QStringLiteral("VISIBLE"), Variant(true));
}

void RegisterDesignationPopup() {
    // The window is created without a Qt parent, so no parent deletes it.
    KVFSSERV::setPopupFactory([](KVFSSERV& app) -> DesignationPopup* { return new WEXPLFSTOP(app); });
}

}  // namespace marovelion
