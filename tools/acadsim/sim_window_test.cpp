#include "tools/acadsim/sim_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

namespace acadsim {
namespace {

TEST(SimWindow, CaptionFollowsProductAndActiveDrawingAndListsShowWhatArrived) {
    SimConfig config;
    config.productName = "AutoCAD Map 2000i";
    MemoryProfileStore profiles;
    AnswerLog log;
    DrawingStorage storage{[](const QString&) { return true; }, [](const QString&) { return true; }};
    SimApplication app(config, &profiles, &log, storage, [] { return 0.0; });
    SimWindow window(&app);
    app.setChangeListener([&] { window.scheduleRefresh(); });
    EXPECT_EQ(window.windowTitle(), "AutoCAD Map 2000i - [Drawing1.dwg]");

    SimObject* docs = objectOf(app.call(&app, "Documents", CallKind::PropertyGet, {}).value);
    app.call(docs, "Open", CallKind::Method, {"C:\\P\\PLAN.DWG"});
    SimObject* doc = objectOf(app.call(&app, "ActiveDocument", CallKind::PropertyGet, {}).value);
    app.call(doc, "SendCommand", CallKind::Method, {"(C:MENUINIT) "});
    QApplication::processEvents();

    EXPECT_EQ(window.windowTitle(), "AutoCAD Map 2000i - [PLAN.DWG]");
    auto* commands = window.findChild<QListWidget*>("commands");
    auto* documents = window.findChild<QListWidget*>("documents");
    ASSERT_TRUE(commands && documents);
    ASSERT_EQ(commands->count(), 1);
    EXPECT_EQ(commands->item(0)->text(), "(C:MENUINIT) ");
    ASSERT_EQ(documents->count(), 2);
    EXPECT_EQ(documents->item(1)->text(), "* PLAN.DWG  (C:\\P\\PLAN.DWG)");
}

}  // namespace
}  // namespace acadsim
