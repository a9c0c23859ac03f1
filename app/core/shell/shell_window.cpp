#include "app/core/shell/shell_window.h"

#include "app/core/startup/startup_steps.h"

#include "app/core/cad/acad_link.h"
#include "app/core/common/program_icons.h"
#include "app/core/shell/shell_automation.h"
#include "app/core/shell/shell_registrations.h"
#include "app/core/shell/std_data_window.h"
#include "app/core/shell/window_handles.h"
#include "app/core/startup/reorganisation.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/functions.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace marovelion {

using shell_registrations::definedCommands;
using shell_registrations::objectCatalogueOpener;
using shell_registrations::projectWindowFactory;
using shell_registrations::windowClasses;

namespace {

MYSHELLWINDOW* theShell = nullptr;

// Tells the shell when an owned window is shown, hidden, activated or renamed, and keeps the
// frame as the window it stays above when its native window is made again.
class OwnedWindowWatch : public QObject {
public:
    OwnedWindowWatch(QWidget* window, QWidget* frame, std::function<void()> changed)
        : QObject(window), window_(window), frame_(frame), changed_(std::move(changed)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            keepAboveFrame();
            changed_();
            break;
        case QEvent::Hide:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowTitleChange: changed_(); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

    void keepAboveFrame() {
        if (!window_ || !frame_) return;
        QWindow* handle = window_->windowHandle();
        QWindow* above = frame_->windowHandle();
        if (handle && above && handle->transientParent() != above) handle->setTransientParent(above);
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> frame_;
    std::function<void()> changed_;
};

void openReorganisation(MYSHELLWINDOW& s) {
    ReorganisationShell shell;
    shell.window = &s;
    shell.closeWindows = [&s] { return s.closeWindowsInside(); };
    shell.statusText = [&s](const QString& text) { s.ShellStatusBar()->SetMessage(text); };
    shell.checkProjectTable = [] {
        if (const auto& check = marovelion::registeredStartupSteps().chkProjektDb) static_cast<void>(check());
    };
    shell.endWithoutQuestion = [&s] {
        s.setBEENDENOHNEFRAGE(true);
        s.AUSIS();
    };
    EXTRASREORGANISATION(shell);
}

// The shell's own commands: members it defines itself, which win over members supplied from
// outside.
const ShellCommandTable& ownCommands() {
    using S = MYSHELLWINDOW;
    static const ShellCommandTable table = [] {
        ShellCommandTable t{
            {QStringLiteral("DATEIPROJEKTEXPLORER"),
             {kIdDatei, 10, kIdProjektexplorer, QStringLiteral("&Projektexplorer\tSTRG+P"),
              QStringLiteral("Projektmanager starten")},
             true,
             [](S& s) { s.DATEIPROJEKTEXPLORER(); }},
            {QStringLiteral("CLOSEPROJEKT"),
             {kIdDatei, 40, kIdProjektSchliessen, QStringLiteral("Projekt &schließen\tSTRG+F4")},
             true,
             [](S& s) { s.CLOSEPROJEKT(); }},
            {QStringLiteral("AUSIS"),
             {kIdDatei, 60, kIdBeenden, QStringLiteral("&Beenden\tALT+F4"),
              QStringLiteral("Korvalin Marovelion beenden"), true},
             true,
             [](S& s) { s.AUSIS(); }},
            {QStringLiteral("EXTRASREORGANISATION"),
             {kIdExtras, 30, kIdDatenreorganisation, QStringLiteral("&Datenreorganisation"), {}, true},
             true,
             openReorganisation},
            {QStringLiteral("WINDOWCASCADE"),
             {kIdFenster, 10, kIdFensterUeberlappend, QStringLiteral("&Überlappend"),
              QStringLiteral("Fenster überlappend anordnen")},
             true,
             [](S& s) { s.WINDOWCASCADE(); }},
            {QStringLiteral("WINDOWTILE"),
             {kIdFenster, 20, kIdFensterNebeneinander, QStringLiteral("&Nebeneinander"),
              QStringLiteral("Fenster nebeneinander anordnen")},
             true,
             [](S& s) { s.WINDOWTILE(); }},
            {QStringLiteral("AUTOCADANZEIGEN"),
             {kIdFenster, 30, kIdAutocadAnzeigen, QStringLiteral("&AutoCAD anzeigen"), {}, true},
             true,
             [](S& s) { s.AUTOCADANZEIGEN(); }},
            {QStringLiteral("ENDWINDOW"), {}, false, [](S& s) { s.ENDWINDOW(); }},
            {QStringLiteral("DATEIPROJEKTOEFFNEN"), {}, true, [](S& s) { s.DATEIPROJEKTOEFFNEN(); }},
        };
        for (int n = 1; n <= 5; ++n)
            t.push_back({QStringLiteral("OPENPROJECT%1").arg(n), {}, true, [n](S& s) { s.OPENPROJECT(n); }});
        return t;
    }();
    return table;
}

}  // namespace

MYSHELLWINDOW* MYSHELLWINDOW::instance() { return theShell; }

MYSHELLWINDOW::MYSHELLWINDOW(QObject* owner) : QMainWindow(nullptr), owner_(owner) {
    setObjectName(QStringLiteral("MYSHELLWINDOW"));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("ShellClient"));
    // A child larger than the window area, or placed past its edge, is reached by scrolling.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { refreshWindowList(); });
    setAcceptDrops(true);

