// MYSHELLWINDOW: the main window of Marovelion, an MDI frame with menu bar, toolbar and
// status bar, in which the project windows, the project explorer and the other child
// windows open.
//
// The shell is the meeting point of shared state: the open projects (shell_projects.cpp),
// the handle of the open project explorer or load dialog (NPROJEKTLADEN), the flag that the
// project register changed (PROJEKTCHANGED) and the progress bar of the status bar.
//
// Menu commands are dispatched by name (MENUCOMMAND), without regard to case: a command
// member of the shell runs without arguments; else a window class of that name is created
// with the shell as owner and shown, but for the explorer and the load dialog, whose class
// named so goes through DATEIPROJEKTEXPLORER / DATEIPROJEKTOEFFNEN (one of them at a time). Subsystems enter their
// commands as a table of rows (shell_command.h: menu item, automation member and what runs) with DefineCommands, single
// members with DefineCommand and window classes with RegisterWindowClass; all hold for every
// shell made afterwards.
//
// Automation clients reach every member through Automation() (the application object's
// APPLICATIONWINDOW).
#pragma once

#include "app/core/shell/shell_command.h"
#include "app/core/shell/shell_menu.h"
#include "platform/gui/menu.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>

#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QToolBar;
namespace platform::com {
class AutomationObject;
}
namespace platform::gui {
class StatusBar;
}

namespace marovelion {

class WDTAPM;

// One entry of PROJEKTLISTE.
struct ProjektEintrag {
    QString name;        // as read from the project table, trimmed
    quint64 window = 0;  // the project window's handle
    qint64 number = 0;   // the project's P_NR; 0 when the entry came without one
};

// The property in which a project window carries the P_NR of its record (a qint64): the shell
// keys its open projects by it, since two names can make one key ("Weg 1", "Weg_1") and two
// projects can have one name.
inline constexpr char kProjectNumberProperty[] = "P_NR";

// The property in which a window names what sets it apart from other windows of its caption (a
// balance window its drawing): "&Fenster" lists it after the caption, which stays as it is.
inline constexpr char kWindowListDetailProperty[] = "kvWindowListDetail";

class MYSHELLWINDOW : public QMainWindow {
    Q_OBJECT
public:
    // INIT: builds the frame (menu, toolbar, accelerators, status bar with clock and progress
    // bar, icons, default caption); `owner` is the application object.
    explicit MYSHELLWINDOW(QObject* owner = nullptr);
    ~MYSHELLWINDOW() override;

    // The shell that exists (there is at most one), or none.
    static MYSHELLWINDOW* instance();
    // The end of the program closes the windows inside the frame first, the topmost first,
    // each through its own close (and save question); false when one stays open. The frame's
    // close and a client's QUIT run it.
    bool closeWindowsInside();

    // --- Frame ---------------------------------------------------------------------------
    QObject* Owner() const { return owner_; }
    QMdiArea* MdiArea() const { return mdi_; }
    platform::gui::StatusBar* ShellStatusBar() const { return status_; }
    platform::gui::Menu& Menu() const { return *menu_; }
    QToolBar* ToolBar() const { return toolbar_; }
    // The toolbar button bound to a menu item, or none.
    QAction* ToolButton(int item) const;
    // A popup of the menu bar by its id, or none.
    QMenu* Popup(int id) const;
    // Builds the menu again with the items the start-up adds; the state of every item that
    // already existed is kept.
    void SetMenuOptions(const marovelion::ShellMenuOptions& options);
    const marovelion::ShellMenuOptions& MenuOptions() const { return menuOptions_; }
    // Places a window of the program in the frame's client area and answers its frame. The frame
    // and the window close together: the frame's close asks the window, and a window closed by
    // itself (any of its buttons) takes its frame with it.
    QMdiSubWindow* AddChild(QWidget* window);
    // Keeps a top-level window of the program above the frame, as an owned window stays above
    // its owner, without the frame owning its life: it ends by itself (its close box), stays when
    // a child window closes, and is closed with the frame. While it is shown it is listed in
    // "&Fenster" after the child windows; OwnedWindow(key) finds it again (the key matched whole,
    // trimmed and in upper case), so that a second request brings it forward.
    void AddOwnedWindow(QWidget* window, const QString& key);
    QWidget* OwnedWindow(const QString& key) const;
    // Shows the window (restored when minimised), raises it and gives it the focus.
    static void BringForward(QWidget* window);
    // The entries of the open child windows at the end of "&Fenster", in the order the
    // windows were opened; the active one is checked. The owned windows follow them.
    QList<QAction*> WindowListEntries() const;

