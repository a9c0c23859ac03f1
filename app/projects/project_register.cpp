#include "app/projects/project_register.h"

#include "app/projects/projects.h"

#include "app/core/shell/my_warning.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "app/core/startup/startup.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace marovelion {

namespace {

const std::vector<platform::xbase::OrderDefinition> kProjectOrders{
    {QStringLiteral("PROJEKTE"), QStringLiteral("UPPER(P_NAME)"), {}, false, false},
    {QStringLiteral("PROJ_NR"), QStringLiteral("STR(P_NR,8,0)"), {}, false, false},
};

class dbProjekte : public MyServer {
public:
    dbProjekte() : MyServer(QStringLiteral("PROJEKTE"), options()) {}

private:
    static platform::xbase::OpenOptions options() {
        platform::xbase::OpenOptions o;
        o.requiredOrders = kProjectOrders;
        return o;
    }
};

bool projectTableExists() {
    auto path = platform::fs::nativePath(QStringLiteral("PROJEKTE.DBF"));
    return path.ok() && QFileInfo(*path).isFile();
}

void fillList(QListWidget* list) {
    list->clear();
    list->addItems(ProjectNames());
    if (list->count() > 0)
        list->setCurrentRow(0);
}

}  // namespace

bool CHKPROJEKTDB() {
    if (!projectTableExists()) {
        auto path = platform::fs::nativePath(QStringLiteral("PROJEKTE.DBF"));
        if (!path.ok())
            return false;
        const platform::xbase::Structure structure{
            {QStringLiteral("P_NR"), 'N', 8, 0},
            {QStringLiteral("P_NAME"), 'C', 60, 0},
            {QStringLiteral("P_INFO"), 'M', 10, 0},
        };
        if (!platform::xbase::Table::create(*path, structure).ok())
            return false;
    }
    {
        dbProjekte table;  // builds the missing tags
        if (!table.Used())
            return false;
        table.Close();
    }
    return projectTableExists();
}

void CHKDBFESTSETZ() {
    MyServer table(QStringLiteral("FESTSETZ"));
    if (table.Used())
        table.Close();
}

void CHKZEICHNUNGSDB() {
    MyServer table(QStringLiteral("ZEICHN"));
    if (table.Used())
        table.Close();
}

QStringList ProjectNames() {
    QStringList names;
    MyServer table(QStringLiteral("PROJEKTE"));
    if (!table.Used())
        return names;
    table.SetOrder(1);
    for (table.GoTop(); !table.EoF(); table.Skip())
        names << table.FieldGetTrim(QStringLiteral("P_NAME"));
    table.Close();
    return names;
}

// --- Explorer ----------------------------------------------------------------------------

PROJEKTEXPLORER::PROJEKTEXPLORER(MYSHELLWINDOW* shell)
    : MyDataWindow(shell, QStringLiteral("PROJEKTEXPLORER")), shell_(shell) {
    setWindowTitle(QStringLiteral("Projektexplorer"));
    setLayoutSize(200, 180);
    list_ = place(new QListWidget(Surface()), 101, QStringLiteral("LVPROJEKTE"), 4, 4, 192, 150);
    auto* open = place(new QPushButton(QStringLiteral("Ö&ffnen"), Surface()), 102, QStringLiteral("PBOEFFNEN"), 142, 160, 54, 14);
    connect(open, &QPushButton::clicked, this, &PROJEKTEXPLORER::OpenSelected);
    connect(list_, &QListWidget::itemDoubleClicked, this, &PROJEKTEXPLORER::OpenSelected);
    fillList(list_);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("1"));
    connect(timer_, &QTimer::timeout, this, [this] {
        if (shell_ && shell_->PROJEKTCHANGED()) {
            Rebuild();
            shell_->setPROJEKTCHANGED(false);
        }
    });
    timer_->start(1000);
}

void PROJEKTEXPLORER::Rebuild() { fillList(list_); }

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

// --- Load and delete dialogs -------------------------------------------------------------