    status_ = new platform::gui::StatusBar(this);
    setStatusBar(status_);
    // The clock of the frame's status bar.
    auto* clock = new QLabel(QTime::currentTime().toString(QStringLiteral("HH:mm")), status_);
    clock->setObjectName(QStringLiteral("Clock"));
    status_->addPermanentWidget(clock);
    auto* tick = new QTimer(clock);
    connect(tick, &QTimer::timeout, clock,
            [clock] { clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm"))); });
    tick->start(15000);

    menu_ = marovelion::BuildEmptyShellMenu(menuOptions_, Commands());
    buildMenu();
    buildToolBar();

    setWindowIcon(marovelion::AAAAPPICO());
    setWindowTitle(QStringLiteral("Marovelion"));

    // The progress bar at the left end of the status bar: id 111, 150 x 18, range 0 to 100.
    auto* bar = new QProgressBar(status_);
    bar->setObjectName(QStringLiteral("111"));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedSize(150, 18);
    status_->insertWidget(0, bar);
    progress_ = bar;

    defineOwnCommands();
    automation_ = marovelion::makeShellAutomation(*this);
    theShell = this;
}

MYSHELLWINDOW::~MYSHELLWINDOW() {
    // The client area and its windows outlive this part of the frame while the base class
    // takes them down; what they report then must not reach the window list any more.
    if (mdi_) {
        disconnect(mdi_, nullptr, this, nullptr);
        for (QMdiSubWindow* sub : mdi_->subWindowList()) {
            disconnect(sub, nullptr, this, nullptr);
            if (sub->widget()) disconnect(sub->widget(), nullptr, this, nullptr);
        }
    }
    closeOwnedWindows();
    if (theShell == this) theShell = nullptr;
}

void MYSHELLWINDOW::buildMenu() {
    QMenuBar* bar = menu_->BuildMenuBar(this, [this](int, const QString& name) { MENUCOMMAND(name); });
    setMenuBar(bar);
    popups_.clear();
    // Register the popups under their ids (the window layer's popups carry none).
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (const marovelion::ShellPopup& p : marovelion::EmptyShellMenuPopups())
            if (p.caption == m->title()) {
                popups_.insert(p.id, m);
                m->menuAction()->setStatusTip(p.statusText);
            }
        for (QAction* a : m->actions())
            if (a->menu()) walk(a->menu());
    };
    for (QAction* a : bar->actions())
        if (a->menu()) walk(a->menu());
    // Status texts while an item is highlighted.
    for (const platform::gui::MenuEntry& e : menu_->Items()) {
        if (QAction* a = menu_->Action(e.id)) {
            const QString text = menu_->StatusText(e.id);
            a->setStatusTip(text);
        }
    }
    // "&Anwendungen" is greyed for good.
    if (QMenu* m = Popup(marovelion::kIdAnwendungen)) m->menuAction()->setEnabled(false);
    windowList_.clear();
    if (QMenu* m = Popup(marovelion::kIdFenster))
        connect(m, &QMenu::aboutToShow, this, [this] { refreshWindowList(); });
    refreshWindowList();
}

// The list of open child windows that the frame keeps at the end of "&Fenster": a separator
// and one numbered entry a visible window, at most nine, the active one checked.
void MYSHELLWINDOW::refreshWindowList() {
    QMenu* popup = Popup(marovelion::kIdFenster);
    for (const QPointer<QAction>& a : std::as_const(windowList_))
        if (a) {
            if (popup) popup->removeAction(a);
            a->deleteLater();
        }
    windowList_.clear();
    if (!popup || !mdi_) return;
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isHidden() && sub->widget()) open << sub;
    QList<QWidget*> owned;
    for (const OwnedEntry& e : std::as_const(ownedWindows_))
        if (e.window && e.window->isVisible()) owned << e.window;
    if (open.isEmpty() && owned.isEmpty()) return;
    QAction* separator = popup->addSeparator();
    windowList_ << separator;
    QMdiSubWindow* active = mdi_->activeSubWindow();
    const auto entry = [&](int number, QString title, bool checked, const QWidget* window) {
        if (const QString detail = window ? window->property(kWindowListDetailProperty).toString() : QString();
            !detail.isEmpty())
            title += QStringLiteral(" - ") + detail;
        title.replace(QStringLiteral("&"), QStringLiteral("&&"));
        QAction* a = popup->addAction(QStringLiteral("&%1 %2").arg(QString::number(number), title));
        a->setCheckable(true);
        a->setChecked(checked);
        windowList_ << a;
        return a;
    };
    int number = 0;
    for (QMdiSubWindow* sub : std::as_const(open)) {
        if (number == 9) break;
        QAction* a = entry(++number, sub->windowTitle(), sub == active, sub->widget());
        connect(a, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(sub)] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            mdi_->setActiveSubWindow(target);
        });
    }
    for (QWidget* window : std::as_const(owned)) {
        if (number == 9) break;
        QAction* a = entry(++number, window->windowTitle(), window->isActiveWindow(), window);
        connect(a, &QAction::triggered, this, [target = QPointer<QWidget>(window)] { BringForward(target); });
    }
}

