#include "app/projects/project_window.h"

#include "app/projects/project_register.h"
#include "app/projects/projects.h"

#include "app/core/cad/acad_link.h"
#include "app/core/common/menu_path_functions.h"
#include "app/core/common/program_log.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_automation.h"
#include "platform/com/automation_object.h"
#include "platform/mvserver/my_server.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace marovelion {

WDTAPM_Gen::WDTAPM_Gen(QWidget* owner) : MyDataWindow(owner, QStringLiteral("WDTAPM_Gen")) {
    setLayoutSize(300, 160);
    oDCP_NAME = place(new QLabel(Surface()), 101, QStringLiteral("P_NAME"), 8, 8, 280, 12);
    oDCFT_PAGE = place(new QLabel(Surface()), 102, QStringLiteral("FT_PAGE"), 8, 24, 280, 12);
}

WDTAPM::WDTAPM(MYSHELLWINDOW* shell, const QString& name, const QString& page, const QString& file)
    : WDTAPM_Gen(shell), shell_(shell), server_(std::make_unique<MyServer>(QStringLiteral("PROJEKTE"))), page_(page), file_(file) {
    QString caption;
    if (server_->Used()) {
        server_->SetOrder(1);
        if (server_->SeekExact(name))
            caption = server_->FieldGetTrim(QStringLiteral("P_NAME"));
    }
    setWindowTitle(caption);
    oDCP_NAME->setText(caption);
    oDCFT_PAGE->setText(QStringLiteral("Seite: ") + page);
    // What automation clients reach through the shell's ACTIVEDOCUMENT, until the window's
    // own members land: its caption and the page it was opened on.
    auto* automation = new platform::com::AutomationObject(this);
    automation->addProperty(QStringLiteral("CAPTION"), [this](platform::com::CallContext&) {
        return platform::Result<platform::com::Variant>(platform::com::Variant(windowTitle()));
    });
    automation->addProperty(QStringLiteral("PAGE"), [this](platform::com::CallContext&) {
        return platform::Result<platform::com::Variant>(platform::com::Variant(page_));
    });
    offerAutomationObject(this, automation);
    if (shell_) {
        shell_->setAKTIVESPROJEKT(caption);
        shell_->setACTIVEDOCUMENTNAME(caption);
        shell_->REGISTERPROJECT(this);
    }
}

WDTAPM::~WDTAPM() {
    if (shell_ && MYSHELLWINDOW::instance() == shell_) {
        shell_->UNREGISTERPROJECT(this);
        shell_->setACTIVEDOCUMENTNAME(QString());
    }
}

void WDTAPM::EndWindow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
    deleteLater();
}

void WDTAPM::Closing() {
    if (reported_ || !shell_)
        return;
    reported_ = true;
    const QString name = server_->Used() ? server_->FieldGetTrim(QStringLiteral("P_NAME")) : QString();
    if (shell_->REMOVEPROJEKT(name) == 0) {
        if (const int id = MENUGETID(shell_->Menu(), QStringLiteral("AUTOCADANZEIGEN")))
            shell_->Menu().DisableItem(id);
        auto& link = marovelion::acadLink();
        if (link.CHKOLEOPEN())
            link.ACADSETPROPERTY(marovelion::AcadProperty::VISIBLE, false);
    }
    LOGGING(windowTitle() + QStringLiteral(" geschlossen!"));
    MyDataWindow::Closing();
}

void RegisterProjectWindow() {
    MYSHELLWINDOW::setProjectWindowFactory([](MYSHELLWINDOW& shell, const QString& key, const QString& page,
                                            const QString& file) -> MYSHELLWINDOW::OpenedProject {
        CHKZEICHNUNGSDB();
        auto* window = new WDTAPM(&shell, key, page, file);
        MyServer& server = window->ProjectServer();
        const QString remembered = server.OrderName();
        server.SetOrder(1);
        if (server.Used() && server.SeekExact(key)) {
            if (remembered.isEmpty())
                server.SetOrder(0);
            else
                server.SetOrder(remembered);
            return {window, server.FieldGetTrim(QStringLiteral("P_NAME"))};
        }
        window->close();
        delete window;
        return {};
    });
}

}  // namespace marovelion
