#include "app/projects/project_register.h"

#include "app/projects/project_transfer.h"
#include "app/projects/projects.h"
#include "app/projects/wdta_projekt_neu.h"

#include "app/core/shell/my_warning.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/startup.h"
#include "app/core/windows/wdlg_animation.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>

namespace marovelion {

namespace {

// Fills the list afresh; the project marked before stays marked while it is still listed.
void fillList(QListWidget* list) {
    const QString marked = list->currentItem() ? list->currentItem()->text() : QString();
    list->clear();
    list->addItems(ProjectNames());
    const auto again = marked.isEmpty() ? QList<QListWidgetItem*>() : list->findItems(marked, Qt::MatchExactly);
    if (!again.isEmpty())
        list->setCurrentItem(again.first());
    else if (list->count() > 0)
        list->setCurrentRow(0);
}

const QString kExportCaption = QStringLiteral("Projektinformationen exportieren");
const QString kImportCaption = QStringLiteral("Projektinformationen importieren");
const QString kLineBreak = QStringLiteral("\r\n");

using namespace platform::gui;

// The data directory, where the project table lies.
QString dataDirectory() {
    return gcDBKPath.isEmpty() ? platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) : gcDBKPath;
}

// The progress window of a long export or import, opened at its first report; every report
// lets the user interface take its pending messages, so the window stays responsive.
class ProgressWindow {
public:
    ProgressWindow(QWidget* owner, QString caption, QString line)
        : owner_(owner), caption_(std::move(caption)), line_(std::move(line)) {}
    ~ProgressWindow() { close(); }
    void open() {
        if (dialog_) return;
        dialog_ = new WDLGANIMATION(owner_, caption_);
        dialog_->INFO(line_);
        QCoreApplication::processEvents();
        dialog_->SHOW();
    }
    void close() {
        if (!dialog_) return;
        dialog_->ENDDIALOG();
        delete dialog_.data();
    }
    ArchiveProgress reporter() {
        return [this](int) {
            open();
            QCoreApplication::processEvents();
            return true;
        };
    }

private:
    QWidget* owner_;
    QString caption_;
    QString line_;
    QPointer<WDLGANIMATION> dialog_;
};

}  // namespace

struct PROJEKTEXPLORER::Busy {
    explicit Busy(PROJEKTEXPLORER& e) : explorer(e) { ++explorer.busy_; }
    ~Busy() { --explorer.busy_; }
    PROJEKTEXPLORER& explorer;
};

// --- Explorer ----------------------------------------------------------------------------

PROJEKTEXPLORER::PROJEKTEXPLORER(MYSHELLWINDOW* shell)
    : MyDataWindow(shell, QStringLiteral("PROJEKTEXPLORER")), shell_(shell) {
    setWindowTitle(QStringLiteral("Projektexplorer"));
    setLayoutSize(200, 180);
    list_ = place(new QListWidget(Surface()), 101, QStringLiteral("LVPROJEKTE"), 4, 4, 192, 150);
    auto* open = place(new QPushButton(QStringLiteral("Ö&ffnen"), Surface()), 102, QStringLiteral("PBOEFFNEN"), 142, 160, 54, 14);
    connect(open, &QPushButton::clicked, this, &PROJEKTEXPLORER::OpenSelected);
    connect(list_, &QListWidget::itemDoubleClicked, this, &PROJEKTEXPLORER::OpenSelected);
    menu_ = new QMenu(this);
    QMenu* exports = menu_->addMenu(QStringLiteral("Projekte e&xportieren"));
    QAction* all = exports->addAction(QStringLiteral("&Alle Projekte..."), this, &PROJEKTEXPLORER::EXPORTALLPROJECTS);
    all->setObjectName(QStringLiteral("EXPORTALLPROJECTS"));
    QAction* current =
        exports->addAction(QStringLiteral("&Markiertes Projekt..."), this, &PROJEKTEXPLORER::EXPORTCURRENTPROJECT);
    current->setObjectName(QStringLiteral("EXPORTCURRENTPROJECT"));
    QAction* import =
        menu_->addAction(QStringLiteral("Projekte &importieren..."), this, &PROJEKTEXPLORER::IMPORTPROJECTS);
    import->setObjectName(QStringLiteral("IMPORTPROJECTS"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(list_->viewport()->mapToGlobal(at)); });
    Rebuild();
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("1"));
    connect(timer_, &QTimer::timeout, this, &PROJEKTEXPLORER::timerTick);
    timer_->start(1000);
}