    // --- Dispatch ------------------------------------------------------------------------
    using CommandMember = ShellCommandMember;
    using WindowFactory = ShellWindowFactory;
    // Enters the rows of a subsystem's commands; a row replaces an entered row of its name.
    static void DefineCommands(const ShellCommandTable& table);
    // Enters a command member; with `replace` false an existing entry stays. A row entered
    // under the name keeps its menu item and automation member.
    static void DefineCommand(const QString& name, CommandMember member, bool replace = true);
    // The shell's own rows, which no entered row replaces, then the entered ones.
    static std::vector<const ShellCommand*> Commands();
    static void RegisterWindowClass(const QString& name, WindowFactory factory);
    bool HasCommand(const QString& name) const;
    static bool IsWindowClass(const QString& name);
    // A window of a registered class with this shell as its owner; none for an unknown class.
    QWidget* createWindowOfClass(const QString& name);
    // The project window comes from the projects subsystem: its factory opens the window of
    // the project `key` (trailing blanks dropped, upper case by the engine's Upper) on `page`,
    // and answers it with the project's name from the register; or no window, having cleaned
    // up, when the register has no such project. A `number` above 0 is the record the user
    // chose (its P_NR): another project of the same name is not opened in its place.
    struct OpenedProject {
        QWidget* window = nullptr;
        QString name;
        qint64 number = 0;  // the P_NR of the record the window shows
    };
    using ProjectWindowFactory = std::function<OpenedProject(MYSHELLWINDOW& shell, const QString& key,
                                                             const QString& page, const QString& file, qint64 number)>;
    static void setProjectWindowFactory(ProjectWindowFactory factory);
    OpenedProject openProjectWindow(const QString& key, const QString& page, const QString& file, qint64 number = 0);
    // The object catalogue comes from the catalogue subsystem: its opener opens the catalogue
    // window on `page` (empty: the window's default page) and selects the designation `code`
    // when that is not empty. The menu reaches it without arguments through the command of
    // the same name, an automation client with them through EXTRASOBJEKTVERWALTUNG.
    using ObjectCatalogueOpener = std::function<void(MYSHELLWINDOW& shell, const QString& code, const QString& page)>;
    static void setObjectCatalogueOpener(ObjectCatalogueOpener opener);
    void EXTRASOBJEKTVERWALTUNG(const QString& code = {}, const QString& page = {});
    // The menu event: dispatches the item's command name.
    void MENUCOMMAND(const QString& name);
    // The command names dispatched so far (the debug channel of the menu event).
    const QStringList& DispatchLog() const { return dispatchLog_; }

    // --- Fields --------------------------------------------------------------------------
    quint64 NPROJEKTLADEN() const { return nProjektLaden_; }
    void setNPROJEKTLADEN(quint64 handle) { nProjektLaden_ = handle; }
    bool BEENDENOHNEFRAGE() const { return beendenOhneFrage_; }
    void setBEENDENOHNEFRAGE(bool on) { beendenOhneFrage_ = on; }
    bool PROJEKTCHANGED() const { return projektChanged_; }
    void setPROJEKTCHANGED(bool on) { projektChanged_ = on; }
    QProgressBar* SHELLPROGBAR() const { return progress_; }
    // Only a progress bar is accepted; answers whether it was.
    bool setSHELLPROGBAR(QObject* bar);

    // --- Own commands --------------------------------------------------------------------
    MYSHELLWINDOW& AUSIS();
    void AUTOCADANZEIGEN();
    void WINDOWCASCADE();
    void WINDOWTILE();
    // Starts the closing of the frame; the frame asks QUERYCLOSE first.
    void ENDWINDOW();

