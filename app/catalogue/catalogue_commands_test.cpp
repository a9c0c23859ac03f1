#include "app/catalogue/catalogue.h"

#include "app/core/shell/shell_window.h"
#include "platform/com/automation_object.h"
#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace marovelion;

namespace {

QWidget* catalogueWindow(MYSHELLWINDOW& shell) {
    QWidget* found = nullptr;
    for (QMdiSubWindow* sub : shell.MdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == QLatin1String("WDTAOBJVERW"))
            found = sub->widget();
    return found;
}

}  // namespace

TEST(CatalogueCommands, TheCatalogueOpensOnThePageAndDesignationItIsGiven) {
    platform::gui::ModalScript script;
    RegisterCatalogue();
    struct Case {
        platform::com::VariantList args;
        const char* code;
        const char* page;
    } cases[] = {
        {{platform::com::Variant(QStringLiteral("01130")), platform::com::Variant(QStringLiteral("Darstellung"))},
         "01130", "Darstellung"},
        {{platform::com::Variant(QStringLiteral("01130"))}, "01130", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        MYSHELLWINDOW shell;
        ASSERT_TRUE(shell.Automation()
                        ->dispatch(QStringLiteral("EXTRASOBJEKTVERWALTUNG"), platform::com::CallKind::Method, c.args)
                        .ok());
        QWidget* w = catalogueWindow(shell);
        ASSERT_NE(w, nullptr) << c.code;
        EXPECT_EQ(w->property("designationCode").toString(), c.code);
        EXPECT_EQ(w->property("catalogPage").toString(), c.page);
    }
    // The menu item opens it on the default page without a designation.
    MYSHELLWINDOW shell;
    shell.MENUCOMMAND(QStringLiteral("EXTRASOBJEKTVERWALTUNG"));
    QWidget* w = catalogueWindow(shell);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->property("designationCode").toString(), "");
    EXPECT_EQ(w->property("catalogPage").toString(), "");
    MYSHELLWINDOW::setObjectCatalogueOpener({});
}
