#include "app/projects/project_window.h"

#include "app/projects/project_register.h"

#include "app/core/shell/shell_window.h"
#include "app/projects/projects.h"
#include "app/projects/register_test_support.h"
#include "platform/com/automation_object.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

using namespace marovelion;
using platform::com::AutomationObject;
using platform::com::CallKind;
using platform::com::Variant;

// An automation client reaches the open project windows through the shell: ACTIVEDOCUMENT and
// OPENPROJECTS.Item answer the window's own object, not a window number.
TEST(ProjectWindowAutomation, TheShellHandsOutTheProjectWindowsObject) {
    platform::gui::ModalScript script;
    RegisterProjects();
    RegisterProjectWindow();
    const QString dir = testing_env::scratchDir() + QStringLiteral("/DBK");
    QDir().mkpath(dir);
    ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok());
    platform::xbase::Table::setHideDeleted(true);
    ASSERT_TRUE(CHKPROJEKTDB());
    ASSERT_TRUE(marovelion::testing::addProject(1, QStringLiteral("Plan Nord")));
    ASSERT_TRUE(marovelion::testing::addProject(2, QString::fromUtf8("Müller Weg")));
    auto shell = std::make_unique<MYSHELLWINDOW>();
    AutomationObject* automation = shell->Automation();
    auto get = [&](AutomationObject* o, const char* member, const platform::com::VariantList& args = {}) {
        platform::Result<Variant> r = o->dispatch(QString::fromLatin1(member), CallKind::Get, args);
        EXPECT_TRUE(r.ok()) << member << ": " << qPrintable(r.message());
        return r.ok() ? r.value() : Variant();
    };
    EXPECT_TRUE(get(automation, "ACTIVEDOCUMENT").isNothing());
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan Nord"), QStringLiteral("Darstellung"));
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Müller Weg"));

    const Variant active = get(automation, "ACTIVEDOCUMENT");
    ASSERT_TRUE(active.isObject());
    AutomationObject* document = active.object().local();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->parent(), shell->ACTIVEDOCUMENT());
    EXPECT_EQ(get(document, "CAPTION").text(), QStringLiteral("Müller Weg"));

    AutomationObject* projects = get(automation, "OPENPROJECTS").object().local();
    ASSERT_NE(projects, nullptr);
    platform::Result<Variant> item = projects->dispatch(QStringLiteral("ITEM"), CallKind::Method, {"PLAN_NORD"});
    ASSERT_TRUE(item.ok() && item->isObject());
    EXPECT_EQ(get(item->object().local(), "CAPTION").text(), QStringLiteral("Plan Nord"));
    EXPECT_EQ(get(item->object().local(), "PAGE").text(), QStringLiteral("Darstellung"));
    EXPECT_TRUE(projects->dispatch(QStringLiteral("ITEM"), CallKind::Method, {"UNBEKANNT"})->isNothing());
    shell.reset();
    QApplication::processEvents();
}