    // --- Projects (shell_projects.cpp) ---------------------------------------------------
    // Opens (or focuses) the project window of `name`; `number`, when above 0, is the P_NR of
    // the record the user chose. A name with a control character is refused with the box
    // "Projekt laden" and not put into the recent projects.
    MYSHELLWINDOW& DATEIPROJEKTBEARBEITEN(const QString& name, const QString& page = QStringLiteral("TAB_INFO"),
                                          const QString& file = {}, qint64 number = 0);
    MYSHELLWINDOW& DATEIPROJEKTEXPLORER();
    MYSHELLWINDOW& DATEIPROJEKTOEFFNEN();
    MYSHELLWINDOW& ADDPROJEKT(const ProjektEintrag& entry);
    // Removes the entry of `window` when it is given (the entry of the window that closes),
    // else the first entry of exactly this name.
    int REMOVEPROJEKT(const QString& name, quint64 window = 0);
    bool ISOPENPROJEKT(const QString& name) const;
    // The entry of `window` takes the project's new name (a rename saved in the window), and
    // so does the active project when that window is the active one.
    MYSHELLWINDOW& RENAMEPROJEKT(quint64 window, const QString& name);
    MYSHELLWINDOW& CLOSEPROJEKT();
    // Enters the window under the P_NR it carries (kProjectNumberProperty); a window without
    // one is no project window and is not entered.
    MYSHELLWINDOW& REGISTERPROJECT(QWidget* window);
    MYSHELLWINDOW& UNREGISTERPROJECT(QWidget* window);
    QString AKTIVESPROJEKT() const { return aktivesProjekt_; }
    MYSHELLWINDOW& setAKTIVESPROJEKT(const QString& name);
    QString ACTIVEDOCUMENTNAME() const { return activeDocumentName_; }
    MYSHELLWINDOW& setACTIVEDOCUMENTNAME(const QString& name);
    // The open project window whose caption is ACTIVEDOCUMENTNAME; of several of one name, the
    // frame's active one, else the one registered last.
    QWidget* ACTIVEDOCUMENT() const;
    const QList<ProjektEintrag>& PROJEKTLISTE() const { return projektListe_; }
    // The open project windows by P_NR.
    const QMap<qint64, QPointer<QWidget>>& OPENPROJECTS() const { return openProjects_; }
    // The one open project window named so: its caption, or the project key of its caption,
    // equals `name` (upper case); none when no window or several are.
    QWidget* OpenProjectNamed(const QString& name) const;
    // OPENPROJECT1 .. OPENPROJECT5.
    MYSHELLWINDOW& OPENPROJECT(int position);
    // The project key of a name: umlauts transliterated, blanks as "_", upper case.
    static QString ProjectKey(const QString& name);

    // --- Closing -------------------------------------------------------------------------
    // The close question; without one set, the frame may close.
    using QueryClose = std::function<bool(MYSHELLWINDOW&)>;
    void setQueryClose(QueryClose query) { queryClose_ = std::move(query); }
    // The exit question alone ("Das Programm wird beendet!"), which the frame's close asks
    // before the windows inside get their save questions, so that a user who declines to end
    // keeps every window and its edits. Once it and the windows agree, BEENDENOHNEFRAGE is set
    // and the close question that follows does not ask again.
    void setEndQuestion(QueryClose question) { endQuestion_ = std::move(question); }
    bool QUERYCLOSE();
    // Called once the frame has closed: the frame asks its owner to quit.
    void setOnClosed(std::function<void()> closed) { onClosed_ = std::move(closed); }

    // The automation object of the shell.
    platform::com::AutomationObject* Automation() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenu();
    void buildToolBar();
    void refreshWindowList();
    void closeOwnedWindows();
    void defineOwnCommands();
    void openTableWindow(const QString& windowsPath);

    QObject* owner_;
    QMdiArea* mdi_ = nullptr;
    platform::gui::StatusBar* status_ = nullptr;
    std::unique_ptr<platform::gui::Menu> menu_;
    marovelion::ShellMenuOptions menuOptions_;
    QToolBar* toolbar_ = nullptr;
    QMap<int, QPointer<QAction>> toolButtons_;
    QMap<int, QPointer<QMenu>> popups_;
    QList<QPointer<QAction>> windowList_;
    struct OwnedEntry {
        QString key;
        QPointer<QWidget> window;
        QPointer<QObject> watch;
    };
    QList<OwnedEntry> ownedWindows_;  // in the order they were added
    QPointer<QProgressBar> progress_;
    QStringList dispatchLog_;
    QMap<QString, CommandMember> ownCommands_;

    quint64 nProjektLaden_ = 0;
    QList<ProjektEintrag> projektListe_;
    QString aktivesProjekt_;
    bool beendenOhneFrage_ = false;
    bool projektChanged_ = false;
    QMap<qint64, QPointer<QWidget>> openProjects_;
    QList<QPointer<QWidget>> registrationOrder_;  // the open project windows, oldest first
    QString activeDocumentName_;

    QueryClose queryClose_;
    QueryClose endQuestion_;
    std::function<void()> onClosed_;
    bool closed_ = false;
    std::unique_ptr<platform::com::AutomationObject> automation_;
};

}  // namespace marovelion