void MYSHELLWINDOW::AddOwnedWindow(QWidget* window, const QString& key) {
    if (!window) return;
    // Without the frame as its parent the frame does not delete it; as a dialog-type window it
    // stays above the frame it is transient for, which window managers keep only for that type.
    const QRect placed = window->geometry();
    const Qt::WindowFlags kept = window->windowFlags() & ~Qt::WindowType_Mask;
    window->setParent(nullptr, kept | Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->setGeometry(placed);
    static_cast<void>(winId());
    static_cast<void>(window->winId());
    auto* watch = new OwnedWindowWatch(window, this, [self = QPointer<MYSHELLWINDOW>(this)] {
        if (self) self->refreshWindowList();
    });
    watch->keepAboveFrame();
    window->installEventFilter(watch);
    ownedWindows_.append({platform::xbase::Upper(key.trimmed()), window, watch});
    connect(window, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            ownedWindows_.removeIf([](const OwnedEntry& e) { return !e.window; });
            refreshWindowList();
        });
    });
    refreshWindowList();
}

QWidget* MYSHELLWINDOW::OwnedWindow(const QString& key) const {
    const QString wanted = platform::xbase::Upper(key.trimmed());
    for (const OwnedEntry& e : ownedWindows_)
        if (e.window && e.key == wanted) return e.window;
    return nullptr;
}