void PROJEKTEXPLORER::timerTick() {
    // A tick that comes while a rebuild or one of our boxes runs leaves the flag for later.
    if (!shell_ || !shell_->PROJEKTCHANGED() || rebuilding_ || busy_ > 0) return;
    Rebuild();
    shell_->setPROJEKTCHANGED(false);
}

void PROJEKTEXPLORER::Rebuild() {
    if (rebuilding_) return;
    rebuilding_ = true;
    fillList(list_);
    const bool any = list_->count() > 0;
    for (const char* name : {"EXPORTALLPROJECTS", "EXPORTCURRENTPROJECT"})
        if (auto* action = menu_->findChild<QAction*>(QString::fromLatin1(name))) action->setEnabled(any);
    rebuilding_ = false;
}

void PROJEKTEXPLORER::EXPORTALLPROJECTS() { exportProjects(true); }
void PROJEKTEXPLORER::EXPORTCURRENTPROJECT() { exportProjects(false); }

void PROJEKTEXPLORER::exportProjects(bool all) {
    Busy busy(*this);
    std::vector<FileFilter> filters{{QStringLiteral("Projekt-Export-Datei"), QStringLiteral("*.PED")}};
    if (all) filters.push_back({QStringLiteral("Projekt-Export-Datei (Format 2000i)"), QStringLiteral("*.PED")});
    const QString savedDir = platform::fs::currentDirectory();
    const QString dataDir = dataDirectory();
    const auto table = platform::fs::nativePath(dataDir + QStringLiteral("PROJEKTE.DBF"));
    const QFileInfo tableInfo(table.ok() ? *table : QString());
    ModalSeam& seam = ModalSeam::instance();
    QString f;
    int fileType = 1;
    for (;;) {
        const FileDialogResult chosen =
            seam.saveFile(this, kExportCaption, QStringLiteral("KV_PROJEKTE.PED"), filters, 1);
        if (!chosen.accepted || chosen.files.isEmpty() || chosen.files.first().isEmpty()) {
            f.clear();
            break;
        }
        f = chosen.files.first();
        fileType = chosen.filterIndex;
        if (!f.endsWith(QLatin1String(".PED"))) f += QStringLiteral(".PED");
        if (!tableInfo.isFile()) {
            f.clear();
            break;
        }
        const auto target = platform::fs::nativePath(f);
        if (target.ok() && QFileInfo::exists(*target)) {
            const int answer = seam.messageBox(this, kExportCaption,
                                               QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") + f +
                                                   QStringLiteral(".") + kLineBreak +
                                                   QStringLiteral("Soll die vorhandene Datei ersetzt werden?"),
                                               MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
            if (answer == IDNO) continue;
            if (answer != IDYES) {
                f.clear();
                break;
            }
        }
        const QStorageInfo volume(target.ok() ? QFileInfo(*target).absolutePath() : QString());
        if (volume.isValid() && volume.bytesAvailable() < tableInfo.size()) {
            const int answer = seam.messageBox(
                this, kExportCaption,
                QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung.") +
                    kLineBreak + QStringLiteral("Wollen Sie einen anderen Datenträger wählen?"),
                MB_YESNO | MB_ICONEXCLAMATION);
            if (answer == IDYES) continue;
            f.clear();
        }
        break;
    }
    if (!f.isEmpty()) {
        ProgressWindow progress(this, kExportCaption, kExportCaption);
        progress.open();
        if (all && fileType == 1) {
            if (exportRegisterArchive(dataDir, f, progress.reporter()).ok()) {
                progress.close();
                seam.messageBox(this, kExportCaption,
                                QStringLiteral("Ich habe die Projektinformationen in die Datei ") + f +
                                    QStringLiteral(" exportiert."),
                                MB_OK | MB_ICONEXCLAMATION);
            }
        } else {
            PM_DB projects;
            const QListWidgetItem* marked = list_->currentItem();
            const bool found = all || (marked && findProject(projects, marked->text()));
            if (found && exportTableCopy(projects, f, !all, progress.reporter()).ok()) {
                progress.close();
                seam.messageBox(this, kExportCaption,
                                QStringLiteral("Ich habe die Datei ") + f + QStringLiteral(" erstellt.") + kLineBreak +
                                    QStringLiteral("Bitte beachten Sie, dass Sie bei der Weitergabe Ihrer ") +
                                    kLineBreak +
                                    QStringLiteral("Projektinformationen folgende Dateien berücksichtigen müssen:") +
                                    kLineBreak + kLineBreak + f + QStringLiteral(" und ") + kLineBreak + memoFileOf(f),
                                MB_OK | MB_ICONEXCLAMATION);
            }
        }
    }
    (void)platform::fs::setCurrentDirectory(savedDir);
}

void PROJEKTEXPLORER::IMPORTPROJECTS() {
    Busy busy(*this);
    ModalSeam& seam = ModalSeam::instance();
    const QString savedDir = platform::fs::currentDirectory();
    const FileDialogResult chosen = seam.openFile(this, kImportCaption, QStringLiteral("*.PED"),
                                                  {{QStringLiteral("Projekt-Export-Datei"), QStringLiteral("*.PED")},
                                                   {QStringLiteral("dBase-Datei"), QStringLiteral("*.DBF")}},
                                                  1);
    QString f = chosen.accepted && !chosen.files.isEmpty() ? chosen.files.first() : QString();
    if (!f.isEmpty()) {
        if (f.size() < 4 || f.at(f.size() - 4) != u'.') f += QStringLiteral(".PED");
        ProgressWindow progress(this, kImportCaption, QStringLiteral("Projektinformationen "));
        PM_DB projects;
        const ImportResult result = importProjects(
            projects, f,
            [&](const QString& n, const QString& held, const QString& incoming) {
                return seam.messageBox(
                           this, kImportCaption,
                           QStringLiteral("Das Projekt ") + n +
                               QStringLiteral(" ist bereits in Ihrer Projektliste enthalten. ") + kLineBreak +
                               QStringLiteral("(Zeichnungsverzeichnis: ") + held + QStringLiteral(")") + kLineBreak +
                               QStringLiteral("Soll ich die neuen Einstellungen zusätzlich importieren?") + kLineBreak +
                               QStringLiteral("(Zeichnungsverzeichnis: ") + incoming + QStringLiteral(") "),
                           MB_YESNO | MB_ICONQUESTION) == IDYES;
            },
            progress.reporter());
        progress.close();
        if (!result.ok()) seam.messageBox(this, kImportCaption, result.message, MB_OK | MB_ICONEXCLAMATION);
    }
    Rebuild();
    (void)platform::fs::setCurrentDirectory(savedDir);
}

void PROJEKTEXPLORER::OpenSelected() {
    if (QListWidgetItem* item = list_->currentItem())
        shell_->DATEIPROJEKTBEARBEITEN(item->text(), QStringLiteral("TAB_INFO"), QString());
}

void PROJEKTEXPLORER::Closing() {
    timer_->stop();
    if (shell_ && MYSHELLWINDOW::instance() == shell_)
        shell_->setNPROJEKTLADEN(0);
    MyDataWindow::Closing();
}

// --- Registration ------------------------------------------------------------------------

namespace {

// Runs a project list dialog to its end; one that ended already (an empty register) is not
// shown. The shell takes the window as a modal dialog that has done its work.
QWidget* runListDialog(WDLGPROJEKTLADEN* dlg) {
    if (!dlg->Ended())
        dlg->Show();
    dlg->deleteLater();
    dlg->setProperty("korvalinModalDone", true);
    return dlg;
}

// The new-project wizard, modeless: the command returns at once.
void dateiProjektNeu(MYSHELLWINDOW& shell) {
    auto* wizard = new WDTAPROJEKTNEU(&shell);
    wizard->setWindowTitle(QStringLiteral("Korvalin Marovelion 5 Projekt-Assistent"));
    wizard->Show();
}

}  // namespace

void RegisterProjects() {
    marovelion::SubsystemStartupSteps& steps = marovelion::registeredStartupSteps();
    steps.chkProjektDb = [] { return CHKPROJEKTDB(); };
    steps.chkDbFestsetz = [] { CHKDBFESTSETZ(); };
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("PROJEKTEXPLORER"),
                                       [](MYSHELLWINDOW& shell) -> QWidget* { return new PROJEKTEXPLORER(&shell); });
    MYSHELLWINDOW::DefineCommand(QStringLiteral("DATEIPROJEKTNEU"), dateiProjektNeu);
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("WDLGPROJEKTLOESCHEN"), [](MYSHELLWINDOW& shell) -> QWidget* {
        return runListDialog(new WDLGPROJEKTLOESCHEN(&shell));
    });
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("WDLGPROJEKTLADEN"), [](MYSHELLWINDOW& shell) -> QWidget* {
        return runListDialog(new WDLGPROJEKTLADEN(&shell));
    });
}

}  // namespace marovelion
