// The project members of the shell: opening, listing and closing projects.
#include "app/core/shell/shell_projects.h"

#include "app/core/common/menu_path_functions.h"
#include "app/core/common/path_functions.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "lib/class_registry.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/seek_key.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace marovelion {

QStringList ReadRecentProjects() {
    Class_HKCU reg;
    QStringList five;
    for (int i = 1; i <= 5; ++i) five << reg.GetString(kRecentProjectsKey, QString::number(i));
    return five;
}

platform::Status WriteRecentProjects(const QStringList& five) {
    Class_HKCU reg;
    for (int i = 1; i <= 5; ++i)
        if (reg.WriteString(kRecentProjectsKey, QString::number(i), five.value(i - 1)) != 0)
            return platform::Status::failure(
                QStringLiteral("Die zuletzt geöffneten Projekte konnten nicht gespeichert werden.\r\n\r\n") +
                reg.LastErrorText());
    return platform::Status();
}

namespace {

// The project is opened or renamed all the same; the menu of the next start misses the change.
void tellRecentProjectsWrite(QWidget* owner, const platform::Status& written, const QString& caption) {
    if (!written.ok()) platform::gui::WarningBox(owner, caption, written.message());
}

}  // namespace

QStringList RotateRecentProjects(const QStringList& five, const QString& name) {
    QStringList list = five;
    while (list.size() < 5) list << QString();
    int p = 0;
    for (int i = 0; i < 5; ++i)
        if (list[i] == name) {
            p = i + 1;
            break;
        }
    if (p == 1) return list;
    const int last = p == 0 ? 5 : p;  // the entry at `last` is overwritten
    for (int i = last - 1; i > 0; --i) list[i] = list[i - 1];
    list[0] = name;
    return list.mid(0, 5);
}

QString OpenProjectsText(int count) {
    return QString::number(count) + QStringLiteral(" Projekt") + (count >= 2 ? QStringLiteral("e") : QString()) +
           QStringLiteral(" geöffnet");
}

QString MYSHELLWINDOW::ProjectKey(const QString& name) {
    return STRNOUMLAUT(name).replace(QLatin1Char(' '), QLatin1Char('_')).toUpper();
}

MYSHELLWINDOW& MYSHELLWINDOW::DATEIPROJEKTBEARBEITEN(const QString& name, const QString& page, const QString& file,
                                                     qint64 number) {
    // The register holds no name with a control character: one that comes with it (from an
    // automation client) names no project, and the recent projects, whose menu the next start
    // builds, do not take it.
    const bool control =
        std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control) {
        platform::gui::WarningBox(nullptr, QStringLiteral("Projekt laden"),
                                  platform::xbase::SeekKey(name.trimmed()) + QStringLiteral(" nicht gefunden!"));
        status_->SetMessage(marovelion::OpenProjectsText(static_cast<int>(projektListe_.size())));
        return *this;
    }
    tellRecentProjectsWrite(
        this, marovelion::WriteRecentProjects(marovelion::RotateRecentProjects(marovelion::ReadRecentProjects(), name)),
        QStringLiteral("Projekt laden"));

    // A stored name keeps its leading blanks, so only trailing ones are dropped; a name typed
    // with blanks in front still reaches a project stored without them.
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isSpace()) --end;
    const QString lookup = platform::xbase::SeekKey(name.left(end));
    QStringList keys{lookup};
    // The record chosen by its number is that one name; a typed name may stand for another.
    if (number <= 0 && lookup.trimmed() != lookup) keys << lookup.trimmed();
    bool done = false;
    for (const QString& key : keys) {
        // The record the user chose is open when a window shows that P_NR; a typed name is
        // open when a window shows a project of exactly that name.
        const ProjektEintrag* open = nullptr;
        for (const ProjektEintrag& e : projektListe_)
            if (number > 0 ? e.number == number : platform::xbase::SeekKey(e.name) == key) {
                open = &e;
                break;
            }
        if (open) {
            FocusWindow(open->window);
            done = true;
            break;
        }
        const OpenedProject opened = openProjectWindow(key, page, file, number);
        if (QWidget* window = opened.window) {
            window->setWindowTitle(opened.name);
            ADDPROJEKT({opened.name, WindowHandle(window), opened.number});
            AddChild(window)->show();
            window->show();
            done = true;
            break;
        }
    }
    if (!done)
        platform::gui::WarningBox(nullptr, QStringLiteral("Projekt laden"),
                                  lookup + QStringLiteral(" nicht gefunden!"));
    const int n = static_cast<int>(projektListe_.size());
    if (n > 0)
        if (const int id = MENUGETID(*menu_, QStringLiteral("AUTOCADANZEIGEN"))) menu_->EnableItem(id);
    status_->SetMessage(marovelion::OpenProjectsText(n));
    return *this;
}