void MYSHELLWINDOW::BringForward(QWidget* window) {
    if (!window) return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void MYSHELLWINDOW::closeOwnedWindows() {
    // They go with the frame, as owned windows do; what they report while closing no longer
    // reaches the frame.
    const QList<OwnedEntry> owned = ownedWindows_;
    ownedWindows_.clear();
    for (const OwnedEntry& e : owned) {
        if (!e.window) continue;
        delete e.watch.data();
        disconnect(e.window, nullptr, this, nullptr);
        e.window->close();
    }
}

QList<QAction*> MYSHELLWINDOW::WindowListEntries() const {
    QList<QAction*> out;
    for (const QPointer<QAction>& a : windowList_)
        if (a && !a->isSeparator()) out << a;
    return out;
}

void MYSHELLWINDOW::buildToolBar() {
    if (!toolbar_) {
        toolbar_ = new QToolBar(QStringLiteral("EMPTYSHELLMENU"), this);
        toolbar_->setObjectName(QStringLiteral("ShellToolBar"));
        toolbar_->setIconSize(QSize(16, 16));
        toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolbar_->setMovable(false);
        addToolBar(toolbar_);
    }
    toolbar_->clear();
    toolButtons_.clear();
    const marovelion::BMPTOOLBAR_EMPTYSHELLMENU strip;
    for (const marovelion::ShellToolButton& b : marovelion::EmptyShellMenuToolbar()) {
        if (b.image == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = toolbar_->addAction(QIcon(strip.image(b.image)), QString());
        a->setToolTip(b.tooltip);
        a->setData(b.item);
        a->setObjectName(QString::number(b.item));
        const int id = b.item;
        connect(a, &QAction::triggered, this, [this, id] {
            for (const platform::gui::MenuEntry& e : menu_->Items())
                if (e.id == id) {
                    if (menu_->GetState(id) & (platform::gui::MF_GRAYED | platform::gui::MF_DISABLED)) return;
                    MENUCOMMAND(e.name);
                    return;
                }
        });
        // Enabled and disabled with the menu item it is bound to.
        if (QAction* item = menu_->Action(id)) {
            a->setEnabled(item->isEnabled());
            connect(item, &QAction::changed, a, [a, item] { a->setEnabled(item->isEnabled()); });
        }
        toolButtons_.insert(id, a);
    }
}

QAction* MYSHELLWINDOW::ToolButton(int item) const { return toolButtons_.value(item).data(); }
QMenu* MYSHELLWINDOW::Popup(int id) const { return popups_.value(id).data(); }

void MYSHELLWINDOW::SetMenuOptions(const marovelion::ShellMenuOptions& options) {
    QMap<int, int> states;
    for (const platform::gui::MenuEntry& e : menu_->Items()) states.insert(e.id, menu_->GetState(e.id));
    menuOptions_ = options;
    QMenuBar* old = menuBar();
    auto fresh = marovelion::BuildEmptyShellMenu(options, Commands());
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) fresh->SetState(it.key(), it.value());
    menu_ = std::move(fresh);
    buildMenu();
    if (old && old != menuBar()) old->deleteLater();
    buildToolBar();
}

QMdiSubWindow* MYSHELLWINDOW::AddChild(QWidget* window) {
    QMdiSubWindow* sub = mdi_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Whichever of its own buttons closes the window, its frame goes with it: no empty frame
    // stays behind. The frame's own close has closed the window first and is on its way already.
    connect(
        window, &QObject::destroyed, sub,
        [sub] {
            if (sub->testAttribute(Qt::WA_DeleteOnClose)) sub->close();
        },
        Qt::QueuedConnection);
    // Ctrl+F4 belongs to the shell's "Projekt schließen", not to the child's system menu.
    if (QMenu* system = sub->systemMenu())
        for (QAction* a : system->actions()) a->setShortcuts({});
    // The window list follows opening, closing, renaming and activating.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this] { refreshWindowList(); });
    connect(window, &QWidget::windowTitleChanged, this, [this] { refreshWindowList(); });
    connect(sub, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { refreshWindowList(); }); });
    refreshWindowList();
    return sub;
}