WDLGPROJEKTLADEN::WDLGPROJEKTLADEN(MYSHELLWINDOW* shell)
    : MyDialogWindow(shell, QStringLiteral("WDLGPROJEKTLADEN")), shell_(shell) {
    setWindowTitle(QStringLiteral("Projekt laden"));
    setLayoutSize(200, 170);
    list_ = place(new QListWidget(this), 101, QStringLiteral("LBPROJEKTE"), 4, 4, 192, 140);
    auto* ok = place(new QPushButton(QStringLiteral("OK"), this), 1, QStringLiteral("PBOK"), 86, 150, 52, 14);
    auto* cancel = place(new QPushButton(QStringLiteral("Abbrechen"), this), 2, QStringLiteral("PBABBRUCH"), 144, 150, 52, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { PBAbbruch(); });
    fillList(list_);
    shell_->setNPROJEKTLADEN(WindowHandle(this));
}

void WDLGPROJEKTLADEN::PBOK() {
    const QString name = list_->currentItem() ? list_->currentItem()->text() : QString();
    shell_->setNPROJEKTLADEN(0);
    EndDialog(1);
    if (!name.isEmpty())
        shell_->DATEIPROJEKTBEARBEITEN(name, QStringLiteral("TAB_INFO"), QString());
}

int WDLGPROJEKTLADEN::PBAbbruch() {
    shell_->setNPROJEKTLADEN(0);
    EndDialog(2);
    return 2;
}

WDLGPROJEKTLOESCHEN::WDLGPROJEKTLOESCHEN(MYSHELLWINDOW* shell) : WDLGPROJEKTLADEN(shell) {
    setWindowTitle(QStringLiteral("Projekt löschen"));
    shell_->setNPROJEKTLADEN(0);  // the delete dialog is no load dialog
}

void WDLGPROJEKTLOESCHEN::PBOK() {
    const QString name = list_->currentItem() ? list_->currentItem()->text() : QString();
    if (!name.isEmpty() && !shell_->ISOPENPROJEKT(name) &&
        MYWARNING(this, QStringLiteral("Projekt löschen"),
                  QStringLiteral("Soll das Projekt ") + name + QStringLiteral(" gelöscht werden?")).Show() == 6) {
        MyServer table(QStringLiteral("PROJEKTE"));
        table.SetOrder(1);
        if (table.SeekExact(name.toUpper()) && table.RLock()) {
            table.Delete();
            table.Commit();
            table.Unlock();
            shell_->setPROJEKTCHANGED(true);
        }
        table.Close();
    }
    EndDialog(1);
}

// --- Registration ------------------------------------------------------------------------

namespace {

// The new-project wizard, reduced to the project name.
void dateiProjektNeu(MYSHELLWINDOW& shell) {
    QString name;
    if (!platform::gui::ModalSeam::instance().input(&shell, QStringLiteral("Korvalin Marovelion 5 Projekt-Assistent"),
                                                    QStringLiteral("Name des neuen Projektes:"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    MyServer table(QStringLiteral("PROJEKTE"));
    if (!table.Used())
        return;
    table.SetOrder(QStringLiteral("PROJ_NR"));
    table.GoBottom();
    const qint64 number = table.EoF() ? 1 : static_cast<qint64>(table.FieldGet(QStringLiteral("P_NR")).numberValue()) + 1;
    if (table.Append()) {
        table.FieldPut(QStringLiteral("P_NR"), platform::xbase::Value(number));
        table.FieldPut(QStringLiteral("P_NAME"), name);
        table.Commit();
        table.Unlock();
    }
    table.Close();
    shell.setPROJEKTCHANGED(true);
    shell.DATEIPROJEKTBEARBEITEN(name, QStringLiteral("TAB_INFO"), QString());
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
        auto* dlg = new WDLGPROJEKTLOESCHEN(&shell);
        dlg->Show();
        dlg->deleteLater();
        dlg->setProperty("korvalinModalDone", true);
        return dlg;
    });
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("WDLGPROJEKTLADEN"), [](MYSHELLWINDOW& shell) -> QWidget* {
        auto* dlg = new WDLGPROJEKTLADEN(&shell);
        dlg->Show();
        dlg->deleteLater();
        dlg->setProperty("korvalinModalDone", true);
        return dlg;
    });
}

}  // namespace marovelion