MYSHELLWINDOW& MYSHELLWINDOW::DATEIPROJEKTEXPLORER() {
    if (nProjektLaden_ > 0) {
        FocusWindow(nProjektLaden_);
        return *this;
    }
    QWidget* explorer = createWindowOfClass(QStringLiteral("PROJEKTEXPLORER"));
    if (!explorer) return *this;
    nProjektLaden_ = WindowHandle(explorer);
    AddChild(explorer)->show();
    explorer->show();
    return *this;
}

MYSHELLWINDOW& MYSHELLWINDOW::DATEIPROJEKTOEFFNEN() {
    if (nProjektLaden_ > 0) {
        FocusWindow(nProjektLaden_);
        return *this;
    }
    // The load dialog's class runs it modally and disposes of it.
    static_cast<void>(createWindowOfClass(QStringLiteral("WDLGPROJEKTLADEN")));
    return *this;
}

MYSHELLWINDOW& MYSHELLWINDOW::ADDPROJEKT(const ProjektEintrag& entry) {
    projektListe_.append(entry);
    return *this;
}

int MYSHELLWINDOW::REMOVEPROJEKT(const QString& name, quint64 window) {
    for (qsizetype i = 0; i < projektListe_.size(); ++i)
        if (window ? projektListe_[i].window == window : projektListe_[i].name == name) {
            projektListe_.removeAt(i);
            break;
        }
    return static_cast<int>(projektListe_.size());
}

bool MYSHELLWINDOW::ISOPENPROJEKT(const QString& name) const {
    // Leading blanks belong to a name ("  Weiher" is not "Weiher"); trailing ones do not.
    const QString upper = platform::xbase::SeekKey(platform::xbase::Trim(name));
    for (const ProjektEintrag& e : projektListe_)
        if (platform::xbase::SeekKey(platform::xbase::Trim(e.name)) == upper) return true;
    return false;
}

QStringList RenameRecentProject(const QStringList& five, const QString& oldName, const QString& newName) {
    QStringList list = five;
    const QString old = platform::xbase::SeekKey(platform::xbase::Trim(oldName));
    if (old.trimmed().isEmpty()) return list;
    for (QString& entry : list)
        if (platform::xbase::SeekKey(platform::xbase::Trim(entry)) == old) entry = newName;
    return list;
}

MYSHELLWINDOW& MYSHELLWINDOW::RENAMEPROJEKT(quint64 window, const QString& name) {
    for (ProjektEintrag& e : projektListe_)
        if (window && e.window == window) {
            const bool active = ProjectKey(e.name) == aktivesProjekt_.toUpper() &&
                                (!ACTIVEDOCUMENT() || WindowHandle(ACTIVEDOCUMENT()) == window);
            // The recent projects open the project under the name it has now, in the registry
            // and in the menu built from it.
            const QStringList stored = ReadRecentProjects();
            const QStringList renamed = RenameRecentProject(stored, e.name, name);
            if (renamed != stored)
                tellRecentProjectsWrite(this, WriteRecentProjects(renamed), QStringLiteral("Projekt umbenennen"));
            ShellMenuOptions options = menuOptions_;
            options.recentProjects = RenameRecentProject(options.recentProjects, e.name, name);
            if (options.recentProjects != menuOptions_.recentProjects) SetMenuOptions(options);
            e.name = name;
            if (active) {
                setAKTIVESPROJEKT(name);
                setACTIVEDOCUMENTNAME(name);
            }
        }
    return *this;
}