// --- Dispatch ----------------------------------------------------------------------------

std::vector<const ShellCommand*> MYSHELLWINDOW::Commands() {
    std::vector<const ShellCommand*> out;
    for (const ShellCommand& row : ownCommands()) out.push_back(&row);
    for (const ShellCommand& row : std::as_const(definedCommands()))
        if (std::none_of(ownCommands().begin(), ownCommands().end(),
                         [&row](const ShellCommand& own) { return own.name == row.name.toUpper(); }))
            out.push_back(&row);
    return out;
}

bool MYSHELLWINDOW::HasCommand(const QString& name) const {
    const QString key = name.toUpper();
    return ownCommands_.contains(key) || definedCommands().contains(key);
}

QWidget* MYSHELLWINDOW::createWindowOfClass(const QString& name) {
    const auto it = windowClasses().constFind(name.toUpper());
    if (it == windowClasses().constEnd()) return nullptr;
    // A copy: the factory may enter window classes itself, which would free the one running.
    const WindowFactory factory = it.value();
    return factory(*this);
}

MYSHELLWINDOW::OpenedProject MYSHELLWINDOW::openProjectWindow(const QString& key, const QString& page,
                                                              const QString& file, qint64 number) {
    return projectWindowFactory() ? projectWindowFactory()(*this, key, page, file, number) : OpenedProject{};
}

void MYSHELLWINDOW::EXTRASOBJEKTVERWALTUNG(const QString& code, const QString& page) {
    if (!objectCatalogueOpener()) {
        // Without a catalogue that takes arguments the plain command is all there is.
        MENUCOMMAND(QStringLiteral("EXTRASOBJEKTVERWALTUNG"));
        return;
    }
    dispatchLog_ << QStringLiteral("EXTRASOBJEKTVERWALTUNG");
    const ObjectCatalogueOpener opener = objectCatalogueOpener();
    opener(*this, code, page);
}

void MYSHELLWINDOW::MENUCOMMAND(const QString& name) {
    const QString key = name.toUpper();
    dispatchLog_ << key;
    qDebug().noquote() << "MENUCOMMAND" << key;
    // Members the shell defines itself win over members supplied from outside.
    if (auto it = ownCommands_.constFind(key); it != ownCommands_.constEnd()) {
        const CommandMember member = it.value();
        member(*this);
        return;
    }
    // The explorer and the load dialog share the shell's one slot: their class named as a
    // command (an automation client may send it) goes the shell's own way, which brings an
    // open one forward rather than making a second.
    if (key == QLatin1String("PROJEKTEXPLORER")) {
        DATEIPROJEKTEXPLORER();
        return;
    }
    if (key == QLatin1String("WDLGPROJEKTLADEN")) {
        DATEIPROJEKTOEFFNEN();
        return;
    }
    QWidget* w = nullptr;
    const auto it = definedCommands().constFind(key);
    if (it != definedCommands().constEnd() && it->member) {
        // A copy: the member may enter commands itself, which would free the one running.
        const CommandMember member = it->member;
        member(*this);
        return;
    }
    if (it != definedCommands().constEnd() && it->window) {
        const WindowFactory window = it->window;
        w = window(*this);
    } else {
        w = createWindowOfClass(key);
    }
    if (w)
        if (!w->isVisible() && !w->property("korvalinModalDone").toBool()) w->show();
}

void MYSHELLWINDOW::defineOwnCommands() {
    for (const ShellCommand& row : ownCommands()) ownCommands_.insert(row.name, row.member);
}

bool MYSHELLWINDOW::setSHELLPROGBAR(QObject* bar) {
    auto* progress = qobject_cast<QProgressBar*>(bar);
    if (!progress) return false;
    progress_ = progress;
    return true;
}

// --- Own commands --------------------------------------------------------------------------

MYSHELLWINDOW& MYSHELLWINDOW::AUSIS() {
    if (nProjektLaden_ > 0) {
        SendCloseMessage(nProjektLaden_);
        QCoreApplication::processEvents();
    }
    ENDWINDOW();
    return *this;
}

void MYSHELLWINDOW::AUTOCADANZEIGEN() { marovelion::acadLink().ACADSHOW(); }
void MYSHELLWINDOW::WINDOWCASCADE() { mdi_->cascadeSubWindows(); }
void MYSHELLWINDOW::WINDOWTILE() { mdi_->tileSubWindows(); }
void MYSHELLWINDOW::ENDWINDOW() { close(); }

bool MYSHELLWINDOW::QUERYCLOSE() { return queryClose_ ? queryClose_(*this) : true; }

bool MYSHELLWINDOW::closeWindowsInside() {
    // Each through its own close, so that a window with unsaved edits asks its save question
    // before anything of the end has happened; one that stays open (its Cancel) stops the end.
    QList<QPointer<QMdiSubWindow>> frames;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::StackingOrder)) frames.prepend(sub);
    for (const QPointer<QMdiSubWindow>& frame : frames) {
        if (frame && !frame->close() && frame) return false;
    }
    return true;
}

void MYSHELLWINDOW::closeEvent(QCloseEvent* event) {
    if (closed_ || (!beendenOhneFrage_ && endQuestion_ && !endQuestion_(*this)) || !closeWindowsInside()) {
        event->ignore();
        return;
    }
    // The question was answered (or needed none) and every window has closed: the end goes on.
    if (endQuestion_) beendenOhneFrage_ = true;
    if (!QUERYCLOSE()) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
    closeOwnedWindows();
    if (onClosed_) {
        auto closed = onClosed_;
        QTimer::singleShot(0, this, closed);
    }
}

void MYSHELLWINDOW::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MYSHELLWINDOW::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString native = url.toLocalFile();
        // A name with a backslash in it, which this machine allows, has no Windows path: as one
        // it would name a table of another folder, which the window would show and write.
        if (native.contains(QLatin1Char('\\'))) {
            platform::gui::ErrorBox(this, QStringLiteral("Fehler"),
                                    QStringLiteral("Der Name der Datei %1 enthält einen umgekehrten Schrägstrich; "
                                                   "sie wird nicht geöffnet!")
                                        .arg(native));
            continue;
        }
        const QString file = platform::fs::windowsPath(native);
        if (file.toUpper().endsWith(QLatin1String(".DBF")))
            openTableWindow(file);
        else
            platform::gui::ErrorBox(this, QStringLiteral("Fehler"),
                                    QStringLiteral("Die Datei ") + file + QStringLiteral(" ist keine Datenbank!"));
    }
    event->acceptProposedAction();
}

void MYSHELLWINDOW::openTableWindow(const QString& windowsPath) {
    // A table that is locked or damaged gets its reason, not an empty window.
    auto table = std::make_unique<MyServer>(windowsPath);
    if (!table->Used()) {
        platform::gui::ErrorBox(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Ich kann die Datenbank %1 nicht öffnen!\r\n%2").arg(windowsPath, table->ErrorText()));
        return;
    }
    auto* w = new STDDATAWINDOW(*this, windowsPath, std::move(table));
    AddChild(w)->show();
}

platform::com::AutomationObject* MYSHELLWINDOW::Automation() const { return automation_.get(); }

}  // namespace marovelion