MYSHELLWINDOW& MYSHELLWINDOW::CLOSEPROJEKT() {
    // The active project is the active document's window; the name alone may stand for two
    // ("Weg 1" and "Weg_1" give one AKTIVESPROJEKT), and then it closes neither.
    const QString active = aktivesProjekt_.toUpper();
    const quint64 activeWindow = WindowHandle(ACTIVEDOCUMENT());
    const ProjektEintrag* chosen = nullptr;
    int named = 0;
    for (const ProjektEintrag& e : projektListe_)
        if (ProjectKey(e.name) == active) {
            if (activeWindow && e.window == activeWindow) {
                chosen = &e;
                named = 1;
                break;
            }
            if (++named == 1) chosen = &e;
        }
    if (chosen && named == 1) {
        SendCloseMessage(chosen->window);
        QCoreApplication::processEvents();
    }
    return *this;
}

namespace {
qint64 projectNumberOf(const QWidget* window) {
    return window ? window->property(kProjectNumberProperty).toLongLong() : 0;
}
}  // namespace

MYSHELLWINDOW& MYSHELLWINDOW::REGISTERPROJECT(QWidget* window) {
    const qint64 number = projectNumberOf(window);
    if (number <= 0) return *this;
    openProjects_.insert(number, window);
    registrationOrder_.removeAll(window);
    registrationOrder_.removeAll(nullptr);
    registrationOrder_.append(window);
    return *this;
}

MYSHELLWINDOW& MYSHELLWINDOW::UNREGISTERPROJECT(QWidget* window) {
    // A closed window goes later than its close: the project may be open again by then, in a
    // window of its own that keeps its entry.
    if (!window) return *this;
    registrationOrder_.removeAll(window);
    registrationOrder_.removeAll(nullptr);
    const auto it = openProjects_.find(projectNumberOf(window));
    if (it != openProjects_.end() && (it.value() == window || it.value().isNull())) openProjects_.erase(it);
    return *this;
}

QWidget* MYSHELLWINDOW::OpenProjectNamed(const QString& name) const {
    const QString wanted = name.toUpper();
    QWidget* found = nullptr;
    for (const QPointer<QWidget>& w : openProjects_) {
        if (!w) continue;
        const QString title = w->windowTitle();
        if (title.toUpper() != wanted && ProjectKey(title) != wanted) continue;
        if (found) return nullptr;
        found = w;
    }
    return found;
}

MYSHELLWINDOW& MYSHELLWINDOW::setAKTIVESPROJEKT(const QString& name) {
    aktivesProjekt_ = STRNOUMLAUT(name).replace(QLatin1Char(' '), QLatin1Char('_'));
    return *this;
}

MYSHELLWINDOW& MYSHELLWINDOW::setACTIVEDOCUMENTNAME(const QString& name) {
    activeDocumentName_ = name.toUpper();
    return *this;
}

QWidget* MYSHELLWINDOW::ACTIVEDOCUMENT() const {
    if (activeDocumentName_.isEmpty()) return nullptr;
    // The name as the window wrote it: "WEG 1" is not "WEG_1", "MÜLLER" not "MUELLER".
    QWidget* last = nullptr;
    const QMdiSubWindow* frame = mdi_ ? mdi_->activeSubWindow() : nullptr;
    for (const QPointer<QWidget>& w : registrationOrder_) {
        if (!w || !openProjects_.values().contains(w) || w->windowTitle().toUpper() != activeDocumentName_) continue;
        if (frame && frame->widget() == w) return w;
        last = w;
    }
    return last;
}

MYSHELLWINDOW& MYSHELLWINDOW::OPENPROJECT(int position) {
    // A position that had no item at start-up opens nothing.
    const QString name = menuOptions_.recentProjects.value(position - 1);
    if (!name.isEmpty()) DATEIPROJEKTBEARBEITEN(name, QStringLiteral("TAB_INFO"), QString());
    return *this;
}

}  // namespace marovelion
